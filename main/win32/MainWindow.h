// main/win32/MainWindow.h — CMainWindow: the main window as a modeless dialog; the Win32 IMainView.
// It moves values between the controls and CMainPresenter, which decides everything. UI thread only.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <map>
#include <string>

#include "app/MainView.h"
#include "app/WorkerMessages.h"
#include "engine/ServiceTable.h"
#include "ui/OptionsSheet.h"

class CMainPresenter;

class CMainWindow : public IMainView {
public:
    // log: the event log, for the dialogs this build does not have yet.
    CMainWindow(HINSTANCE instance, std::function<void(const std::string&)> log);
    ~CMainWindow() override;

    // Creates the window from its template, hidden. False when it could not be created.
    bool Create();
    HWND Handle() const { return Window; }
    // From here on the window's commands, timers and worker messages go to logic.
    void Attach(CMainPresenter* logic) { Logic = logic; }
    // What the account dialog and the options sheet work with; both outlive the window.
    void SetDialogSupport(const CServiceTable* table, IOptionsServices* options) {
        Table = table;
        Options = options;
    }
    // The exit status handed to Destroy.
    int ExitCode() const { return DestroyCode; }

    void ArmTimer(int id, uint32_t periodMs) override;
    void KillTimer(int id) override;
    void SetUpdateCaption(const std::string& caption) override;
    void EnablePassControls(bool enable) override;
    void ShowDetecting() override;
    void UpdateDisplay(EDisplayRefresh refresh, const CDisplaySnapshot& snapshot) override;
    void SetRowText(int row, const std::string& text) override;
    void SetRowIcon(int row, int image) override;
    void ChooseAddressControls(int detectionMethod) override;
    void SetVersionLabel(const std::string& text) override;
    void ShowNormal() override;
    void Hide() override;
    void BringToFront() override;
    void ShowMessage(const std::string& text, EMessageKind kind) override;
    void CopyText(const std::string& text) override;
    bool RunOptionsSheet(CSettings& settings) override;
    bool RunAccountDialog(CAccount& account, bool isNew) override;
    void FocusAccountList() override;
    void EnableSwitchIp(bool enable) override;
    std::string ProvidedIpText() override;
    void SetToolTip(ETipControl control, ETip tip) override;
    void AppendHelpItem(int command, const std::string& text) override;
    void ShowPopupMenu(EPopupMenu menu, const CPopupMenuState& state) override;
    int SelectedRow() override;
    bool AskYesNo(const std::string& text) override;
    bool OpenWithShell(const std::string& file, const std::string& parameters) override;
    void SetWaitCursor(bool on) override;
    void Destroy(int exitCode) override;

private:
    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void Initialise();
    void OnCommand(WPARAM wParam, LPARAM lParam);
    INT_PTR OnNotify(const NMHDR& header);
    void CreateToolTips();
    void FitStatusColumn();
    void DrawLogo(const DRAWITEMSTRUCT& item);
    void PaintMinimised();
    void SetStatusText(int row, const std::string& text);
    // The row of the address fields: the IPv6 field beside the IP address while IPv6 detection is
    // on; "Switch IP" then moves to the end of the "Detection:" row, which it shortens.
    void LayOutAddressRow();
    int Scaled(int pixels) const;  // 96-dpi pixels at the window's dpi
    INT_PTR Answer(LONG_PTR result);

    bool ProvidedShown = false;  // the provided-address field and "Switch IP" are shown
    bool IPv6Shown = false;      // the "IPv6:" field is shown
    HINSTANCE Instance;
    std::function<void(const std::string&)> Log;
    HWND Window = nullptr;
    HWND List = nullptr;
    HIMAGELIST Images = nullptr;
    HWND Tips = nullptr;
    HICON AppIcon = nullptr;                 // the big application icon (minimised, drag icon)
    std::map<int, ETip> TipOfControl;        // control id -> its tip
    std::string TipBuffer;                   // the text of the tip being shown
    CMainPresenter* Logic = nullptr;
    const CServiceTable* Table = nullptr;
    IOptionsServices* Options = nullptr;
    int DestroyCode = 0;
    bool WaitCursor = false;  // WM_SETCURSOR shows the hourglass while set
};
