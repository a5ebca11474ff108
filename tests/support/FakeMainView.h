// tests/support/FakeMainView.h — the fakes around CMainPresenter: a view, a tray, the services and a
// pass starter that record every call into one shared, ordered list (so tests can check the order
// across them), plus the state each call left. UI thread of the test only, except
// CFakeMainServices::WriteLog, which may also be called by a worker.
#pragma once
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "app/MainServices.h"
#include "app/MainView.h"
#include "app/PassStarter.h"
#include "app/Tray.h"
#include "engine/EngineState.h"

// The calls of all fakes in the order they happened, e.g. "view.ArmTimer 1 2000".
class CCallRecord {
public:
    // Locked because CFakeMainServices::WriteLog may add entries from a worker thread while the UI
    // thread adds its own.
    void Add(const std::string& call) {
        std::lock_guard<std::mutex> lock(Mutex);
        Calls.push_back(call);
    }
    // Swapping hands back everything recorded so far and leaves the record empty, so each Take
    // returns only the calls made since the previous one.
    std::vector<std::string> Take() {
        std::lock_guard<std::mutex> lock(Mutex);
        std::vector<std::string> taken;
        taken.swap(Calls);
        return taken;
    }
    // Returns a copy and leaves the record as it is.
    std::vector<std::string> All() const {
        std::lock_guard<std::mutex> lock(Mutex);
        return Calls;
    }

private:
    // Mutable so the const All can lock it.
    mutable std::mutex Mutex;
    std::vector<std::string> Calls;
};

// Every override stores its effect in a public field for the test to read, but only some also add
// to the shared record: KillTimer, ChooseAddressControls, SetVersionLabel, CopyText, SetToolTip,
// AppendHelpItem, ProvidedIpText and SelectedRow leave no entry.
class CFakeMainView : public IMainView {
public:
    explicit CFakeMainView(CCallRecord& record) : Record(record) {}

