// tests/app/AccountsFileTest.cpp — the accounts file: layouts of formats 1 to 4, conversion,
// damaged and hostile files, the safe save and the keeping aside of unreadable files.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/AccountsFile.h"
#include "app/SettingsStore.h"
#include "platform/FileSettings.h"
#include "platform/Files.h"
#include "support/ManualClock.h"
#include "support/MemorySettings.h"
#include "support/ScratchDir.h"
#include "support/TestPaths.h"

namespace {

void Put32(std::string& bytes, size_t offset, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<char>(value >> (8 * i));
}

uint32_t Get32(const std::string& bytes, size_t offset) {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        value |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[offset + i])) << (8 * i);
    }
    return value;
}

void PutText(std::string& bytes, size_t offset, const std::string& text) {
    std::memcpy(&bytes[offset], text.data(), text.size());
}

std::string Header(int32_t version, uint32_t count) {
    std::string header(16, '\0');
    PutText(header, 0, "Ulmeta");
    Put32(header, 8, static_cast<uint32_t>(version));
    Put32(header, 12, count);
    return header;
}

// A 572-byte record of formats 1 to 3.
std::string OldRecord(int32_t service, const std::string& user, const std::string& password,
                      const std::string& status, int32_t code, int32_t active) {
    std::string record(572, '\0');
    Put32(record, 0, static_cast<uint32_t>(service));
    PutText(record, 4, user);
    PutText(record, 259, ScramblePassword(password));
    PutText(record, 309, status);
    Put32(record, 564, static_cast<uint32_t>(code));
    Put32(record, 568, static_cast<uint32_t>(active));
    return record;
}

// A settings block of the given size with distinct values in every field it holds.
std::string SettingsBlock(size_t size) {
    SettingsRecord record;
    record.DetectionMethod = 4;
    record.ProvidedIP = 0x0A000001;
    record.CheckInterval = 33;
    record.LogToFile = 0;
    record.LastIP = 0xC0A80001;
    record.LastChangeTime = 977000000;
    record.FirstRun = 0;
    record.DetectionStatus = "OK.";
    record.ProgramID = 4242;
    record.StartUpdating = 0;
    record.MinimizeToTray = 0;
    record.UseProxy = 1;
    record.ProxyServer = "proxy.test";
    record.ProxyPort = 8080;
    record.Reserved = 7;
    record.GoOfflineOnExit = 1;
    record.OfflineIP = 0x01020304;
    return EncodeSettingsRecord(record).substr(0, size);
}

CAccount SampleAccount(const std::string& tag) {
    CAccount account;
    account.ServiceId = 3;
    account.UserName = "user-" + tag;
    account.Password = "pw-" + tag;
    account.HostName = "host-" + tag;
    account.StatusText = "Dec 31, 2000 11:59 PM: OK " + tag;
    account.StatusCode = 0;
    account.Active = 1;
    account.SuffixIndex = 2;
    return account;
}

void ExpectSameStored(const CAccount& expected, const CAccount& actual) {
    EXPECT_EQ(expected.ServiceId, actual.ServiceId);
    EXPECT_EQ(expected.UserName, actual.UserName);
    EXPECT_EQ(expected.Password, actual.Password);
    EXPECT_EQ(expected.HostName, actual.HostName);
    EXPECT_EQ(expected.StatusText, actual.StatusText);
    EXPECT_EQ(expected.StatusCode, actual.StatusCode);
    EXPECT_EQ(expected.Active, actual.Active);
    EXPECT_EQ(expected.SuffixIndex, actual.SuffixIndex);
}

// One program installation in a scratch folder: store, file, log lines.
class AccountsFileFixture : public ::testing::Test {
protected:
    AccountsFileFixture() : Store(Backend), File(Store, CDataFolders{Dir.Path(), Dir.Path()}, Clock) {
        File.Log = [this](const std::string& line) { LogLines.push_back(line); };
    }
    std::string DatPath() const { return Dir.Path() + "Ulmeta.dat"; }

    CScratchDir Dir;
    CManualClock Clock{977270400};  // 2000-12-30, any fixed moment will do
    CMemorySettings Backend;
    CSettingsStore Store;
    CAccountsFile File;
    std::vector<std::string> LogLines;
    CSettings Settings;
    std::vector<CAccount> Accounts;
};

