// platform/win32/TempFile.cpp — temporary files through the Windows temp-path services.
#include "platform/TempFile.h"

#include <windows.h>

#include <share.h>
#include <stdio.h>

namespace plat {

std::string TempDirectory() {
    char buffer[MAX_PATH + 1] = {};  // GetTempPathA needs room for MAX_PATH (260) characters
    const DWORD length = GetTempPathA(MAX_PATH, buffer);
    if (length == 0 || length > MAX_PATH) return std::string();
    return std::string(buffer, length);
}

std::string CreateUniqueFile(const std::string& directory, const std::string& prefix) {
    const std::string folder = directory.empty() ? TempDirectory() : directory;
    if (folder.empty()) return std::string();
    char name[MAX_PATH + 1] = {};
    // Unique number 0: the system picks a free name and creates the empty file.
    if (GetTempFileNameA(folder.c_str(), prefix.c_str(), 0, name) == 0) return std::string();
    return std::string(name);
}

std::FILE* OpenReadWriteTruncated(const std::string& path) {
    return _fsopen(path.c_str(), "w+b", _SH_DENYWR);
}


}  // namespace plat
