// app/MainPresenter.h — CMainPresenter: the main window's logic without the window: start-up, the
// scheduler (check and start-up timers, dial-up watch), the run-time flags, the worker's messages,
// the commands "Update Now", "Exit", "Set &Offline", Options and Shutdown. UI thread only; the
// worker shares only CEngineState (atomic flags, the rest under its mutex).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/MainServices.h"
#include "app/MainView.h"
#include "app/PassStarter.h"
#include "app/ToolCommands.h"
#include "app/Tray.h"
#include "app/WorkerMessages.h"
#include "engine/EngineState.h"
#include "platform/Clock.h"

// Window timers; each is one-shot: killed when it fires and armed again explicitly.
constexpr int kCheckTimerId = 1;
constexpr int kStartupTimerId = 2;
// The longest period window timers accept (USER_TIMER_MAXIMUM): 2^31 - 1 ms, about 24.8 days.
constexpr int64_t kMaxTimerPeriodMs = 0x7FFFFFFF;

// The periods of the timers, in milliseconds.
constexpr int64_t kQuickStartPeriodMs = 2000;       // the one pass of a quick run
constexpr int64_t kFirstRunCheckPeriodMs = 300000;  // a new installation: 5 minutes to add an account
constexpr int64_t kStartupTimerPeriodMs = 1000;
constexpr int64_t kDialogOpenRetryMs = 10000;       // a dialog is open: look again in 10 s
constexpr int64_t kDialUpWatchPeriodMs = 60000;     // no dial-up connection: look again each minute

extern const char* const kWaitForUpdateText;  // "Please wait for update to finish."
extern const char* const kSelectAccountText;  // "Select an account from the list and try again."
extern const char* const kRemoveAccountText;  // "Are you sure you want to remove this account?"

// The account Add Account opens the dialog on: "Unknown" (2), the first provider, active, the
// first suffix, every other text empty.
CAccount NewAccountTemplate();
// After OK in the account dialog: an active account becomes "Unknown" (2), an inactive one
// "Inactive" (3), so the next pass visits it whether or not anything was changed.
void ResetAccountStatus(CAccount& account);

// Outcome of a quick run for the process's exit status.
constexpr int kExitConfirmed = 0;  // the pass ran and every active account was confirmed
constexpr int kExitNotDone = 1;    // anything else

// The period of a timer as the platform accepts it: below 0 becomes 0, above the maximum the maximum.
uint32_t ClampTimerPeriod(int64_t periodMs);

class CMainPresenter {
public:
    CMainPresenter(CEngineState& state, IMainServices& services, IMainView& view, ITray& tray,
                IPassStarter& passes, const plat::IClock& clock);

    // The command-line flags, handed over before Startup.
    void SetCommandLine(const CCommandLine& flags);
    // The native program has no dialogs: a quick run there ignores FirstRun (an installation with
    // accounts counts as configured). Set before Startup.
    void SetQuickIgnoresFirstRun(bool ignore) { QuickIgnoresFirstRun = ignore; }
    // Who carries out Last Response, Export Accounts and Check for Upgrade (null: nobody, the
    // commands only log that they are not available). It must outlive the window's use of it.
    void SetToolCommands(IToolCommands* tools) { Tools = tools; }

    // The window's start-up: provider table, defaults, LoadSettings, the quick-mode rule, the
    // start-up log lines, the account list, the tray icon, the timers.
    void Startup();
    // Whether the window is shown at the end of the start (else it stays hidden, in the tray).
    bool ShowAtStart() const;

    // A window timer fired.
    void OnTimer(int id);
    void OnCheckTimer();
    void OnStartupTimer();

    // The worker's messages, in the order they arrive.
    void OnBeginEnd(EPassEdge edge);
    void OnDisplay(EDisplayRefresh refresh);
    void OnAccountStarted(int row, EAccountRequest request);
    // The row's icon and text, from the outcome (AccountRowImage, AccountStatusText).
    void OnAccountOutcome(const CAccountOutcome& outcome);
    // The tray's icon and tip (not in a quick run, which has no tray icon).
    void OnPassSummary(const CPassSummary& summary);
    // One of the above by the message's kind.
    void OnWorkerMessage(const CWorkerMessage& message);

