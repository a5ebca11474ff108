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
#include "app/MainPresenter.h"
#include "support/FakeMainView.h"
#include "support/ManualClock.h"
#include "support/MemorySettings.h"
#include "platform/Files.h"
#include "support/ScratchDir.h"

namespace {

// Each message by its kind and the values of that kind.
std::vector<std::string> Drain(CWorkerQueue& queue) {
    // Take is tested as a truth value and dereferenced, so the loop ends on the first empty take
    // and leaves the queue drained; the strings come out in the order the messages were posted.
    std::vector<std::string> seen;
    while (auto m = queue.Take()) {
        switch (m->Kind) {
        case EWorkerMessage::kBeginEnd: seen.push_back("edge " + std::to_string(m->Edge)); break;
        // The refresh kind is printed as its integer value, so kFields shows as "display 1" in the
        // first test.
        case EWorkerMessage::kDisplay: seen.push_back("display " + std::to_string(static_cast<int>(m->Refresh))); break;
        case EWorkerMessage::kAccountStarted:
            seen.push_back("started " + std::to_string(m->Row) + " " + AccountRequestText(m->Request));
            break;
        case EWorkerMessage::kAccountOutcome:
            // The address goes out as a plain decimal number: 0x0A000001 prints as 167772161,
            // which is the value the first test expects.
            seen.push_back("outcome " + std::to_string(m->Row) + " " + OutcomeName(m->Outcome) + " " +
                           std::to_string(m->Outcome.Address.IPv4));
            break;
        case EWorkerMessage::kPassSummary:
            seen.push_back("summary " + std::to_string(m->Summary.UpToDate) + "/" + std::to_string(m->Summary.Accounts));
            break;
        }
    }
    return seen;
}

// Builds an up-to-date outcome for one row and time. Its address 0x0A000001 is the one the last
// test expects to see in the tray tip as 10.0.0.1.
CAccountOutcome Updated(int row, int64_t when) {
    CAccountOutcome outcome;
    outcome.Kind = EAccountOutcome::kUpdated;
    outcome.Row = row;
    outcome.When = when;
    outcome.StatusCode = kStatusUpToDate;
    outcome.Address.IPv4 = 0x0A000001;
    return outcome;
}

// Members are built in declaration order, and later ones take earlier ones by constructor
// argument: Store takes Backend, Log takes Dir and Clock, and Host takes State, Log, Queue and
// Store. Reordering the fields would hand a constructor an object that has not been built yet.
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
    // The mail sender captures this, so the fixture is used only where it was constructed. Each
    // mail is recorded as one '|'-joined string of server, address, subject and text.
    CAppPassHost Host{State, Log, Queue, Store,
                      [this](const StoreValues& settings, const std::string& subject, const std::string& text,
                             const CNoticeFacts& facts) {
                          // The event field is appended only when it is non-empty, so a mail
                          // without an event yields exactly four fields.
                          Mails.push_back(settings.SMTPServer + "|" + settings.Email + "|" + subject + "|" + text +
                                          (facts.Event.empty() ? "" : "|" + facts.Event));
                      }};
};

}  // namespace

// Posts one message of each kind. The edge values read back as 1 for kPassBegun and 0 for
// kPassEnded, and the account request is shown by its display text.
TEST(AppPassHost, PostsTravelInOrderOnTheQueue) {
    CHostFixture f;
    f.Host.PostBeginEnd(kPassBegun);
    f.Host.PostDisplay(EDisplayRefresh::kFields);
    f.Host.PostAccountStarted(2, EAccountRequest::kSetOffline);
    f.Host.PostAccountOutcome(Updated(2, 1700000000));
    CPassSummary summary;
    summary.UpToDate = 3;
    summary.Accounts = 4;
    f.Host.PostPassSummary(summary);
    f.Host.PostBeginEnd(kPassEnded);
    const std::vector<std::string> expected = {"edge 1", "display 1", "started 2 Setting offline ...",
                                               "outcome 2 updated 167772161", "summary 3/4", "edge 0"};
    EXPECT_EQ(expected, Drain(f.Queue));
    // The call record is shared by the tray, so an empty record shows that posting touched neither
    // the view nor the tray.
    EXPECT_TRUE(f.Record.All().empty()) << "the host itself changes nothing on screen, the tray included";
}