TEST_F(AccountsFileFixture, FirstStartWritesTheDefaultsAsFormatFour) {
    File.LoadSettings(Settings, Accounts);
    EXPECT_TRUE(Accounts.empty());
    EXPECT_EQ(2, Settings.Record.DetectionMethod);
    EXPECT_EQ(std::string(kDefaultCustomUrl), Settings.Store.CustomURL);
    const std::string bytes = ReadBytes(DatPath());
    ASSERT_EQ(16u + 416u, bytes.size());
    EXPECT_EQ(0, std::memcmp(bytes.data(), "Ulmeta\0\0", 8));
    EXPECT_EQ(4u, Get32(bytes, 8));
    EXPECT_EQ(0u, Get32(bytes, 12));
    EXPECT_EQ(EncodeSettingsRecord(SettingsRecord()), bytes.substr(16));
    EXPECT_EQ(10u, Get32(bytes, 16 + 8));   // CheckInterval
    EXPECT_EQ(1u, Get32(bytes, 16 + 404));  // reserved
    EXPECT_TRUE(LogLines.empty());
    EXPECT_FALSE(plat::PathExists(DatPath() + ".tmp"));
    // The store's values are read in their order, then "PID" (and, with no "PID", whether the
    // mail security was chosen); the save writes "PID" first. The last IPv6 address and its time
    // are written only once there is one (the save looks whether one is stored).
    const std::vector<std::string> readOrder = {
        "SMTPServer", "Email",   "NotifyIP",     "NotifyError", "UseGuard",   "NotifyGuard",
        "GuardURL",   "CustomURL", "CustomURLPosition", "RASOnly", "UseHTTPS", "RunAtLogon", "SMTPPort",
        "SMTPSecurity", "SMTPUser", "WebhookURL", "DetectIPv6", "IPv6URL", "LastIPv6", "LastIPv6Change",
        "PID", "SMTPSecurity", "SMTPPort"};
    std::vector<std::string> reads = readOrder;
    reads.push_back("LastIPv6");
    EXPECT_EQ(reads, Backend.Reads);
    std::vector<std::string> writeOrder = {"PID"};
    writeOrder.insert(writeOrder.end(), readOrder.begin(), readOrder.end() - 5);
    EXPECT_EQ(writeOrder, Backend.Writes);
    // A new installation submits mail on 587 with STARTTLS.
    EXPECT_EQ(587, Settings.Store.SMTPPort);
    EXPECT_EQ(1, Settings.Store.SMTPSecurity);
}

// Mail security and port absent: 587 with STARTTLS for a new installation only; existing settings
// keep port 25 and the plain dialogue; stored values always win.
TEST_F(AccountsFileFixture, MailSubmissionDefaultsToStartTlsOnlyForANewInstallation) {
    const struct {
        const char* Pid;       // stored "PID", nullptr: absent
        const char* Port;      // stored "SMTPPort", nullptr: absent
        const char* Security;  // stored "SMTPSecurity", nullptr: absent
        bool File;
        int32_t Port_;
        int32_t Security_;
    } cases[] = {
        {nullptr, nullptr, nullptr, false, 587, 1},
        {"77", nullptr, nullptr, false, 25, 0},
        {nullptr, nullptr, nullptr, true, 25, 0},
        {nullptr, "2525", nullptr, false, 2525, 1},
        {nullptr, nullptr, "2", false, 25, 2},
        {"77", "465", "2", true, 465, 2},
    };
    for (const auto& c : cases) {
        CScratchDir dir;
        CMemorySettings backend;
        if (c.Pid) backend.Values["PID"] = c.Pid;
        if (c.Port) backend.Values["SMTPPort"] = c.Port;
        if (c.Security) backend.Values["SMTPSecurity"] = c.Security;
        if (c.File) {
            ASSERT_TRUE(WriteBytes(dir.Path() + "Ulmeta.dat", EncodeAccountsFile(SettingsRecord(), {})));
        }
        CSettingsStore store(backend);
        CAccountsFile file(store, CDataFolders{dir.Path(), dir.Path()}, Clock);
        CSettings settings;
        std::vector<CAccount> accounts;
        file.LoadSettings(settings, accounts);
        const std::string label = std::string("PID ") + (c.Pid ? c.Pid : "-") + ", port " + (c.Port ? c.Port : "-") +
                                  ", security " + (c.Security ? c.Security : "-") + (c.File ? ", file" : "");
        EXPECT_EQ(c.Port_, settings.Store.SMTPPort) << label;
        EXPECT_EQ(c.Security_, settings.Store.SMTPSecurity) << label;
    }
}

// "UseHTTPS" absent: on for a new installation only; a stored value always wins.
struct CUseHttpsCase {
    const char* Pid;       // stored "PID", nullptr: absent
    const char* UseHttps;  // stored "UseHTTPS", nullptr: absent
    bool File;             // an accounts file is there
    int32_t Expected;
};

TEST_F(AccountsFileFixture, UseHttpsIsOnOnlyForANewInstallationUnlessStored) {
    const CUseHttpsCase cases[] = {
        {nullptr, nullptr, false, 1},  // a new installation
        {"0", nullptr, false, 0},      // saved settings, file gone: still existing settings
        {nullptr, nullptr, true, 0},   // an existing accounts file, empty store
        {"77", nullptr, true, 0},
        {nullptr, "0", false, 0},      // chosen values are kept as they are
        {"77", "1", true, 1},
        {"77", " 1", true, 1},
        {"", "", false, 1},            // empty values count as absent
    };
    for (const CUseHttpsCase& c : cases) {
        CScratchDir dir;
        CMemorySettings backend;
        if (c.Pid) backend.Values["PID"] = c.Pid;
        if (c.UseHttps) backend.Values["UseHTTPS"] = c.UseHttps;
        if (c.File) {
            ASSERT_TRUE(WriteBytes(dir.Path() + "Ulmeta.dat", EncodeAccountsFile(SettingsRecord(), {})));
        }
        CSettingsStore store(backend);
        CAccountsFile file(store, CDataFolders{dir.Path(), dir.Path()}, Clock);
        CSettings settings;
        std::vector<CAccount> accounts;
        file.LoadSettings(settings, accounts);
        const std::string label = std::string("PID ") + (c.Pid ? c.Pid : "-") + ", UseHTTPS " +
                                  (c.UseHttps ? c.UseHttps : "-") + (c.File ? ", file" : ", no file");
        EXPECT_EQ(c.Expected, settings.Store.UseHTTPS) << label;
        // The choice is stored at once, so the next start reads it back unchanged.
        EXPECT_EQ(std::to_string(c.Expected), backend.Values["UseHTTPS"]) << label;
    }
}

