// app/MainPresenter.cpp — the main window's decisions; UI thread only. The window itself (Win32
// dialog, native console) only carries them out through IMainView and ITray.
#include "app/MainPresenter.h"

#include <algorithm>
#include <cstdio>

#include "app/AppTitle.h"
#include "engine/IpText.h"
#include "engine/ServerNames.h"
#include "engine/ServiceTable.h"
#include "engine/UpdateCycle.h"

const char* const kWaitForUpdateText = "Please wait for update to finish.";
const char* const kSelectAccountText = "Select an account from the list and try again.";
const char* const kRemoveAccountText = "Are you sure you want to remove this account?";

namespace {

const char* const kCaptionUpdateNow = "Update Now";
const char* const kCaptionCancel = "Cancel";
const char* const kCaptionStopping = "Stopping";
const char* const kCaptionStartUpdating = "Start Updating";
const char* const kBrowserFailedText = "Unable to open default browser.";
const char* const kLogViewerFailedText = "Unable to open log file.";

constexpr int64_t kMsPerMinute = 60000;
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
    case ETip::kLogo: return std::string("Visit Orvex at ") + kHomePageUrl;
    case ETip::kOptions: return "Open options window.";
    }
    return std::string();
}

uint32_t ClampTimerPeriod(int64_t periodMs) {
    if (periodMs < 0) return 0;
    if (periodMs > kMaxTimerPeriodMs) return static_cast<uint32_t>(kMaxTimerPeriodMs);
    return static_cast<uint32_t>(periodMs);
}

CMainPresenter::CMainPresenter(CEngineState& state, IMainServices& services, IMainView& view, ITray& tray,
                         IPassStarter& passes, const plat::IClock& clock)
    : State(state), Services(services), View(view), Tray(tray), Passes(passes), Clock(clock) {}