    // Arming an id that is already armed replaces its period in the map and records a second
    // entry.
    void ArmTimer(int id, uint32_t periodMs) override {
        Armed[id] = periodMs;
        Record.Add("view.ArmTimer " + std::to_string(id) + " " + std::to_string(periodMs));
    }
    // Killing a timer that is not armed does nothing, and no entry is recorded.
    void KillTimer(int id) override { Armed.erase(id); }
    void SetUpdateCaption(const std::string& caption) override {
        Caption = caption;
        Record.Add("view.Caption " + caption);
    }
    void EnablePassControls(bool enable) override {
        ControlsEnabled = enable;
        Record.Add(std::string("view.EnablePassControls ") + (enable ? "1" : "0"));
    }
    void ShowDetecting() override {
        // This placeholder stays until the next UpdateDisplay overwrites IpField.
        IpField = "Detecting ...";
        Record.Add("view.ShowDetecting");
    }
    // Only a kWholeList refresh replaces Rows and TimeField; any other refresh updates the address
    // fields alone, so row texts and icons set since then are kept. The record holds the refresh
    // as its number.
    void UpdateDisplay(EDisplayRefresh refresh, const CDisplaySnapshot& snapshot) override {
        const int mode = static_cast<int>(refresh);
        if (refresh == EDisplayRefresh::kWholeList) {
            Rows = snapshot.Rows;
            TimeField = snapshot.TimeText;
        }
        IpField = snapshot.IpText;
        DetectionField = snapshot.DetectionText;
        ProvidedField = snapshot.ProvidedIpText;
        IPv6Shown = snapshot.ShowIPv6;
        IPv6Field = snapshot.IPv6Text;
        Record.Add("view.UpdateDisplay " + std::to_string(mode));
    }
    // A row outside Rows leaves the state untouched but is still recorded: with two rows,
    // SetRowText(3, "x") adds "view.RowText 3 x" and changes nothing.
    void SetRowText(int row, const std::string& text) override {
        if (row >= 0 && static_cast<size_t>(row) < Rows.size()) Rows[row].Status = text;
        Record.Add("view.RowText " + std::to_string(row) + " " + text);
    }
    void SetRowIcon(int row, int image) override {
        if (row >= 0 && static_cast<size_t>(row) < Rows.size()) Rows[row].Image = image;
        Record.Add("view.RowIcon " + std::to_string(row) + " " + std::to_string(image));
    }
    void ChooseAddressControls(int detectionMethod) override { AddressMethod = detectionMethod; }
    void SetVersionLabel(const std::string& text) override { VersionLabel = text; }
    void ShowNormal() override {
        Visible = true;
        Record.Add("view.ShowNormal");
    }
    void Hide() override {
        Visible = false;
        Record.Add("view.Hide");
    }
    void BringToFront() override { Record.Add("view.BringToFront"); }
    // WhileModal runs after the message is recorded, so anything it causes shows up after
    // "view.Message" in the record, as if it happened while the box was open.
    void ShowMessage(const std::string& text, EMessageKind kind) override {
        Messages.push_back({text, kind});
        Record.Add("view.Message " + text);
        if (WhileModal) WhileModal();
    }
    void CopyText(const std::string& text) override { Clipboard = text; }
    // The order is: record, let OnOptions edit the settings, run WhileModal, then answer
    // OptionsAnswer, whatever OnOptions did.
    bool RunOptionsSheet(CSettings& settings) override {
        Record.Add("view.Options");
        if (OnOptions) OnOptions(settings);
        if (WhileModal) WhileModal();
        return OptionsAnswer;
    }
    // The account is copied as the dialog opened on it, before any change. OnAccountDialog, when
    // set, decides alone. Otherwise AddAnswer true replaces the whole account with AccountToAdd
    // (for an edit as well) and returns true; false returns false and leaves the account
    // unchanged.
    bool RunAccountDialog(CAccount& account, bool isNew) override {
        Record.Add(isNew ? "view.AddAccount" : "view.EditAccount");
        DialogAccounts.push_back(account);
        if (WhileModal) WhileModal();
        if (OnAccountDialog) return OnAccountDialog(account, isNew);
        if (!AddAnswer) return false;
        account = AccountToAdd;
        return true;
    }
    void FocusAccountList() override { Record.Add("view.FocusAccountList"); }
    void EnableSwitchIp(bool enable) override {
        SwitchIpEnabled = enable;
        Record.Add(std::string("view.EnableSwitchIp ") + (enable ? "1" : "0"));
    }
    // Answers the provided address from the last snapshot shown, unless the test has set
    // ProvidedField itself.
    std::string ProvidedIpText() override { return ProvidedField; }
    void SetToolTip(ETipControl control, ETip tip) override { Tips[control] = tip; }
    void AppendHelpItem(int command, const std::string& text) override { HelpItems.push_back({command, text}); }
    // Any menu other than kTray is recorded as "account".
    void ShowPopupMenu(EPopupMenu menu, const CPopupMenuState& state) override {
        Popups.push_back({menu, state});
        Record.Add(std::string("view.Popup ") + (menu == EPopupMenu::kTray ? "tray" : "account"));
        if (OnPopup) OnPopup(menu);
    }
    int SelectedRow() override { return Selected; }
    // The question is recorded before WhileModal runs; the answer is always YesNoAnswer.
    bool AskYesNo(const std::string& text) override {
        Questions.push_back(text);
        Record.Add("view.AskYesNo " + text);
        if (WhileModal) WhileModal();
        return YesNoAnswer;
    }
    bool OpenWithShell(const std::string& file, const std::string& parameters) override {
        Opened.push_back({file, parameters});
        // Parameters are added to the entry only when there are any, after a single space.
        Record.Add("view.OpenWithShell " + file + (parameters.empty() ? "" : " " + parameters));
        return ShellAnswer;
    }
    void SetWaitCursor(bool on) override {
        WaitCursor = on;
        Record.Add(std::string("view.WaitCursor ") + (on ? "1" : "0"));
    }
    void Destroy(int exitCode) override {
        Destroyed = true;
        DestroyCode = exitCode;
        Record.Add("view.Destroy " + std::to_string(exitCode));
    }

    // Period answers 0 for a timer that is not armed as well as for one armed with period 0;
    // IsArmed tells the two apart.
    bool IsArmed(int id) const { return Armed.count(id) != 0; }
    uint32_t Period(int id) const { return Armed.count(id) ? Armed.at(id) : 0; }

    struct CMessage {
        std::string Text;
        EMessageKind Kind;
    };
    struct CPopup {
        EPopupMenu Menu;
        CPopupMenuState State;
    };
    struct CHelpItem {
        int Command;
        std::string Text;
    };
    struct COpened {
        std::string File, Parameters;
    };

