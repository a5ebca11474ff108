// app/win32/MainDialog.cpp — the main window's controls and messages; UI thread only. Every
// decision is CMainWindow's; this file only carries values between it and the controls.
#include "app/win32/MainDialog.h"

#include <commctrl.h>

#include <cstring>
#include <memory>

#include "app/MainWindow.h"
#include "platform/ShellOpen.h"
#include "resource.h"
#include "ui/win32/AccountDialogWindow.h"
#include "ui/win32/OptionsSheetWindow.h"

namespace {

// Used both as the window's title and as the caption of every message box the dialog shows.
const char* const kTitle = "Orvex's Ulmeta";
// Widths of the account list's columns, in pixels.
constexpr int kAccountColumnWidth = 145;
constexpr int kStatusColumnWidth = 270;
// Images of the list in StatusCode order: up to date, not confirmed, unknown, inactive.
const int kStatusIcons[] = {IDI_STATUS_UPTODATE, IDI_STATUS_NOTCONFIRMED, IDI_STATUS_UNKNOWN, IDI_STATUS_INACTIVE};

}  // namespace

CMainDialog::CMainDialog(HINSTANCE instance, std::function<void(const std::string&)> log)
    : Instance(instance), Log(std::move(log)) {}

// Window is already null once WM_NCDESTROY has run, so a window destroyed through Destroy is not
// destroyed again. The image list is freed only here.
CMainDialog::~CMainDialog() {
    if (Window) DestroyWindow(Window);
    if (Images) ImageList_Destroy(Images);
}

// Passes this as the creation parameter, which DialogProc picks up at WM_INITDIALOG to tie the
// window to this object.
bool CMainDialog::Create() {
    Window = CreateDialogParamA(Instance, MAKEINTRESOURCEA(IDD_MAIN), nullptr, DialogProc,
                                reinterpret_cast<LPARAM>(this));
    return Window != nullptr;
}

// Messages that arrive before WM_INITDIALOG, or after WM_NCDESTROY cleared the link, find no
// object and get the default handling (FALSE).
INT_PTR CALLBACK CMainDialog::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    CMainDialog* self = nullptr;
    if (message == WM_INITDIALOG) {
        self = reinterpret_cast<CMainDialog*>(lParam);
        SetWindowLongPtrA(window, DWLP_USER, lParam);
        self->Window = window;
    } else {
        self = reinterpret_cast<CMainDialog*>(GetWindowLongPtrA(window, DWLP_USER));
    }
    if (!self) return FALSE;
    // Nothing may cross into the dialog manager.
    try {
        return self->HandleMessage(message, wParam, lParam);
    } catch (...) {
        return FALSE;
    }
}

// A dialog procedure returns its real result through DWLP_MSGRESULT; the TRUE it returns tells the
// dialog manager the message was handled.
INT_PTR CMainDialog::Answer(LONG_PTR result) {
    SetWindowLongPtrA(Window, DWLP_MSGRESULT, result);
    return TRUE;
}

