// platform/win32/ModuleVersion.cpp — product versions from version resources
// (GetFileVersionInfoA, VerQueryValueA on the root block). Any thread.
#include "platform/ModuleVersion.h"

#include <windows.h>

#include <vector>

namespace plat {

namespace {

CVersion VersionOfFile(const char* path) {
    CVersion version;
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(path, &ignored);
    if (size == 0) return version;
    std::vector<char> block(size);
    if (!GetFileVersionInfoA(path, 0, size, block.data())) return version;
    VS_FIXEDFILEINFO* info = nullptr;
    UINT infoSize = 0;
    if (!VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&info), &infoSize) || !info ||
        infoSize < sizeof(VS_FIXEDFILEINFO))
        return version;
    // The product version: high and low halves of the most significant 32 bits, then of the least.
    version.Part[0] = HIWORD(info->dwProductVersionMS);
    version.Part[1] = LOWORD(info->dwProductVersionMS);
    version.Part[2] = HIWORD(info->dwProductVersionLS);
    version.Part[3] = LOWORD(info->dwProductVersionLS);
    return version;
}

CVersion VersionOfModule(HMODULE module) {
    char path[MAX_PATH + 1] = {};
    const DWORD length = GetModuleFileNameA(module, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return CVersion();
    return VersionOfFile(path);
}

}  // namespace

CVersion OwnProductVersion() {
    return VersionOfModule(nullptr);
}

CVersion LoadedModuleVersion(const std::string& moduleName) {
    // Only a library already in the process counts: it is the one the program runs with.
    HMODULE module = GetModuleHandleA(moduleName.c_str());
    if (!module) return CVersion();
    return VersionOfModule(module);
}

}  // namespace plat