    // Commands.
    void OnUpdateNow();     // "Update Now" / "Cancel"
    void OnExit();          // "Exit"; nothing while a dialog of the commands is open (DialogOpen)
    void OnSetOffline();    // "Set &Offline"
    void OnOptions();       // "Options"
    void OnAddAccount();    // "&Add Account"
    void OnEditAccount();      // "&Edit Account", pop-up "Edit Account", double click (i12)
    void OnDeleteAccount();    // "&Delete Account", pop-up "Delete Account" (i12)
    void OnLastResponse();     // "Last &Response", pop-up "Last Service Response" (i13)
    void OnExportAccounts();   // "Ex&port Accounts" (i13)
    void OnCheckUpgrade();     // "Check for &Upgrade" (i13)
    void OnHide();
    void OnShow();          // tray "Details"
    // The tray icon's mouse: the right button shows its menu; a double click shows the window on top.
    void OnTrayRightClick();
    void OnTrayDoubleClick();
    // The account list: a right click shows the account pop-up; a double click on a row is the
    // edit command (row -1: the click hit no row).
    void OnAccountListRightClick();
    void OnAccountDoubleClick(int row);
    // The user changed the provided-address field; "Switch IP" takes its address.
    void OnProvidedIpEdited();
    void OnSwitchIp();
    void OnHomePage();       // the Help item with the maker's address, the logo
    void OnViewTodaysLog();  // "&View Today's Log"
    // A provider item of the Help menu, command kProviderCommandBase + provider id: opens that
    // provider's home page; true when the id is one of them (handled, whatever the outcome).
    bool OpenProviderHomePage(int command);
    // The program that opens the day's log with its path as the one parameter ("notepad.exe" by
    // default); empty hands the log file itself to the system.
    void SetLogViewer(const std::string& program) { LogViewer = program; }
    void OnCopyIpAddress(); // tray "Copy IP Address": LastIP in dotted form
    void OnEndSession();    // the user's session ends (or the native program got SIGINT/SIGTERM)
                            // with a dialog open: saves now, ends once the dialog has closed
    void Shutdown();

    void UpdateDisplay(EDisplayRefresh refresh);

    bool DialUpNoticeShown() const { return DialUpNotice; }
    const std::string& VersionString() const { return Version; }
    bool HasShutDown() const { return ShutDown; }
    bool IsIdle() const { return State.Idle; }
    // The exit status: kExitConfirmed only for a quick run whose pass confirmed every active account.
    int ExitCode() const { return ExitStatus; }

private:
    void LogDataSource();
    void ArmCheckTimer(int64_t periodMs);
    // The busy check of the commands that change settings or accounts: false (and the message)
    // while a pass runs.
    bool RefuseWhileBusy();
    // The selected row when it names an account, else -1.
    int SelectedAccountRow();
    void StartPass();
    int64_t IntervalPeriodMs() const;
    bool PassConfirmedEverything() const;
    // The end of a command that raised DialogOpen: lowers it, then carries out an end of session
    // that came while the dialog was open. Call it last: the window may be gone afterwards.
    void DialogClosed();
    // Carries out a deferred end of session once no dialog is open any more.
    void EndSessionIfDeferred();

    CEngineState& State;
    IMainServices& Services;
    IMainView& View;
    ITray& Tray;
    IPassStarter& Passes;
    const plat::IClock& Clock;

    CCommandLine CommandLine;
    IToolCommands* Tools = nullptr;
    std::string LogViewer = "notepad.exe";
    bool ProvidedEdited = false; // the user changed the provided address since it was last taken
    bool QuickIgnoresFirstRun = false;
    bool DialUpNotice = false;   // the "not connected" notice was logged in this disconnected spell
    bool ShutDown = false;
    bool EndSessionDeferred = false;  // the session ended while a dialog was open
    bool PassRan = false;        // a pass started in this run and ended
    bool PassWasOffline = false;
    bool PassOutcome = false;    // the last pass confirmed every active account
    // The outcome of each row that arrived in the running pass (none where none came).
    std::vector<std::optional<EAccountOutcome>> PassOutcomes;
    std::string Version;
    int ExitStatus = kExitNotDone;
};