INT_PTR CMainDialog::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    const CRegisteredMessages& registered = RegisteredMessages();
    // The answer is the message's own number, which the asking copy can compare with the number it
    // registered. The != 0 checks keep an unregistered number from matching message 0.
    if (message == registered.UWM_ARE_YOU_ME && message != 0) return Answer(static_cast<LONG_PTR>(message));
    if (IsWorkerMessage(message)) {
        // Ownership is taken before Logic is checked, so the payload is freed when this scope ends
        // even with no logic attached.
        std::unique_ptr<CWorkerMessage> payload = TakeWorkerMessage(static_cast<intptr_t>(lParam));
        if (payload && Logic) Logic->OnWorkerMessage(*payload);
        return TRUE;
    }
    if (message == registered.ULMETA_TRAYICON_MESSAGE && message != 0) {
        // For the tray message, lParam carries the mouse message: right button up opens the menu,
        // and a left double click restores the window and brings it forward.
        if (lParam == WM_RBUTTONUP) {
            ShowTrayMenu();
        } else if (lParam == WM_LBUTTONDBLCLK) {
            ShowNormal();
            BringToFront();
        }
        return TRUE;
    }
    switch (message) {
    case WM_INITDIALOG:
        Initialise();
        return TRUE;
    case WM_COMMAND:
        OnCommand(LOWORD(wParam));
        return TRUE;
    case WM_TIMER:
        if (Logic) Logic->OnTimer(static_cast<int>(wParam));
        return TRUE;
    case WM_CLOSE:
        // Closing from the caption only hides the window; leaving goes through OnExit.
        if (Logic) Logic->OnHide();
        return TRUE;
    case WM_SETCURSOR:
        // Returning FALSE lets the default handling set the normal cursor; while waiting, the
        // hourglass is set again on every move.
        if (!WaitCursor) return FALSE;
        SetCursor(LoadCursor(nullptr, IDC_WAIT));
        return Answer(TRUE);
    case WM_QUERYENDSESSION:
        return Answer(TRUE);  // the session may end
    case WM_ENDSESSION:
        // wParam is nonzero only when the session really ends; a cancelled end of session only
        // gets the answer.
        if (wParam && Logic) Logic->OnEndSession();
        return Answer(0);
    case WM_DESTROY:
        // Ends the message loop with the code that Destroy stored beforehand.
        PostQuitMessage(DestroyCode);
        return TRUE;
    case WM_NCDESTROY:
        // Clears the link so that any later message finds no object and the destructor does not
        // destroy the window a second time.
        SetWindowLongPtrA(Window, DWLP_USER, 0);
        Window = nullptr;
        return FALSE;
    default:
        return FALSE;
    }
}

void CMainDialog::Initialise() {
    SetWindowTextA(Window, kTitle);
    // Icons loaded with LR_SHARED are shared by the system and are not destroyed by this code.
    const auto big = reinterpret_cast<LPARAM>(LoadImageA(Instance, MAKEINTRESOURCEA(IDI_APP), IMAGE_ICON,
                                                         GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), LR_SHARED));
    const auto small = reinterpret_cast<LPARAM>(LoadImageA(Instance, MAKEINTRESOURCEA(IDI_APP), IMAGE_ICON,
                                                           GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), LR_SHARED));
    SendMessageA(Window, WM_SETICON, ICON_BIG, big);
    SendMessageA(Window, WM_SETICON, ICON_SMALL, small);

    List = GetDlgItem(Window, IDC_ACCOUNTS);
    // Each icon is appended (index -1) in kStatusIcons order, so a row's Image value indexes this
    // list in that same order.
    Images = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 4, 0);
    for (int id : kStatusIcons) {
        HICON icon = static_cast<HICON>(LoadImageA(Instance, MAKEINTRESOURCEA(id), IMAGE_ICON, 16, 16, LR_SHARED));
        ImageList_ReplaceIcon(Images, -1, icon);
    }
    ListView_SetImageList(List, Images, LVSIL_SMALL);
    ListView_SetExtendedListViewStyle(List, LVS_EX_FULLROWSELECT);
    const struct {
        const char* Title;
        int Width;
    } columns[] = {{"Account", kAccountColumnWidth}, {"Status", kStatusColumnWidth}};
    // Column 0 holds the account name; column 1 holds the status text that SetRowText writes as
    // sub-item 1.
    for (int i = 0; i < 2; ++i) {
        LVCOLUMNA column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        column.pszText = const_cast<char*>(columns[i].Title);
        column.cx = columns[i].Width;
        column.iSubItem = i;
        SendMessageA(List, LVM_INSERTCOLUMNA, i, reinterpret_cast<LPARAM>(&column));
    }
}

void CMainDialog::OnCommand(int id) {
    // With no logic attached, commands do nothing.
    if (!Logic) return;
    switch (id) {
    case IDC_UPDATENOW: Logic->OnUpdateNow(); break;
    case IDC_OPTIONS: Logic->OnOptions(); break;
    case IDC_HIDE:
    case IDCANCEL:  // Escape
    case IDOK:      // Enter: "Hide" is the default button
        Logic->OnHide();
        break;
    case IDC_EXIT:
    // The window's Exit button and the tray menu's Exit share one action.
    case IDM_TRAY_EXIT: Logic->OnExit(); break;
    case IDM_TRAY_DETAILS: Logic->OnShow(); break;
    case IDM_TRAY_COPYIP: Logic->OnCopyIpAddress(); break;
    default: break;
    }
}

