// app/SettingsStore.cpp — the settings store's value operations over a backend.
#include "app/SettingsStore.h"

#include "engine/ReplyClass.h"
#include "platform/PlainText.h"

namespace {
const char* const kBackOffName = "ProviderBackOff";
const char* const kPasswordName = "SMTPPassword";
const char* const kLastIPv6Name = "LastIPv6";
const char* const kLastIPv6ChangeName = "LastIPv6Change";
}

// A value the backend cannot read and a value stored as empty both give defaultValue, so this
// reader never tells an empty setting from an unset one.
std::string CSettingsStore::ReadString(const std::string& name,
                                       const std::string& defaultValue) const {
    std::string value;
    if (!Backend.Read(name, value)) value.clear();
    return value.empty() ? defaultValue : value;
}

// The default goes through the same text path: an unset or empty value becomes
// std::to_string(defaultValue) and is parsed by plat::AtoiInt32 like a stored one.
int32_t CSettingsStore::ReadInt(const std::string& name, int32_t defaultValue) const {
    return plat::AtoiInt32(ReadString(name, std::to_string(defaultValue)));
}

void CSettingsStore::WriteString(const std::string& name, const std::string& value) {
    // Everything from the first NUL byte on is dropped, then the text is cut to
    // kSettingsValueCapacity characters, so a longer value is silently shortened.
    std::string text = value.substr(0, value.find('\0'));
    if (text.size() > plat::kSettingsValueCapacity) text.resize(plat::kSettingsValueCapacity);
    Backend.Write(name, text);
}

void CSettingsStore::WriteInt(const std::string& name, int32_t value) {
    WriteString(name, std::to_string(value));
}

void CSettingsStore::ReadStoreValues(StoreValues& values, bool* useHttpsStored) const {
    // The batch object lives until the function returns, so every read below happens while it
    // exists.
    const plat::CSettingsBatch batch(Backend);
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
    // UseHTTPS is read as raw text, not through ReadInt, so that an unset or empty value can be
    // told from a stored one; useHttpsStored reports which it was.
    const std::string useHttps = ReadString("UseHTTPS", std::string());
    values.UseHTTPS = useHttps.empty() ? defaults.UseHTTPS : plat::AtoiInt32(useHttps);
    if (useHttpsStored != nullptr) *useHttpsStored = !useHttps.empty();
    values.RunAtLogon = ReadInt("RunAtLogon", defaults.RunAtLogon);
    values.SMTPPort = ReadInt("SMTPPort", defaults.SMTPPort);
    values.SMTPSecurity = ReadInt("SMTPSecurity", defaults.SMTPSecurity);
    values.SMTPUser = ReadString("SMTPUser", defaults.SMTPUser);
    values.WebhookURL = ReadString("WebhookURL", defaults.WebhookURL);
    // The password comes through the backend's secret read, not ReadString, so it has no default:
    // a failed read leaves it empty.
    if (!Backend.ReadSecret(kPasswordName, values.SMTPPassword)) values.SMTPPassword.clear();
    values.DetectIPv6 = ReadInt("DetectIPv6", defaults.DetectIPv6);
    values.IPv6URL = ReadString("IPv6URL", defaults.IPv6URL);
    values.LastIPv6 = ReadString(kLastIPv6Name, defaults.LastIPv6);
    // AtoiPrefix yields a long long, so the time is not narrowed to ReadInt's int32_t;
    // ReadBackOffs parses its times the same way.
    values.LastIPv6Change = plat::AtoiPrefix(ReadString(kLastIPv6ChangeName, "0"));
}

void CSettingsStore::WriteStoreValues(const StoreValues& values, int32_t programId) {
    const plat::CSettingsBatch batch(Backend);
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
    WriteInt("RunAtLogon", values.RunAtLogon);
    WriteInt("SMTPPort", values.SMTPPort);
    WriteInt("SMTPSecurity", values.SMTPSecurity);
    WriteString("SMTPUser", values.SMTPUser);
    WriteString("WebhookURL", values.WebhookURL);
    WriteInt("DetectIPv6", values.DetectIPv6);
    WriteString("IPv6URL", values.IPv6URL);
    // An installation that never found an IPv6 address gets no such values.
    if (!values.LastIPv6.empty() || !ReadString(kLastIPv6Name, "").empty()) {
        // The second clause of the condition makes a stored address get overwritten even when the
        // new one is empty, so a cleared address does not linger.
        WriteString(kLastIPv6Name, values.LastIPv6);
        WriteString(kLastIPv6ChangeName, std::to_string(static_cast<long long>(values.LastIPv6Change)));
    }
    // The secret is rewritten only when it changed.
    std::string stored;
    if (!Backend.ReadSecret(kPasswordName, stored)) stored.clear();
    // A failed read counts as an empty stored secret, so an empty password with nothing stored
    // writes nothing.
    if (stored != values.SMTPPassword) Backend.WriteSecret(kPasswordName, values.SMTPPassword);
}

