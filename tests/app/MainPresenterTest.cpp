// tests/app/MainPresenterTest.cpp — the main window's logic against a fake view, tray, services and
// pass starter: start-up and its timers, the scheduler and the dial-up watch, the worker's
// messages, the commands, the refusals during a pass and Shutdown.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/MainPresenter.h"
#include "support/FakeMainView.h"
#include "support/PresenterRig.h"
#include "support/ManualClock.h"

namespace {

// On an installation the case prepares itself (CPresenterRig starts from a configured one).
using CBareRig = CPresenterParts;

// On a configured installation: past its first run, two active accounts.
class MainPresenterTest : public ::testing::Test, public CPresenterRig {
protected:
    // Plays the worker: begin, then whatever the pass does to the state, then the end.
    template <typename F>
    void PlayPass(F passBody) {
        // The begin message goes first so the presenter is busy while the body runs; the end
        // message goes last so its handling (re-arming the check timer, the quick-run exit, a
        // deferred shutdown) sees whatever the body changed.
        Presenter.OnBeginEnd(kPassBegun);
        passBody();
        Presenter.OnBeginEnd(kPassEnded);
    }
    // An empty pass, for cases that only need a pass to end, for example so that the end re-arms
    // the check timer with the next period.
    void PlayPass() {
        PlayPass([] {});
    }
    // The calls one command makes, on a fresh call list.
    std::vector<std::string> CallsOf(void (CMainPresenter::*command)()) {
        // The first Take empties the record of what earlier steps left, so the second Take returns
        // this command's calls and nothing else, and leaves the record empty again.
        Record.Take();
        (Presenter.*command)();
        return Record.Take();
    }

