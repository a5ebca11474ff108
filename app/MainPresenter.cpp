// app/MainPresenter.cpp — the main window's decisions; UI thread only. The window itself (Win32
// dialog, native console) only carries them out through IMainView and ITray.
#include "app/MainPresenter.h"

#include <algorithm>

#include "app/AppTitle.h"
#include "engine/IpText.h"
#include "engine/ServerNames.h"
#include "engine/ServiceTable.h"
#include "engine/UpdateCycle.h"

// The message shown by OnSetOffline and OnOptions when a pass is running; it is the only text here
// outside the unnamed namespace.
const char* const kWaitForUpdateText = "Please wait for update to finish.";

namespace {

// The update button's captions: "Update Now" when idle and online, "Cancel" during a pass,
// "Stopping" after a cancel, and "Start Updating" when offline or when automatic updating is off.
const char* const kCaptionUpdateNow = "Update Now";
const char* const kCaptionCancel = "Cancel";
const char* const kCaptionStopping = "Stopping";
const char* const kCaptionStartUpdating = "Start Updating";
const char* const kBrowserFailedText = "Unable to open default browser.";
const char* const kLogViewerFailedText = "Unable to open log file.";

constexpr int64_t kMsPerSecond = 1000;
// The first check comes this many seconds after start, plus the delay of the command line.
constexpr int64_t kStartCheckBaseSeconds = 10;

}  // namespace

std::string TipText(ETip tip) {
    switch (tip) {
    case ETip::kAccountList: return "Double-Click to edit account.";
    case ETip::kHide: return "Hide this window.";
    case ETip::kUpdateIdle:
        return "Detect current IP address and update all the accounts even if IP did not change.";
    case ETip::kUpdateBusy:
        return "Press the button to cancel current IP detection or account update process.";
    case ETip::kExit: return "Exit Ulmeta.";
    // The logo's tip is the only one built at run time, from kHomePageUrl; the empty return below
    // is reached only by a value outside the enumerators.
    case ETip::kLogo: return std::string("Visit Orvex at ") + kHomePageUrl;
    case ETip::kOptions: return "Open options window.";
    }
    return std::string();
}

// Scheduler, Accounts and Session each get a reference to this presenter and to the same state,
// view and services.
CMainPresenter::CMainPresenter(CEngineState& state, IMainServices& services, IMainView& view, ITray& tray,
                               IPassStarter& passes, const plat::IClock& clock)
    : State(state),
      Services(services),
      View(view),
      Tray(tray),
      Clock(clock),
      Scheduler(*this, state, services, view, passes, clock),
      Accounts(*this, state, services, view),
      Session(*this, state, services, view, tray) {}

void CMainPresenter::SetCommandLine(const CCommandLine& flags) {
    // The flags are kept for StartDelay, which Startup reads. QuickMode is copied into the state
    // because Startup may clear it there.
    CommandLine = flags;
    State.QuickMode = flags.QuickMode;
    State.QuickOff = flags.QuickOff;
}

