// platform/win32/RegistrySettings.cpp — the settings store in the registry. The 255-byte data
// blocks keep the layout older installations wrote, so their values read back unchanged.
#include "platform/win32/RegistrySettings.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/Secrets.h"

namespace plat {

// A path under HKEY_CURRENT_USER, used as the default key by the constructor.
const char* const kSettingsRegistryKey = "Software\\Orvex\\Ulmeta\\Settings";

namespace {
// Every value is one block of this many bytes; the last text byte is followed by a zero.
constexpr DWORD kValueBlock = 255;
}  // namespace

CRegistrySettings::CRegistrySettings(std::string keyPath) : KeyPath(std::move(keyPath)) {}

bool CRegistrySettings::Read(const std::string& name, std::string& value) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, KeyPath.c_str(), 0, KEY_ALL_ACCESS, &key) !=
        ERROR_SUCCESS) {
        return false;
    }
    // One byte more than the query may fill, so the text always ends in a zero.
    char buffer[kValueBlock + 1];
    std::memset(buffer, 0, sizeof buffer);
    // In: the room the query may fill. Out: the number of bytes stored. A value longer than 255
    // bytes fails with ERROR_MORE_DATA.
    DWORD length = kValueBlock;
    DWORD type = 0;
    const LONG result = RegQueryValueExA(key, name.c_str(), nullptr, &type,
                                         reinterpret_cast<BYTE*>(buffer), &length);
    RegCloseKey(key);
    // A value that exists but is empty reads as absent.
    if (result != ERROR_SUCCESS || length == 0) return false;
    // Copies up to the first zero; the value's registry type is not checked.
    value = buffer;
    return true;
}

void CRegistrySettings::Write(const std::string& name, const std::string& value) {
    HKEY key = nullptr;
    DWORD disposition = 0;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, KeyPath.c_str(), 0, const_cast<char*>(""),
                        REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                        &disposition) != ERROR_SUCCESS) {
        // Returns without reporting when the key cannot be opened or created.
        return;
    }
    char buffer[kValueBlock];
    std::memset(buffer, 0, sizeof buffer);
    // The text is cut at its first embedded zero.
    const std::string text = value.substr(0, value.find('\0'));
    // At most kSettingsValueCapacity bytes are copied; the rest of the block stays zero.
    std::memcpy(buffer, text.data(), std::min<size_t>(text.size(), kSettingsValueCapacity));
    // The full block is always written, so every value has the same 255-byte data length. Errors
    // are not reported.
    RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(buffer), kValueBlock);
    RegCloseKey(key);
}

bool CRegistrySettings::ReadSecret(const std::string& name, std::string& secret) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, KeyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    DWORD type = 0;
    DWORD length = 0;
    std::string sealed;
    // The size query comes first: only REG_BINARY data of 1 to 65535 bytes is read, and anything
    // else is treated as invalid.
    LONG result = RegQueryValueExA(key, name.c_str(), nullptr, &type, nullptr, &length);
    if (result == ERROR_SUCCESS && type == REG_BINARY && length > 0 && length < 65536) {
        sealed.resize(length);
        result = RegQueryValueExA(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&sealed[0]), &length);
        // Trims to the length the second query actually returned.
        sealed.resize(length);
    } else {
        result = ERROR_INVALID_DATA;
    }
    RegCloseKey(key);
    // The value must unseal under the current user's DPAPI keys; if it cannot, the read fails.
    return result == ERROR_SUCCESS && !sealed.empty() && UnsealForUser(sealed, secret);
}

bool CRegistrySettings::WriteSecret(const std::string& name, const std::string& secret) {
    HKEY key = nullptr;
    // An empty secret deletes the stored value. A missing key or value counts as done.
    if (secret.empty()) {
        if (RegOpenKeyExA(HKEY_CURRENT_USER, KeyPath.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return true;
        const LONG result = RegDeleteValueA(key, name.c_str());
        RegCloseKey(key);
        return result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND;
    }
    std::string sealed;
    // Sealing happens before the key is touched, so a failure leaves the stored value unchanged.
    if (!SealForUser(secret, sealed)) return false;
    DWORD disposition = 0;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, KeyPath.c_str(), 0, const_cast<char*>(""), REG_OPTION_NON_VOLATILE,
                        KEY_ALL_ACCESS, nullptr, &key, &disposition) != ERROR_SUCCESS)
        return false;
    const LONG result = RegSetValueExA(key, name.c_str(), 0, REG_BINARY, reinterpret_cast<const BYTE*>(sealed.data()),
                                       static_cast<DWORD>(sealed.size()));
    RegCloseKey(key);
    return result == ERROR_SUCCESS;
}

std::unique_ptr<ISettingsBackend> CreateSystemSettingsBackend() {
    // Uses the default key, kSettingsRegistryKey.
    return std::make_unique<CRegistrySettings>();
}

}  // namespace plat