void CMainPresenter::SetCommandLine(const CCommandLine& flags) {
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

    State.DialogOpen = false;
    State.ManualRequested = false;
    State.Offline = false;
    State.ExitAfterPass = false;
    State.CancelRequested = false;
    {
        std::lock_guard<std::mutex> lock(State.Mutex);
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

    UpdateDisplay(EDisplayRefresh::kWholeList);
    if (!State.QuickMode) Tray.Add(kAppTitle);
    State.Idle = true;
    View.ChooseAddressControls(detectionMethod);

    if (State.QuickMode) {
        State.ExitAfterPass = true;
        if (State.QuickOff) State.Offline = true;
        ArmCheckTimer(kQuickStartPeriodMs);
        return;
    }
    if (startUpdating) {
        if (firstRun && noAccounts)
            ArmCheckTimer(kFirstRunCheckPeriodMs);
        else
            ArmCheckTimer((static_cast<int64_t>(CommandLine.StartDelay) + kStartCheckBaseSeconds) *
                          kMsPerSecond);
    } else {
        View.SetUpdateCaption(kCaptionStartUpdating);
    }
    View.ArmTimer(kStartupTimerId, ClampTimerPeriod(kStartupTimerPeriodMs));
}

bool CMainPresenter::ShowAtStart() const {
    if (State.QuickMode) return false;
    std::lock_guard<std::mutex> lock(State.Mutex);
    return !State.Settings.Record.MinimizeToTray || State.Settings.Record.FirstRun ||
           State.Accounts.empty();
}

void CMainPresenter::OnTimer(int id) {
    if (id == kCheckTimerId) OnCheckTimer();
    else if (id == kStartupTimerId) OnStartupTimer();
}

void CMainPresenter::OnCheckTimer() {
    View.KillTimer(kCheckTimerId);
    if (ShutDown) return;
    // Passes never overlap: a timer message queued before the pass began is dropped; the end of
    // the pass arms the timer again.
    if (!State.Idle) return;
    if (State.DialogOpen) {
        ArmCheckTimer(kDialogOpenRetryMs);
        return;
    }
    int32_t rasOnly = 0;
    {
        std::lock_guard<std::mutex> lock(State.Mutex);
        rasOnly = State.Settings.Store.RASOnly;
    }
    if (!rasOnly) {
        DialUpNotice = false;
        StartPass();
        return;
    }
    const int dialUp = Services.GetDialUpState();
    const std::string stamp = plat::FormatLocalTime("%I:%M %p: ", Clock.Now());
    if (dialUp == 1) {
        DialUpNotice = false;
        StartPass();
        return;
    }
    if (dialUp == 0) {
        {
            std::lock_guard<std::mutex> lock(State.Mutex);
            State.Settings.Record.DetectionStatus = stamp + "Dial-up is not connected.";
        }
        if (!DialUpNotice) {
            Services.WriteLog("Dial-up is not connected. Setting dial-up watch timer for one minute.");
            DialUpNotice = true;
        }
    } else {
        {
            std::lock_guard<std::mutex> lock(State.Mutex);
            State.Settings.Record.DetectionStatus = stamp + "Error detecting dial-up.";
        }
        char line[64];
        std::snprintf(line, sizeof line, "Error detecting dial-up (%d).", dialUp);
        Services.WriteLog(line);
    }
    // No pass was started. A quick run ends here; so does an "Exit" that waited for an offline
    // pass, which cannot reach anyone without a connection.
    if (State.QuickMode || State.QuickOff || State.ExitAfterPass) {
        Shutdown();
        return;
    }
    UpdateDisplay(EDisplayRefresh::kFields);
    ArmCheckTimer(dialUp == 0 ? kDialUpWatchPeriodMs : IntervalPeriodMs());
}

void CMainPresenter::OnStartupTimer() {
    View.KillTimer(kStartupTimerId);
    if (ShutDown) return;
    // The timer fired in the modal loop of a dialog the user opened: the start-up's dialogs may
    // not nest in it (the inner one would lower DialogOpen under the outer), so they wait.
    if (State.DialogOpen) {
        View.ArmTimer(kStartupTimerId, ClampTimerPeriod(kStartupTimerPeriodMs));
        return;
    }
    bool firstRun = false;
    {
        std::lock_guard<std::mutex> lock(State.Mutex);
        firstRun = State.Settings.Record.FirstRun != 0;
        State.Settings.Record.FirstRun = 0;
    }
    if (firstRun) OnOptions();
    // The session may have ended while the sheet was open: the program is on its way out then.
    if (ShutDown || State.ExitAfterPass) return;
    bool noAccounts = false;
    {
        std::lock_guard<std::mutex> lock(State.Mutex);
        noAccounts = State.Accounts.empty();
    }
    if (noAccounts) OnAddAccount();
}

void CMainPresenter::StartPass() {
    // The pass counts as running from here, before its begin message arrives.
    State.Idle = false;
    PassWasOffline = State.Offline;
    {
        std::lock_guard<std::mutex> lock(State.Mutex);
        PassOutcomes.assign(State.Accounts.size(), std::nullopt);
    }
    if (Passes.StartPass()) return;
    State.Idle = true;
    Services.WriteLog("Unable to start the update.");
    if (State.ExitAfterPass) {
        Shutdown();
        return;
    }
    if (!State.Offline) ArmCheckTimer(IntervalPeriodMs());
}

void CMainPresenter::OnBeginEnd(EPassEdge edge) {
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
    PassRan = true;
    PassOutcome = PassConfirmedEverything();
    if (State.Offline) {
        View.SetUpdateCaption(kCaptionStartUpdating);
    } else {
        ArmCheckTimer(IntervalPeriodMs());
        View.SetUpdateCaption(kCaptionUpdateNow);
    }
    if (State.ExitAfterPass) Shutdown();
}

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
    if (row >= 0) {
        if (static_cast<size_t>(row) >= PassOutcomes.size()) PassOutcomes.resize(row + 1);
        PassOutcomes[row] = outcome.Kind;
    }
    if (!ChangesRow(outcome)) return;
    View.SetRowIcon(row, AccountRowImage(outcome));
    View.SetRowText(row, AccountStatusText(outcome));
}

void CMainPresenter::OnPassSummary(const CPassSummary& summary) {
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
    CDisplaySnapshot snapshot;
    {
        std::lock_guard<std::mutex> lock(State.Mutex);
        const SettingsRecord& record = State.Settings.Record;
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
        snapshot.ShowIPv6 = store.DetectIPv6 == 1 || store.DetectIPv6 == 2;
        snapshot.IPv6Text = snapshot.ShowIPv6 ? store.LastIPv6 : std::string();
    }
    View.UpdateDisplay(refresh, snapshot);
}