void CMainPresenter::Startup() {
    State.ServiceTable = BuildServiceTable();
    // Every provider with a home page (all but Custom) also gets an item of the Help menu that opens
    // it.
    for (const CServiceDef& row : State.ServiceTable)
        if (!row.HomePage.empty()) View.AppendHelpItem(kProviderCommandBase + row.Id, row.HomePage);
    View.SetToolTip(ETipControl::kAccountList, ETip::kAccountList);
    View.SetToolTip(ETipControl::kHide, ETip::kHide);
    View.SetToolTip(ETipControl::kUpdateNow, ETip::kUpdateIdle);
    View.SetToolTip(ETipControl::kExit, ETip::kExit);
    View.SetToolTip(ETipControl::kLogo, ETip::kLogo);
    View.SetToolTip(ETipControl::kOptions, ETip::kOptions);

    // These per-run flags are reset before the settings load, so nothing from an earlier run leaks
    // into this one.
    State.DialogOpen = false;
    State.ManualRequested = false;
    State.Offline = false;
    State.ExitAfterPass = false;
    State.CancelRequested = false;
    {
        std::lock_guard<std::mutex> lock(State.Mutex);
        // The settings are reset under the lock because LoadSettings copies the state's settings
        // as the defaults the file is read over.
        State.Settings = CSettings();
        State.Accounts.clear();
    }
    Services.LoadSettings();

    int32_t firstRun = 0, startUpdating = 0, programId = 0, detectionMethod = 0;
    uint32_t lastIp = 0;
    bool noAccounts = true;
    {
        std::lock_guard<std::mutex> lock(State.Mutex);
        firstRun = State.Settings.Record.FirstRun;
        startUpdating = State.Settings.Record.StartUpdating;
        programId = State.Settings.Record.ProgramID;
        detectionMethod = State.Settings.Record.DetectionMethod;
        lastIp = State.Settings.Record.LastIP;
        noAccounts = State.Accounts.empty();
    }
    // A quick run needs a configured installation; otherwise it starts as a normal start. QuickOff
    // stays as given.
    if ((firstRun && !QuickIgnoresFirstRun) || noAccounts) State.QuickMode = false;

    const plat::CVersion own = Services.ProductVersion();
    Version = own.Dotted();
    Services.WriteLog("Starting...");
    Services.WriteLog("Ulmeta.exe " + Version);
    View.SetVersionLabel("Version " + Version);
    for (const char* module : {"ws2_32.dll", "shell32.dll", "comctl32.dll"})
        Services.WriteLog(std::string(module) + " " + Services.ModuleVersion(module).Dotted());
    Services.WriteLog("Program_ID: " + std::to_string(static_cast<long>(programId)));
    LogDataSource();
    Services.WriteLog("");
    Services.WriteLog("Last known IP: " + IpToText(lastIp));

    // The whole list is drawn before the tray icon appears; a quick run adds no tray icon at all.
    UpdateDisplay(EDisplayRefresh::kWholeList);
    if (!State.QuickMode) Tray.Add(kAppTitle);
    State.Idle = true;
    View.ChooseAddressControls(detectionMethod);

    // A quick run ends the program after its one pass; "quickoff" makes that pass offline. It
    // returns before the startup timer and the caption are set.
    if (State.QuickMode) {
        State.ExitAfterPass = true;
        if (State.QuickOff) State.Offline = true;
        Scheduler.ArmCheckTimer(kQuickStartPeriodMs);
        return;
    }
    if (startUpdating) {
        // A first run with no accounts uses its own period. Otherwise the wait is StartDelay plus
        // 10 seconds. Example: a delay of 20 gives (20 + 10) * 1000 = 30000 ms. The sum is formed
        // in 64 bits, so a delay near the 32-bit maximum cannot overflow.
        if (firstRun && noAccounts)
            Scheduler.ArmCheckTimer(kFirstRunCheckPeriodMs);
        else
            Scheduler.ArmCheckTimer((static_cast<int64_t>(CommandLine.StartDelay) + kStartCheckBaseSeconds) *
                                    kMsPerSecond);
    } else {
        // With automatic updating off, no check timer is armed; the button offers to start
        // instead.
        View.SetUpdateCaption(kCaptionStartUpdating);
    }
    View.ArmTimer(kStartupTimerId, ClampTimerPeriod(kStartupTimerPeriodMs));
}

// A quick run never shows the window. Otherwise the window is shown unless MinimizeToTray is set,
// and it is always shown on a first run or with no accounts.
bool CMainPresenter::ShowAtStart() const {
    if (State.QuickMode) return false;
    std::lock_guard<std::mutex> lock(State.Mutex);
    return !State.Settings.Record.MinimizeToTray || State.Settings.Record.FirstRun ||
           State.Accounts.empty();
}

void CMainPresenter::OnBeginEnd(EPassEdge edge) {
    // Any edge other than kPassEnded is treated as the start of a pass. The detecting view is
    // shown only for an online pass, and the controls stay disabled until the end edge.
    if (edge != kPassEnded) {
        if (!State.Offline) View.ShowDetecting();
        State.Idle = false;
        View.EnablePassControls(false);
        ProvidedEdited = false;
        View.SetUpdateCaption(kCaptionCancel);
        View.SetToolTip(ETipControl::kUpdateNow, ETip::kUpdateBusy);
        return;
    }
    View.EnablePassControls(true);
    ProvidedEdited = false;  // "Switch IP" stays disabled until the next edit
    View.SetToolTip(ETipControl::kUpdateNow, ETip::kUpdateIdle);
    State.Idle = true;
    // Session hears whether this pass confirmed everything before the timer is re-armed and before
    // a quick run shuts down.
    Session.PassEnded(PassConfirmedEverything());
    // An offline program arms no next check; an online one waits one full interval from the end of
    // this pass.
    if (State.Offline) {
        View.SetUpdateCaption(kCaptionStartUpdating);
    } else {
        Scheduler.ArmCheckTimer(Scheduler.IntervalPeriodMs());
        View.SetUpdateCaption(kCaptionUpdateNow);
    }
    if (State.ExitAfterPass) Shutdown();
}

