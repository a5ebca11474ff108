// tests/app/MoreAccountsFileTest.cpp — the second accounts file beside Ulmeta.dat: its text, the
// one list made of both files, what an older version sees, saves interrupted between and within
// the two files, and unreadable or newer second files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "app/AccountsFile.h"
#include "app/MoreAccountsFile.h"
#include "app/SettingsStore.h"
#include "platform/Files.h"
#include "platform/TimeZone.h"
#include "support/ManualClock.h"
#include "support/MemorySettings.h"
#include "support/ScratchDir.h"

namespace {

CAccount Make(int service, const std::string& tag) {
    CAccount account;
    account.ServiceId = service;
    account.UserName = "user-" + tag;
    account.Password = "pw-" + tag;
    account.HostName = "host-" + tag;
    account.StatusText = "Dec 31, 2000 11:59 PM: Success. " + tag;
    account.StatusCode = 0;
    account.Active = 1;
    return account;
}

// What both files keep of an account (the second file also its extra entries).
void ExpectSameStored(const CAccount& want, const CAccount& got) {
    EXPECT_EQ(want.ServiceId, got.ServiceId);
    EXPECT_EQ(want.UserName, got.UserName);
    EXPECT_EQ(want.Password, got.Password);
    EXPECT_EQ(want.HostName, got.HostName);
    EXPECT_EQ(want.StatusText, got.StatusText);
    EXPECT_EQ(want.StatusCode, got.StatusCode);
    EXPECT_EQ(want.Active, got.Active);
    EXPECT_EQ(want.SuffixIndex, got.SuffixIndex);
    EXPECT_EQ(want.Zone, got.Zone);
    EXPECT_EQ(want.UrlTemplate, got.UrlTemplate);
    EXPECT_EQ(want.Markers, got.Markers);
    EXPECT_EQ(want.IPv6, got.IPv6);
}

std::vector<std::string> Hosts(const std::vector<CAccount>& accounts) {
    std::vector<std::string> hosts;
    for (const CAccount& account : accounts) hosts.push_back(account.HostName);
    return hosts;
}

class MoreAccountsFixture : public ::testing::Test {
protected:
    MoreAccountsFixture() : Store(Backend), File(Store, CDataFolders{Dir.Path(), Dir.Path()}, Clock) {
        File.Log = [this](const std::string& line) { LogLines.push_back(line); };
    }
    std::string DatPath() const { return Dir.Path() + "Ulmeta.dat"; }
    std::string MorePath() const { return Dir.Path() + "Ulmeta-accounts.txt"; }
    // A fresh start of the program on the same folder.
    std::vector<CAccount> Reload() {
        CMemorySettings backend;
        CSettingsStore store(backend);
        CAccountsFile file(store, CDataFolders{Dir.Path(), Dir.Path()}, Clock);
        CSettings settings;
        std::vector<CAccount> accounts;
        file.LoadSettings(settings, accounts);
        return accounts;
    }

    CScratchDir Dir;
    CManualClock Clock{977270400};
    CMemorySettings Backend;
    CSettingsStore Store;
    CAccountsFile File;
    std::vector<std::string> LogLines;
    CSettings Settings;
};

}  // namespace

TEST(MoreAccountsText, EveryTextAndSecretComesBackWhole) {
    CAccount a = Make(12, "a");
    a.UserName = "line\r\nbreak=%41 and % alone";
    a.Password = std::string("<tok\0en\xFF\x01=", 11);
    a.HostName = "  spaced  ";
    a.StatusText = " Stopped: the provider refused the token or the domain name (KO). Edit the account to try again.";
    a.StatusCode = 1;
    a.Zone = "example.com";
    a.UrlTemplate = "https://h.test/u?x=%HOST%&y=%IP%";
    a.Markers = "good,nochg";
    a.SuffixIndex = 0;
    a.Active = 0;
    const std::string text = EncodeMoreAccounts({Make(3, "dat"), a}, {});
    // One line per entry: nothing the user typed can start a line of its own.
    EXPECT_EQ(std::string::npos, text.find("\r"));
    EXPECT_EQ(std::string::npos, text.find("<tok"));  // the secret is not there in plain text
    EXPECT_NE(std::string::npos, text.find("\nafter=1\n"));
    CMoreAccounts more;
    ASSERT_EQ(EMoreRead::kRead, ReadMoreAccounts(text, more));
    ASSERT_EQ(1u, more.Accounts.size());
    EXPECT_EQ(1u, more.Accounts[0].After);
    ExpectSameStored(a, more.Accounts[0].Account);
    EXPECT_FALSE(more.Accounts[0].Account.Held) << "the settings store keeps holds, not the file";

    // The same text with Windows line ends reads the same.
    std::string crlf;
    for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    CMoreAccounts again;
    ASSERT_EQ(EMoreRead::kRead, ReadMoreAccounts(crlf, again));
    ASSERT_EQ(1u, again.Accounts.size());
    ExpectSameStored(a, again.Accounts[0].Account);
}

