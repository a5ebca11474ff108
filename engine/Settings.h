// engine/Settings.h — the option set in memory: the fixed-layout SettingsRecord kept in the
// accounts file and the values kept in the settings store. Plain values. While the program runs
// they are owned by CEngineState and shared under its mutex.
#pragma once
#include <cstdint>
#include <string>

#include "engine/ServiceTable.h"

// The block kept in "Ulmeta.dat" after the header; defaults are those of a new installation.
// The byte layout (416 bytes, little-endian) is written field by field by the accounts file.
struct SettingsRecord {
    int32_t DetectionMethod = 2;   // 1 local, 2 external, 3 ProvidedIP, 4 custom URL
    uint32_t ProvidedIP = 0;
    int32_t CheckInterval = 10;    // minutes
    int32_t LogToFile = 1;
    uint32_t LastIP = 0;
    int32_t LastChangeTime = 0;    // seconds since 1970; 0 = never
    int32_t FirstRun = 1;
    std::string DetectionStatus;   // at most 99 characters in the file
    int32_t ProgramID = 0;
    int32_t StartUpdating = 1;
    int32_t MinimizeToTray = 1;
    int32_t UseProxy = 0;
    std::string ProxyServer;       // at most 255 characters in the file
    int32_t ProxyPort = 0;
    int32_t Reserved = 1;          // kept as read
    int32_t GoOfflineOnExit = 0;
    uint32_t OfflineIP = 0;
};

// The values kept in the settings store (registry key or per-user file), with their defaults.
struct StoreValues {
    std::string SMTPServer;
    std::string Email;
    int32_t NotifyIP = 0;
    int32_t NotifyError = 0;
    int32_t UseGuard = 0;
    int32_t NotifyGuard = 0;
    std::string GuardURL;
    std::string CustomURL = kDefaultCustomUrl;
    int32_t CustomURLPosition = 0;
    int32_t RASOnly = 0;
    // Provider rows marked as serving HTTPS update over verified TLS. Absent from an existing
    // store it reads as 0 (plain HTTP, as before); a new installation starts with 1.
    int32_t UseHTTPS = 0;
    // Keeping AAAA records up to date: 0 off (nothing changes), 1 the machine's own stable
    // global address, 2 the first IPv6 address of the page IPv6URL fetched over IPv6.
    int32_t DetectIPv6 = 0;
    std::string IPv6URL;
    // The IPv6 address the last detection found (canonical text; empty: none yet) and when it
    // last changed (seconds since 1970; 0 = never): the IPv6 side of LastIP and LastChangeTime.
    std::string LastIPv6;
    int64_t LastIPv6Change = 0;
    // 1: the program keeps a per-user logon entry that starts it (Windows); 0: it keeps none.
    int32_t RunAtLogon = 0;
    // Mail submission. Absent from an existing store: port 25 and the plain dialogue, as before;
    // a new installation starts with 587 and STARTTLS.
    int32_t SMTPPort = 25;
    int32_t SMTPSecurity = 0;  // 0 plain, 1 STARTTLS (required), 2 TLS from the first byte
    std::string SMTPUser;      // empty: no login
    // Kept apart from the other values, sealed for the user; never logged, listed or exported.
    std::string SMTPPassword;
    // Notices also go as a JSON POST to this http:// or https:// URL; empty: none.
    std::string WebhookURL;
};

struct CSettings {
    SettingsRecord Record;
    StoreValues Store;
};