// Parses comma-separated "id:until" entries, e.g. "12:5000,7:0,x" gives {12 → 5000}: an entry
// without a colon, with an id of 0 or less, or with a time of 0 or less is skipped.
std::map<int32_t, int64_t> CSettingsStore::ReadBackOffs() const {
    std::map<int32_t, int64_t> backOffs;
    const std::string text = ReadString(kBackOffName, "");
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find(',', at);
        if (end == std::string::npos) end = text.size();
        const std::string entry = text.substr(at, end - at);
        const size_t colon = entry.find(':');
        if (colon != std::string::npos) {
            const int32_t id = plat::AtoiInt32(entry.substr(0, colon));
            const long long until = plat::AtoiPrefix(entry.substr(colon + 1));
            if (id > 0 && until > 0) backOffs[id] = static_cast<int64_t>(until);
        }
        // Steps past the comma; after the last entry end equals text.size(), so at goes beyond it
        // and the loop ends.
        at = end + 1;
    }
    return backOffs;
}

void CSettingsStore::WriteBackOffs(const std::map<int32_t, int64_t>& backOffs, int64_t now) {
    std::string text;
    // Entries come in ascending id order from the map; each is checked alone against the capacity,
    // so a skipped long entry does not stop a shorter later one.
    for (const auto& entry : backOffs) {
        // A time not after now has expired and is not written again.
        if (entry.second <= now) continue;
        const std::string item = std::to_string(entry.first) + ":" + std::to_string(static_cast<long long>(entry.second));
        // The store keeps kSettingsValueCapacity characters: an entry that does not fit whole is
        // left out rather than cut into one that reads as another time.
        if (text.size() + (text.empty() ? 0 : 1) + item.size() > plat::kSettingsValueCapacity) continue;
        if (!text.empty()) text += ",";
        text += item;
    }
    // With nothing to write and nothing stored, the setting is not created; a stored list whose
    // entries have all expired is overwritten with empty text.
    if (text.empty() && ReadString(kBackOffName, "").empty()) return;
    WriteString(kBackOffName, text);
}

namespace {
const char* const kHoldsName = "AccountHolds";
constexpr size_t kHoldKeyLength = 8;
}  // namespace

// The key covers only the row, user, host, suffix, zone and url template, so changing an account's
// other values keeps its hold while changing one of these gives it a new key.
std::string HoldKey(const CAccount& account) {
    // FNV-1a over the fields, each after its length, so that no two lists of fields run together.
    uint32_t hash = 2166136261u;
    // Each field is hashed as its length, a colon and its bytes: "ab" then "c" hashes "2:ab1:c",
    // while "a" then "bc" hashes "1:a2:bc".
    auto add = [&hash](const std::string& field) {
        for (unsigned char c : std::to_string(field.size()) + ":" + field) {
            hash ^= c;
            hash *= 16777619u;
        }
    };
    add(std::to_string(account.ServiceId));
    add(account.UserName);
    add(account.HostName);
    add(std::to_string(account.SuffixIndex));
    add(account.Zone);
    add(account.UrlTemplate);
    static const char kHex[] = "0123456789abcdef";
    std::string key(kHoldKeyLength, '0');
    // Digit i takes bits 4i to 4i+3 of the hash and goes to position 7-i, so the most significant
    // digit comes first: 0x1A gives "0000001a".
    for (size_t i = 0; i < kHoldKeyLength; ++i) key[kHoldKeyLength - 1 - i] = kHex[(hash >> (4 * i)) & 0xF];
    return key;
}

// nullopt only when the setting cannot be read, which ApplyHolds treats differently from a present
// but empty list; blanks around each key are trimmed and empty items dropped.
std::optional<std::set<std::string>> CSettingsStore::ReadHolds() const {
    std::string text;
    if (!Backend.Read(kHoldsName, text)) return std::nullopt;
    std::set<std::string> keys;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find(',', at);
        if (end == std::string::npos) end = text.size();
        const std::string key = plat::TrimBlanks(text.substr(at, end - at));
        if (!key.empty()) keys.insert(key);
        at = end + 1;
    }
    return keys;
}

void CSettingsStore::WriteHolds(const std::vector<CAccount>& accounts) {
    std::set<std::string> written;
    std::string text;
    for (const CAccount& account : accounts) {
        if (!account.Held) continue;
        const std::string key = HoldKey(account);
        // Accounts with the same key are written once.
        if (!written.insert(key).second) continue;
        // Every key has kHoldKeyLength characters, so once one does not fit none after it would,
        // and the loop stops.
        if (text.size() + (text.empty() ? 0 : 1) + key.size() > plat::kSettingsValueCapacity) break;
        if (!text.empty()) text += ",";
        text += key;
    }
    std::string stored;
    const bool present = Backend.Read(kHoldsName, stored);
    if (text.empty() && !present) return;
    // An unchanged list is not written again.
    if (present && stored == text) return;
    Backend.Write(kHoldsName, text);
}

void CSettingsStore::ApplyHolds(std::vector<CAccount>& accounts) const {
    const std::optional<std::set<std::string>> holds = ReadHolds();
    for (CAccount& account : accounts) {
        // With a stored list an account is held exactly when its key is in it; without one,
        // HeldByEarlierVersion decides from its status text.
        account.Held = holds ? holds->count(HoldKey(account)) != 0 : HeldByEarlierVersion(account.StatusText);
        account.HoldNoticeLogged = false;
    }
}
