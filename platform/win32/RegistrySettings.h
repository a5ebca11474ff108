// platform/win32/RegistrySettings.h — CRegistrySettings: ISettingsBackend on a key under
// HKEY_CURRENT_USER. Any thread: each call opens and closes the key.
#pragma once
#include <string>

#include "platform/SettingsBackend.h"

namespace plat {

// The key of the settings store.
extern const char* const kSettingsRegistryKey;

class CRegistrySettings : public ISettingsBackend {
public:
    explicit CRegistrySettings(std::string keyPath = kSettingsRegistryKey);
    // Reads into a cleared 256-byte buffer, allowing 255 bytes, whatever the value's type; false
    // when the key or value cannot be read or the reported length is 0.
    bool Read(const std::string& name, std::string& value) override;
    // REG_SZ with a data length of exactly 255 bytes: the text, then zeros.
    void Write(const std::string& name, const std::string& value) override;
    // A REG_BINARY value holding the secret sealed by DPAPI for the current user.
    bool ReadSecret(const std::string& name, std::string& secret) override;
    bool WriteSecret(const std::string& name, const std::string& secret) override;

private:
    std::string KeyPath;
};

}  // namespace plat
