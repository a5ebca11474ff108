// app/SettingsStore.cpp — the settings store's value operations over a backend.
#include "app/SettingsStore.h"

#include <cstdint>
#include <limits>

std::string CSettingsStore::ReadString(const std::string& name,
                                       const std::string& defaultValue) const {
    std::string value;
    if (!Backend.Read(name, value)) value.clear();
    return value.empty() ? defaultValue : value;
}

int32_t AtoiText(const std::string& text) {
    size_t i = 0;
    // The blanks atoi skips: space and the C locale's other white space.
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t magnitude = 0;
    // Past this the result is clamped anyway; stopping keeps the sum from overflowing.
    const int64_t limit = static_cast<int64_t>(std::numeric_limits<int32_t>::max()) + 1;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        magnitude = magnitude * 10 + (text[i] - '0');
        if (magnitude > limit) magnitude = limit;
    }
    const int64_t value = negative ? -magnitude : magnitude;
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value);
}

int32_t CSettingsStore::ReadInt(const std::string& name, int32_t defaultValue) const {
    return AtoiText(ReadString(name, std::to_string(defaultValue)));
}

void CSettingsStore::WriteString(const std::string& name, const std::string& value) {
    std::string text = value.substr(0, value.find('\0'));
    if (text.size() > plat::kSettingsValueCapacity) text.resize(plat::kSettingsValueCapacity);
    Backend.Write(name, text);
}

void CSettingsStore::WriteInt(const std::string& name, int32_t value) {
    WriteString(name, std::to_string(value));
}

void CSettingsStore::ReadStoreValues(StoreValues& values, bool* useHttpsStored) const {
    const StoreValues defaults;
    values.SMTPServer = ReadString("SMTPServer", defaults.SMTPServer);
    values.Email = ReadString("Email", defaults.Email);
    values.NotifyIP = ReadInt("NotifyIP", defaults.NotifyIP);
    values.NotifyError = ReadInt("NotifyError", defaults.NotifyError);
    values.UseGuard = ReadInt("UseGuard", defaults.UseGuard);
    values.NotifyGuard = ReadInt("NotifyGuard", defaults.NotifyGuard);
    values.GuardURL = ReadString("GuardURL", defaults.GuardURL);
    values.CustomURL = ReadString("CustomURL", defaults.CustomURL);
    values.CustomURLPosition = ReadInt("CustomURLPosition", defaults.CustomURLPosition);
    values.RASOnly = ReadInt("RASOnly", defaults.RASOnly);
    const std::string useHttps = ReadString("UseHTTPS", std::string());
    values.UseHTTPS = useHttps.empty() ? defaults.UseHTTPS : AtoiText(useHttps);
    if (useHttpsStored != nullptr) *useHttpsStored = !useHttps.empty();
}

void CSettingsStore::WriteStoreValues(const StoreValues& values, int32_t programId) {
    WriteInt("PID", programId);
    WriteString("SMTPServer", values.SMTPServer);
    WriteString("Email", values.Email);
    WriteInt("NotifyIP", values.NotifyIP);
    WriteInt("NotifyError", values.NotifyError);
    WriteInt("UseGuard", values.UseGuard);
    WriteInt("NotifyGuard", values.NotifyGuard);
    WriteString("GuardURL", values.GuardURL);
    WriteString("CustomURL", values.CustomURL);
    WriteInt("CustomURLPosition", values.CustomURLPosition);
    WriteInt("RASOnly", values.RASOnly);
    WriteInt("UseHTTPS", values.UseHTTPS);
}