    // What the worker does with an account's outcome: into the account, then the message.
    CAccountOutcome SetAccountOutcome(int row, EAccountOutcome kind) {
        // Built as the worker would build it; When comes from the manual clock, so the status text
        // that AccountStatusText derives from it is the same on every run.
        CAccountOutcome outcome;
        outcome.Kind = kind;
        outcome.Row = row;
        outcome.When = Clock.Now();
        // Only kUpdated maps to kStatusUpToDate; every other kind, kSetOffline included, gets
        // kStatusNotConfirmed here.
        outcome.StatusCode = kind == EAccountOutcome::kUpdated ? kStatusUpToDate : kStatusNotConfirmed;
        // The account is written under State.Mutex, and only when ChangesRow accepts the outcome;
        // the worker changes the shared state before it posts the message, and the presenter then
        // reads the row from State.
        if (ChangesRow(outcome)) {
            std::lock_guard<std::mutex> lock(State.Mutex);
            State.Accounts[row].StatusCode = outcome.StatusCode;
            State.Accounts[row].StatusText = AccountStatusText(outcome);
        }
        // The message is sent after the lock's scope has ended.
        Presenter.OnAccountOutcome(outcome);
        return outcome;
    }

};

// ---- start-up

struct CStartTimerCase {
    // Appended to every failed expectation so the failing row can be found.
    const char* Name;
    // Split and parsed by the same SplitCommandLine and ReadCommandLine the program uses.
    const char* CommandLine;
    bool FirstRun;
    bool HasAccounts;
    bool StartUpdating;
    // In ms. A plain start gives 10000; "delay=30" gives 40000 and "delay=5" gives 15000, so the
    // delay in seconds is added to the same 10000.
    int64_t CheckPeriod;  // -1: CheckTimer not armed
    // When true, the start-up timer must also run with a 1000 ms period.
    bool StartupTimer;
    // Quick runs never add a tray icon.
    bool TrayAdded;
    // "Start Updating" is expected only where StartUpdating is clear.
    const char* Caption;
};

// Worked clamps: "delay=-20" would give 10000 - 20000, which clamps to 0; "delay=9999999" exceeds
// the timer's range and clamps to 0x7FFFFFFF; "delay=abc" counts as no delay. A new installation
// without accounts waits 300000 whatever the delay. Quick is honoured only on a configured
// installation that is past its first run and has accounts.
const CStartTimerCase kStartTimerCases[] = {
    {"quick on a configured installation", "quick", false, true, true, 2000, false, false, "Update Now"},
    {"quickoff on a configured installation", "quickoff", false, true, true, 2000, false, false, "Update Now"},
    {"quick ignores StartUpdating", "quick", false, true, false, 2000, false, false, "Update Now"},
    {"plain start", "", false, true, true, 10000, true, true, "Update Now"},
    {"delay of 30", "delay=30", false, true, true, 40000, true, true, "Update Now"},
    {"delay given as letters", "delay=abc", false, true, true, 10000, true, true, "Update Now"},
    {"a negative delay clamps at 0", "delay=-20", false, true, true, 0, true, true, "Update Now"},
    {"a huge delay clamps at the timer maximum", "delay=9999999", false, true, true, 0x7FFFFFFF, true, true,
     "Update Now"},
    {"new installation, no account: 5 minutes", "delay=30", true, false, true, 300000, true, true, "Update Now"},
    {"first run with accounts uses the delay", "delay=5", true, true, true, 15000, true, true, "Update Now"},
    {"no account, not first run uses the delay", "", false, false, true, 10000, true, true, "Update Now"},
    {"StartUpdating clear", "delay=30", false, true, false, -1, true, true, "Start Updating"},
    {"quick on a new installation starts normally", "quick", true, false, true, 300000, true, true,
     "Update Now"},
    {"quick on a first run starts normally", "quick", true, true, true, 10000, true, true, "Update Now"},
    {"quick with no account starts normally", "quick", false, false, true, 10000, true, true, "Update Now"},
};

// Each case gets a fresh rig, so nothing carries over from one row to the next.
TEST(MainPresenterStart, TimerTable) {
    for (const auto& c : kStartTimerCases) {
        // A bare rig: the case sets FirstRun, StartUpdating and the accounts itself before
        // Startup.
        CBareRig rig;
        rig.Services.Installed.Record.FirstRun = c.FirstRun;
        rig.Services.Installed.Record.StartUpdating = c.StartUpdating;
        if (c.HasAccounts) rig.Services.InstalledAccounts = {MakeRigAccount("one", kStatusUnknown)};
        rig.Presenter.SetCommandLine(ReadCommandLine(SplitCommandLine(c.CommandLine)));
        // SetCommandLine must come before Startup, because Startup is what reads the quick and
        // delay choices.
        rig.Presenter.Startup();

        // -1 in the table means the check timer must not be armed at all.
        if (c.CheckPeriod >= 0) {
            ASSERT_TRUE(rig.View.IsArmed(kCheckTimerId)) << c.Name;
            EXPECT_EQ(c.CheckPeriod, rig.View.Period(kCheckTimerId)) << c.Name;
        } else {
            EXPECT_FALSE(rig.View.IsArmed(kCheckTimerId)) << c.Name;
        }
        EXPECT_EQ(c.StartupTimer, rig.View.IsArmed(kStartupTimerId)) << c.Name;
        if (c.StartupTimer) {
            EXPECT_EQ(1000u, rig.View.Period(kStartupTimerId)) << c.Name;
        }
        EXPECT_EQ(c.TrayAdded, rig.Tray.Present) << c.Name;
        EXPECT_EQ(c.Caption, rig.View.Caption) << c.Name;
        // Whatever the case, Startup itself starts no pass.
        EXPECT_TRUE(rig.State.Idle) << c.Name;
        // Quick is inferred from the 2000 ms period, which only the honoured quick and quickoff
        // rows have; a non-quick row expecting 2000 would break these three checks.
        const bool quick = c.CheckPeriod == 2000;
        // A honoured quick sets both QuickMode and ExitAfterPass, so the window ends after its
        // single pass.
        EXPECT_EQ(quick, rig.State.QuickMode.load()) << c.Name;
        EXPECT_EQ(quick, rig.State.ExitAfterPass.load()) << c.Name;
        // Offline is set only by a honoured "quickoff"; a plain "quick" leaves it clear.
        EXPECT_EQ(quick && std::string(c.CommandLine) == "quickoff", rig.State.Offline.load()) << c.Name;
    }
}

TEST_F(MainPresenterTest, StartupLogsTheFactsInOrderAfterLoadingSettings) {
    // ProgramID and LastIP feed the "Program_ID" and "Last known IP" lines; 0x0A000105 appears as
    // 10.0.1.5.
    Services.Installed.Record.ProgramID = 4711;
    Services.Installed.Record.LastIP = 0x0A000105;
    // Only two of the three modules are listed, so the third is logged with a zero version.
    Services.Modules = {{"ws2_32.dll", "5.1.2600.5512"}, {"shell32.dll", "6.0.2900.6242"}};
    Start();
    const std::vector<std::string> expected = {
        "Starting...",
        "Ulmeta.exe 1.2.2.1",
        "ws2_32.dll 5.1.2600.5512",
        "shell32.dll 6.0.2900.6242",
        "comctl32.dll 0.0.0.0",  // not loaded: zeros
        "Program_ID: 4711",
        "Loaded Ulmeta.dat from C:\\Ulmeta\\",
        "",
        "Last known IP: 10.0.1.5",
    };
    // Exact equality, so an extra, missing or reordered log line fails.
    EXPECT_EQ(expected, Services.LogLines());
    EXPECT_EQ("Version 1.2.2.1", View.VersionLabel);
    EXPECT_EQ("1.2.2.1", Presenter.VersionString());

    // Load before the first log line; the list is filled before the tray icon and the timers.
    const auto calls = Record.All();
    // The index of the first recorded call equal to the text, or calls.size() when no call
    // matches.
    auto at = [&](const std::string& call) {
        return std::find(calls.begin(), calls.end(), call) - calls.begin();
    };
    // Settings are loaded before anything is logged, because the log's facts come from them.
    EXPECT_LT(at("services.LoadSettings"), at("log Starting..."));
    EXPECT_LT(at("log Last known IP: 10.0.1.5"), at("view.UpdateDisplay 0"));
    EXPECT_LT(at("view.UpdateDisplay 0"), at("tray.Add Orvex's Ulmeta"));
    // The check timer is armed last, after the tray icon exists.
    EXPECT_LT(at("tray.Add Orvex's Ulmeta"), at("view.ArmTimer 1 10000"));
    // The configured rig's two accounts, shown with their stored status image.
    ASSERT_EQ(2u, View.Rows.size());
    EXPECT_EQ("one.dyndns.org", View.Rows[0].Account);
    EXPECT_EQ(kStatusUnknown, View.Rows[0].Image);
}

TEST_F(MainPresenterTest, StartupClearsLeftoverFlagsAndBuildsTheProviderTable) {
    // Every flag is preset to true, so Startup must clear each of them.
    State.Offline = true;
    State.ExitAfterPass = true;
    State.DialogOpen = true;
    State.ManualRequested = true;
    Start();
    EXPECT_FALSE(State.Offline);
    EXPECT_FALSE(State.ExitAfterPass);
    EXPECT_FALSE(State.DialogOpen);
    EXPECT_FALSE(State.ManualRequested);
    // The provider table Startup builds has as many entries as BuildServiceTable returns, and a
    // lookup of id 3 finds the entry with that id.
    EXPECT_EQ(BuildServiceTable().size(), State.ServiceTable.size());
    EXPECT_EQ(3, FindService(State.ServiceTable, 3).Id);
}

TEST(MainPresenterStart, VisibilityRule) {
    const struct {
        const char* CommandLine;
        // Shown is what ShowAtStart must report for that row.
        bool MinimizeToTray, FirstRun, HasAccounts, Shown;
    } cases[] = {
        {"", true, false, true, false},   // hidden in the tray
        {"", false, false, true, true},
        {"", true, true, true, true},      // first run
        {"", true, false, false, true},   // no account
        {"quick", false, false, true, false},
        {"quick", true, false, false, true},  // quick on a new installation is a normal start
    };
    // The window starts hidden only on a configured installation with accounts when the tray
    // choice is on or a honoured quick run is made; every other row is shown.
    for (const auto& c : cases) {
        CBareRig rig;
        rig.Services.Installed.Record.MinimizeToTray = c.MinimizeToTray;
        rig.Services.Installed.Record.FirstRun = c.FirstRun;
        if (c.HasAccounts) rig.Services.InstalledAccounts = {MakeRigAccount("one", kStatusUnknown)};
        rig.Presenter.SetCommandLine(ReadCommandLine(SplitCommandLine(c.CommandLine)));
        rig.Presenter.Startup();
        EXPECT_EQ(c.Shown, rig.Presenter.ShowAtStart())
            << "'" << c.CommandLine << "' tray " << c.MinimizeToTray << " first " << c.FirstRun
            << " accounts " << c.HasAccounts;
    }
}

TEST_F(MainPresenterTest, StartupTimerOpensTheOptionsOnAFirstRunThenTheAccountDialog) {
    // A first run with no accounts, so the start-up timer has both dialogs to open.
    Services.Installed.Record.FirstRun = 1;
    Services.InstalledAccounts.clear();
    Start("quick");  // a new installation: quick is ignored
    // The check must wait while the options sheet is up, so DialogOpen has to be raised around it.
    View.OnOptions = [this](CSettings&) { EXPECT_TRUE(State.DialogOpen) << "the scheduler must wait"; };
    // Accepting the account dialog makes the presenter keep AccountToAdd.
    View.AddAnswer = true;
    View.AccountToAdd = MakeRigAccount("added", kStatusUnknown);
    Record.Take();

    // The start-up timer's first firing opens the dialogs and disarms it, so it opens them only
    // once.
    Presenter.OnTimer(kStartupTimerId);

    EXPECT_FALSE(View.IsArmed(kStartupTimerId));
    const auto calls = Record.Take();
    const auto options = std::find(calls.begin(), calls.end(), "view.Options");
    const auto add = std::find(calls.begin(), calls.end(), "view.AddAccount");
    ASSERT_NE(calls.end(), options);
    ASSERT_NE(calls.end(), add);
    // The options come before the account dialog.
    EXPECT_LT(options, add);
    // DialogOpen is lowered again once both dialogs have closed.
    EXPECT_FALSE(State.DialogOpen);
    std::lock_guard<std::mutex> lock(State.Mutex);
    // Read under the mutex because State.Settings is shared; FirstRun is cleared once the start-up
    // dialogs have run.
    EXPECT_EQ(0, State.Settings.Record.FirstRun);
    ASSERT_EQ(1u, State.Accounts.size());
    EXPECT_EQ("added", State.Accounts[0].HostName);
}

// The start-up timer still fires on a configured installation, but finds nothing to open.
TEST_F(MainPresenterTest, StartupTimerOpensNothingOnAConfiguredInstallation) {
    Start();
    Record.Take();
    Presenter.OnTimer(kStartupTimerId);
    for (const auto& call : Record.Take()) {
        EXPECT_NE("view.Options", call);
        EXPECT_NE("view.AddAccount", call);
    }
}

// ---- the scheduler

TEST_F(MainPresenterTest, CheckTimerStartsAPassAndCountsItRunningAtOnce) {
    // The configured rig's state: idle, with the check timer armed.
    Start();
    Presenter.OnTimer(kCheckTimerId);
    EXPECT_EQ(1, Passes.Started);
    // Idle drops as soon as the pass is started, not when the worker announces itself.
    EXPECT_FALSE(State.Idle) << "busy before the begin message arrives";
    // The check timer stays disarmed while the pass runs and is armed again by the end message.
    EXPECT_FALSE(View.IsArmed(kCheckTimerId));
    // A second firing (a timer message queued earlier) must not start an overlapping pass.
    Presenter.OnTimer(kCheckTimerId);
    Presenter.OnUpdateNow();  // this is "Cancel" now
    // Neither the second firing nor the button started a second pass.
    EXPECT_EQ(1, Passes.Started);
}

// Period = CheckInterval × 60000 ms, with at least 5 minutes: 10 gives 600000; 1 and -7 give
// 300000. 35791 × 60000 = 2147460000 still fits below 2147483647; 35792 × 60000 = 2147520000 does
// not, so it is clamped. 2000000000 × 60000 is also clamped.
TEST_F(MainPresenterTest, PeriodAfterAPassFollowsTheClampedInterval) {
    const struct {
        int32_t CheckInterval;
        uint32_t Period;
    } cases[] = {
        {10, 600000},
        {5, 300000},
        {1, 300000},        // below 5 minutes
        {-7, 300000},
        {35791, 2147460000},  // the last interval below the platform's maximum
        {35792, 0x7FFFFFFF},  // clamped to 2^31 - 1 ms
        {999999, 0x7FFFFFFF},
        {2000000000, 0x7FFFFFFF},
    };
    Start();
    // Each case needs a whole pass: the firing starts it, PlayPass ends it, and the end arms the
    // timer with the new period.
    for (const auto& c : cases) {
        {
            // Settings are shared with the worker, so the change is made under State.Mutex.
            std::lock_guard<std::mutex> lock(State.Mutex);
            State.Settings.Record.CheckInterval = c.CheckInterval;
        }
        Presenter.OnTimer(kCheckTimerId);
        PlayPass();
        EXPECT_EQ(c.Period, View.Period(kCheckTimerId)) << "CheckInterval " << c.CheckInterval;
    }
}

TEST_F(MainPresenterTest, OpenDialogDelaysTheCheckInTenSecondSteps) {
    Start();
    // While a dialog is open, each firing only re-arms the timer for 10000 ms and starts no pass;
    // three firings show that this repeats.
    State.DialogOpen = true;
    for (int i = 0; i < 3; ++i) {
        Presenter.OnTimer(kCheckTimerId);
        EXPECT_EQ(0, Passes.Started);
        EXPECT_EQ(10000u, View.Period(kCheckTimerId));
    }
    // Once the dialog has closed, the next firing starts the pass.
    State.DialogOpen = false;
    Presenter.OnTimer(kCheckTimerId);
    EXPECT_EQ(1, Passes.Started);
}

TEST_F(MainPresenterTest, CheckDuringTheOptionsSheetWaitsUntilItCloses) {
    Start();
    // OnOptions holds DialogOpen while the sheet is up, so this nested firing is put off by 10000
    // ms.
    View.OnOptions = [this](CSettings&) {
        // The check timer fires while the sheet's own message loop runs.
        Presenter.OnTimer(kCheckTimerId);
    };
    Presenter.OnOptions();
    EXPECT_EQ(0, Passes.Started);
    EXPECT_EQ(10000u, View.Period(kCheckTimerId));
    Presenter.OnTimer(kCheckTimerId);
    EXPECT_EQ(1, Passes.Started);
}

TEST_F(MainPresenterTest, DialUpWatchLogsTheNoticeOncePerDisconnectedSpell) {
    // RASOnly makes every check probe the dial-up link first; DialUp 0 makes the probe report it
    // as not connected.
    Services.Installed.Store.RASOnly = 1;
    Start();
    Services.DialUp = 0;
    // Any start in seconds will do; each run moves an hour further.
    const int64_t start = 1700000000;
    for (int i = 0; i < 3; ++i) {
        // Each run gets its own time prefix, so the status check below can tell the latest run
        // from the first.
        Clock.Set(start + i * 3600);
        Presenter.OnTimer(kCheckTimerId);
        // While not connected, the check is retried every minute (60000 ms) and starts no pass.
        EXPECT_EQ(60000u, View.Period(kCheckTimerId)) << "run " << i;
        EXPECT_TRUE(Presenter.DialUpNoticeShown());
    }
    EXPECT_EQ(0, Passes.Started);
    // Three runs give one log line: the notice is logged once per disconnected spell.
    EXPECT_EQ(1, Services.CountLog("Dial-up is not connected. Setting dial-up watch timer for one minute."));
    // DetectionStatus is rewritten on every run with that run's time, even though the log line is
    // not repeated.
    const std::string latest = plat::FormatLocalTime("%I:%M %p: ", start + 2 * 3600) + "Dial-up is not connected.";
    {
        std::lock_guard<std::mutex> lock(State.Mutex);
        EXPECT_EQ(latest, State.Settings.Record.DetectionStatus);
    }
    EXPECT_EQ(latest, View.DetectionField) << "the status fields are refreshed";
    // Guards the check above: if the first and last prefixes were the same, it could not tell the
    // runs apart.
    EXPECT_NE(plat::FormatLocalTime("%I:%M %p: ", start), plat::FormatLocalTime("%I:%M %p: ", start + 2 * 3600));

    // Dial-up comes up: the next run starts a pass and clears the notice.
    Services.DialUp = 1;
    // The link is up: the run starts its pass and clears the notice flag.
    Presenter.OnTimer(kCheckTimerId);
    EXPECT_EQ(1, Passes.Started);
    EXPECT_FALSE(Presenter.DialUpNoticeShown());
    // The pass has to end before the next firing can run a check.
    PlayPass();

    // A later disconnection logs the notice again.
    Services.DialUp = 0;
    Presenter.OnTimer(kCheckTimerId);
    // The notice flag was cleared, so this new spell logs the notice again.
    EXPECT_EQ(2, Services.CountLog("Dial-up is not connected. Setting dial-up watch timer for one minute."));
}

TEST_F(MainPresenterTest, DialUpProbeFailureIsLoggedEachTimeAndWaitsTheInterval) {
    Services.Installed.Store.RASOnly = 1;
    Services.Installed.Record.CheckInterval = 15;
    Start();
    // A negative value stands for a probe error; it is logged with its code on every run.
    Services.DialUp = -101;
    Presenter.OnTimer(kCheckTimerId);
    Presenter.OnTimer(kCheckTimerId);
    EXPECT_EQ(2, Services.CountLog("Error detecting dial-up (-101)."));
    // After a probe error the check waits the configured interval: 15 minutes × 60000 = 900000 ms,
    // not one minute.
    EXPECT_EQ(900000u, View.Period(kCheckTimerId));
    std::lock_guard<std::mutex> lock(State.Mutex);
    // Looked up as a substring because the status begins with a time prefix.
    EXPECT_NE(std::string::npos, State.Settings.Record.DetectionStatus.find("Error detecting dial-up."));
    EXPECT_EQ(0, Passes.Started);
}

TEST_F(MainPresenterTest, NoDialUpProbeWithoutRasOnly) {
    Start();
    Services.DialUp = 0;
    Presenter.OnTimer(kCheckTimerId);
    // Without RASOnly there is no probe at all, and the pass starts even though DialUp is 0.
    EXPECT_EQ(0, Services.DialUpProbes);
    EXPECT_EQ(1, Passes.Started);
}

TEST_F(MainPresenterTest, QuickRunWithoutDialUpEndsWithoutAPass) {
    Services.Installed.Store.RASOnly = 1;
    Start("quick");
    Services.DialUp = 0;
    // A quick run without dial-up does not wait: it ends at once with kExitNotDone and no pass.
    Presenter.OnTimer(kCheckTimerId);
    EXPECT_EQ(0, Passes.Started);
    EXPECT_TRUE(View.Destroyed);
    EXPECT_EQ(kExitNotDone, View.DestroyCode);
}

// ---- the worker's messages and the "Update Now" button

TEST_F(MainPresenterTest, BeginAndEndTurnTheButtonAndTheControls) {
    Start();
    // While idle, the button requests a manual pass: it sets ManualRequested, logs it and starts
    // the pass.
    Presenter.OnUpdateNow();
    EXPECT_TRUE(State.ManualRequested);
    EXPECT_EQ(1, Services.CountLog("Manual update requested."));
    ASSERT_EQ(1, Passes.Started);

    // The begin message turns the button into "Cancel", greys the controls and shows the detecting
    // text.
    Presenter.OnBeginEnd(kPassBegun);
    EXPECT_EQ("Cancel", View.Caption);
    EXPECT_FALSE(View.ControlsEnabled);
    EXPECT_EQ("Detecting ...", View.IpField);

    // A press during the pass cancels instead: it sets CancelRequested, shows "Stopping" and
    // starts no new pass.
    Presenter.OnUpdateNow();  // "Cancel"
    EXPECT_EQ("Stopping", View.Caption);
    EXPECT_TRUE(State.CancelRequested);
    EXPECT_EQ(1, Services.CountLog("Canceling update."));
    EXPECT_EQ(1, Passes.Started);

    // The end restores the button and the controls, marks the state idle and re-arms the check
    // with the normal period.
    Presenter.OnBeginEnd(kPassEnded);
    EXPECT_EQ("Update Now", View.Caption);
    EXPECT_TRUE(View.ControlsEnabled);
    EXPECT_TRUE(State.Idle);
    EXPECT_EQ(600000u, View.Period(kCheckTimerId));
}

TEST_F(MainPresenterTest, RowMessagesReachTheListAndDisplayRefreshesUseTheState) {
    Start();
    Presenter.OnTimer(kCheckTimerId);
    CAccountOutcome done;
    // Inside the pass the test plays the worker: it writes the shared state first, then sends the
    // message that refers to it.
    PlayPass([this, &done] {
        {
            std::lock_guard<std::mutex> lock(State.Mutex);
            State.Settings.Record.LastIP = 0xC0A80001;
            State.Settings.Record.DetectionStatus = "10:00 AM: OK.";
        }
        // The refresh message carries no values; the presenter reads the fields from State.
        Presenter.OnDisplay(EDisplayRefresh::kFields);
        EXPECT_EQ("192.168.0.1", View.IpField);
        EXPECT_EQ("10:00 AM: OK.", View.DetectionField);
        Presenter.OnAccountStarted(1, EAccountRequest::kUpdate);
        EXPECT_EQ("Updating ...", View.Rows[1].Status);
        // Kept, so that after the pass the row's text can be compared with AccountStatusText of
        // the same outcome.
        done = SetAccountOutcome(1, EAccountOutcome::kUpdated);
    });
    EXPECT_EQ(AccountStatusText(done), View.Rows[1].Status);
    EXPECT_NE(std::string::npos, View.Rows[1].Status.find(" Success. ")) << View.Rows[1].Status;
    EXPECT_EQ(kStatusUpToDate, View.Rows[1].Image);
    // Row 0 had no message and keeps its starting image.
    EXPECT_EQ(kStatusUnknown, View.Rows[0].Image);
}

// Outcomes that change nothing on screen leave the row as it was; the summary sets the tray.
TEST_F(MainPresenterTest, OnlyRowChangingOutcomesReachTheListAndTheSummaryReachesTheTray) {
    Start();
    Presenter.OnTimer(kCheckTimerId);
    PlayPass([this] {
        Presenter.OnAccountStarted(1, EAccountRequest::kSetOffline);
        // The fake's image is overwritten so the test can see whether an outcome writes it.
        View.Rows[1].Image = kStatusUnknown;
        for (const EAccountOutcome kind : {EAccountOutcome::kNoChange, EAccountOutcome::kCancelled}) {
            // Outcomes with only Kind and Row: no change and cancelled ones must not touch the
            // list.
            CAccountOutcome outcome;
            outcome.Kind = kind;
            outcome.Row = 1;
            Presenter.OnAccountOutcome(outcome);
        }
        EXPECT_EQ("Setting offline ...", View.Rows[1].Status) << "no change and cancelled keep the row";
        EXPECT_EQ(kStatusUnknown, View.Rows[1].Image);
        // Emptied so that the summary's own calls can be compared exactly.
        Record.Take();
        CPassSummary summary;
        summary.UpToDate = 1;
        summary.Accounts = 2;
        summary.LastIP = 0x0A000009;
        Presenter.OnPassSummary(summary);
        // The summary gives exactly one tray call, whose tip shows LastIP in dotted form.
        EXPECT_EQ(std::vector<std::string>{"tray.Modify 3 Orvex Ulmeta. IP:10.0.0.9"}, Record.Take());
    });
}

TEST_F(MainPresenterTest, CancelRequestedDuringAPassWithEndOfSessionShutsDownAtTheEnd) {
    Start();
    Presenter.OnTimer(kCheckTimerId);
    Presenter.OnBeginEnd(kPassBegun);
    // An end of session during a pass cancels it and asks for an exit once it ends; the window
    // stays until then.
    Presenter.OnEndSession();
    EXPECT_TRUE(State.CancelRequested);
    EXPECT_TRUE(State.ExitAfterPass);
    EXPECT_FALSE(View.Destroyed) << "the pass must end first";
    // The end message carries out the deferred exit and logs the shutdown once.
    Presenter.OnBeginEnd(kPassEnded);
    EXPECT_TRUE(View.Destroyed);
    EXPECT_EQ(1, Services.CountLog("Shutting down.\n"));
}

TEST_F(MainPresenterTest, EndOfSessionWhileIdleIsExit) {
    Start();
    // Idle with no going offline: the window is destroyed at once and no pass starts.
    Presenter.OnEndSession();
    EXPECT_TRUE(View.Destroyed);
    EXPECT_EQ(0, Passes.Started);
}

TEST_F(MainPresenterTest, EndOfSessionWhileIdleGoesOfflineFirstWhenAsked) {
    Services.Installed.Record.GoOfflineOnExit = 1;
    Start();
    // With GoOfflineOnExit, the end of the session first starts an offline pass and leaves the
    // window in place.
    Presenter.OnEndSession();
    EXPECT_EQ(1, Passes.Started);
    EXPECT_TRUE(State.Offline);
    EXPECT_FALSE(View.Destroyed);
}

// ---- "Exit" and the end of the session while a dialog of the commands is open

namespace {

// Tools that hold DialogOpen around their window, as the program's do, and play the view's
// WhileModal meanwhile.
class CModalTools : public IToolCommands {
public:
    // References into the rig; in CModalRig, Tools is a member built after the CPresenterRig base,
    // so State and View exist by the time it binds them.
    CModalTools(CEngineState& state, CFakeMainView& view) : State(state), View(view) {}
    void LastResponse() override { Run(); }
    // This command opens no window, so it is left out of kModalCommands.
    void ExportAccounts() override {}
    void CheckUpgrade() override { Run(); }

private:
    // Like a modal loop: DialogOpen is up while the view's WhileModal hook runs, so any message
    // sent from the hook arrives with a dialog open.
    void Run() {
        State.DialogOpen = true;
        if (View.WhileModal) View.WhileModal();
        State.DialogOpen = false;
    }
    CEngineState& State;
    CFakeMainView& View;
};

struct CModalCommand {
    const char* Name;
    void (CMainPresenter::*Command)();
    // The no-selection rows use -1 so that Edit and Delete show their message instead of a dialog.
    int Selected;  // the list's selection when the command runs
};

// The tests expect WhileModal to run once for every row, so the no-selection message boxes count
// as modal windows too.
const CModalCommand kModalCommands[] = {
    {"Options", &CMainPresenter::OnOptions, -1},
    {"Add Account", &CMainPresenter::OnAddAccount, -1},
    {"Edit Account", &CMainPresenter::OnEditAccount, 0},
    {"Edit Account, no selection (its message)", &CMainPresenter::OnEditAccount, -1},
    {"Delete Account (its question)", &CMainPresenter::OnDeleteAccount, 1},
    {"Delete Account, no selection (its message)", &CMainPresenter::OnDeleteAccount, -1},
    {"Last Response", &CMainPresenter::OnLastResponse, 0},
    {"Check for Upgrade", &CMainPresenter::OnCheckUpgrade, -1},
};

// Started with the modal tools, the exit choice and a row selected (-1: none).
struct CModalRig : CPresenterRig {
    // Tools, the exit choice and the selection are set before Start, so Startup already sees
    // GoOfflineOnExit.
    CModalRig(bool goOffline, int selected) {
        Presenter.SetToolCommands(&Tools);
        Services.Installed.Record.GoOfflineOnExit = goOffline;
        View.Selected = selected;
        Start();
    }
    CModalTools Tools{State, View};
};

// Logged once when the end of the session must wait for an open window.
const char* const kSessionEndDeferredText = "Session ending; exiting when the open window closes.";

}  // namespace

TEST(MainPresenterDialogOpen, TrayExitIsGreyedAndDoesNothingWhileADialogIsOpen) {
    // Every command is run both with and without going offline on exit.
    for (const bool goOffline : {false, true}) {
        for (const auto& c : kModalCommands) {
            const std::string name = std::string(c.Name) + (goOffline ? ", going offline on exit" : "");
            CModalRig rig(goOffline, c.Selected);
            int modals = 0;
            // Inside the open window the user right-clicks the tray and picks Exit; neither may
            // destroy the window, start a pass or go offline.
            rig.View.WhileModal = [&] {
                ++modals;
                rig.Presenter.OnTrayRightClick();
                rig.Presenter.OnExit();
                EXPECT_FALSE(rig.View.Destroyed) << name << ": the window went away under its dialog";
                EXPECT_EQ(0, rig.Passes.Started) << name;
                EXPECT_FALSE(rig.State.Offline) << name;
            };
            (rig.Presenter.*c.Command)();
            EXPECT_EQ(1, modals) << name;
            ASSERT_EQ(1u, rig.View.Popups.size()) << name;
            // Exit is the only greyed item while the window is open.
            EXPECT_EQ(std::vector<EMenuItem>{EMenuItem::kExit}, rig.View.Popups[0].State.Greyed) << name;
            EXPECT_FALSE(rig.Presenter.HasShutDown()) << name;
            EXPECT_FALSE(rig.View.Destroyed) << name;
            EXPECT_EQ(0, rig.Services.CountLog("Shutting down.\n")) << name;
            EXPECT_FALSE(rig.State.DialogOpen) << name;

            // Closed again: "Exit" is offered and works.
            rig.View.WhileModal = nullptr;
            rig.Presenter.OnTrayRightClick();
            ASSERT_EQ(2u, rig.View.Popups.size()) << name;
            EXPECT_TRUE(rig.View.Popups[1].State.Greyed.empty()) << name;
            rig.Presenter.OnExit();
            // After the window closes, Exit works as usual: an offline pass when asked for, or an
            // immediate shutdown otherwise.
            EXPECT_EQ(goOffline ? 1 : 0, rig.Passes.Started) << name;
            EXPECT_EQ(!goOffline, rig.View.Destroyed) << name;
        }
    }
}

TEST(MainPresenterDialogOpen, EndOfSessionWaitsForTheDialogToCloseThenEnds) {
    for (const bool goOffline : {false, true}) {
        for (const auto& c : kModalCommands) {
            const std::string name = std::string(c.Name) + (goOffline ? ", going offline on exit" : "");
            CModalRig rig(goOffline, c.Selected);
            rig.View.WhileModal = [&] {
                // Read inside the hook because Start or the command may already have saved.
                const int savesBefore = rig.Services.Saves;
                rig.Presenter.OnEndSession();
                rig.Presenter.OnEndSession();  // told twice: still one ending
                EXPECT_FALSE(rig.View.Destroyed) << name << ": the window went away under its dialog";
                EXPECT_FALSE(rig.Presenter.HasShutDown()) << name;
                EXPECT_EQ(0, rig.Passes.Started) << name;
                // The settings are written once at the first notice, even though the end of the
                // session is reported twice.
                EXPECT_EQ(savesBefore + 1, rig.Services.Saves) << name << ": the settings are written at once";
                EXPECT_EQ(1, rig.Services.CountLog(kSessionEndDeferredText)) << name;
            };
            (rig.Presenter.*c.Command)();
            EXPECT_FALSE(rig.State.DialogOpen) << name;
            // After the window closes, the deferred ending goes on: at once, or after the offline
            // pass that Exit starts.
            if (goOffline) {
                // The offline pass of "Exit" runs first; its end ends the program.
                EXPECT_EQ(1, rig.Passes.Started) << name;
                EXPECT_TRUE(rig.State.Offline) << name;
                EXPECT_FALSE(rig.View.Destroyed) << name;
                rig.Presenter.OnBeginEnd(kPassBegun);
                rig.Presenter.OnBeginEnd(kPassEnded);
            }
            EXPECT_TRUE(rig.View.Destroyed) << name;
            EXPECT_EQ(1, rig.Services.CountLog("Shutting down.\n")) << name;
            const auto calls = rig.Record.All();
            ASSERT_FALSE(calls.empty()) << name;
            // The destroy must be the last recorded call, so no call reaches the window after it
            // is gone.
            EXPECT_EQ("view.Destroy 0", calls.back()) << name << ": nothing may reach the window after it is gone";
        }
    }
}

TEST(MainPresenterDialogOpen, EndOfSessionInTheFirstRunOptionsOpensNoAccountDialog) {
    for (const bool goOffline : {false, true}) {
        CPresenterRig rig;
        rig.Services.Installed.Record.FirstRun = 1;
        rig.Services.Installed.Record.GoOfflineOnExit = goOffline;
        rig.Services.InstalledAccounts.clear();
        rig.Start();
        // The end of the session arrives while the first run's options are open.
        rig.View.WhileModal = [&] { rig.Presenter.OnEndSession(); };
        rig.Presenter.OnTimer(kStartupTimerId);
        const auto calls = rig.Record.All();
        EXPECT_EQ(1, std::count(calls.begin(), calls.end(), "view.Options")) << goOffline;
        // The account dialog that would follow the options is not opened, and no message box is
        // shown.
        EXPECT_EQ(0, std::count(calls.begin(), calls.end(), "view.AddAccount")) << goOffline;
        EXPECT_TRUE(rig.View.Messages.empty()) << goOffline;
        // Without going offline the window ends once the options close; with it, the offline pass
        // runs first.
        EXPECT_EQ(!goOffline, rig.View.Destroyed) << goOffline;
        EXPECT_EQ(goOffline ? 1 : 0, rig.Passes.Started) << goOffline;
    }
}

TEST(MainPresenterDialogOpen, StartupDialogsWaitForADialogTheUserOpenedFirst) {
    CPresenterRig rig;
    rig.Services.Installed.Record.FirstRun = 1;
    rig.Services.InstalledAccounts.clear();
    rig.Start();
    ASSERT_TRUE(rig.View.IsArmed(kStartupTimerId));
    bool dialogOpenAfterTimer = false;
    // Cleared on entry so the account dialog opened later by the start-up does not run this hook
    // again.
    rig.View.OnAccountDialog = [&](CAccount&, bool) {
        rig.View.OnAccountDialog = nullptr;
        // A nested start-up firing must neither open the options inside this dialog nor lower
        // DialogOpen under it.
        rig.Presenter.OnTimer(kStartupTimerId);  // fires inside the dialog's modal loop
        dialogOpenAfterTimer = rig.State.DialogOpen;
        // false cancels the dialog, so no account is added.
        return false;
    };
    rig.Presenter.OnAddAccount();
    EXPECT_TRUE(dialogOpenAfterTimer) << "a nested dialog lowered DialogOpen under the open one";
    auto calls = rig.Record.Take();
    EXPECT_EQ(0, std::count(calls.begin(), calls.end(), "view.Options")) << "the options opened inside the dialog";
    // The only account dialog is the one the user opened.
    EXPECT_EQ(1, std::count(calls.begin(), calls.end(), "view.AddAccount"));
    ASSERT_TRUE(rig.View.IsArmed(kStartupTimerId)) << "the start-up's dialogs were dropped";
    // The firing is re-armed with its usual period rather than dropped.
    EXPECT_EQ(static_cast<uint32_t>(kStartupTimerPeriodMs), rig.View.Period(kStartupTimerId));

    // Once it has closed, the start-up opens its dialogs as usual.
    rig.Presenter.OnTimer(kStartupTimerId);
    calls = rig.Record.Take();
    const std::vector<std::string> dialogs = {"view.Options", "view.AddAccount"};
    std::vector<std::string> opened;
    for (const std::string& call : calls)
        if (call == "view.Options" || call == "view.AddAccount") opened.push_back(call);
    EXPECT_EQ(dialogs, opened);
    EXPECT_FALSE(rig.State.DialogOpen);
}

// ---- commands during a pass

TEST_F(MainPresenterTest, CommandsThatChangeThingsRefuseDuringAPass) {
    const struct {
        const char* Name;
        void (CMainPresenter::*Command)();
    } commands[] = {
        {"Exit", &CMainPresenter::OnExit},
        {"Set Offline", &CMainPresenter::OnSetOffline},
        {"Options", &CMainPresenter::OnOptions},
        {"Add Account", &CMainPresenter::OnAddAccount},
    };
    // Set so that Exit would otherwise start an offline pass; the refusal has to cover that path
    // too.
    Services.Installed.Record.GoOfflineOnExit = 1;
    Start();
    Presenter.OnTimer(kCheckTimerId);
    Presenter.OnBeginEnd(kPassBegun);
    for (const auto& c : commands) {
        // Messages and calls are reset for each command so that every refusal is checked on its
        // own.
        View.Messages.clear();
        Record.Take();
        (Presenter.*c.Command)();
        ASSERT_EQ(1u, View.Messages.size()) << c.Name;
        EXPECT_EQ("Please wait for update to finish.", View.Messages[0].Text) << c.Name;
        EXPECT_EQ(EMessageKind::kInformation, View.Messages[0].Kind) << c.Name;
        // The refusal message is the only call the command makes.
        EXPECT_EQ(std::vector<std::string>{"view.Message Please wait for update to finish."}, Record.Take())
            << c.Name << " did something besides refusing";
        EXPECT_FALSE(State.Offline) << c.Name;
        EXPECT_FALSE(State.DialogOpen) << c.Name;
        EXPECT_FALSE(State.ExitAfterPass) << c.Name;
    }
    // Only the scheduled pass ever started.
    EXPECT_EQ(1, Passes.Started);
    EXPECT_FALSE(View.Destroyed);
}

TEST_F(MainPresenterTest, RefusalHoldsBeforeTheBeginMessageArrives) {
    Start();
    // The start alone makes the presenter busy, so the refusal holds before the begin message.
    Presenter.OnTimer(kCheckTimerId);  // the worker is started but has not announced itself yet
    Presenter.OnExit();
    EXPECT_FALSE(View.Destroyed);
    ASSERT_EQ(1u, View.Messages.size());
}

// ---- "Exit", "Set &Offline" and Shutdown

TEST_F(MainPresenterTest, ExitWithoutGoingOfflineShutsDownInOrder) {
    Start();
    Record.Take();
    Presenter.OnExit();
    // Shutdown order: log, save the settings, remove the tray icon, destroy the window.
    const std::vector<std::string> expected = {
        "log Shutting down.\n",
        "services.SaveSettings",
        "tray.Remove",
        "view.Destroy 0",
    };
    EXPECT_EQ(expected, Record.Take());
    EXPECT_FALSE(View.IsArmed(kCheckTimerId));
    EXPECT_FALSE(View.IsArmed(kStartupTimerId));
    // After the shutdown, a further command records no call at all.
    Presenter.OnExit();  // a late command after the shutdown does nothing
    EXPECT_TRUE(Record.Take().empty());
}

TEST_F(MainPresenterTest, ExitWithGoOfflineOnExitRunsAnOfflinePassThenShutsDown) {
    Services.Installed.Record.GoOfflineOnExit = 1;
    Start();
    // Exit with GoOfflineOnExit logs "Going offline.", sets Offline and ExitAfterPass, and starts
    // a pass instead of ending.
    Presenter.OnExit();
    EXPECT_EQ(1, Services.CountLog("Going offline."));
    EXPECT_TRUE(State.Offline);
    EXPECT_TRUE(State.ExitAfterPass);
    ASSERT_EQ(1, Passes.Started);
    EXPECT_FALSE(View.Destroyed);

    Record.Take();
    // The end of the offline pass carries out the shutdown.
    PlayPass();
    const auto calls = Record.Take();
    // No detection call is made during an offline pass.
    EXPECT_EQ(calls.end(), std::find(calls.begin(), calls.end(), "view.ShowDetecting"))
        << "an offline pass does not detect";
    EXPECT_TRUE(View.Destroyed);
    EXPECT_EQ(1, Services.CountLog("Shutting down.\n"));
    EXPECT_FALSE(Tray.Present);
}

// The start-up log says which folder's Ulmeta.dat was read and, when the saves go elsewhere, where.
TEST(MainPresenterStart, LogNamesTheDataFolder) {
    const struct {
        CDataSource Source;
        std::vector<std::string> Lines;
    } cases[] = {
        {{"C:\\Users\\me\\AppData\\Roaming\\Orvex\\Ulmeta\\", "C:\\Users\\me\\AppData\\Roaming\\Orvex\\Ulmeta\\", true},
         {"Loaded Ulmeta.dat from C:\\Users\\me\\AppData\\Roaming\\Orvex\\Ulmeta\\"}},
        {{"C:\\Program Files\\Ulmeta\\", "C:\\Users\\me\\Ulmeta\\", true},
         {"Loaded Ulmeta.dat from C:\\Program Files\\Ulmeta\\", "Saving Ulmeta.dat to C:\\Users\\me\\Ulmeta\\"}},
        {{"/home/me/.local/share/ulmeta/", "/home/me/.local/share/ulmeta/", false},
         {"No readable Ulmeta.dat in /home/me/.local/share/ulmeta/"}},
        {{"", "", false}, {"No readable Ulmeta.dat in the current folder"}},
    };
    for (const auto& c : cases) {
        CBareRig rig;
        rig.Services.Installed.Record.ProgramID = 7;
        rig.Services.Source = c.Source;
        rig.Presenter.Startup();
        const std::vector<std::string> log = rig.Services.LogLines();
        const auto at = std::find(log.begin(), log.end(), "Program_ID: 7");
        ASSERT_NE(log.end(), at);
        // There must be room for the expected lines plus the empty line after them.
        ASSERT_GE(log.end() - at, static_cast<long>(c.Lines.size()) + 2);
        EXPECT_EQ(c.Lines, std::vector<std::string>(at + 1, at + 1 + c.Lines.size())) << c.Source.LoadDir;
        // Right after the expected lines comes the empty line that ends the facts.
        EXPECT_EQ("", *(at + 1 + c.Lines.size())) << "the facts end before the empty line";
    }
}

// "Exit" with "Go offline on exit" while already offline runs no second offline pass, and says so.
TEST_F(MainPresenterTest, ExitWhileAlreadyOfflineSkipsTheOfflinePassAndLogsIt) {
    Services.Installed.Record.GoOfflineOnExit = 1;
    Start();
    // Going offline by hand first, so the state is already offline when Exit runs.
    Presenter.OnSetOffline();
    PlayPass();
    ASSERT_TRUE(State.Offline);
    ASSERT_EQ(1, Passes.Started);
    Record.Take();
    // Already offline: Exit logs that and shuts down directly, starting no second pass.
    Presenter.OnExit();
    EXPECT_EQ(1, Passes.Started) << "no second offline pass";
    const std::vector<std::string> expected = {
        "log Already offline; exiting without another offline update.",
        "log Shutting down.\n",
        "services.SaveSettings",
        "tray.Remove",
        "view.Destroy 0",
    };
    EXPECT_EQ(expected, Record.Take());
    EXPECT_EQ(0, Services.CountLog("Going offline."));
}

TEST_F(MainPresenterTest, ExitWaitingForAnOfflinePassEndsWhenThereIsNoDialUp) {
    Services.Installed.Record.GoOfflineOnExit = 1;
    Services.Installed.Store.RASOnly = 1;
    Start();
    Services.DialUp = 0;
    // With RASOnly and no dial-up, the offline pass that Exit wants cannot start, so the window
    // ends at once.
    Presenter.OnExit();
    EXPECT_EQ(0, Passes.Started);
    EXPECT_TRUE(View.Destroyed) << "Exit must not wait for a connection that may never come";
}

TEST_F(MainPresenterTest, SetOfflineTwiceGoesOfflineThenOnline) {
    Start();
    // The first press goes offline with a pass; after that pass the button reads "Start Updating"
    // and no check is armed.
    Presenter.OnSetOffline();
    EXPECT_EQ(1, Services.CountLog("Offline update requested."));
    EXPECT_TRUE(State.Offline);
    ASSERT_EQ(1, Passes.Started);
    PlayPass();
    EXPECT_EQ("Start Updating", View.Caption);
    EXPECT_FALSE(View.IsArmed(kCheckTimerId)) << "no automatic checks while offline";

    // The second press goes online again with another pass and re-arms the check at its end.
    Presenter.OnSetOffline();
    EXPECT_EQ(1, Services.CountLog("Going online."));
    EXPECT_FALSE(State.Offline);
    ASSERT_EQ(2, Passes.Started);
    PlayPass();
    EXPECT_EQ("Update Now", View.Caption);
    EXPECT_TRUE(View.IsArmed(kCheckTimerId));
}

TEST_F(MainPresenterTest, UpdateNowWhileOfflineGoesOnline) {
    Start();
    Presenter.OnSetOffline();
    PlayPass();
    // While offline, the button goes online and requests a manual pass, which is the second pass
    // started.
    Presenter.OnUpdateNow();
    EXPECT_EQ(1, Services.CountLog("Going online."));
    EXPECT_FALSE(State.Offline);
    EXPECT_TRUE(State.ManualRequested);
    EXPECT_EQ(2, Passes.Started);
}

TEST_F(MainPresenterTest, OptionsAcceptedAreKeptAndSavedCancelledAreNot) {
    Start();
    // The sheet changes the detection method and the provided IP; only accepting it may keep the
    // changes.
    View.OnOptions = [](CSettings& s) { s.Record.DetectionMethod = 3; s.Record.ProvidedIP = 0x01020304; };
    View.OptionsAnswer = false;
    Presenter.OnOptions();
    EXPECT_EQ(0, Services.Saves);
    {
        std::lock_guard<std::mutex> lock(State.Mutex);
        // Cancelled: the rig's method of 2 is kept and nothing is saved.
        EXPECT_EQ(2, State.Settings.Record.DetectionMethod);
    }
    View.OptionsAnswer = true;
    // Accepted: saved once, and the view shows method 3 and 0x01020304 as 1.2.3.4.
    Presenter.OnOptions();
    EXPECT_EQ(1, Services.Saves);
    EXPECT_EQ(3, View.AddressMethod);
    EXPECT_EQ("1.2.3.4", View.ProvidedField);
    EXPECT_FALSE(State.DialogOpen);
}

// The IPv6 field beside the IP address: shown while IPv6 detection is on (by the options as soon
// as they are accepted), with the last IPv6 address found; hidden and empty while it is off.
TEST_F(MainPresenterTest, TheIPv6FieldFollowsIPv6Detection) {
    Start();
    {
        std::lock_guard<std::mutex> lock(State.Mutex);
        State.Settings.Store.LastIPv6 = "2001:db8:1::7";
    }
    // IPv6 detection is off, so even a stored address is neither shown nor written into the field.
    Presenter.OnDisplay(EDisplayRefresh::kFields);
    EXPECT_FALSE(View.IPv6Shown);
    EXPECT_EQ("", View.IPv6Field) << "off: an address from before is not shown";
    View.OptionsAnswer = true;
    View.OnOptions = [](CSettings& s) { s.Store.DetectIPv6 = 1; };
    // Accepting options with IPv6 detection on shows the field at once, with the stored address.
    Presenter.OnOptions();
    EXPECT_TRUE(View.IPv6Shown);
    EXPECT_EQ("2001:db8:1::7", View.IPv6Field);

    Presenter.OnTimer(kCheckTimerId);
    PlayPass([this] {
        {
            std::lock_guard<std::mutex> lock(State.Mutex);
            State.Settings.Store.LastIPv6 = "2001:db8:2::7";
        }
        // A refresh during a pass picks up the newer address from State.
        Presenter.OnDisplay(EDisplayRefresh::kFields);
        EXPECT_EQ("2001:db8:2::7", View.IPv6Field);
    });
    View.OnOptions = [](CSettings& s) { s.Store.DetectIPv6 = 0; };
    // Turning it off hides the field and empties it.
    Presenter.OnOptions();
    EXPECT_FALSE(View.IPv6Shown);
    EXPECT_EQ("", View.IPv6Field);
}

TEST_F(MainPresenterTest, CopyIpAddressCopiesTheDottedLastIp) {
    Start();
    // LastIP is 0 before any detection, which is copied as 0.0.0.0.
    Presenter.OnCopyIpAddress();
    EXPECT_EQ("0.0.0.0", View.Clipboard) << "before any detection";
    {
        std::lock_guard<std::mutex> lock(State.Mutex);
        // 0x5DB8D822 is copied in dotted form as 93.184.216.34.
        State.Settings.Record.LastIP = 0x5DB8D822;
    }
    Presenter.OnCopyIpAddress();
    EXPECT_EQ("93.184.216.34", View.Clipboard);
}

TEST_F(MainPresenterTest, FailedThreadStartLeavesTheWindowIdle) {
    Start();
    // The pass starter refuses: the window must go back to idle and re-arm the check with the
    // normal period.
    Passes.Answer = false;
    Presenter.OnTimer(kCheckTimerId);
    EXPECT_TRUE(State.Idle);
    EXPECT_EQ(600000u, View.Period(kCheckTimerId));
}

// ---- quick runs

TEST_F(MainPresenterTest, QuickRunEndsAfterItsPassWithTheOutcome) {
    const struct {
        const char* Name;
        const char* Detection;
        bool DetectionOk;
        int Status0, Status1;
        int Active1;
        // The exit code expected from both the view's Destroy and ExitCode.
        int Exit;
    } cases[] = {
        {"every account confirmed", "10:00 AM: OK.", true, kStatusUpToDate, kStatusUpToDate, 1, kExitConfirmed},
        {"one account failed", "10:00 AM: OK.", true, kStatusUpToDate, kStatusNotConfirmed, 1, kExitNotDone},
        {"the failed account is inactive", "10:00 AM: OK.", true, kStatusUpToDate, kStatusInactive, 0, kExitConfirmed},
        {"detection failed", "10:00 AM: Unable to detect.", false, kStatusUpToDate, kStatusUpToDate, 1, kExitNotDone},
    };
    // Confirmed only when detection succeeded and every active account is up to date; the inactive
    // row's failure does not count.
    for (const auto& c : cases) {
        CBareRig rig;
        rig.Services.Installed.Record.FirstRun = 0;
        // The third argument of MakeRigAccount makes the second account active or inactive.
        rig.Services.InstalledAccounts = {MakeRigAccount("one", kStatusUnknown), MakeRigAccount("two", kStatusUnknown, c.Active1)};
        rig.Presenter.SetCommandLine(ReadCommandLine({"quick"}));
        rig.Presenter.Startup();
        EXPECT_FALSE(rig.Presenter.ShowAtStart()) << c.Name;
        rig.Presenter.OnTimer(kCheckTimerId);
        ASSERT_EQ(1, rig.Passes.Started) << c.Name;
        // The test sets the pass's results itself, between the begin and end messages.
        rig.Presenter.OnBeginEnd(kPassBegun);
        {
            std::lock_guard<std::mutex> lock(rig.State.Mutex);
            rig.State.Settings.Record.DetectionStatus = c.Detection;
            rig.State.DetectionOk = c.DetectionOk;
            rig.State.Accounts[0].StatusCode = c.Status0;
            rig.State.Accounts[1].StatusCode = c.Status1;
        }
        CPassSummary summary;  // what the pass reports; a quick run's window has no tray to show it
        summary.Accounts = 2;
        rig.Presenter.OnPassSummary(summary);
        rig.Presenter.OnBeginEnd(kPassEnded);
        EXPECT_TRUE(rig.View.Destroyed) << c.Name;
        EXPECT_EQ(c.Exit, rig.View.DestroyCode) << c.Name;
        EXPECT_EQ(c.Exit, rig.Presenter.ExitCode()) << c.Name;
        // rfind(…, 0) tests for the prefix: a result other than 0 means the call does not start
        // with "tray.".
        for (const auto& call : rig.Record.All())
            EXPECT_NE(0u, call.rfind("tray.", 0)) << c.Name << ": " << call << " (a quick run has no tray icon)";
    }
}

TEST_F(MainPresenterTest, QuickOffCountsOnlyAccountsSetOfflineInThisPass) {
    Start("quickoff");
    ASSERT_TRUE(State.Offline);
    Presenter.OnTimer(kCheckTimerId);
    PlayPass([this] {
        // Row 0 is set offline in this pass.
        SetAccountOutcome(0, EAccountOutcome::kSetOffline);
        // Row 1 keeps the status text of an earlier offline pass but is not reached in this one.
        {
            std::lock_guard<std::mutex> lock(State.Mutex);
            State.Accounts[1].StatusText = "Dec 01, 2023 10:00 AM: Set offline. ";
        }
        // Row 1 is cancelled; its old "Set offline" text must not count, so the quick run ends
        // with kExitNotDone.
        SetAccountOutcome(1, EAccountOutcome::kCancelled);
    });
    EXPECT_EQ(kExitNotDone, View.DestroyCode);
}

TEST_F(MainPresenterTest, QuickOffWithEveryAccountSetOfflineSucceeds) {
    Start("quickoff");
    Presenter.OnTimer(kCheckTimerId);
    PlayPass([this] {
        SetAccountOutcome(0, EAccountOutcome::kSetOffline);
        SetAccountOutcome(1, EAccountOutcome::kSetOffline);
    });
    // Both rows were set offline in this pass, so the run is confirmed.
    EXPECT_EQ(kExitConfirmed, View.DestroyCode);
    // Quickoff starts offline, so no "Going offline." line is logged.
    EXPECT_EQ(0, Services.CountLog("Going offline."));
}

}  // namespace