TEST_F(AccountsFileFixture, FormatOneWithTwoAccountsIsConvertedToFormatFour) {
    ASSERT_TRUE(WriteBytes(DatPath(), Header(1, 2) + OldRecord(2, "alice", "abc", "fine", 0, 1) +
                                          OldRecord(5, "bob", "xyz", "not yet", 1, 0)));
    File.LoadSettings(Settings, Accounts);
    ASSERT_EQ(2u, Accounts.size());
    EXPECT_EQ("alice", Accounts[0].UserName);
    EXPECT_EQ("alice", Accounts[0].HostName);
    EXPECT_EQ("abc", Accounts[0].Password);
    EXPECT_EQ("fine", Accounts[0].StatusText);
    EXPECT_EQ(2, Accounts[0].ServiceId);
    EXPECT_EQ(0, Accounts[0].SuffixIndex);
    EXPECT_EQ("bob", Accounts[1].HostName);
    EXPECT_EQ(1, Accounts[1].StatusCode);
    EXPECT_EQ(0, Accounts[1].Active);
    // No settings block in format 1: the defaults stand.
    EXPECT_EQ(10, Settings.Record.CheckInterval);

    const std::string bytes = ReadBytes(DatPath());
    ASSERT_EQ(16u + 416u + 2u * 832u, bytes.size());
    EXPECT_EQ(4u, Get32(bytes, 8));
    EXPECT_EQ(2u, Get32(bytes, 12));
    EXPECT_EQ(EncodeAccountRecord(Accounts[1]), bytes.substr(16 + 416 + 832));
}

