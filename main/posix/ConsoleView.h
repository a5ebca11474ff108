// main/posix/ConsoleView.h — CConsoleView: the native program's IMainView. No window: timers go
// into a CTimerTable the main loop waits on, messages go to standard error, the account rows are
// kept only to name an account in a message. CNoTray: there is no notification area. UI thread.
#pragma once
#include <chrono>
#include <string>
#include <vector>

#include "app/MainView.h"
#include "app/TimerTable.h"
#include "app/Tray.h"

// Milliseconds on the monotonic clock the native program's timers run on.
int64_t MonotonicMs();

class CConsoleView : public IMainView {
public:
    void ArmTimer(int id, uint32_t periodMs) override { Timers.Arm(id, periodMs, MonotonicMs()); }
    void KillTimer(int id) override { Timers.Kill(id); }
    void SetUpdateCaption(const std::string&) override {}
    void EnablePassControls(bool) override {}
    void ShowDetecting() override {}
    void UpdateDisplay(EDisplayRefresh, const CDisplaySnapshot&) override {}
    void SetRowText(int, const std::string&) override {}
    void SetRowIcon(int, int) override {}
    void ChooseAddressControls(int) override {}
    void SetVersionLabel(const std::string&) override {}
    void ShowNormal() override {}
    void Hide() override {}
    void BringToFront() override {}
    void ShowMessage(const std::string& text, EMessageKind kind) override;
    void CopyText(const std::string&) override {}
    bool RunOptionsSheet(CSettings& settings) override;
    bool RunAccountDialog(CAccount& account, bool isNew) override;
    void FocusAccountList() override {}
    void EnableSwitchIp(bool) override {}
    std::string ProvidedIpText() override { return std::string(); }
    void SetToolTip(ETipControl, ETip) override {}
    void AppendHelpItem(int, const std::string&) override {}
    void ShowPopupMenu(EPopupMenu, const CPopupMenuState&) override {}
    int SelectedRow() override { return -1; }  // no list to select in
    // Nobody to ask: a question is answered No, so nothing is done without a person's consent.
    bool AskYesNo(const std::string& text) override;
    bool OpenWithShell(const std::string& file, const std::string& parameters) override;
    void SetWaitCursor(bool) override {}
    void Destroy(int exitCode) override {
        Done = true;
        ExitCode = exitCode;
    }

    CTimerTable Timers;
    bool Done = false;
    int ExitCode = 1;
};

class CNoTray : public ITray {
public:
    void Add(const std::string&) override {}
    void Modify(ETrayState, const std::string&) override {}
    void Remove() override {}
};