// ---- commands whose windows are not in this version

TEST_F(MainPresenterTest, CommandsWithoutTheirWindowOnlySayItInTheLog) {
    const struct {
        void (CMainPresenter::*Command)();
        const char* Line;
    } commands[] = {
        {&CMainPresenter::OnLastResponse, "The last-response window is not available in this version."},
        {&CMainPresenter::OnExportAccounts, "Exporting the accounts is not available in this version."},
        {&CMainPresenter::OnCheckUpgrade, "The upgrade check is not available in this version."},
    };
    // With the fixture's own tools, each command writes exactly one log line, opens no dialog and
    // shows no message.
    Start();
    for (const auto& c : commands) {
        EXPECT_EQ(std::vector<std::string>{std::string("log ") + c.Line}, CallsOf(c.Command)) << c.Line;
        EXPECT_FALSE(State.DialogOpen) << c.Line;
        EXPECT_TRUE(View.Messages.empty()) << c.Line;
    }
}

// ---- the tools commands, handed to the program's IToolCommands

namespace {

class CRecordingTools : public IToolCommands {
public:
    // Each tool records a call of its own so that the test can see which tool the presenter
    // reached.
    explicit CRecordingTools(CCallRecord& record) : Record(record) {}
    void LastResponse() override { Record.Add("tools.LastResponse"); }
    void ExportAccounts() override { Record.Add("tools.ExportAccounts"); }
    void CheckUpgrade() override { Record.Add("tools.CheckUpgrade"); }
    CCallRecord& Record;
};

}  // namespace

TEST_F(MainPresenterTest, ToolsCommandsGoToTheirCarrierAndStopAfterShutdown) {
    CRecordingTools tools(Record);
    // Set before Start, so the presenter hands every tools command to this recorder.
    Presenter.SetToolCommands(&tools);
    const struct {
        void (CMainPresenter::*Command)();
        const char* Call;
    } commands[] = {
        {&CMainPresenter::OnLastResponse, "tools.LastResponse"},
        {&CMainPresenter::OnExportAccounts, "tools.ExportAccounts"},
        {&CMainPresenter::OnCheckUpgrade, "tools.CheckUpgrade"},
    };
    Start();
    for (const auto& c : commands) EXPECT_EQ(std::vector<std::string>{c.Call}, CallsOf(c.Command)) << c.Call;
    // After Shutdown, none of the three commands reaches the tools.
    Presenter.Shutdown();
    for (const auto& c : commands) EXPECT_TRUE(CallsOf(c.Command).empty()) << c.Call << " after shutdown";
}