void CMainDialog::ShowTrayMenu() {
    // The menu is loaded afresh on each right click and destroyed at the end, so greying Exit
    // below never carries over to the next opening.
    HMENU menu = LoadMenuA(Instance, MAKEINTRESOURCEA(IDR_TRAYMENU));
    if (!menu) return;
    HMENU popup = GetSubMenu(menu, 0);
    SetMenuDefaultItem(popup, IDM_TRAY_DETAILS, FALSE);
    POINT at{};
    GetCursorPos(&at);
    // Exit is greyed out while the logic reports it is not idle.
    if (Logic && !Logic->IsIdle()) EnableMenuItem(popup, IDM_TRAY_EXIT, MF_BYCOMMAND | MF_GRAYED);
    // The menu must be owned by a foreground window, or it stays open after a click elsewhere.
    SetForegroundWindow(Window);
    TrackPopupMenu(popup, TPM_LEFTALIGN, at.x, at.y, 0, Window, nullptr);
    // The posted null message goes with the foreground step above, so the menu closes properly on
    // the next click.
    PostMessageA(Window, WM_NULL, 0, 0);
    DestroyMenu(menu);
}

void CMainDialog::ArmTimer(int id, uint32_t periodMs) {
    // Setting an id that is already running replaces its period; WM_TIMER hands the id back as
    // wParam to OnTimer.
    SetTimer(Window, static_cast<UINT_PTR>(id), periodMs, nullptr);
}

void CMainDialog::KillTimer(int id) {
    ::KillTimer(Window, static_cast<UINT_PTR>(id));
}

void CMainDialog::SetUpdateCaption(const std::string& caption) {
    SetDlgItemTextA(Window, IDC_UPDATENOW, caption.c_str());
}

// Exit, Options and the provided-address control follow enable; the switch control is disabled in
// either case.
void CMainDialog::EnablePassControls(bool enable) {
    EnableWindow(GetDlgItem(Window, IDC_EXIT), enable);
    EnableWindow(GetDlgItem(Window, IDC_OPTIONS), enable);
    EnableWindow(GetDlgItem(Window, IDC_PROVIDED), enable);
    EnableWindow(GetDlgItem(Window, IDC_SWITCHIP), FALSE);
}

void CMainDialog::ShowDetecting() {
    SetDlgItemTextA(Window, IDC_IPADDRESS, "Detecting ...");
}

void CMainDialog::UpdateDisplay(int mode, const CDisplaySnapshot& snapshot) {
    // Mode 0 rebuilds the whole list from the snapshot's rows and sets the time text. Any other
    // mode leaves the list and time alone and refreshes only the three address texts.
    if (mode == 0) {
        ListView_DeleteAllItems(List);
        for (size_t i = 0; i < snapshot.Rows.size(); ++i) {
            const CDisplayRow& row = snapshot.Rows[i];
            LVITEMA item{};
            item.mask = LVIF_TEXT | LVIF_IMAGE;
            item.iItem = static_cast<int>(i);
            item.pszText = const_cast<char*>(row.Account.c_str());
            item.iImage = row.Image;
            const int index = static_cast<int>(SendMessageA(List, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
            // A refused insert skips its status text; the next row still goes in at its own index.
            if (index < 0) continue;
            SetRowText(index, row.Status);
        }
        SetDlgItemTextA(Window, IDC_TIME, snapshot.TimeText.c_str());
    }
    SetDlgItemTextA(Window, IDC_IPADDRESS, snapshot.IpText.c_str());
    SetDlgItemTextA(Window, IDC_DETECTION, snapshot.DetectionText.c_str());
    SetDlgItemTextA(Window, IDC_PROVIDED, snapshot.ProvidedIpText.c_str());
}

void CMainDialog::SetRowText(int row, const std::string& text) {
    if (row < 0 || row >= ListView_GetItemCount(List)) return;  // the row is gone: drop the text
    LVITEMA item{};
    item.iSubItem = 1;
    item.pszText = const_cast<char*>(text.c_str());
    SendMessageA(List, LVM_SETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item));
    // Scrolls the row just reported into view, so progress stays visible in a long list.
    ListView_EnsureVisible(List, row, FALSE);
}

void CMainDialog::SetRowIcon(int row, int image) {
    // An out-of-range row is dropped, as in SetRowText.
    if (row < 0 || row >= ListView_GetItemCount(List)) return;
    LVITEMA item{};
    item.mask = LVIF_IMAGE;
    item.iItem = row;
    item.iImage = image;
    SendMessageA(List, LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&item));
}