    CCallRecord& Record;
    std::map<int, uint32_t> Armed;
    std::string Caption = "Update Now";  // the caption the window is created with
    bool ControlsEnabled = true;
    std::vector<CDisplayRow> Rows;
    std::string TimeField, IpField, DetectionField, ProvidedField, VersionLabel;
    bool IPv6Shown = false;   // the "IPv6:" field beside the IP address
    std::string IPv6Field;
    int AddressMethod = 0;
    bool Visible = false;
    std::vector<CMessage> Messages;
    std::string Clipboard;
    bool OptionsAnswer = false;
    std::function<void(CSettings&)> OnOptions;  // runs while the sheet is "open"
    bool AddAnswer = false;
    CAccount AccountToAdd;
    // When set, plays the user in the account dialog (isNew: "New Account"); true for OK.
    std::function<bool(CAccount&, bool isNew)> OnAccountDialog;
    std::vector<CAccount> DialogAccounts;  // the account each dialog opened on
    bool SwitchIpEnabled = false;
    std::map<ETipControl, ETip> Tips;
    std::vector<CHelpItem> HelpItems;
    std::vector<CPopup> Popups;
    std::function<void(EPopupMenu)> OnPopup;  // runs while the menu is "open" (a user's choice)
    int Selected = -1;                   // what SelectedRow answers
    std::vector<std::string> Questions;  // AskYesNo's texts, in order
    bool YesNoAnswer = false;
    // Runs while any modal window of the view is open (message, question, options, account
    // dialog): what the user or the system does meanwhile through the tray or the session.
    std::function<void()> WhileModal;
    std::vector<COpened> Opened;         // OpenWithShell's calls, in order
    bool ShellAnswer = true;
    bool WaitCursor = false;
    bool Destroyed = false;
    int DestroyCode = -1;
};

// Records the tray's calls; Modify and Remove leave Present and the other fields as the earlier
// calls set them.
class CFakeTray : public ITray {
public:
    explicit CFakeTray(CCallRecord& record) : Record(record) {}
    void Add(const std::string& tip) override {
        Present = true;
        Tip = tip;
        Record.Add("tray.Add " + tip);
    }
    // The state is recorded by its number.
    void Modify(ETrayState state, const std::string& tip) override {
        State = state;
        Tip = tip;
        Record.Add("tray.Modify " + std::to_string(state) + " " + tip);
    }
    // Tip and State keep their last values after removal.
    void Remove() override {
        Present = false;
        Record.Add("tray.Remove");
    }

    CCallRecord& Record;
    bool Present = false;
    int State = 0;
    std::string Tip;
};

// Services over a CEngineState: LoadSettings copies a prepared installation into the state.
class CFakeMainServices : public IMainServices {
public:
    CFakeMainServices(CCallRecord& record, CEngineState& state) : Record(record), State(state) {}

    // Log has its own lock, because this may run on a worker; the shared record locks separately,
    // so each list stays whole.
    void WriteLog(const std::string& message) override {
        std::lock_guard<std::mutex> lock(LogMutex);
        Log.push_back(message);
        Record.Add("log " + message);
    }
    // Recorded before State.Mutex is taken; the prepared settings and accounts then replace
    // whatever the engine state held.
    void LoadSettings() override {
        Record.Add("services.LoadSettings");
        std::lock_guard<std::mutex> lock(State.Mutex);
        State.Settings = Installed;
        State.Accounts = InstalledAccounts;
    }
    // Nothing is written: saving only counts.
    void SaveSettings() override {
        Record.Add("services.SaveSettings");
        ++Saves;
    }
    std::string TodaysLogFile() override { return TodaysLog; }
    CDataSource DataSource() const override { return Source; }
    // Each probe is counted, so a test can tell how often the dial-up state was asked for.
    int GetDialUpState() override {
        ++DialUpProbes;
        return DialUp;
    }
    plat::CVersion ProductVersion() override { return plat::ParseVersion("1.2.2.1"); }
    // A module without an entry in Modules yields a default-constructed CVersion.
    plat::CVersion ModuleVersion(const std::string& name) override {
        return Modules.count(name) ? plat::ParseVersion(Modules.at(name)) : plat::CVersion();
    }

    std::vector<std::string> LogLines() const {
        std::lock_guard<std::mutex> lock(LogMutex);
        return Log;
    }
    // Counts only lines equal to the whole message.
    int CountLog(const std::string& message) const {
        std::lock_guard<std::mutex> lock(LogMutex);
        int n = 0;
        for (const auto& line : Log) n += line == message;
        return n;
    }

    CCallRecord& Record;
    CEngineState& State;
    CSettings Installed;                  // what LoadSettings finds
    std::vector<CAccount> InstalledAccounts;
    std::string TodaysLog = "Ulmeta_20261212.log";
    CDataSource Source{"C:\\Ulmeta\\", "C:\\Ulmeta\\", true};  // where LoadSettings "read" it
    int DialUp = 1;
    int DialUpProbes = 0;
    int Saves = 0;
    std::map<std::string, std::string> Modules;

private:
    mutable std::mutex LogMutex;
    std::vector<std::string> Log;
};

// Records each start; the test then plays the worker by calling the window's message handlers.
class CFakePassStarter : public IPassStarter {
public:
    // Every call to StartPass is counted and recorded, even when Answer makes it report failure.
    explicit CFakePassStarter(CCallRecord& record) : Record(record) {}
    bool StartPass() override {
        ++Started;
        Record.Add("pass.Start");
        return Answer;
    }
    CCallRecord& Record;
    int Started = 0;
    bool Answer = true;
};