// 5000000000 exceeds 2^32 (4294967296), so the test shows the value is stored as decimal text and
// read back as a 64-bit number without truncation.
TEST(AppPassHost, LastUpdateKeepsSecondsBeyondThirtyTwoBits) {
    CHostFixture f;
    EXPECT_EQ(0, f.Host.ReadLastUpdate()) << "absent is 0";
    f.Host.WriteLastUpdate(5000000000LL);
    EXPECT_EQ("5000000000", f.Backend.Values["LastUpdate"]);
    EXPECT_EQ(5000000000LL, f.Host.ReadLastUpdate());
    // An empty stored string reads as 0, the same as a missing key. Trailing non-digits stop the
    // read, so "1700000000x" gives 1700000000.
    f.Backend.Values["LastUpdate"] = "";
    EXPECT_EQ(0, f.Host.ReadLastUpdate()) << "empty is 0";
    f.Backend.Values["LastUpdate"] = "1700000000x";
    EXPECT_EQ(1700000000, f.Host.ReadLastUpdate()) << "read as atoi reads";
}

// The server and address are set in the shared state, under its mutex, after the host has been
// built. The mail therefore carries the values present at the moment of sending.
TEST(AppPassHost, MailTakesTheSettingsOfTheMoment) {
    CHostFixture f;
    {
        std::lock_guard<std::mutex> lock(f.State.Mutex);
        f.State.Settings.Store.SMTPServer = "mail.example";
        f.State.Settings.Store.Email = "me@example";
    }
    f.Host.SendNotificationMail("Subject", "Text");
    ASSERT_EQ(1u, f.Mails.size());
    EXPECT_EQ("mail.example|me@example|Subject|Text", f.Mails[0]);
}

