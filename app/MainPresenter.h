// app/MainPresenter.h — CMainPresenter: the main window's rules without the window. The window
// (main/win32/MainWindow, the native console, a test's fake) is an IMainView that only draws and
// forwards; the presenter decides. It holds three parts: CPassScheduler (the timers and the start
// of a pass), CAccountCommands (add, edit, delete) and CSessionEnd (exit, end of session,
// shutdown); the rest is here: start-up, "Update Now", "Set Offline", Options, the tools and the
// worker's messages. UI thread only; the worker shares only CEngineState (atomic flags, the rest
// under its mutex).
//
// The road from a timer tick to a row of the list:
//   1. the check timer fires: CPassScheduler::OnCheckTimer starts a pass through IPassStarter;
//   2. the worker runs RunCheckPass (engine/UpdateCycle) and, for each account, UpdateAccount
//      (engine/AccountUpdate), which sends the request and judges the reply into a
//      CAccountOutcome (engine/PassOutcome);
//   3. the worker posts the outcome as a value through IPassHost (app/AppPassHost) onto the road
//      of worker messages (app/WorkerMessages: window messages on Windows, a queue natively);
//   4. the UI thread hands the message to OnWorkerMessage; OnAccountOutcome draws the row with
//      AccountRowImage and AccountStatusText, the same function that gave the account the status
//      text it stores; the pass's CPassSummary gives the tray its icon and tip (OnPassSummary);
//   5. the end message (OnBeginEnd) arms the check timer again.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/AccountCommands.h"
#include "app/CommandLine.h"
#include "app/MainServices.h"
#include "app/MainView.h"
#include "app/PassScheduler.h"
#include "app/PassStarter.h"
#include "app/SessionEnd.h"
#include "app/ToolCommands.h"
#include "app/Tray.h"
#include "app/WorkerMessages.h"
#include "engine/EngineState.h"
#include "platform/Clock.h"

extern const char* const kWaitForUpdateText;  // "Please wait for update to finish."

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

    bool DialUpNoticeShown() const { return Scheduler.DialUpNoticeShown(); }
    const std::string& VersionString() const { return Version; }
    bool HasShutDown() const { return Session.HasShutDown(); }
    bool IsIdle() const { return State.Idle; }
    // The exit status: kExitConfirmed only for a quick run whose pass confirmed every active account.
    int ExitCode() const { return Session.ExitCode(); }

    // For the parts: a pass is about to start; a command that raised DialogOpen has ended (see
    // CSessionEnd::DialogClosed).
    void PassStarting();
    void DialogClosed();

private:
    void LogDataSource();
    bool PassConfirmedEverything() const;
    void EndSessionIfDeferred();

    CEngineState& State;
    IMainServices& Services;
    IMainView& View;
    ITray& Tray;
    const plat::IClock& Clock;
    CPassScheduler Scheduler;
    CAccountCommands Accounts;
    CSessionEnd Session;

    CCommandLine CommandLine;
    IToolCommands* Tools = nullptr;
    std::string LogViewer = "notepad.exe";
    bool ProvidedEdited = false; // the user changed the provided address since it was last taken
    bool QuickIgnoresFirstRun = false;
    bool PassWasOffline = false;
    // The outcome of each row that arrived in the running pass (none where none came).
    std::vector<std::optional<EAccountOutcome>> PassOutcomes;
    std::string Version;
};