// For an online pass, detection must have succeeded and every active account must be up to date.
// For an offline pass, every active account must have answered kSetOffline in this pass. Inactive
// accounts are skipped, so with none active the result is true.
bool CMainPresenter::PassConfirmedEverything() const {
    std::lock_guard<std::mutex> lock(State.Mutex);
    if (!PassWasOffline && !State.DetectionOk) return false;
    for (size_t row = 0; row < State.Accounts.size(); ++row) {
        const CAccount& account = State.Accounts[row];
        if (!account.Active) continue;
        if (PassWasOffline) {
            // Only an answer of this pass counts: an earlier pass's outcome proves nothing.
            const bool setOffline = row < PassOutcomes.size() && PassOutcomes[row] &&
                                    *PassOutcomes[row] == EAccountOutcome::kSetOffline;
            if (!setOffline) return false;
        } else if (account.StatusCode != kStatusUpToDate) {
            return false;
        }
    }
    return true;
}

void CMainPresenter::OnDisplay(EDisplayRefresh refresh) {
    UpdateDisplay(refresh);
}

void CMainPresenter::OnAccountStarted(int row, EAccountRequest request) {
    View.SetRowText(row, AccountRequestText(request));
}

void CMainPresenter::OnAccountOutcome(const CAccountOutcome& outcome) {
    const int row = outcome.Row;
    // The outcome is kept by row, and the list grows if the row lies past its end. Example: row 5
    // with 3 slots resizes to 6, and rows 3 and 4 stay empty. A negative row is not kept.
    if (row >= 0) {
        if (static_cast<size_t>(row) >= PassOutcomes.size()) PassOutcomes.resize(row + 1);
        PassOutcomes[row] = outcome.Kind;
    }
    // Only outcomes that ChangesRow accepts change the row's icon and text.
    if (!ChangesRow(outcome)) return;
    View.SetRowIcon(row, AccountRowImage(outcome));
    View.SetRowText(row, AccountStatusText(outcome));
}

void CMainPresenter::OnPassSummary(const CPassSummary& summary) {
    // A quick run has no tray icon to change.
    if (!State.QuickMode) Tray.Modify(TrayStateOf(summary), TrayTipOf(summary));
}

void CMainPresenter::OnWorkerMessage(const CWorkerMessage& message) {
    switch (message.Kind) {
    case EWorkerMessage::kBeginEnd: OnBeginEnd(message.Edge); break;
    case EWorkerMessage::kDisplay: OnDisplay(message.Refresh); break;
    case EWorkerMessage::kAccountStarted: OnAccountStarted(message.Row, message.Request); break;
    case EWorkerMessage::kAccountOutcome: OnAccountOutcome(message.Outcome); break;
    case EWorkerMessage::kPassSummary: OnPassSummary(message.Summary); break;
    }
}

void CMainPresenter::UpdateDisplay(EDisplayRefresh refresh) {
    // The snapshot is filled under the lock and handed to the view only after the lock is
    // released.
    CDisplaySnapshot snapshot;
    {
        std::lock_guard<std::mutex> lock(State.Mutex);
        const SettingsRecord& record = State.Settings.Record;
        // The rows and the change time are built only for kWholeList; kFields refreshes just the
        // address and detection fields.
        if (refresh == EDisplayRefresh::kWholeList) {
            for (const CAccount& account : State.Accounts)
                snapshot.Rows.push_back(
                    {FullHostName(State.ServiceTable, account), account.StatusCode, account.StatusText});
            // 0 means the address never changed: an empty field rather than a date in 1970.
            if (record.LastChangeTime != 0)
                snapshot.TimeText =
                    plat::FormatLocalTime("%I:%M %p on %B %d, %Y", record.LastChangeTime);
        }
        snapshot.IpText = IpToText(record.LastIP);
        snapshot.DetectionText = record.DetectionStatus;
        snapshot.ProvidedIpText = IpToText(record.ProvidedIP);
        const StoreValues& store = State.Settings.Store;
        // The IPv6 field is shown only for DetectIPv6 values 1 and 2; any other value hides it and
        // leaves its text empty.
        snapshot.ShowIPv6 = store.DetectIPv6 == 1 || store.DetectIPv6 == 2;
        snapshot.IPv6Text = snapshot.ShowIPv6 ? store.LastIPv6 : std::string();
    }
    View.UpdateDisplay(refresh, snapshot);
}

