// platform/FileShare.h — opening a file for reading while others may read it but not write it.
// Any thread.
#pragma once
#include <cstdio>
#include <string>

namespace plat {

// Opens path in binary read mode. On Windows other openers may read the file but not write it
// while it is open; POSIX has no mandatory sharing modes, so there it is a plain open.
// Returns nullptr when the file cannot be opened; the caller closes the result with fclose.
std::FILE* OpenReadShared(const std::string& path);

}  // namespace plat