// One data folder serves for both loading and saving. The first block runs Startup and OnExit, and
// the second block builds fresh objects that only load, to show what the exit saved.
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
        CMainPresenter window(state, services, view, tray, passes, clock);
        window.Startup();
        // With an empty settings backend and no file yet, Startup writes Ulmeta.dat right away.
        ASSERT_TRUE(plat::PathExists(folder + "Ulmeta.dat")) << "a new installation is saved at once";
        {
            std::lock_guard<std::mutex> lock(state.Mutex);
            // These accounts replace the state after Startup, so finding them in the second block
            // proves that OnExit saved the state as it stood at exit.
            state.Accounts = accounts;
        }
        window.OnExit();
        ASSERT_TRUE(view.Destroyed);
        // The manual clock does not advance on its own, so FileFor(clock.Now()) names the same log
        // file that Startup and OnExit wrote to.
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
    // Each row gives which of the two folders hold a file, whether the program folder can be
    // written, and the log lines that must follow.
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
    // Each case gets its own scratch folder and clock, so no file or log from an earlier case can
    // be read.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        CScratchDir dir;
        CManualClock clock;
        const std::string programDir = dir.Sub("program", true);
        const std::string userDir = dir.Sub("user", true);
        // Replaces the first occurrence of each mark; the length 2 passed to replace is the length
        // of "@P" and "@U".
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
        // Folder choice is passed in as a function, so each case decides with its own
        // ProgramWritable flag.
        CAppServices services(state, store, log, clock,
                              [&] { return ChooseDataFolders(programDir, userDir, c.ProgramWritable); });
        CCallRecord record;
        CFakeMainView view(record);
        CFakeTray tray(record);
        CFakePassStarter passes(record);
        CMainPresenter window(state, services, view, tray, passes, clock);
        window.Startup();
        {
            std::lock_guard<std::mutex> lock(state.Mutex);
            // One account is expected when a file was read, and none when Loaded is empty.
            ASSERT_EQ(std::string(c.Loaded).empty() ? 0u : 1u, state.Accounts.size());
            if (!state.Accounts.empty()) {
                EXPECT_EQ(c.Loaded, state.Accounts[0].HostName);
            }
        }
        // The log is a text file: CR LF line ends on Windows.
        std::string logText = ReadBytes(log.FileFor(clock.Now()));
        // Carriage returns are stripped so that the "\n" in the expected line matches on every
        // platform.
        logText.erase(std::remove(logText.begin(), logText.end(), '\r'), logText.end());
        // Each log line's text follows a colon and a tab, and the trailing newline makes the match
        // end exactly where the expected line ends.
        EXPECT_NE(std::string::npos, logText.find(":\t" + place(c.LoadLine) + "\n")) << logText;
        if (c.SaveLine[0] != '\0') {
            EXPECT_NE(std::string::npos, logText.find(":\t" + place(c.SaveLine) + "\n")) << logText;
        } else {
            // When the saves stay in the folder that was read, no "Saving Ulmeta.dat" line may
            // appear at all.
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
    // The worker indexes State.Accounts by rows 0 to 2, so these three installed accounts must
    // reach the state during Startup.
    services.Installed.Record.FirstRun = 0;
    services.InstalledAccounts.resize(3);
    constexpr int kPasses = 3;
    // This body runs on the worker thread for each pass. It writes account status under the state
    // mutex but posts outside it, and it stops the row loop once a cancel is requested.
    CThreadPassStarter passes([&f] {
        f.Host.PostBeginEnd(kPassBegun);
        for (int row = 0; row < 3; ++row) {
            f.Host.PostAccountStarted(row, EAccountRequest::kUpdate);
            const CAccountOutcome outcome = Updated(row, 1700000000);
            {
                std::lock_guard<std::mutex> lock(f.State.Mutex);
                f.State.Accounts[row].StatusCode = kStatusUpToDate;
                f.State.Accounts[row].StatusText = AccountStatusText(outcome);
                f.State.Settings.Record.DetectionStatus = "OK.";
            }
            f.Host.PostAccountOutcome(outcome);
            if (f.State.CancelRequested) break;
        }
        CPassSummary summary;
        summary.UpToDate = 3;
        summary.Accounts = 3;
        summary.LastIP = 0x0A000001;
        f.Host.PostPassSummary(summary);
        f.Host.WriteLog(SummaryLogLine(summary));
        f.Host.PostBeginEnd(kPassEnded);
    });
    CMainPresenter window(f.State, services, view, f.Tray, passes, f.Clock);
    window.Startup();
    // Runs three passes one after another. Each pass pumps the UI side until the state is idle
    // again, giving up after 10 seconds, and calls UpdateDisplay on every turn so the UI reads the
    // shared state while the worker writes it.
    for (int pass = 0; pass < kPasses; ++pass) {
        window.OnUpdateNow();
        // The state must already be busy when OnUpdateNow returns, or the wait loop below would
        // end before the worker had run.
        ASSERT_FALSE(f.State.Idle);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!f.State.Idle && std::chrono::steady_clock::now() < deadline) {
            window.UpdateDisplay(EDisplayRefresh::kFields);  // the UI thread reads while the worker writes
            if (auto message = f.Queue.Take()) window.OnWorkerMessage(*message);
            else std::this_thread::yield();
        }
        ASSERT_TRUE(f.State.Idle) << "pass " << pass << " did not end in time";
    }
    // Waits for the last worker thread to finish before the view and tray are checked.
    passes.Join();
    ASSERT_EQ(3u, view.Rows.size());
    for (const auto& row : view.Rows) {
        EXPECT_EQ(AccountStatusText(Updated(0, 1700000000)), row.Status);
        EXPECT_EQ(kStatusUpToDate, row.Image);
    }
    // The tray took the summary on this (the UI) thread.
    EXPECT_EQ(kTrayAllUpToDate, f.Tray.State);
    EXPECT_EQ("Orvex Ulmeta. IP:10.0.0.1", f.Tray.Tip);
    EXPECT_EQ("Update Now", view.Caption);
}