void CMainPresenter::OnUpdateNow() {
    if (Session.HasShutDown()) return;
    // When idle, a manual check runs at once and also ends offline mode. During a pass, the click
    // only sets the cancel flag, and the end of the pass restores the caption.
    if (State.Idle) {
        State.ManualRequested = true;
        Services.WriteLog("Manual update requested.");
        if (State.Offline) Services.WriteLog("Going online.");
        State.Offline = false;
        OnCheckTimer();
        return;
    }
    View.SetUpdateCaption(kCaptionStopping);
    State.CancelRequested = true;
    Services.WriteLog("Canceling update.");
}

void CMainPresenter::OnSetOffline() {
    if (Session.HasShutDown()) return;
    if (!State.Idle) {
        View.ShowMessage(kWaitForUpdateText, EMessageKind::kInformation);
        return;
    }
    // The offline state is flipped, and the check runs at once either way, as it does for a manual
    // update.
    if (State.Offline) {
        Services.WriteLog("Going online.");
        State.Offline = false;
    } else {
        Services.WriteLog("Offline update requested.");
        State.Offline = true;
    }
    OnCheckTimer();
}

void CMainPresenter::OnOptions() {
    if (Session.HasShutDown()) return;
    if (!State.Idle) {
        View.ShowMessage(kWaitForUpdateText, EMessageKind::kInformation);
        return;
    }
    // DialogOpen stays set while the sheet runs, which greys "Exit" in the tray menu.
    State.DialogOpen = true;
    CSettings copy;
    {
        std::lock_guard<std::mutex> lock(State.Mutex);
        copy = State.Settings;
    }
    // The sheet edits a copy, so the lock is not held while it is open, and a cancelled sheet
    // leaves the state as it was. Only an accepted sheet is written back, saved and redrawn.
    if (View.RunOptionsSheet(copy)) {
        {
            std::lock_guard<std::mutex> lock(State.Mutex);
            State.Settings = copy;
        }
        Services.SaveSettings();
        UpdateDisplay(EDisplayRefresh::kFields);
        View.ChooseAddressControls(copy.Record.DetectionMethod);
        ProvidedEdited = false;  // "Switch IP" starts disabled again
    }
    // DialogClosed runs whether the sheet was accepted or not.
    DialogClosed();
}

// The tools commands are carried out by the program's IToolCommands; a build without them only
// says so in the log.
void CMainPresenter::OnLastResponse() {
    if (Session.HasShutDown()) return;
    if (Tools) {
        Tools->LastResponse();
        // Session is then given the chance to act on a session end it deferred.
        EndSessionIfDeferred();
    } else Services.WriteLog("The last-response window is not available in this version.");
}

void CMainPresenter::OnExportAccounts() {
    if (Session.HasShutDown()) return;
    if (Tools) {
        Tools->ExportAccounts();
        EndSessionIfDeferred();
    } else Services.WriteLog("Exporting the accounts is not available in this version.");
}

void CMainPresenter::OnCheckUpgrade() {
    if (Session.HasShutDown()) return;
    if (Tools) {
        Tools->CheckUpgrade();
        EndSessionIfDeferred();
    } else Services.WriteLog("The upgrade check is not available in this version.");
}

void CMainPresenter::OnHide() {
    View.Hide();
}

void CMainPresenter::OnShow() {
    View.ShowNormal();
}

void CMainPresenter::OnTrayRightClick() {
    CPopupMenuState menu;
    menu.Default = EMenuItem::kDetails;
    // No "Exit" during a pass (it must end first) nor while a dialog is open (see OnExit).
    if (!State.Idle || State.DialogOpen) menu.Greyed = {EMenuItem::kExit};
    View.ShowPopupMenu(EPopupMenu::kTray, menu);
}

void CMainPresenter::OnTrayDoubleClick() {
    View.ShowNormal();
    View.BringToFront();
}

void CMainPresenter::OnAccountListRightClick() {
    CPopupMenuState menu;
    menu.Default = EMenuItem::kEditAccount;
    const bool idle = State.Idle;
    // Without a selected row, or during a pass, the row commands are greyed; adding is greyed only
    // during a pass.
    if (View.SelectedRow() < 0 || !idle)
        menu.Greyed = {EMenuItem::kEditAccount, EMenuItem::kDeleteAccount, EMenuItem::kLastResponse};
    if (!idle) menu.Greyed.push_back(EMenuItem::kAddAccount);
    View.ShowPopupMenu(EPopupMenu::kAccount, menu);
}

void CMainPresenter::OnAccountDoubleClick(int row) {
    // A negative row is a double-click off any row.
    if (row < 0) return;
    OnEditAccount();
}

void CMainPresenter::OnProvidedIpEdited() {
    // Edits made during a pass do not enable "Switch IP".
    if (Session.HasShutDown() || !State.Idle) return;
    ProvidedEdited = true;
    View.EnableSwitchIp(true);
}

