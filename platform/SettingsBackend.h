// platform/SettingsBackend.h — ISettingsBackend: the per-user store of named text values (the
// registry key on Windows, a small file on POSIX). Implementations are safe to call from the UI
// thread and the worker at the same time.
#pragma once
#include <memory>
#include <string>

namespace plat {

// Longest text a value keeps: the registry value is a 255-byte block ending in a zero.
constexpr size_t kSettingsValueCapacity = 254;

class ISettingsBackend {
public:
    virtual ~ISettingsBackend() = default;
    // The stored text of name (cut at its first zero byte); false when the value or the store is
    // absent or cannot be read, value then untouched.
    virtual bool Read(const std::string& name, std::string& value) = 0;
    // Stores value under name, cut to kSettingsValueCapacity; failures are ignored.
    virtual void Write(const std::string& name, const std::string& value) = 0;

    // A batch: the writes between BeginBatch and the matching EndBatch may be kept back and
    // stored together at its end (a backend that rewrites a whole file for each value writes it
    // once); reads meanwhile see them. Batches nest: the outermost end stores. The registry
    // stores each value at once and needs none.
    virtual void BeginBatch() {}
    virtual void EndBatch() {}

    // A secret kept apart from the values, never in their file or block and never cut: sealed
    // for the current user (platform/Secrets.h) in the registry key, or an owner-only file beside
    // the settings file. Outside any batch. Read: false when absent or unreadable. Write: an empty
    // secret removes it; false when it could not be stored. A backend without a place for
    // secrets keeps none.
    virtual bool ReadSecret(const std::string& name, std::string& secret) {
        (void)name;
        (void)secret;
        return false;
    }
    virtual bool WriteSecret(const std::string& name, const std::string& secret) {
        (void)name;
        return secret.empty();
    }
};

// One batch for the life of the object.
class CSettingsBatch {
public:
    explicit CSettingsBatch(ISettingsBackend& backend) : Backend(backend) { Backend.BeginBatch(); }
    ~CSettingsBatch() { Backend.EndBatch(); }
    CSettingsBatch(const CSettingsBatch&) = delete;
    CSettingsBatch& operator=(const CSettingsBatch&) = delete;

private:
    ISettingsBackend& Backend;
};

// The system's store: HKCU "Software\Orvex\Ulmeta\Settings" on Windows; on POSIX the file
// $XDG_CONFIG_HOME/ulmeta/settings (or ~/.config/ulmeta/settings).
std::unique_ptr<ISettingsBackend> CreateSystemSettingsBackend();

}  // namespace plat
