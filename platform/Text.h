// platform/Text.h — text operations whose result depends on the system's code page.
#pragma once
#include <string>

namespace plat {

// Upper-cases an 8-bit text: a to z always become A to Z; on Windows the other bytes follow the
// upper-casing of the system's ANSI code page (CharUpperBuffA), on POSIX they stay unchanged.
std::string UpperAnsi(std::string text);

}  // namespace plat
