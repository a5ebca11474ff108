// platform/win32/ContentTypes.cpp — content types from the extension keys of HKEY_CLASSES_ROOT.
#include "platform/ContentTypes.h"

#include <windows.h>

#include <vector>

namespace plat {
namespace {

// The "Content Type" value of HKCR\<extension>, sized by the key's longest value; empty when the
// key or the value is missing or not text.
std::string RegistryContentType(const std::string& extension) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, extension.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return std::string();
    std::string result;
    DWORD longest = 0;
    if (RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &longest,
                         nullptr, nullptr) == ERROR_SUCCESS) {
        std::vector<char> data(longest + 1, '\0');  // one more for a value stored without its end
        DWORD size = longest;
        DWORD type = 0;
        if (RegQueryValueExA(key, "Content Type", nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) ==
                ERROR_SUCCESS &&
            (type == REG_SZ || type == REG_EXPAND_SZ))
            result.assign(data.data());  // stops at the stored string end
    }
    RegCloseKey(key);
    return result;
}

}  // namespace

std::string ContentTypeForExtension(const std::string& extension) {
    if (extension.empty()) return std::string();
    const std::string fromRegistry = RegistryContentType(extension);
    return fromRegistry.empty() ? BuiltInContentType(extension) : fromRegistry;
}

}  // namespace plat
