// platform/win32/LogonStart.cpp — the logon entry as a value of the user's Run key. UI thread.
#include "platform/LogonStart.h"

#include <windows.h>

#include <vector>

namespace plat {

const char* const kLogonStartValueName = "Ulmeta";

namespace {

// The per-user Run key, under HKEY_CURRENT_USER, so no administrator rights are needed.
const char* const kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

class CRunKeyEntry : public ILogonStart {
public:
    explicit CRunKeyEntry(std::string valueName) : ValueName(std::move(valueName)) {}

    bool Read(std::string& command) override {
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, kRunKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
            return false;
        DWORD type = 0, size = 0;
        // A first query with no buffer returns only the type and the size; a missing value fails
        // here and Read returns false.
        LONG result = RegQueryValueExA(key, ValueName.c_str(), nullptr, &type, nullptr, &size);
        // One byte more than the stored size, so the text ends in a zero even if it was stored
        // without one.
        std::vector<char> buffer(size + 1, '\0');
        if (result == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ)) {
            // If the value grew between the two queries, this call fails and Read returns false.
            result = RegQueryValueExA(key, ValueName.c_str(), nullptr, &type,
                                      reinterpret_cast<BYTE*>(buffer.data()), &size);
        } else if (result == ERROR_SUCCESS) {
            result = ERROR_INVALID_DATA;  // not a text: treated as no entry, and rewritten
        }
        RegCloseKey(key);
        if (result != ERROR_SUCCESS) return false;
        // Stops at the first zero, so anything stored after it is dropped.
        command.assign(buffer.data());  // up to the first zero
        return true;
    }

    bool Write(const std::string& command) override {
        HKEY key = nullptr;
        // Creates the Run key when it is missing.
        if (RegCreateKeyExA(HKEY_CURRENT_USER, kRunKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE,
                            nullptr, &key, nullptr) != ERROR_SUCCESS) {
            return false;
        }
        // The length includes the terminating zero. Writing as REG_SZ replaces a value of any
        // earlier type.
        const LONG result = RegSetValueExA(key, ValueName.c_str(), 0, REG_SZ,
                                           reinterpret_cast<const BYTE*>(command.c_str()),
                                           static_cast<DWORD>(command.size() + 1));
        RegCloseKey(key);
        return result == ERROR_SUCCESS;
    }

    bool Remove() override {
        HKEY key = nullptr;
        const LONG opened = RegOpenKeyExA(HKEY_CURRENT_USER, kRunKey, 0, KEY_SET_VALUE, &key);
        // A missing Run key means there is no entry, which is the goal, so it counts as success.
        if (opened == ERROR_FILE_NOT_FOUND) return true;
        if (opened != ERROR_SUCCESS) return false;
        const LONG result = RegDeleteValueA(key, ValueName.c_str());
        RegCloseKey(key);
        // A value that is already gone also counts as removed.
        return result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND;
    }

private:
    std::string ValueName;
};

}  // namespace

std::unique_ptr<ILogonStart> CreateSystemLogonStart(const std::string& valueName) {
    return std::make_unique<CRunKeyEntry>(valueName);
}

std::string RunningProgramPath() {
    std::vector<char> buffer(MAX_PATH + 1);
    for (;;) {
        // When the buffer is too small, GetModuleFileNameA returns the buffer size, so n < size
        // means the path fit.
        const DWORD n = GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return std::string();
        if (n < buffer.size()) return std::string(buffer.data(), n);
        // Sizes double 261, 522 and so on up to 33408; a path that still does not fit at that size
        // gives an empty string.
        if (buffer.size() > 32768) return std::string();
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace plat