TEST(MoreAccountsText, ReadingCases) {
    const struct {
        const char* Name;
        std::string Text;
        EMoreRead Want;
        size_t Accounts;
        size_t Kept;
    } cases[] = {
        {"empty list", "Ulmeta accounts 1\n", EMoreRead::kRead, 0, 0},
        {"another signature", "Ulmeta accountz 1\n[account]\nservice=12\n", EMoreRead::kUnreadable, 0, 0},
        {"no number", "Ulmeta accounts x\n", EMoreRead::kUnreadable, 0, 0},
        {"format 0", "Ulmeta accounts 0\n", EMoreRead::kUnreadable, 0, 0},
        {"newer format", "Ulmeta accounts 2\n[account]\nservice=12\n", EMoreRead::kNewer, 0, 0},
        {"block without service is dropped", "Ulmeta accounts 1\n[account]\nhost=x\n[account]\nservice=14\n",
         EMoreRead::kRead, 1, 0},
        {"unknown row kept", "Ulmeta accounts 1\n[account]\nservice=77\nhost=x\n", EMoreRead::kRead, 0, 1},
        {"unknown keys and comments skipped", "Ulmeta accounts 1\n# c\n[account]\n# c\nfuture=1\nservice=12\n\n",
         EMoreRead::kRead, 1, 0},
        {"an account of the eleven is taken", "Ulmeta accounts 1\n[account]\nservice=3\n", EMoreRead::kRead, 1, 0},
        {"hostile numbers keep the defaults", "Ulmeta accounts 1\n[account]\nservice=12\nafter=-4\nsuffix=99999999999\n",
         EMoreRead::kRead, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        CMoreAccounts more;
        int version = 0;
        EXPECT_EQ(c.Want, ReadMoreAccounts(c.Text, more, &version));
        EXPECT_EQ(c.Accounts, more.Accounts.size());
        EXPECT_EQ(c.Kept, more.KeptBlocks.size());
        if (c.Want == EMoreRead::kNewer) EXPECT_EQ(2, version);
    }
    CMoreAccounts hostile;
    ReadMoreAccounts(cases[9].Text, hostile);
    ASSERT_EQ(1u, hostile.Accounts.size());
    EXPECT_EQ(0u, hostile.Accounts[0].After);
    EXPECT_EQ(0, hostile.Accounts[0].Account.SuffixIndex);
}

TEST(MoreAccountsText, MergePutsEachAccountBackAtItsPlace) {
    const std::vector<CAccount> dat = {Make(3, "d0"), Make(1, "d1"), Make(11, "d2")};
    const struct {
        const char* Name;
        std::vector<std::pair<size_t, std::string>> Placed;
        std::vector<std::string> Want;
    } cases[] = {
        {"first, middle, last", {{0, "n0"}, {2, "n2"}, {3, "n3"}},
         {"host-n0", "host-d0", "host-d1", "host-n2", "host-d2", "host-n3"}},
        {"same place keeps the file's order", {{1, "b"}, {1, "a"}}, {"host-d0", "host-b", "host-a", "host-d1", "host-d2"}},
        {"a place beyond the end goes last", {{9, "far"}, {0, "n0"}}, {"host-n0", "host-d0", "host-d1", "host-d2", "host-far"}},
        {"file order is not place order", {{3, "z"}, {0, "y"}}, {"host-y", "host-d0", "host-d1", "host-d2", "host-z"}},
    };
    for (const auto& c : cases) {
        std::vector<CPlacedAccount> placed;
        for (const auto& p : c.Placed) placed.push_back({p.first, Make(12, p.second)});
        EXPECT_EQ(c.Want, Hosts(MergeAccountLists(dat, placed))) << c.Name;
    }
    EXPECT_EQ(std::vector<std::string>{"host-x"}, Hosts(MergeAccountLists({}, {{5, Make(12, "x")}})));
}

TEST_F(MoreAccountsFixture, TheListIsSplitByRowAndComesBackInTheUsersOrder) {
    CAccount duck = Make(12, "duck");
    CAccount cheap = Make(19, "cheap");
    cheap.HostName = "@";
    cheap.Zone = "zone.test";
    const std::vector<CAccount> list = {Make(3, "a"), duck, Make(7, "b"), cheap, Make(16, "dynu")};
    ASSERT_TRUE(File.SaveSettings(Settings, list));

    // Ulmeta.dat holds the eleven's accounts alone, byte for byte what a format-4 file of them is.
    EXPECT_TRUE(ReadBytes(DatPath()) == EncodeAccountsFile(Settings.Record, {list[0], list[2]}));
    SettingsRecord record;
    std::vector<CAccount> olderView;
    ASSERT_TRUE(ReadAccountsBytes(ReadBytes(DatPath()), record, olderView));
    EXPECT_EQ((std::vector<std::string>{"host-a", "host-b"}), Hosts(olderView));

    const std::vector<CAccount> loaded = Reload();
    ASSERT_EQ(list.size(), loaded.size());
    for (size_t i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(i);
        ExpectSameStored(list[i], loaded[i]);
    }
    // Nothing changed: the save after the load leaves both files as they are.
    const std::string more = ReadBytes(MorePath());
    Reload();
    EXPECT_EQ(more, ReadBytes(MorePath()));
}

TEST_F(MoreAccountsFixture, NoSecondFileWhileNoAccountNeedsOne) {
    ASSERT_TRUE(File.SaveSettings(Settings, {Make(3, "a")}));
    EXPECT_FALSE(plat::PathExists(MorePath()));
    ASSERT_TRUE(File.SaveSettings(Settings, {Make(3, "a"), Make(12, "d")}));
    EXPECT_TRUE(plat::PathExists(MorePath()));
    // The last such account removed: the file stays, empty of accounts.
    ASSERT_TRUE(File.SaveSettings(Settings, {Make(3, "a")}));
    CMoreAccounts more;
    ASSERT_EQ(EMoreRead::kRead, ReadMoreAccounts(ReadBytes(MorePath()), more));
    EXPECT_TRUE(more.Accounts.empty());
    EXPECT_EQ(std::vector<std::string>{"host-a"}, Hosts(Reload()));
}

#ifndef _WIN32
TEST_F(MoreAccountsFixture, TheSecondFileIsTheOwnersAlone) {
    ASSERT_TRUE(File.SaveSettings(Settings, {Make(12, "d")}));
    struct stat info = {};
    ASSERT_EQ(0, ::stat(MorePath().c_str(), &info));
    EXPECT_EQ(0600u, info.st_mode & 0777u);
}
#endif

// An older version reads Ulmeta.dat alone, removes its first account and adds one: the second
// file's accounts come back at their places (or last), none lost, none sent anywhere by it.
TEST_F(MoreAccountsFixture, AfterAnOlderVersionChangedUlmetaDatTheSecondFilesAccountsComeBack) {
    const std::vector<CAccount> list = {Make(3, "a"), Make(12, "duck"), Make(1, "b"), Make(14, "desec")};
    ASSERT_TRUE(File.SaveSettings(Settings, list));

    SettingsRecord record;
    std::vector<CAccount> older;
    ASSERT_TRUE(ReadAccountsBytes(ReadBytes(DatPath()), record, older));
    for (const CAccount& account : older) EXPECT_LE(account.ServiceId, 11) << "an older version would misroute it";
    older.erase(older.begin());
    older.push_back(Make(5, "c"));
    ASSERT_TRUE(WriteBytes(DatPath(), EncodeAccountsFile(record, older)));

    EXPECT_EQ((std::vector<std::string>{"host-b", "host-duck", "host-c", "host-desec"}), Hosts(Reload()));
}

TEST_F(MoreAccountsFixture, AnInterruptedSaveLeavesBothFilesWholeAndLosesNoAccount) {
    // The user turns the DynDNS account into a DuckDNS one: it moves from Ulmeta.dat to the
    // second file, and a crash may come before either replace.
    const std::vector<CAccount> before = {Make(3, "moving"), Make(12, "duck")};
    ASSERT_TRUE(File.SaveSettings(Settings, before));
    const std::string datBefore = ReadBytes(DatPath());
    const std::string moreBefore = ReadBytes(MorePath());
    CAccount moved = before[0];
    moved.ServiceId = 12;
    const std::vector<CAccount> after = {moved, before[1]};

    for (int crashAt = 1; crashAt <= 2; ++crashAt) {
        SCOPED_TRACE(crashAt == 1 ? "before the second file's replace" : "before Ulmeta.dat's replace");
        ASSERT_TRUE(WriteBytes(DatPath(), datBefore));
        ASSERT_TRUE(WriteBytes(MorePath(), moreBefore));
        int replaces = 0;
        File.BeforeReplace = [&] { return ++replaces < crashAt; };
        EXPECT_FALSE(File.SaveSettings(Settings, after));
        EXPECT_EQ(crashAt, replaces);
        File.BeforeReplace = nullptr;
        EXPECT_TRUE(ReadBytes(DatPath()) == datBefore) << "Ulmeta.dat is never written before the second file";
        if (crashAt == 1) {
            EXPECT_EQ(moreBefore, ReadBytes(MorePath()));
            EXPECT_EQ((std::vector<std::string>{"host-moving", "host-duck"}), Hosts(Reload()));
        } else {
            EXPECT_NE(moreBefore, ReadBytes(MorePath()));
            // Both copies: the old one in Ulmeta.dat, the new one in the second file.
            const std::vector<CAccount> loaded = Reload();
            EXPECT_EQ((std::vector<std::string>{"host-moving", "host-duck", "host-moving"}), Hosts(loaded));
            ASSERT_EQ(3u, loaded.size());
            EXPECT_EQ(12, loaded[0].ServiceId);
            EXPECT_EQ(3, loaded[2].ServiceId);
        }
    }
    ASSERT_TRUE(WriteBytes(DatPath(), datBefore));
    ASSERT_TRUE(WriteBytes(MorePath(), moreBefore));
    ASSERT_TRUE(File.SaveSettings(Settings, after));
    EXPECT_FALSE(plat::PathExists(MorePath() + ".tmp"));
    EXPECT_EQ((std::vector<std::string>{"host-moving", "host-duck"}), Hosts(Reload()));
    const std::vector<CAccount> loaded = Reload();
    EXPECT_EQ(12, loaded[0].ServiceId);
}

TEST_F(MoreAccountsFixture, AnUnreadableOrNewerSecondFileIsKeptAsideAndUlmetaDatStillLoads) {
    const struct {
        const char* Name;
        const char* Text;
        const char* LogStart;
    } cases[] = {
        {"foreign", "somebody's notes\n", "Could not read Ulmeta-accounts.txt; kept it as Ulmeta-accounts-unreadable-"},
        {"newer", "Ulmeta accounts 9\n[account]\nservice=12\n",
         "Ulmeta-accounts.txt is of a newer format (9) than this version reads."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        CScratchDir dir;
        CMemorySettings backend;
        CSettingsStore store(backend);
        CAccountsFile file(store, CDataFolders{dir.Path(), dir.Path()}, Clock);
        std::vector<std::string> log;
        file.Log = [&log](const std::string& line) { log.push_back(line); };
        ASSERT_TRUE(file.SaveSettings(Settings, {Make(3, "a")}));
        ASSERT_TRUE(WriteBytes(dir.Path() + "Ulmeta-accounts.txt", c.Text));

        CSettings settings;
        std::vector<CAccount> accounts;
        EXPECT_FALSE(file.ReadSettings(settings, accounts));
        EXPECT_EQ(dir.Path() + "Ulmeta-accounts.txt", file.UnreadablePath());
        accounts.clear();
        file.LoadSettings(settings, accounts);
        EXPECT_EQ(std::vector<std::string>{"host-a"}, Hosts(accounts));
        const std::string aside = "Ulmeta-accounts-unreadable-" + plat::FormatLocalTime("%Y%m%d-%H%M%S", Clock.Now()) + ".txt";
        EXPECT_EQ(c.Text, ReadBytes(dir.Path() + aside));
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(0u, log[0].find(c.LogStart)) << log[0];
        // The next save writes a fresh second file when one is needed.
        ASSERT_TRUE(file.SaveSettings(settings, {Make(3, "a"), Make(12, "d")}));
        CMoreAccounts more;
        EXPECT_EQ(EMoreRead::kRead, ReadMoreAccounts(ReadBytes(dir.Path() + "Ulmeta-accounts.txt"), more));
    }
}

TEST_F(MoreAccountsFixture, BlocksOfRowsUnknownHereAreWrittenBackUnchanged) {
    const std::string unknown = "[account]\nafter=0\nservice=31\nhost=later-row\nsecret=00\n";
    ASSERT_TRUE(File.SaveSettings(Settings, {Make(3, "a")}));
    ASSERT_TRUE(WriteBytes(MorePath(), "Ulmeta accounts 1\n" + unknown));
    CSettings settings;
    std::vector<CAccount> accounts;
    File.LoadSettings(settings, accounts);
    EXPECT_EQ(std::vector<std::string>{"host-a"}, Hosts(accounts));
    accounts.push_back(Make(12, "d"));
    ASSERT_TRUE(File.SaveSettings(settings, accounts));
    const std::string text = ReadBytes(MorePath());
    EXPECT_NE(std::string::npos, text.find(unknown)) << text;
    EXPECT_EQ((std::vector<std::string>{"host-a", "host-d"}), Hosts(Reload()));
}

// The AAAA flag: a newer row's account keeps it in its own block; an account of Ulmeta.dat (whose
// format has no room for it) in a block without credentials that an earlier version keeps as a
// block of a row it does not know. Accounts without the flag are written as before, byte for byte.
TEST_F(MoreAccountsFixture, TheIPv6FlagComesBackForBothFilesAccounts) {
    CAccount dyn = Make(3, "dyn");
    dyn.IPv6 = 1;
    dyn.SuffixIndex = 2;
    CAccount duck = Make(12, "duck");
    duck.IPv6 = 1;
    const std::vector<CAccount> list = {Make(1, "plain"), dyn, duck, Make(14, "desec")};
    ASSERT_TRUE(File.SaveSettings(Settings, list));
    const std::vector<CAccount> loaded = Reload();
    ASSERT_EQ(list.size(), loaded.size());
    for (size_t i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(i);
        ExpectSameStored(list[i], loaded[i]);
    }

    const std::string text = ReadBytes(MorePath());
    // Ulmeta.dat is as it always was; the flag of its account is a block with no secret or user.
    EXPECT_TRUE(ReadBytes(DatPath()) == EncodeAccountsFile(Settings.Record, {list[0], list[1]}));
    const std::string extras = "[account]\nafter=1\nservice=0\nrow=3\nhost=host-dyn\nsuffix=2\nipv6=1\n";
    EXPECT_NE(std::string::npos, text.find(extras)) << text;
    EXPECT_EQ(std::string::npos, text.find("user-dyn")) << text;
    EXPECT_FALSE(IsBuiltInRow(0)) << "an earlier version must take the block for an unknown row's";
    // Only the flagged accounts say so.
    EXPECT_EQ(2u, [&] {
        size_t count = 0;
        for (size_t at = text.find("ipv6=1\n"); at != std::string::npos; at = text.find("ipv6=1\n", at + 1)) ++count;
        return count;
    }());
    EXPECT_EQ(std::string::npos, EncodeMoreAccounts({Make(12, "x")}, {}).find("ipv6")) << "unchanged bytes without it";
}

TEST_F(MoreAccountsFixture, AClassicAccountsIPv6FlagNeedsTheSecondFileAndFollowsOnlyItsAccount) {
    CAccount dyn = Make(3, "dyn");
    dyn.IPv6 = 1;
    // Ulmeta.dat's accounts alone, one of them flagged: the second file is made for the flag.
    ASSERT_TRUE(File.SaveSettings(Settings, {Make(1, "first"), dyn}));
    ASSERT_TRUE(plat::PathExists(MorePath()));
    const std::string more = ReadBytes(MorePath());

    // An earlier version removed the first account: the flagged one moved up a place, and the
    // block (kept by that version) no longer finds it where it was. The flag goes to no one else.
    const struct {
        const char* Name;
        std::vector<CAccount> Dat;
        std::vector<int32_t> Want;
    } cases[] = {
        {"unchanged", {Make(1, "first"), dyn}, {0, 1}},
        {"first removed", {dyn}, {0}},
        {"another account at the place", {Make(1, "first"), Make(3, "other")}, {0, 0}},
        {"same host, other row", {Make(1, "first"), [] { CAccount a = Make(11, "dyn"); return a; }()}, {0, 0}},
        {"same host, other suffix", {Make(1, "first"), [&] { CAccount a = dyn; a.SuffixIndex = 1; return a; }()}, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<CAccount> dat = c.Dat;
        for (CAccount& a : dat) a.IPv6 = 0;  // Ulmeta.dat cannot hold it
        ASSERT_TRUE(WriteBytes(DatPath(), EncodeAccountsFile(Settings.Record, dat)));
        ASSERT_TRUE(WriteBytes(MorePath(), more));
        std::vector<int32_t> flags;
        for (const CAccount& a : Reload()) flags.push_back(a.IPv6);
        EXPECT_EQ(c.Want, flags);
    }
}
