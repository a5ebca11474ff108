// tests/app/AppPassHostTest.cpp — the program's real pass host and services: the worker's posts on
// the queue, "LastUpdate", the mail settings of the moment, the stores in a scratch folder, and a
// pass on a real worker thread while the UI thread drains the queue (run under ThreadSanitizer too).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <tuple>

#include "app/AppPassHost.h"
#include "app/AppServices.h"
#include "app/MainWindow.h"
#include "support/FakeMainView.h"
#include "support/ManualClock.h"
#include "support/MemorySettings.h"
#include "platform/Files.h"
#include "support/ScratchDir.h"

namespace {

std::vector<std::string> Drain(CWorkerQueue& queue) {
    std::vector<std::string> seen;
    while (auto message = queue.Take()) {
        seen.push_back(std::to_string(static_cast<int>(message->Kind)) + " " + std::to_string(message->Row) + " " +
                       std::to_string(message->Value) + " " + message->Text);
    }
    return seen;
}

struct CHostFixture {
    CEngineState State;
    CMemorySettings Backend;
    CSettingsStore Store{Backend};
    CScratchDir Dir;
    CManualClock Clock;
    CEventLog Log{Dir.Path(), Clock};
    CWorkerQueue Queue;
    CCallRecord Record;
    CFakeTray Tray{Record};
    std::vector<std::string> Mails;
    CAppPassHost Host{State, Log, Queue, Tray, Store,
                      [this](const StoreValues& settings, const std::string& subject, const std::string& text,
                             const CNoticeFacts& facts) {
                          Mails.push_back(settings.SMTPServer + "|" + settings.Email + "|" + subject + "|" + text +
                                          (facts.Event.empty() ? "" : "|" + facts.Event));
                      }};
};

}  // namespace

TEST(AppPassHost, PostsTravelInOrderOnTheQueue) {
    CHostFixture f;
    f.Host.PostBeginEnd(kPassBegun);
    f.Host.PostUpdateDisplay(1);
    f.Host.PostRowText(2, "Updating ...");
    f.Host.PostRowIcon(2, 0);
    f.Host.PostBeginEnd(kPassEnded);
    const std::vector<std::string> expected = {"0 0 1 ", "1 0 1 ", "2 2 0 Updating ...", "3 2 0 ", "0 0 0 "};
    EXPECT_EQ(expected, Drain(f.Queue));
}

TEST(AppPassHost, LastUpdateKeepsSecondsBeyondThirtyTwoBits) {
    CHostFixture f;
    EXPECT_EQ(0, f.Host.ReadLastUpdate()) << "absent is 0";
    f.Host.WriteLastUpdate(5000000000LL);
    EXPECT_EQ("5000000000", f.Backend.Values["LastUpdate"]);
    EXPECT_EQ(5000000000LL, f.Host.ReadLastUpdate());
    f.Backend.Values["LastUpdate"] = "";
    EXPECT_EQ(0, f.Host.ReadLastUpdate()) << "empty is 0";
    f.Backend.Values["LastUpdate"] = "1700000000x";
    EXPECT_EQ(1700000000, f.Host.ReadLastUpdate()) << "read as atoi reads";
}

TEST(AppPassHost, MailTakesTheSettingsOfTheMomentAndTrayGetsTheOutcome) {
    CHostFixture f;
    {
        std::lock_guard<std::mutex> lock(f.State.Mutex);
        f.State.Settings.Store.SMTPServer = "mail.example";
        f.State.Settings.Store.Email = "me@example";
    }
    f.Host.SendNotificationMail("Subject", "Text");
    ASSERT_EQ(1u, f.Mails.size());
    EXPECT_EQ("mail.example|me@example|Subject|Text", f.Mails[0]);
    f.Host.SetTrayIcon(kTraySomeUpToDate, "Orvex Ulmeta. IP:10.0.0.1");
    EXPECT_EQ(3, f.Tray.State);
    EXPECT_EQ("Orvex Ulmeta. IP:10.0.0.1", f.Tray.Tip);
}