void CMainPresenter::OnUpdateNow() {
    if (ShutDown) return;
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

void CMainPresenter::OnExit() {
    if (ShutDown) return;
    // A modal window of the commands is open and its code still runs below us (the tray menu
    // reaches the window through the modal loop): ending now would destroy the window under it.
    if (State.DialogOpen) return;
    if (!State.Idle) {
        View.ShowMessage(kWaitForUpdateText, EMessageKind::kInformation);
        return;
    }
    bool goOffline = false;
    {
        std::lock_guard<std::mutex> lock(State.Mutex);
        goOffline = State.Settings.Record.GoOfflineOnExit != 0;
    }
    if (!goOffline || State.Offline) {
        if (goOffline) Services.WriteLog("Already offline; exiting without another offline update.");
        Shutdown();
        return;
    }
    State.Offline = true;
    Services.WriteLog("Going offline.");
    State.ExitAfterPass = true;
    OnCheckTimer();
}

void CMainPresenter::OnSetOffline() {
    if (ShutDown) return;
    if (!State.Idle) {
        View.ShowMessage(kWaitForUpdateText, EMessageKind::kInformation);
        return;
    }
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
    if (ShutDown) return;
    if (!State.Idle) {
        View.ShowMessage(kWaitForUpdateText, EMessageKind::kInformation);
        return;
    }
    State.DialogOpen = true;
    CSettings copy;
    {
        std::lock_guard<std::mutex> lock(State.Mutex);
        copy = State.Settings;
    }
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
    DialogClosed();
}

CAccount NewAccountTemplate() {
    CAccount account;
    account.StatusText = "Unknown";
    account.StatusCode = kStatusUnknown;
    account.ServiceId = 1;
    account.Active = 1;
    account.SuffixIndex = 0;
    return account;
}

void ResetAccountStatus(CAccount& account) {
    if (account.Active) {
        account.StatusText = "Unknown";
        account.StatusCode = kStatusUnknown;
    } else {
        account.StatusText = "Inactive";
        account.StatusCode = kStatusInactive;
    }
}

bool CMainPresenter::RefuseWhileBusy() {
    if (State.Idle) return false;
    View.ShowMessage(kWaitForUpdateText, EMessageKind::kInformation);
    return true;
}

int CMainPresenter::SelectedAccountRow() {
    const int row = View.SelectedRow();
    std::lock_guard<std::mutex> lock(State.Mutex);
    return (row >= 0 && static_cast<size_t>(row) < State.Accounts.size()) ? row : -1;
}

void CMainPresenter::OnAddAccount() {
    if (ShutDown || RefuseWhileBusy()) return;
    State.DialogOpen = true;
    CAccount account = NewAccountTemplate();
    if (View.RunAccountDialog(account, true)) {
        if (!account.Active) ResetAccountStatus(account);
        account.ReleaseHold();  // what the user entered is tried again by the automatic checks
        {
            std::lock_guard<std::mutex> lock(State.Mutex);
            State.Accounts.push_back(account);
        }
        Services.SaveSettings();
        UpdateDisplay(EDisplayRefresh::kWholeList);
    }
    DialogClosed();
}

void CMainPresenter::OnEditAccount() {
    if (ShutDown || RefuseWhileBusy()) return;
    State.DialogOpen = true;
    const int row = SelectedAccountRow();
    if (row < 0) {
        View.ShowMessage(kSelectAccountText, EMessageKind::kExclamation);
        DialogClosed();
        return;
    }
    CAccount copy;
    {
        std::lock_guard<std::mutex> lock(State.Mutex);
        copy = State.Accounts[static_cast<size_t>(row)];
    }
    if (View.RunAccountDialog(copy, false)) {
        ResetAccountStatus(copy);
        copy.ReleaseHold();  // what the user entered is tried again by the automatic checks
        {
            // No pass can have started while the dialog was open (DialogOpen), so the row is
            // still the one that was edited.
            std::lock_guard<std::mutex> lock(State.Mutex);
            State.Accounts[static_cast<size_t>(row)] = copy;
        }
        Services.SaveSettings();
        UpdateDisplay(EDisplayRefresh::kWholeList);
        View.FocusAccountList();
    }
    DialogClosed();
}

void CMainPresenter::OnDeleteAccount() {
    if (ShutDown || RefuseWhileBusy()) return;
    State.DialogOpen = true;
    const int row = SelectedAccountRow();
    if (row < 0) {
        View.ShowMessage(kSelectAccountText, EMessageKind::kExclamation);
    } else if (View.AskYesNo(kRemoveAccountText)) {
        {
            std::lock_guard<std::mutex> lock(State.Mutex);
            State.Accounts.erase(State.Accounts.begin() + row);
        }
        Services.SaveSettings();
        UpdateDisplay(EDisplayRefresh::kWholeList);
    }
    DialogClosed();
}

// The tools commands are carried out by the program's IToolCommands; a build without them only
// says so in the log.
void CMainPresenter::OnLastResponse() {
    if (ShutDown) return;
    if (Tools) {
        Tools->LastResponse();
        EndSessionIfDeferred();
    } else Services.WriteLog("The last-response window is not available in this version.");
}

void CMainPresenter::OnExportAccounts() {
    if (ShutDown) return;
    if (Tools) {
        Tools->ExportAccounts();
        EndSessionIfDeferred();
    } else Services.WriteLog("Exporting the accounts is not available in this version.");
}

void CMainPresenter::OnCheckUpgrade() {
    if (ShutDown) return;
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
    if (View.SelectedRow() < 0 || !idle)
        menu.Greyed = {EMenuItem::kEditAccount, EMenuItem::kDeleteAccount, EMenuItem::kLastResponse};
    if (!idle) menu.Greyed.push_back(EMenuItem::kAddAccount);
    View.ShowPopupMenu(EPopupMenu::kAccount, menu);
}

void CMainPresenter::OnAccountDoubleClick(int row) {
    if (row < 0) return;
    OnEditAccount();
}

void CMainPresenter::OnProvidedIpEdited() {
    if (ShutDown || !State.Idle) return;
    ProvidedEdited = true;
    View.EnableSwitchIp(true);
}

void CMainPresenter::OnSwitchIp() {
    if (ShutDown || !State.Idle || !ProvidedEdited) return;
    // The reading skips the blanks around the address itself.
    const uint32_t address = ParseDottedQuad(View.ProvidedIpText());
    {
        std::lock_guard<std::mutex> lock(State.Mutex);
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

void CMainPresenter::OnEndSession() {
    if (ShutDown) return;
    if (State.DialogOpen) {
        // The dialog's command still runs below us: the program ends once it has closed. What is
        // stored is written now, in case the system does not wait that long.
        if (!EndSessionDeferred) {
            EndSessionDeferred = true;
            Services.WriteLog("Session ending; exiting when the open window closes.");
            Services.SaveSettings();
        }
        return;
    }
    if (State.Idle) {
        OnExit();
        return;
    }
    State.CancelRequested = true;
    State.ExitAfterPass = true;
}

void CMainPresenter::DialogClosed() {
    State.DialogOpen = false;
    EndSessionIfDeferred();
}

void CMainPresenter::EndSessionIfDeferred() {
    if (!EndSessionDeferred || State.DialogOpen || ShutDown) return;
    EndSessionDeferred = false;
    OnEndSession();
}

void CMainPresenter::Shutdown() {
    if (ShutDown) return;
    ShutDown = true;
    View.KillTimer(kCheckTimerId);
    View.KillTimer(kStartupTimerId);
    Services.WriteLog("Shutting down.\n");
    Services.SaveSettings();
    if (!State.QuickMode) Tray.Remove();
    // A normal run ends well; a quick run tells how its pass went.
    ExitStatus = (!State.QuickMode || (PassRan && PassOutcome)) ? kExitConfirmed : kExitNotDone;
    View.Destroy(ExitStatus);
}

void CMainPresenter::LogDataSource() {
    // Which file won matters to a user restoring a backup: a per-user Ulmeta.dat is preferred
    // to one beside the program.
    const CDataSource source = Services.DataSource();
    auto folder = [](const std::string& dir) { return dir.empty() ? std::string("the current folder") : dir; };
    if (source.Loaded)
        Services.WriteLog("Loaded Ulmeta.dat from " + folder(source.LoadDir));
    else
        Services.WriteLog("No readable Ulmeta.dat in " + folder(source.LoadDir));
    if (source.SaveDir != source.LoadDir) Services.WriteLog("Saving Ulmeta.dat to " + folder(source.SaveDir));
}

void CMainPresenter::ArmCheckTimer(int64_t periodMs) {
    View.ArmTimer(kCheckTimerId, ClampTimerPeriod(periodMs));
}

int64_t CMainPresenter::IntervalPeriodMs() const {
    int32_t minutes = 0;
    {
        std::lock_guard<std::mutex> lock(State.Mutex);
        minutes = State.Settings.Record.CheckInterval;
    }
    return static_cast<int64_t>(ClampCheckInterval(minutes)) * kMsPerMinute;
}