void CMainPresenter::OnSwitchIp() {
    if (Session.HasShutDown() || !State.Idle || !ProvidedEdited) return;
    // The reading skips the blanks around the address itself.
    const uint32_t address = ParseDottedQuad(View.ProvidedIpText());
    {
        std::lock_guard<std::mutex> lock(State.Mutex);
        // The parsed address replaces ProvidedIP under the lock; the display is not redrawn here.
        State.Settings.Record.ProvidedIP = address;
    }
    ProvidedEdited = false;
    View.EnableSwitchIp(false);
}

void CMainPresenter::OnHomePage() {
    if (!View.OpenWithShell(kHomePageUrl, ""))
        View.ShowMessage(kBrowserFailedText, EMessageKind::kExclamation);
}

bool CMainPresenter::OpenProviderHomePage(int command) {
    // Help items were given ids kProviderCommandBase + Id in Startup. Example: base + 3 looks up
    // the provider with Id 3. False means the command is not a provider item. True is returned
    // even when the browser failed to open, since the message was already shown.
    const int id = command - kProviderCommandBase;
    const auto found = std::find_if(State.ServiceTable.begin(), State.ServiceTable.end(),
                                    [id](const CServiceDef& row) { return row.Id == id && !row.HomePage.empty(); });
    if (found == State.ServiceTable.end()) return false;
    const CServiceDef& row = *found;
    if (!View.OpenWithShell(row.HomePage, ""))
        View.ShowMessage(kBrowserFailedText, EMessageKind::kExclamation);
    return true;
}

void CMainPresenter::OnViewTodaysLog() {
    const std::string file = Services.TodaysLogFile();
    // With a LogViewer set, the log file is passed to it as the argument; otherwise the shell
    // opens the file itself.
    const bool opened = LogViewer.empty() ? View.OpenWithShell(file, "") : View.OpenWithShell(LogViewer, file);
    if (!opened) View.ShowMessage(kLogViewerFailedText, EMessageKind::kExclamation);
}

void CMainPresenter::OnCopyIpAddress() {
    uint32_t lastIp = 0;
    {
        std::lock_guard<std::mutex> lock(State.Mutex);
        lastIp = State.Settings.Record.LastIP;
    }
    View.CopyText(IpToText(lastIp));
}

void CMainPresenter::LogDataSource() {
    // Which file won matters to a user restoring a backup: a per-user Ulmeta.dat is preferred
    // to one beside the program.
    const CDataSource source = Services.DataSource();
    // An empty folder means the current directory and is logged in words.
    auto folder = [](const std::string& dir) { return dir.empty() ? std::string("the current folder") : dir; };
    if (source.Loaded)
        Services.WriteLog("Loaded Ulmeta.dat from " + folder(source.LoadDir));
    else
        Services.WriteLog("No readable Ulmeta.dat in " + folder(source.LoadDir));
    // The save folder is logged only when it differs from the load folder.
    if (source.SaveDir != source.LoadDir) Services.WriteLog("Saving Ulmeta.dat to " + folder(source.SaveDir));
}

// ---- the parts' commands

void CMainPresenter::OnTimer(int id) {
    Scheduler.OnTimer(id);
}

void CMainPresenter::OnCheckTimer() {
    Scheduler.OnCheckTimer();
}

void CMainPresenter::OnStartupTimer() {
    Scheduler.OnStartupTimer();
}

void CMainPresenter::PassStarting() {
    // The pass's offline state is recorded first, and every account gets an empty outcome slot;
    // PassConfirmedEverything judges the pass by both.
    PassWasOffline = State.Offline;
    std::lock_guard<std::mutex> lock(State.Mutex);
    PassOutcomes.assign(State.Accounts.size(), std::nullopt);
}

void CMainPresenter::OnAddAccount() {
    // The account commands are carried out by the Accounts part, which has the same state, view
    // and services.
    Accounts.OnAddAccount();
}

void CMainPresenter::OnEditAccount() {
    Accounts.OnEditAccount();
}

void CMainPresenter::OnDeleteAccount() {
    Accounts.OnDeleteAccount();
}

void CMainPresenter::OnExit() {
    Session.OnExit();
}

void CMainPresenter::OnEndSession() {
    Session.OnEndSession();
}

void CMainPresenter::Shutdown() {
    // Called from OnBeginEnd at the end of a pass when ExitAfterPass is set, as in a quick run.
    Session.Shutdown();
}

void CMainPresenter::DialogClosed() {
    Session.DialogClosed();
}

void CMainPresenter::EndSessionIfDeferred() {
    Session.EndSessionIfDeferred();
}
