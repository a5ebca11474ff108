// platform/posix/TempFile.cpp — temporary files on POSIX.
#include "platform/TempFile.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

namespace plat {

std::string TempDirectory() {
    const char* fromEnvironment = ::getenv("TMPDIR");
    // An empty TMPDIR counts as unset. A slash is appended if missing, so "/var/tmp" becomes
    // "/var/tmp/" and the prefix can be joined on directly.
    std::string directory = fromEnvironment && *fromEnvironment ? fromEnvironment : "/tmp";
    if (directory.back() != '/') directory += '/';
    return directory;
}

std::string CreateUniqueFile(const std::string& directory, const std::string& prefix) {
    // A directory the caller passes must already end with a slash. mkstemp replaces the six X's
    // with unique characters.
    std::string pattern = (directory.empty() ? TempDirectory() : directory) + prefix + "XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0) return std::string();
    ::close(fd);
    return std::string(name.data());
}

std::FILE* OpenReadWriteTruncated(const std::string& path) {
    // "w+b" creates the file or empties an existing one, and opens it for both reading and
    // writing.
    return std::fopen(path.c_str(), "w+b");
}


}  // namespace plat
