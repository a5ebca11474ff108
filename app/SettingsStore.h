// app/SettingsStore.h — CSettingsStore: the four value operations of the per-user settings store
// and the reading and writing of the StoreValues. UI thread, and the worker for "LastUpdate";
// safe for both at once because the backend is.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/Account.h"
#include "engine/Settings.h"
#include "platform/SettingsBackend.h"

class CSettingsStore {
public:
    explicit CSettingsStore(plat::ISettingsBackend& backend) : Backend(backend) {}

    // The stored text; the default when the value is absent, unreadable or empty.
    std::string ReadString(const std::string& name, const std::string& defaultValue) const;
    // ReadString with the default written as "%d", read like atoi: leading blanks, an optional
    // sign, the digits up to the first other character; no digits give 0. Values beyond the
    // 32-bit range are clamped to it.
    int32_t ReadInt(const std::string& name, int32_t defaultValue) const;
    // Stores the text (cut to 254 characters); failures are ignored.
    void WriteString(const std::string& name, const std::string& value);
    void WriteInt(const std::string& name, int32_t value);

    // Reads, in this order, "SMTPServer", "Email", "NotifyIP", "NotifyError", "UseGuard",
    // "NotifyGuard", "GuardURL", "CustomURL", "CustomURLPosition", "RASOnly", "UseHTTPS" into
    // values; each absent or empty one takes the StoreValues default. useHttpsStored (optional)
    // tells whether "UseHTTPS" was there. Then "RunAtLogon" (absent: 0), "SMTPPort", "SMTPSecurity",
    // "SMTPUser", "WebhookURL", the secret "SMTPPassword" (empty when absent or unreadable), then
    // "DetectIPv6", "IPv6URL", "LastIPv6" and "LastIPv6Change".
    void ReadStoreValues(StoreValues& values, bool* useHttpsStored = nullptr) const;
    // Writes "PID" = programId, then the values in the order above, as one batch ("LastIPv6" and
    // "LastIPv6Change" only once an IPv6 address was found); the password goes to the backend's
    // secret place, and only when it differs from the stored one.
    void WriteStoreValues(const StoreValues& values, int32_t programId);

    // A batch of the backend for as long as the returned object lives: a settings file is read
    // once and written once for all the values in it (auto batch = store.Batch();).
    plat::CSettingsBatch Batch() { return plat::CSettingsBatch(Backend); }

    // "ProviderBackOff": the providers in trouble as "id:until" entries joined by "," (until in
    // seconds since 1970). Entries that cannot be read are skipped.
    std::map<int32_t, int64_t> ReadBackOffs() const;
    // Writes the entries still running at now, whole ones in id order as far as the value's
    // capacity allows; writes nothing when there are none and none are stored, so an installation
    // that never met a provider in trouble has no such value.
    void WriteBackOffs(const std::map<int32_t, int64_t>& backOffs, int64_t now);

    // "AccountHolds": the accounts a provider refused for good (CAccount::Held), each as its
    // HoldKey, joined by ",". Nothing (no value at all) for an installation whose holds were never
    // stored; an empty set when the value is there but names none.
    std::optional<std::set<std::string>> ReadHolds() const;
    // Writes the keys of the held accounts, whole ones as far as the value's capacity allows (an
    // account left out is tried again by the next automatic check); writes nothing when there
    // are none and no value is stored.
    void WriteHolds(const std::vector<CAccount>& accounts);

    // Sets every account's Held from the stored holds; where none were ever stored (a file of an
    // earlier version, which kept a hold only as the refusal's status text), from that text, once:
    // the next save stores them as values.
    void ApplyHolds(std::vector<CAccount>& accounts) const;

private:
    plat::ISettingsBackend& Backend;
};

// An account's identity as the store keeps its hold: 8 hex digits of a hash over its provider row
// and the entries that name it at the provider (user, host, suffix, zone, URL). Pure.
std::string HoldKey(const CAccount& account);
