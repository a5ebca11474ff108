// platform/PlainText.h — the small text helpers every layer shares: the blank test and atoi's
// reading. Plain bytes, no code page, no system call; any thread.
#pragma once
#include <string>

namespace plat {

// The C locale's white space, which atoi skips: space, tab, LF, VT, FF, CR.
bool IsBlank(char c);

// atoi's reading: leading white space, optional sign, digits up to the first other character;
// no digits give 0. Saturates instead of overflowing.
long long AtoiPrefix(const std::string& text);

}  // namespace plat
