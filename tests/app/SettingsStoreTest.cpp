// tests/app/SettingsStoreTest.cpp — the value operations of the settings store.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "app/SettingsStore.h"
#include "support/MemorySettings.h"

namespace {

// The cases follow atoi: leading whitespace and one sign are skipped, and digits are read up to
// the first non-digit, so "\t-15x" gives -15. Text with no digits gives 0, not the default; only
// an absent or empty value gives the default. Values past the int32 range are expected to clamp,
// so "99999999999" gives 2147483647.
TEST(SettingsStore, ReadIntReadsLikeAtoiAndEmptyMeansDefault) {
    struct Case {
        const char* Stored;  // nullptr: absent
        int32_t Default;
        int32_t Expected;
    };
    // The lowest value is written as -2147483647 - 1 because the literal 2147483648 does not fit
    // in an int.
    const Case cases[] = {
        {nullptr, 7, 7},   {"", 7, 7},         {"letters", 7, 0},  {" 1", 0, 1},
        {"\t-15x", 0, -15}, {"+3", 0, 3},      {"12 34", 0, 12},   {"-", 5, 0},
        {"0", 9, 0},        {"2147483647", 0, 2147483647},         {"99999999999", 0, 2147483647},
        {"-2147483648", 0, -2147483647 - 1},  {"-99999999999", 0, -2147483647 - 1},
    };
    for (const Case& c : cases) {
        // A fresh backend for each case, so a value stored by one case never shows up in the next.
        CMemorySettings backend;
        if (c.Stored) backend.Values["NotifyIP"] = c.Stored;
        CSettingsStore store(backend);
        EXPECT_EQ(c.Expected, store.ReadInt("NotifyIP", c.Default))
            << "stored '" << (c.Stored ? c.Stored : "(absent)") << "'";
    }
}

// Only the empty string falls back; a single space is a real value and comes back as stored.
TEST(SettingsStore, ReadStringFallsBackOnlyWhenAbsentOrEmpty) {
    CMemorySettings backend;
    backend.Values["Email"] = "";
    backend.Values["SMTPServer"] = " ";
    CSettingsStore store(backend);
    EXPECT_EQ("dflt", store.ReadString("Email", "dflt"));
    EXPECT_EQ("dflt", store.ReadString("GuardURL", "dflt"));
    EXPECT_EQ(" ", store.ReadString("SMTPServer", "dflt"));
}

TEST(SettingsStore, WritesAreDecimalTextCutTo254) {
    CMemorySettings backend;
    CSettingsStore store(backend);
    store.WriteInt("RASOnly", 0);
    store.WriteInt("PID", -42);
    // 300 characters are stored as their first 254.
    store.WriteString("GuardURL", std::string(300, 'g'));
    // The string holds an embedded NUL; the stored text stops at it, so "a\0b" is stored as "a".
    store.WriteString("Email", std::string("a\0b", 3));
    EXPECT_EQ("0", backend.Values["RASOnly"]);
    EXPECT_EQ("-42", backend.Values["PID"]);
    EXPECT_EQ(std::string(254, 'g'), backend.Values["GuardURL"]);
    EXPECT_EQ("a", backend.Values["Email"]);
    // The sign of "-42" is parsed on the way back, so negative values survive the round trip.
    EXPECT_EQ(-42, store.ReadInt("PID", 0));
}

// The IPv6 values: the choice and the page as the options set them, and the last address with
// its change time, which an installation that never found one does not get.
TEST(SettingsStore, IPv6ValuesAreWrittenAndReadBack) {
    CMemorySettings backend;
    CSettingsStore store(backend);
    // Read from an empty backend, the IPv6 values come back as detection off, with no page,
    // address or change time.
    StoreValues values;
    store.ReadStoreValues(values);
    EXPECT_EQ(0, values.DetectIPv6);
    EXPECT_EQ("", values.IPv6URL);
    EXPECT_EQ("", values.LastIPv6);
    EXPECT_EQ(0, values.LastIPv6Change);
    store.WriteStoreValues(values, 7);
    EXPECT_EQ("0", backend.Values["DetectIPv6"]);
    // With no address ever found, the write leaves LastIPv6 and LastIPv6Change absent rather than
    // storing an empty text and a zero.
    EXPECT_EQ(0u, backend.Values.count("LastIPv6"));
    EXPECT_EQ(0u, backend.Values.count("LastIPv6Change"));

    values.DetectIPv6 = 2;
    values.IPv6URL = "http://[::1]:8080/ip";
    values.LastIPv6 = "2001:db8:1::7";
    values.LastIPv6Change = 4102444800LL;  // beyond 32 bits
    store.WriteStoreValues(values, 7);
    EXPECT_EQ("2", backend.Values["DetectIPv6"]);
    EXPECT_EQ("http://[::1]:8080/ip", backend.Values["IPv6URL"]);
    EXPECT_EQ("2001:db8:1::7", backend.Values["LastIPv6"]);
    // The change time is stored as decimal text and read back whole as a 64-bit value, past the
    // signed 32-bit limit of 2147483647.
    EXPECT_EQ("4102444800", backend.Values["LastIPv6Change"]);
    StoreValues back;
    store.ReadStoreValues(back);
    EXPECT_EQ(2, back.DetectIPv6);
    EXPECT_EQ("http://[::1]:8080/ip", back.IPv6URL);
    EXPECT_EQ("2001:db8:1::7", back.LastIPv6);
    EXPECT_EQ(4102444800LL, back.LastIPv6Change);

    // Once stored, an address that is gone again is written as gone.
    values.LastIPv6.clear();
    // Once an address is stored, clearing it has to overwrite that value; the read below gets an
    // empty string, not the old address.
    store.WriteStoreValues(values, 7);
    store.ReadStoreValues(back);
    EXPECT_EQ("", back.LastIPv6);
}

TEST(SettingsStore, StoreValuesRoundTripWithDefaults) {
    CMemorySettings backend;
    CSettingsStore store(backend);
    StoreValues values;
    store.ReadStoreValues(values);
    // Unset, CustomURL reads as kDefaultCustomUrl while NotifyIP reads as 0.
    EXPECT_EQ(std::string(kDefaultCustomUrl), values.CustomURL);
    EXPECT_EQ(0, values.NotifyIP);

    // Every value differs from the others, so one written or read under another's name shows.
    values.SMTPServer = "mail.test";
    values.Email = "me@mail.test";
    values.NotifyIP = 11;
    values.NotifyError = 12;
    values.UseGuard = 13;
    values.NotifyGuard = 14;
    values.GuardURL = "http://guard.test/";
    values.CustomURL = "http://ip.test/";
    values.CustomURLPosition = 3;
    values.RASOnly = 15;
    values.UseHTTPS = 1;
    values.RunAtLogon = 16;
    // The second argument is stored under "PID", here 99.
    store.WriteStoreValues(values, 99);

    // What is stored, by the value's name.
    const std::pair<const char*, const char*> stored[] = {
        {"PID", "99"},
        {"SMTPServer", "mail.test"},
        {"Email", "me@mail.test"},
        {"NotifyIP", "11"},
        {"NotifyError", "12"},
        {"UseGuard", "13"},
        {"NotifyGuard", "14"},
        {"GuardURL", "http://guard.test/"},
        {"CustomURL", "http://ip.test/"},
        {"CustomURLPosition", "3"},
        {"RASOnly", "15"},
        {"UseHTTPS", "1"},
        {"RunAtLogon", "16"},
    };
    // Each name is searched for in backend.Writes only after the previous name's position, so the
    // table's order must match the write order, while other writes may fall between. For example,
    // if PID is write 0 and SMTPServer is write 3, the search for Email starts at write 4.
    size_t nextWrite = 0;
    for (const auto& [name, text] : stored) {
        EXPECT_EQ(text, backend.Values[name]) << name;
        // Written in this order (later additions may follow).
        const auto from = backend.Writes.begin() + static_cast<std::ptrdiff_t>(nextWrite);
        const auto at = std::find(from, backend.Writes.end(), name);
        EXPECT_NE(backend.Writes.end(), at) << name << " written out of order";
        // A missing name leaves nextWrite where it was, so one failure does not cascade into the
        // names after it.
        if (at != backend.Writes.end()) nextWrite = static_cast<size_t>(at - backend.Writes.begin()) + 1;
    }

    // And read back from the same names.
    StoreValues back;
    // Reading into a fresh StoreValues shows each value comes from its own name and not from
    // leftover fields.
    store.ReadStoreValues(back);
    EXPECT_EQ("mail.test", back.SMTPServer);
    EXPECT_EQ("me@mail.test", back.Email);
    EXPECT_EQ(11, back.NotifyIP);
    EXPECT_EQ(12, back.NotifyError);
    EXPECT_EQ(13, back.UseGuard);
    EXPECT_EQ(14, back.NotifyGuard);
    EXPECT_EQ("http://guard.test/", back.GuardURL);
    EXPECT_EQ("http://ip.test/", back.CustomURL);
    EXPECT_EQ(3, back.CustomURLPosition);
    EXPECT_EQ(15, back.RASOnly);
    EXPECT_EQ(1, back.UseHTTPS);
    EXPECT_EQ(16, back.RunAtLogon);
}

// The submission values go under their own names; the password never among the values, only to
// the backend's secret place, uncut, and only when it changed.
TEST(SettingsStore, MailSubmissionValuesAndThePasswordApart) {
    CMemorySettings backend;
    CSettingsStore store(backend);
    StoreValues values;
    store.ReadStoreValues(values);
    // Defaults before anything is stored: port 25, security 0 and no password.
    EXPECT_EQ(25, values.SMTPPort);
    EXPECT_EQ(0, values.SMTPSecurity);
    EXPECT_EQ("", values.SMTPPassword);

    values.SMTPPort = 465;
    values.SMTPSecurity = 2;
    values.SMTPUser = "me@mail.test";
    values.WebhookURL = "https://hook.test/x?y=1";
    // 302 characters including "=\n": longer than the 254 kept for values, and the secret must
    // still come back exactly as given.
    values.SMTPPassword = std::string(300, 'p') + "=\n";
    store.WriteStoreValues(values, 7);
    EXPECT_EQ("465", backend.Values["SMTPPort"]);
    EXPECT_EQ("2", backend.Values["SMTPSecurity"]);
    EXPECT_EQ("me@mail.test", backend.Values["SMTPUser"]);
    EXPECT_EQ("https://hook.test/x?y=1", backend.Values["WebhookURL"]);
    // No stored value may be named SMTPPassword, and none may contain a run of the password's
    // letters.
    for (const auto& entry : backend.Values) {
        EXPECT_NE("SMTPPassword", entry.first);
        EXPECT_EQ(std::string::npos, entry.second.find("ppp")) << entry.first;
    }
    EXPECT_EQ(values.SMTPPassword, backend.Secrets["SMTPPassword"]);
    // SecretWrites counts writes to the secret place: one so far.
    EXPECT_EQ(1, backend.SecretWrites);

    StoreValues back;
    store.ReadStoreValues(back);
    EXPECT_EQ(465, back.SMTPPort);
    EXPECT_EQ(2, back.SMTPSecurity);
    EXPECT_EQ("me@mail.test", back.SMTPUser);
    EXPECT_EQ("https://hook.test/x?y=1", back.WebhookURL);
    EXPECT_EQ(values.SMTPPassword, back.SMTPPassword);

    // Writing back what was read keeps the count at 1, because the password equals the stored one.
    store.WriteStoreValues(back, 7);
    EXPECT_EQ(1, backend.SecretWrites) << "an unchanged password is not rewritten";
    back.SMTPPassword.clear();
    // An empty password removes the secret instead of storing an empty one.
    store.WriteStoreValues(back, 7);
    EXPECT_EQ(0u, backend.Secrets.count("SMTPPassword")) << "an emptied password is removed";
}

}  // namespace