void CMainDialog::ChooseAddressControls(int detectionMethod) {
    // Method 3 shows the provided-address control and the switch in place of the plain address;
    // any other method shows the plain address. The switch starts disabled either way.
    const bool provided = detectionMethod == 3;
    ShowWindow(GetDlgItem(Window, IDC_PROVIDED), provided ? SW_SHOW : SW_HIDE);
    ShowWindow(GetDlgItem(Window, IDC_SWITCHIP), provided ? SW_SHOW : SW_HIDE);
    EnableWindow(GetDlgItem(Window, IDC_SWITCHIP), FALSE);
    ShowWindow(GetDlgItem(Window, IDC_IPADDRESS), provided ? SW_HIDE : SW_SHOW);
}

void CMainDialog::SetVersionLabel(const std::string& text) {
    SetDlgItemTextA(Window, IDC_VERSION, text.c_str());
}

void CMainDialog::ShowNormal() {
    ShowWindow(Window, SW_SHOWNORMAL);
}

void CMainDialog::Hide() {
    ShowWindow(Window, SW_HIDE);
}

void CMainDialog::BringToFront() {
    BringWindowToTop(Window);
    SetForegroundWindow(Window);
}

void CMainDialog::ShowMessage(const std::string& text, EMessageKind kind) {
    UINT icon = 0;
    // Any other kind gets no icon.
    if (kind == EMessageKind::kInformation) icon = MB_ICONINFORMATION;
    if (kind == EMessageKind::kExclamation) icon = MB_ICONEXCLAMATION;
    MessageBoxA(Window, text.c_str(), kTitle, MB_OK | icon);
}

void CMainDialog::CopyText(const std::string& text) {
    if (!OpenClipboard(Window)) return;
    if (!EmptyClipboard()) {
        CloseClipboard();
        return;
    }
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, text.size() + 1);
    if (block) {
        if (void* bytes = GlobalLock(block)) {
            std::memcpy(bytes, text.c_str(), text.size() + 1);
            GlobalUnlock(block);
            // Once accepted the clipboard owns the block; only a refused block is ours to free.
            if (!SetClipboardData(CF_TEXT, block)) GlobalFree(block);
        } else {
            GlobalFree(block);
        }
    }
    CloseClipboard();
}

bool CMainDialog::RunOptionsSheet(CSettings& settings) {
    // With no options object attached, no sheet is shown and the result is false.
    if (!Options) return false;
    return RunOptionsSheetWindow(Instance, Window, settings, *Options);
}

bool CMainDialog::RunAccountDialog(CAccount& account, bool isNew) {
    // With no table attached, no dialog is shown and the result is false.
    if (!Table) return false;
    return RunAccountDialogWindow(Instance, Window, *Table, account, isNew);
}

void CMainDialog::FocusAccountList() {
    SetFocus(List);
}

int CMainDialog::SelectedRow() {
    // Starting at -1 searches from the first row; the result is -1 when no row is selected or the
    // list is not yet set.
    return List ? ListView_GetNextItem(List, -1, LVNI_SELECTED) : -1;
}

bool CMainDialog::AskYesNo(const std::string& text) {
    return MessageBoxA(Window, text.c_str(), kTitle, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

bool CMainDialog::OpenWithShell(const std::string& file, const std::string& parameters) {
    return plat::OpenWithSystem(reinterpret_cast<plat::WindowHandle>(Window), file, parameters);
}

void CMainDialog::SetWaitCursor(bool on) {
    // Later mouse moves keep this cursor through the WM_SETCURSOR case.
    WaitCursor = on;
    // Shown at once, not only when the mouse next moves.
    SetCursor(LoadCursor(nullptr, on ? IDC_WAIT : IDC_ARROW));
}

void CMainDialog::Destroy(int exitCode) {
    // Stored first, because DestroyWindow sends WM_DESTROY before it returns, and that handler
    // reads the code.
    DestroyCode = exitCode;
    if (Window) DestroyWindow(Window);  // WM_DESTROY ends the message loop with DestroyCode
}