// Formats 2 and 3 take their block only when it is whole; format 4 overlays what arrived.
TEST_F(AccountsFileFixture, SettingsBlockByFormat) {
    struct Case {
        int32_t Version;
        size_t BlockBytes;
        bool ProxyKept, OfflineKept, FirstFieldsKept;
    };
    const Case cases[] = {
        {3, 408, true, false, true},    // proxy fields kept; GoOfflineOnExit, OfflineIP default
        {2, 140, false, false, true},   // no proxy fields
        {3, 300, false, false, false},  // cut inside the block: block dropped
        {2, 139, false, false, false},
        {4, 416, true, true, true},
        {4, 8, false, false, true},     // short format 4: the 8 bytes that came, the rest default
        {0, 0, false, false, false},    // a version below 1 reads as format 1: no block
        {-1, 0, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("version " + std::to_string(c.Version) + ", " + std::to_string(c.BlockBytes));
        SettingsRecord record;
        std::vector<CAccount> accounts;
        ASSERT_TRUE(ReadAccountsBytes(Header(c.Version, 0) + SettingsBlock(c.BlockBytes), record,
                                      accounts));
        const SettingsRecord defaults;
        EXPECT_EQ(c.FirstFieldsKept ? 4 : 2, record.DetectionMethod);
        EXPECT_EQ(c.FirstFieldsKept ? 0x0A000001u : 0u, record.ProvidedIP);
        const bool middleKept = c.FirstFieldsKept && c.BlockBytes >= 140;
        EXPECT_EQ(middleKept ? 4242 : 0, record.ProgramID);
        EXPECT_EQ(middleKept ? "OK." : "", record.DetectionStatus);
        EXPECT_EQ(c.ProxyKept ? "proxy.test" : "", record.ProxyServer);
        EXPECT_EQ(c.ProxyKept ? 8080 : 0, record.ProxyPort);
        EXPECT_EQ(c.ProxyKept ? 7 : defaults.Reserved, record.Reserved);
        EXPECT_EQ(c.OfflineKept ? 1 : 0, record.GoOfflineOnExit);
        EXPECT_EQ(c.OfflineKept ? 0x01020304u : 0u, record.OfflineIP);
        if (c.BlockBytes == 8) {
            EXPECT_EQ(defaults.CheckInterval, record.CheckInterval);
        }
    }
}

TEST_F(AccountsFileFixture, ShortThirdRecordIsDroppedAndTheFileRewritten) {
    std::string bytes = Header(4, 3) + SettingsBlock(416);
    bytes += EncodeAccountRecord(SampleAccount("1")) + EncodeAccountRecord(SampleAccount("2"));
    bytes += EncodeAccountRecord(SampleAccount("3")).substr(0, 831);
    ASSERT_TRUE(WriteBytes(DatPath(), bytes));
    File.LoadSettings(Settings, Accounts);
    ASSERT_EQ(2u, Accounts.size());
    ExpectSameStored(SampleAccount("2"), Accounts[1]);
    EXPECT_EQ(33, Settings.Record.CheckInterval);
    const std::string rewritten = ReadBytes(DatPath());
    EXPECT_EQ(2u, Get32(rewritten, 12));
    EXPECT_EQ(16u + 416u + 2u * 832u, rewritten.size());
}

TEST_F(AccountsFileFixture, RegistryPidWinsUnlessZero) {
    struct Case {
        const char* Stored;  // nullptr: absent
        int32_t Expected;
    };
    const Case cases[] = {{nullptr, 4242}, {"0", 4242}, {"", 4242}, {"77", 77}, {" 12x", 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Stored ? c.Stored : "(absent)");
        CMemorySettings backend;
        if (c.Stored) backend.Values["PID"] = c.Stored;
        CSettingsStore store(backend);
        CAccountsFile file(store, CDataFolders{Dir.Path(), Dir.Path()}, Clock);
        ASSERT_TRUE(WriteBytes(DatPath(), Header(4, 0) + SettingsBlock(416)));
        CSettings settings;
        std::vector<CAccount> accounts;
        file.LoadSettings(settings, accounts);
        EXPECT_EQ(c.Expected, settings.Record.ProgramID);
        EXPECT_EQ(std::to_string(c.Expected), backend.Values["PID"]);
        EXPECT_EQ(static_cast<uint32_t>(c.Expected), Get32(ReadBytes(DatPath()), 16 + 128));
    }
}

TEST(AccountsFileLayout, PasswordScrambling) {
    EXPECT_EQ(std::string("\x25\x26\x27", 3), ScramblePassword("abc"));
    const std::string record = EncodeAccountRecord([] {
        CAccount a;
        a.Password = "abc";
        return a;
    }());
    EXPECT_EQ(std::string("\x25\x26\x27\0", 4), record.substr(259, 4));

    // Every byte but 60 and 0 survives a save and a load, the high ones included.
    std::string allBytes;
    for (int c = 1; c < 256; ++c) {
        if (c != 60) allBytes += static_cast<char>(c);
    }
    for (size_t start = 0; start < allBytes.size(); start += 49) {
        CAccount account;
        account.Password = allBytes.substr(start, 49);
        SettingsRecord record;
        std::vector<CAccount> loaded;
        ASSERT_TRUE(ReadAccountsBytes(EncodeAccountsFile(record, {account}), record, loaded));
        ASSERT_EQ(1u, loaded.size());
        EXPECT_EQ(account.Password, loaded[0].Password) << "bytes from " << start;
    }
}

// Texts beyond a field are cut to its capacity; a "<" ends the password; nothing spills into the
// neighbouring fields or records.
TEST(AccountsFileLayout, OverlongTextsAndAngleBracketStayInTheirFields) {
    CAccount first = SampleAccount("a");
    first.UserName = std::string(300, 'u');
    first.Password = "top<secret" + std::string(80, 'p');
    first.HostName = std::string(400, 'h');
    first.StatusText = std::string(300, 's');
    const CAccount second = SampleAccount("b");
    SettingsRecord record;
    record.DetectionStatus = std::string(150, 'd');
    record.ProxyServer = std::string(300, 'x');

    const std::string bytes = EncodeAccountsFile(record, {first, second});
    ASSERT_EQ(16u + 416u + 2u * 832u, bytes.size());
    SettingsRecord loadedRecord;
    std::vector<CAccount> loaded;
    ASSERT_TRUE(ReadAccountsBytes(bytes, loadedRecord, loaded));
    ASSERT_EQ(2u, loaded.size());
    EXPECT_EQ(std::string(254, 'u'), loaded[0].UserName);
    EXPECT_EQ("top", loaded[0].Password);
    EXPECT_EQ(std::string(254, 'h'), loaded[0].HostName);
    EXPECT_EQ(std::string(255, 's'), loaded[0].StatusText);
    EXPECT_EQ(first.StatusCode, loaded[0].StatusCode);
    EXPECT_EQ(first.SuffixIndex, loaded[0].SuffixIndex);
    ExpectSameStored(second, loaded[1]);
    EXPECT_EQ(std::string(99, 'd'), loadedRecord.DetectionStatus);
    EXPECT_EQ(std::string(255, 'x'), loadedRecord.ProxyServer);
    EXPECT_EQ(record.ProgramID, loadedRecord.ProgramID);
    EXPECT_EQ(record.ProxyPort, loadedRecord.ProxyPort);
}

TEST(AccountsFileLayout, DamagedAndHostileInput) {
    // Fields without any terminating zero end at their capacity.
    std::string noZeros = Header(4, 1) + std::string(416, 'Z') + std::string(832, 'A');
    SettingsRecord record;
    std::vector<CAccount> accounts;
    ASSERT_TRUE(ReadAccountsBytes(noZeros, record, accounts));
    ASSERT_EQ(1u, accounts.size());
    EXPECT_EQ(std::string(254, 'A'), accounts[0].UserName);
    EXPECT_EQ(49u, accounts[0].Password.size());
    EXPECT_EQ(std::string(255, 'A'), accounts[0].StatusText);
    EXPECT_EQ(std::string(99, 'Z'), record.DetectionStatus);

    // A count of 2^31 (and the largest count) with one record present loads that one record.
    for (uint32_t count : {0x80000000u, 0xFFFFFFFFu}) {
        SettingsRecord r;
        std::vector<CAccount> a;
        ASSERT_TRUE(ReadAccountsBytes(Header(1, count) + OldRecord(1, "only", "p", "", 2, 1), r, a));
        ASSERT_EQ(1u, a.size()) << count;
        EXPECT_EQ("only", a[0].UserName);
    }

    // A stored byte 196 descrambles to a zero: the password ends there, as it would in a C string,
    // so a save and a load give the same password back.
    std::string oldRecord = OldRecord(1, "u", "", "", 0, 1);
    oldRecord[259] = 'A' - 60;
    oldRecord[260] = static_cast<char>(196);
    oldRecord[261] = 'B' - 60;
    SettingsRecord r196;
    std::vector<CAccount> a196;
    ASSERT_TRUE(ReadAccountsBytes(Header(1, 1) + oldRecord, r196, a196));
    ASSERT_EQ(1u, a196.size());
    EXPECT_EQ("A", a196[0].Password);

    // Not an accounts file: false, nothing touched.
    struct Case {
        std::string Bytes;
        size_t HeaderBytes;
    };
    const Case refused[] = {
        {"", 0},
        {"Ulmeta", 6},
        {std::string("Ulmetb\0\0", 8) + std::string(8, '\0'), 16},
        {std::string("Ulmetax\0", 8) + std::string(8, '\0'), 16},  // signature longer
    };
    for (const Case& c : refused) {
        SettingsRecord r;
        r.CheckInterval = 99;
        std::vector<CAccount> a;
        size_t headerBytes = 123;
        EXPECT_FALSE(ReadAccountsBytes(c.Bytes, r, a, &headerBytes));
        EXPECT_EQ(c.HeaderBytes, headerBytes);
        EXPECT_EQ(99, r.CheckInterval);
        EXPECT_TRUE(a.empty());
    }
    // A newer release's file: refused before anything is taken from it, whatever follows.
    for (int32_t version : {5, 6, 1000, 0x7FFFFFFF}) {
        SettingsRecord r;
        r.CheckInterval = 99;
        std::vector<CAccount> a;
        int32_t seen = 0;
        const std::string bytes = Header(version, 1) + SettingsBlock(416) +
                                  EncodeAccountRecord(SampleAccount("new"));
        EXPECT_FALSE(ReadAccountsBytes(bytes, r, a, nullptr, &seen)) << version;
        EXPECT_EQ(version, seen);
        EXPECT_EQ(99, r.CheckInterval) << version;
        EXPECT_TRUE(a.empty()) << version;
    }
    // Byte 7 of the signature does not matter.
    SettingsRecord r;
    std::vector<CAccount> a;
    EXPECT_TRUE(ReadAccountsBytes(std::string("Ulmeta\0Q", 8) + std::string(8, '\0'), r, a));
}

// The golden file pins the bytes: the native and the Windows build must both write exactly it.
// Set ULMETA_WRITE_GOLDEN=1 to write it anew after a deliberate change of the format.
TEST_F(AccountsFileFixture, GoldenFileIsWrittenAndReadByteForByte) {
    SettingsRecord record;
    std::string blockFields = SettingsBlock(416);
    ASSERT_TRUE(ReadAccountsBytes(Header(4, 0) + blockFields, record, Accounts));
    Settings.Record = record;
    CAccount plain = SampleAccount("golden");
    plain.Password = "\xE9t\xE9 \x7F~";  // high bytes and the bytes just below and above 60
    plain.Password += ";=";
    CAccount inactive = SampleAccount("second");
    inactive.Active = 0;
    inactive.StatusCode = 3;
    inactive.SuffixIndex = 0;
    Accounts = {plain, inactive};

    const std::string golden = SourcePath("tests/fixtures/accounts-golden.dat");
    if (std::getenv("ULMETA_WRITE_GOLDEN")) {
        ASSERT_TRUE(WriteBytes(golden, EncodeAccountsFile(Settings.Record, Accounts)));
    }
    ASSERT_TRUE(File.SaveSettings(Settings, Accounts));
    const std::string expected = ReadBytes(golden);
    ASSERT_EQ(16u + 416u + 2u * 832u, expected.size()) << "missing fixture " << golden;
    EXPECT_TRUE(ReadBytes(DatPath()) == expected) << "saved bytes differ from the golden file";

    CSettings loaded;
    std::vector<CAccount> loadedAccounts;
    CMemorySettings backend;
    CSettingsStore store(backend);
    CAccountsFile reader(store, CDataFolders{Dir.Path(), Dir.Path()}, Clock);
    ASSERT_TRUE(WriteBytes(DatPath(), expected));
    reader.LoadSettings(loaded, loadedAccounts);
    EXPECT_EQ(EncodeSettingsRecord(Settings.Record), EncodeSettingsRecord(loaded.Record));
    EXPECT_EQ(33, loaded.Record.CheckInterval);
    ASSERT_EQ(2u, loadedAccounts.size());
    ExpectSameStored(plain, loadedAccounts[0]);
    ExpectSameStored(inactive, loadedAccounts[1]);
    EXPECT_TRUE(ReadBytes(DatPath()) == expected) << "the save after loading changed the bytes";
}

TEST_F(AccountsFileFixture, SaveInterruptedBeforeTheReplaceKeepsTheOldFileWhole) {
    Accounts = {SampleAccount("1"), SampleAccount("2")};
    ASSERT_TRUE(File.SaveSettings(Settings, Accounts));
    const std::string before = ReadBytes(DatPath());

    bool reached = false;
    File.BeforeReplace = [&] {
        reached = true;
        // The new content is complete on disk at this point; only the replace is missing.
        EXPECT_EQ(16u + 416u, ReadBytes(DatPath() + ".tmp").size());
        return false;
    };
    EXPECT_FALSE(File.SaveSettings(Settings, {}));
    EXPECT_TRUE(reached);
    EXPECT_TRUE(ReadBytes(DatPath()) == before);

    File.BeforeReplace = nullptr;
    CSettings settings;
    std::vector<CAccount> accounts;
    File.LoadSettings(settings, accounts);
    ASSERT_EQ(2u, accounts.size());
    ExpectSameStored(SampleAccount("2"), accounts[1]);
    EXPECT_FALSE(plat::PathExists(DatPath() + ".tmp"));
}

// What an interrupted save left behind lends nothing to the next one, and an account's last reply
// (however long the provider made it) is never part of the file.
TEST_F(AccountsFileFixture, SaveAfterAnInterruptedOneWritesOnlyTheRecordsOwnerOnly) {
    ASSERT_TRUE(WriteBytes(DatPath() + ".tmp", std::string(4096, 'S')));
#ifndef _WIN32
    ASSERT_EQ(0, ::chmod((DatPath() + ".tmp").c_str(), 0666));
#endif
    CAccount account = SampleAccount("1");
    account.KeepReply("HTTP/1.0 200 OK\r\n\r\n" + std::string(3u * 1024u * 1024u, 'Q'));
    Accounts = {account};
    ASSERT_TRUE(File.SaveSettings(Settings, Accounts));

    const std::string saved = ReadBytes(DatPath());
    EXPECT_EQ(16u + 416u + 832u, saved.size());
    EXPECT_TRUE(saved == EncodeAccountsFile(Settings.Record, Accounts));
    EXPECT_EQ(std::string::npos, saved.find("QQQQ"));
    EXPECT_EQ(std::string::npos, saved.find("HTTP/1.0"));
    EXPECT_FALSE(plat::PathExists(DatPath() + ".tmp"));
#ifndef _WIN32
    struct stat st {};
    ASSERT_EQ(0, ::stat(DatPath().c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 07777u) << std::oct << (st.st_mode & 07777u);
#endif
}

TEST_F(AccountsFileFixture, SaveIntoAFolderThatCannotHoldItFailsWithoutDamage) {
    // The save folder's path runs through a plain file, so no temporary file can be made.
    ASSERT_TRUE(WriteBytes(Dir.Path() + "blocker", "x"));
    CAccountsFile file(Store, CDataFolders{Dir.Path(), Dir.Path() + "blocker/sub/"}, Clock);
    EXPECT_FALSE(file.SaveSettings(Settings, Accounts));
    EXPECT_EQ("x", ReadBytes(Dir.Path() + "blocker"));
    EXPECT_EQ("0", Backend.Values["PID"]);  // the store is written all the same
}

TEST_F(AccountsFileFixture, UnreadableFileIsKeptAsideBeforeDefaultsAreWritten) {
    const std::string foreign = "not an accounts file at all, but somebody's data";
    ASSERT_TRUE(WriteBytes(DatPath(), foreign));
    File.LoadSettings(Settings, Accounts);

    const std::string asideName =
        "Ulmeta-unreadable-" + plat::FormatLocalTime("%Y%m%d-%H%M%S", Clock.Now()) + ".dat";
    EXPECT_EQ(foreign, ReadBytes(Dir.Path() + asideName));
    ASSERT_EQ(1u, LogLines.size());
    EXPECT_NE(std::string::npos, LogLines[0].find(asideName)) << LogLines[0];
    EXPECT_EQ(16u + 416u, ReadBytes(DatPath()).size());

    // A second one in the same second gets its own name.
    ASSERT_TRUE(WriteBytes(DatPath(), "Ulm"));
    CSettings settings;
    std::vector<CAccount> accounts;
    File.LoadSettings(settings, accounts);
    EXPECT_EQ("Ulm", ReadBytes(Dir.Path() + asideName.substr(0, asideName.size() - 4) + "-2.dat"));
    EXPECT_EQ(16u + 416u, ReadBytes(DatPath()).size());
}

TEST_F(AccountsFileFixture, UnreadableFileThatCannotBeKeptAsideIsNeverWrittenOver) {
    const std::string foreign = "Ulmet";
    ASSERT_TRUE(WriteBytes(DatPath(), foreign));
    // Every name the file could be kept under is taken already.
    const std::string stamp = plat::FormatLocalTime("%Y%m%d-%H%M%S", Clock.Now());
    for (int i = 1; i <= 9; ++i) {
        std::string name = "Ulmeta-unreadable-" + stamp + (i > 1 ? "-" + std::to_string(i) : "");
        ASSERT_TRUE(WriteBytes(Dir.Path() + name + ".dat", "taken"));
    }
    Backend.Values["Email"] = "me@example.test";
    File.LoadSettings(Settings, Accounts);
    EXPECT_EQ(foreign, ReadBytes(DatPath()));
    EXPECT_EQ(1u, LogLines.size());
    Settings.Record.CheckInterval = 5;
    EXPECT_FALSE(File.SaveSettings(Settings, {SampleAccount("new")}));
    EXPECT_EQ(foreign, ReadBytes(DatPath()));
    EXPECT_EQ(1u, LogLines.size()) << "the failure is logged once";
    EXPECT_EQ("me@example.test", Backend.Values["Email"]);  // the store is still saved

    // Once a name is free again the next save keeps the file aside and writes.
    Clock.Advance(1);
    EXPECT_TRUE(File.SaveSettings(Settings, {SampleAccount("new")}));
    EXPECT_EQ(16u + 416u + 832u, ReadBytes(DatPath()).size());
    const std::string later = plat::FormatLocalTime("%Y%m%d-%H%M%S", Clock.Now());
    EXPECT_EQ(foreign, ReadBytes(Dir.Path() + "Ulmeta-unreadable-" + later + ".dat"));
}

// A save that would store the bytes the file holds leaves it alone; any change is written.
TEST_F(AccountsFileFixture, SaveOfWhatTheFileHoldsDoesNotRewriteIt) {
    Accounts = {SampleAccount("1"), SampleAccount("2")};
    ASSERT_TRUE(File.SaveSettings(Settings, Accounts));
    int replaces = 0;
    File.BeforeReplace = [&replaces] {
        ++replaces;
        return true;
    };
    const struct {
        const char* Name;
        std::function<void(CSettings&, std::vector<CAccount>&)> Change;
        bool Written;
    } cases[] = {
        {"nothing changed", [](CSettings&, std::vector<CAccount>&) {}, false},
        {"a status text", [](CSettings&, std::vector<CAccount>& a) { a[1].StatusText += "!"; }, true},
        {"the same again", [](CSettings&, std::vector<CAccount>&) {}, false},
        {"the last IP", [](CSettings& s, std::vector<CAccount>&) { s.Record.LastIP = 0x0A000002; }, true},
        {"one account fewer", [](CSettings&, std::vector<CAccount>& a) { a.pop_back(); }, true},
        {"the load's own save", [](CSettings&, std::vector<CAccount>&) {}, false},
    };
    for (const auto& c : cases) {
        c.Change(Settings, Accounts);
        const int before = replaces;
        if (std::string(c.Name) == "the load's own save") {
            CSettings settings;
            std::vector<CAccount> accounts;
            File.LoadSettings(settings, accounts);
            EXPECT_EQ(EncodeAccountsFile(Settings.Record, Accounts), EncodeAccountsFile(settings.Record, accounts));
        } else {
            EXPECT_TRUE(File.SaveSettings(Settings, Accounts)) << c.Name;
        }
        EXPECT_EQ(c.Written ? before + 1 : before, replaces) << c.Name;
        EXPECT_TRUE(ReadBytes(DatPath()) == EncodeAccountsFile(Settings.Record, Accounts)) << c.Name;
        EXPECT_FALSE(plat::PathExists(DatPath() + ".tmp")) << c.Name;
    }
    // A file changed behind the program's back is written again.
    ASSERT_TRUE(WriteBytes(DatPath(), EncodeAccountsFile(SettingsRecord(), {})));
    EXPECT_TRUE(File.SaveSettings(Settings, Accounts));
    EXPECT_TRUE(ReadBytes(DatPath()) == EncodeAccountsFile(Settings.Record, Accounts));
}

// A file of a newer release is kept aside whole and logged; the run starts with the defaults and
// no account, and the new file written beside it never replaces the kept one.
TEST_F(AccountsFileFixture, NewerFormatIsKeptAsideNotReadAsFormatOne) {
    struct Case {
        int32_t Version;
        uint32_t Count;
    };
    const Case cases[] = {{5, 2}, {6, 0}, {1000, 1}, {0x7FFFFFFF, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE("version " + std::to_string(c.Version));
        CScratchDir dir;
        std::vector<std::string> lines;
        CAccountsFile file(Store, CDataFolders{dir.Path(), dir.Path()}, Clock);
        file.Log = [&lines](const std::string& line) { lines.push_back(line); };
        // What a newer release might write: a longer settings block and records of its own.
        std::string newer = Header(c.Version, c.Count) + SettingsBlock(416) + std::string(96, '\x5A');
        for (uint32_t i = 0; i < c.Count; ++i) {
            newer += EncodeAccountRecord(SampleAccount(std::to_string(i))) + std::string(64, '\x01');
        }
        ASSERT_TRUE(WriteBytes(dir.Path() + "Ulmeta.dat", newer));

        CSettings settings;
        std::vector<CAccount> accounts;
        file.LoadSettings(settings, accounts);

        EXPECT_TRUE(accounts.empty());
        EXPECT_EQ(EncodeSettingsRecord(SettingsRecord()), EncodeSettingsRecord(settings.Record));
        const std::string asideName =
            "Ulmeta-unreadable-" + plat::FormatLocalTime("%Y%m%d-%H%M%S", Clock.Now()) + ".dat";
        EXPECT_TRUE(ReadBytes(dir.Path() + asideName) == newer) << "the newer file was not kept whole";
        ASSERT_EQ(2u, lines.size());
        EXPECT_EQ("Ulmeta.dat is of a newer format (" + std::to_string(c.Version) +
                      ") than this version reads.",
                  lines[0]);
        EXPECT_EQ("Could not read Ulmeta.dat; kept it as " + asideName + ".", lines[1]);
        // The file now in its place is this version's, with the defaults and no account.
        EXPECT_EQ(EncodeAccountsFile(SettingsRecord(), {}), ReadBytes(dir.Path() + "Ulmeta.dat"));
        // Later saves write only the new file.
        EXPECT_TRUE(file.SaveSettings(settings, {SampleAccount("later")}));
        EXPECT_TRUE(ReadBytes(dir.Path() + asideName) == newer);
    }
}

// When no name is free to keep it under, the newer file stays and is never written over.
TEST_F(AccountsFileFixture, NewerFormatThatCannotBeKeptAsideIsNeverWrittenOver) {
    const std::string newer = Header(5, 1) + SettingsBlock(416) + std::string(900, '\x33');
    ASSERT_TRUE(WriteBytes(DatPath(), newer));
    const std::string stamp = plat::FormatLocalTime("%Y%m%d-%H%M%S", Clock.Now());
    for (int i = 1; i <= 9; ++i) {
        std::string name = "Ulmeta-unreadable-" + stamp + (i > 1 ? "-" + std::to_string(i) : "");
        ASSERT_TRUE(WriteBytes(Dir.Path() + name + ".dat", "taken"));
    }
    File.LoadSettings(Settings, Accounts);
    EXPECT_TRUE(Accounts.empty());
    EXPECT_FALSE(File.SaveSettings(Settings, {SampleAccount("x")}));
    EXPECT_TRUE(ReadBytes(DatPath()) == newer);
    ASSERT_EQ(2u, LogLines.size());
    EXPECT_EQ("Ulmeta.dat is of a newer format (5) than this version reads.", LogLines[0]);
}

// A newer file in a folder the saves do not go to stays where it is, and is still logged.
TEST_F(AccountsFileFixture, NewerFormatOutsideTheSaveFolderIsLeftAndLogged) {
    CScratchDir userDir;
    CAccountsFile file(Store, CDataFolders{Dir.Path(), userDir.Path()}, Clock);
    file.Log = [this](const std::string& line) { LogLines.push_back(line); };
    const std::string newer = Header(9, 0) + SettingsBlock(416);
    ASSERT_TRUE(WriteBytes(DatPath(), newer));
    file.LoadSettings(Settings, Accounts);
    EXPECT_TRUE(Accounts.empty());
    EXPECT_TRUE(ReadBytes(DatPath()) == newer);
    EXPECT_EQ(EncodeAccountsFile(SettingsRecord(), {}), ReadBytes(userDir.Path() + "Ulmeta.dat"));
    EXPECT_EQ(std::vector<std::string>{"Ulmeta.dat is of a newer format (9) than this version reads."},
              LogLines);
}

// Over a settings file, a load (with its save) and each later save read and write that file
// once, whatever the number of values; a save of unchanged values writes nothing.
TEST(AccountsFileOverSettingsFile, OneSettingsFileWritePerSave) {
    CScratchDir dir;
    CManualClock clock{977270400};
    plat::CFileSettings backend(dir.Path() + "config/settings");
    ASSERT_TRUE(plat::EnsureDirectory(dir.Path() + "config/"));
    ASSERT_TRUE(WriteBytes(dir.Path() + "config/settings", "CustomURL=http://127.0.0.1/checkip\nCustomURLPosition=0\n"));
    CSettingsStore store(backend);
    CAccountsFile file(store, CDataFolders{dir.Path(), dir.Path()}, clock);
    CSettings settings;
    std::vector<CAccount> accounts;
    file.LoadSettings(settings, accounts);
    EXPECT_EQ("http://127.0.0.1/checkip", settings.Store.CustomURL);
    EXPECT_EQ(1u, backend.FileWrites()) << "the load's save adds the other values in one write";

    EXPECT_TRUE(file.SaveSettings(settings, {SampleAccount("a")}));
    EXPECT_EQ(1u, backend.FileWrites()) << "the same values are not written again";

    settings.Store.Email = "me@example.test";
    settings.Store.NotifyIP = 1;
    settings.Record.ProgramID = 77;
    EXPECT_TRUE(file.SaveSettings(settings, {SampleAccount("a")}));
    EXPECT_EQ(2u, backend.FileWrites());
    // Every value arrived under its own name.
    CSettingsStore reader(backend);
    StoreValues read;
    reader.ReadStoreValues(read);
    EXPECT_EQ("me@example.test", read.Email);
    EXPECT_EQ(1, read.NotifyIP);
    EXPECT_EQ(0, read.NotifyError);
    EXPECT_EQ(77, reader.ReadInt("PID", 0));
    EXPECT_EQ("http://127.0.0.1/checkip", read.CustomURL);
}

// An unreadable file in the folder the data is read from, when the saves go to another folder,
// is neither renamed nor written over: only a file the saves would replace is kept aside.
TEST_F(AccountsFileFixture, UnreadableFileOutsideTheSaveFolderIsLeftWhereItIs) {
    const std::string foreign = "not an accounts file at all, but somebody's data";
    ASSERT_TRUE(WriteBytes(DatPath(), foreign));
    CScratchDir userDir;
    CAccountsFile file(Store, CDataFolders{Dir.Path(), userDir.Path()}, Clock);
    file.Log = [this](const std::string& line) { LogLines.push_back(line); };
    file.LoadSettings(Settings, Accounts);
    Settings.Record.CheckInterval = 5;
    EXPECT_TRUE(file.SaveSettings(Settings, {SampleAccount("new")}));

    EXPECT_EQ(foreign, ReadBytes(DatPath()));
    const std::vector<std::string> onlyTheFile = {"Ulmeta.dat"};
    EXPECT_EQ(onlyTheFile, Dir.FileNames()) << "nothing kept aside in the load folder";
    EXPECT_EQ(onlyTheFile, userDir.FileNames()) << "nothing kept aside in the save folder";
    EXPECT_EQ(EncodeAccountsFile(Settings.Record, {SampleAccount("new")}),
              ReadBytes(userDir.Path() + "Ulmeta.dat"));
    for (const std::string& line : LogLines) EXPECT_EQ(std::string::npos, line.find("kept it as")) << line;
}

TEST_F(AccountsFileFixture, EmptyFileHoldsNothingToKeep) {
    ASSERT_TRUE(WriteBytes(DatPath(), ""));
    File.LoadSettings(Settings, Accounts);
    EXPECT_TRUE(LogLines.empty());
    EXPECT_EQ(16u + 416u, ReadBytes(DatPath()).size());
}

}  // namespace
