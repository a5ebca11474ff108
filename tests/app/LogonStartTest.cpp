// tests/app/LogonStartTest.cpp — the logon entry kept in line with "RunAtLogon": every stored state
// against both wishes (including failing writes and removals), and the program's services
// applying it at load and at every save, with the event-log lines.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/AppServices.h"
#include "app/LogonStart.h"
#include "app/SettingsStore.h"
#include "support/ManualClock.h"
#include "support/MemorySettings.h"
#include "support/ScratchDir.h"

namespace {

// A logon entry in memory that counts its changes and can refuse them.
class CFakeLogonStart : public plat::ILogonStart {
public:
    // Read fails while no entry is stored and then leaves command as it was.
    bool Read(std::string& command) override {
        if (!Stored) return false;
        command = *Stored;
        return true;
    }
    // Writes and Removals count attempts, refused ones included, so the cases can tell a refused
    // change from one never tried.
    bool Write(const std::string& command) override {
        ++Writes;
        if (!WriteWorks) return false;
        Stored = command;
        return true;
    }
    bool Remove() override {
        ++Removals;
        if (!RemoveWorks) return false;
        Stored.reset();
        return true;
    }

    std::optional<std::string> Stored;
    bool WriteWorks = true;
    bool RemoveWorks = true;
    int Writes = 0;
    int Removals = 0;
};

// A Windows path on every platform: LogonStartCommand only wraps it in double quotes.
const char* const kExe = "C:\\Users\\me\\AppData\\Local\\Programs\\Ulmeta\\Ulmeta.exe";
const char* const kQuoted = "\"C:\\Users\\me\\AppData\\Local\\Programs\\Ulmeta\\Ulmeta.exe\"";

TEST(LogonStart, CommandIsTheQuotedPath) {
    EXPECT_EQ(kQuoted, LogonStartCommand(kExe));
    // Spaces get no special handling: the whole path is simply wrapped.
    EXPECT_EQ("\"/usr/bin/x y\"", LogonStartCommand("/usr/bin/x y"));
}

// An entry counts as right only when it equals the quoted path, so an unquoted copy of the same
// path is rewritten; with the own path empty nothing is written, the old entry stays and the
// result is kFailed; when no entry is wanted, any entry is removed whatever path it holds.
TEST(LogonStart, EntryFollowsTheWish) {
    const std::optional<std::string> none;
    const struct {
        const char* Label;
        bool Wanted;
        std::optional<std::string> Stored;
        const char* Path;
        bool WriteWorks, RemoveWorks;
        ELogonStartChange Change;
        std::optional<std::string> After;
        int Writes, Removals;
    } cases[] = {
        {"wanted, none yet", true, none, kExe, true, true, ELogonStartChange::kWritten, kQuoted, 1, 0},
        {"wanted, already right", true, kQuoted, kExe, true, true, ELogonStartChange::kNone, kQuoted, 0, 0},
        {"wanted, program moved", true, std::string("\"D:\\old\\Ulmeta.exe\""), kExe, true, true,
         ELogonStartChange::kWritten, kQuoted, 1, 0},
        {"wanted, unquoted path", true, std::string(kExe), kExe, true, true, ELogonStartChange::kWritten, kQuoted, 1,
         0},
        {"wanted, write refused", true, none, kExe, false, true, ELogonStartChange::kFailed, none, 1, 0},
        {"wanted, own path unknown", true, std::string("\"D:\\old\\Ulmeta.exe\""), "", true, true,
         ELogonStartChange::kFailed, std::string("\"D:\\old\\Ulmeta.exe\""), 0, 0},
        {"not wanted, none", false, none, kExe, true, true, ELogonStartChange::kNone, none, 0, 0},
        {"not wanted, present", false, kQuoted, kExe, true, true, ELogonStartChange::kRemoved, none, 0, 1},
        {"not wanted, other path", false, std::string("\"D:\\old\\Ulmeta.exe\""), kExe, true, true,
         ELogonStartChange::kRemoved, none, 0, 1},
        {"not wanted, removal refused", false, kQuoted, kExe, true, false, ELogonStartChange::kFailed, kQuoted, 0, 1},
    };
    for (const auto& c : cases) {
        CFakeLogonStart entry;
        entry.Stored = c.Stored;
        entry.WriteWorks = c.WriteWorks;
        entry.RemoveWorks = c.RemoveWorks;
        // Each case checks the reported change, the entry left behind and how many writes and
        // removals were tried.
        EXPECT_EQ(c.Change, ApplyRunAtLogon(entry, c.Wanted, c.Path)) << c.Label;
        EXPECT_EQ(c.After, entry.Stored) << c.Label;
        EXPECT_EQ(c.Writes, entry.Writes) << c.Label;
        EXPECT_EQ(c.Removals, entry.Removals) << c.Label;
    }
}

TEST(LogonStart, LogLines) {
    // Only a real change or a failure yields a line; kNone yields an empty string.
    EXPECT_EQ("", LogonStartLogLine(ELogonStartChange::kNone));
    EXPECT_EQ("Start at logon: on.", LogonStartLogLine(ELogonStartChange::kWritten));
    EXPECT_EQ("Start at logon: off.", LogonStartLogLine(ELogonStartChange::kRemoved));
    EXPECT_EQ("Start at logon: the logon entry could not be changed.",
              LogonStartLogLine(ELogonStartChange::kFailed));
}

// The services point a stale entry at this program when they load, and follow the option at
// every save; without an entry given they touch nothing.
TEST(LogonStart, ServicesApplyTheOptionAtLoadAndSave) {
    CScratchDir dir;
    CManualClock clock;
    const std::string folder = dir.Sub("data", true);
    const CDataFolders folders{folder, folder};
    CEngineState state;
    CMemorySettings backend;
    backend.Values["RunAtLogon"] = "1";
    CSettingsStore store(backend);
    CEventLog log("", clock);
    CAppServices services(state, store, log, clock, [&] { return folders; });
    CFakeLogonStart entry;
    // A stale entry while the stored option asks for one: loading must rewrite it to this
    // program's quoted path.
    entry.Stored = "\"D:\\moved away\\Ulmeta.exe\"";
    services.UseLogonStart(&entry, kExe);

    services.LoadSettings();
    EXPECT_EQ(std::optional<std::string>(kQuoted), entry.Stored);
    EXPECT_EQ(1, entry.Writes);
    services.SaveSettings();  // already right: no second write
    EXPECT_EQ(1, entry.Writes);

    {
        std::lock_guard<std::mutex> lock(state.Mutex);
        // Clearing the option in the engine state, under its mutex, and saving removes the entry
        // and stores "0".
        state.Settings.Store.RunAtLogon = 0;
    }
    services.SaveSettings();
    EXPECT_FALSE(entry.Stored.has_value());
    EXPECT_EQ("0", backend.Values["RunAtLogon"]);

    // Both changes above are expected in the file for the clock's current day, each after a stamp
    // and a tab.
    const std::string logText = ReadBytes(log.FileFor(clock.Now()));
    EXPECT_NE(std::string::npos, logText.find(":\tStart at logon: on.")) << logText;
    EXPECT_NE(std::string::npos, logText.find(":\tStart at logon: off.")) << logText;

    // No entry handed over (the native program, the tests): the option changes nothing.
    CEngineState otherState;
    // Services that were never given an entry leave it untouched, even with the stored option now
    // "0" and an entry present.
    CAppServices plain(otherState, store, log, clock, [&] { return folders; });
    entry.Stored = "\"D:\\other\\Ulmeta.exe\"";
    backend.Values["RunAtLogon"] = "0";
    plain.LoadSettings();
    plain.SaveSettings();
    EXPECT_EQ(std::optional<std::string>("\"D:\\other\\Ulmeta.exe\""), entry.Stored);
}

}  // namespace