TEST(AppServices, StartAndExitKeepTheAccountsAndLogInTheDataFolder) {
    CScratchDir dir;
    CManualClock clock;
    const std::string folder = dir.Sub("data", true);
    CDataFolders folders{folder, folder};
    std::vector<CAccount> accounts(1);
    accounts[0].HostName = "kept";
    accounts[0].ServiceId = 3;
    {
        CEngineState state;
        CMemorySettings backend;
        CSettingsStore store(backend);
        CEventLog log("", clock);
        CAppServices services(state, store, log, clock, [&] { return folders; });
        CCallRecord record;
        CFakeMainView view(record);
        CFakeTray tray(record);
        CFakePassStarter passes(record);
        CMainWindow window(state, services, view, tray, passes, clock);
        window.Startup();
        ASSERT_TRUE(plat::PathExists(folder + "Ulmeta.dat")) << "a new installation is saved at once";
        {
            std::lock_guard<std::mutex> lock(state.Mutex);
            state.Accounts = accounts;
        }
        window.OnExit();
        ASSERT_TRUE(view.Destroyed);
        const std::string logText = ReadBytes(log.FileFor(clock.Now()));
        EXPECT_NE(std::string::npos, logText.find(":\tStarting...")) << logText;
        EXPECT_NE(std::string::npos, logText.find(":\tShutting down.")) << logText;
        EXPECT_EQ(folder, services.Folders().SaveDir);
    }
    // The next start reads what the shutdown saved.
    CEngineState state;
    CMemorySettings backend;
    CSettingsStore store(backend);
    CEventLog log("", clock);
    CAppServices services(state, store, log, clock, [&] { return folders; });
    services.LoadSettings();
    std::lock_guard<std::mutex> lock(state.Mutex);
    ASSERT_EQ(1u, state.Accounts.size());
    EXPECT_EQ("kept", state.Accounts[0].HostName);
}

// The start-up log names the folder whose Ulmeta.dat was read: a per-user file wins over a backup
// restored beside the program, and a program folder that cannot be written sends the saves away.
TEST(AppServices, StartupLogNamesTheFolderWhoseFileWasLoaded) {
    const struct {
        const char* Name;
        bool BesideProgram, InUserFolder, ProgramWritable;
        const char* Loaded;  // "program", "user" or "" (nothing read)
        const char* LoadLine;  // the folder's line, with @P and @U for the two folders
        const char* SaveLine;  // "" when the saves go to the folder that was read
    } cases[] = {
        {"backup beside the program, the user's file wins", true, true, true, "user",
         "Loaded Ulmeta.dat from @U", ""},
        {"only beside the program", true, false, true, "program", "Loaded Ulmeta.dat from @P", ""},
        {"beside a program that cannot write", true, false, false, "program", "Loaded Ulmeta.dat from @P",
         "Saving Ulmeta.dat to @U"},
        {"nowhere", false, false, true, "", "No readable Ulmeta.dat in @P", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        CScratchDir dir;
        CManualClock clock;
        const std::string programDir = dir.Sub("program", true);
        const std::string userDir = dir.Sub("user", true);
        auto place = [&](const std::string& text) {
            std::string out = text;
            for (const auto& [mark, value] : {std::pair<std::string, std::string>{"@P", programDir}, {"@U", userDir}}) {
                const size_t at = out.find(mark);
                if (at != std::string::npos) out.replace(at, 2, value);
            }
            return out;
        };
        // Each file holds one account named after its folder.
        for (const auto& [present, folder, tag] : {std::tuple<bool, std::string, std::string>{c.BesideProgram, programDir, "program"},
                                                   {c.InUserFolder, userDir, "user"}}) {
            if (!present) continue;
            CAccount account;
            account.ServiceId = 3;
            account.HostName = tag;
            ASSERT_TRUE(WriteBytes(folder + "Ulmeta.dat", EncodeAccountsFile(SettingsRecord(), {account})));
        }
        CEngineState state;
        CMemorySettings backend;
        CSettingsStore store(backend);
        CEventLog log("", clock);
        CAppServices services(state, store, log, clock,
                              [&] { return ChooseDataFolders(programDir, userDir, c.ProgramWritable); });
        CCallRecord record;
        CFakeMainView view(record);
        CFakeTray tray(record);
        CFakePassStarter passes(record);
        CMainWindow window(state, services, view, tray, passes, clock);
        window.Startup();
        {
            std::lock_guard<std::mutex> lock(state.Mutex);
            ASSERT_EQ(std::string(c.Loaded).empty() ? 0u : 1u, state.Accounts.size());
            if (!state.Accounts.empty()) {
                EXPECT_EQ(c.Loaded, state.Accounts[0].HostName);
            }
        }
        // The log is a text file: CR LF line ends on Windows.
        std::string logText = ReadBytes(log.FileFor(clock.Now()));
        logText.erase(std::remove(logText.begin(), logText.end(), '\r'), logText.end());
        EXPECT_NE(std::string::npos, logText.find(":\t" + place(c.LoadLine) + "\n")) << logText;
        if (c.SaveLine[0] != '\0') {
            EXPECT_NE(std::string::npos, logText.find(":\t" + place(c.SaveLine) + "\n")) << logText;
        } else {
            EXPECT_EQ(std::string::npos, logText.find("Saving Ulmeta.dat")) << logText;
        }
    }
}

// A pass on a real worker thread: the worker writes the accounts under the lock and posts; the
// UI thread reads the state and drains the queue meanwhile. ThreadSanitizer checks the sharing.
TEST(AppPassHost, PassOnAWorkerThreadReachesTheWindowThroughTheQueue) {
    CHostFixture f;
    CCallRecord record;
    CFakeMainView view(record);
    CFakeMainServices services(record, f.State);
    services.Installed.Record.FirstRun = 0;
    services.InstalledAccounts.resize(3);
    constexpr int kPasses = 3;
    CThreadPassStarter passes([&f] {
        f.Host.PostBeginEnd(kPassBegun);
        for (int row = 0; row < 3; ++row) {
            f.Host.PostRowText(row, "Updating ...");
            {
                std::lock_guard<std::mutex> lock(f.State.Mutex);
                f.State.Accounts[row].StatusCode = kStatusUpToDate;
                f.State.Accounts[row].StatusText = "done";
                f.State.Settings.Record.DetectionStatus = "OK.";
            }
            f.Host.PostRowIcon(row, kStatusUpToDate);
            f.Host.PostRowText(row, "done");
            if (f.State.CancelRequested) break;
        }
        f.Host.WriteLog("3 out of 3 accounts are up to date.");
        f.Host.PostBeginEnd(kPassEnded);
    });
    CMainWindow window(f.State, services, view, f.Tray, passes, f.Clock);
    window.Startup();
    for (int pass = 0; pass < kPasses; ++pass) {
        window.OnUpdateNow();
        ASSERT_FALSE(f.State.Idle);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!f.State.Idle && std::chrono::steady_clock::now() < deadline) {
            window.UpdateDisplay(1);  // the UI thread reads while the worker writes
            if (auto message = f.Queue.Take()) window.OnWorkerMessage(*message);
            else std::this_thread::yield();
        }
        ASSERT_TRUE(f.State.Idle) << "pass " << pass << " did not end in time";
    }
    passes.Join();
    ASSERT_EQ(3u, view.Rows.size());
    for (const auto& row : view.Rows) {
        EXPECT_EQ("done", row.Status);
        EXPECT_EQ(kStatusUpToDate, row.Image);
    }
    EXPECT_EQ("Update Now", view.Caption);
}
