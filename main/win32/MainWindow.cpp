// main/win32/MainWindow.cpp — the main window's controls and messages; UI thread only. Every
// decision is CMainPresenter's; this file only carries values between it and the controls.
#include "main/win32/MainWindow.h"

#include <commctrl.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "app/AppTitle.h"
#include "app/MainPresenter.h"
#include "engine/Detection.h"
#include "engine/ServerNames.h"
#include "platform/ShellOpen.h"
#include "resource.h"
#include "ui/win32/AccountDialogWindow.h"
#include "ui/win32/OptionsSheetWindow.h"

namespace {

// Width of the account list's "Account" column in pixels at 96 dpi; "Status" takes the rest.
constexpr int kAccountColumnWidth = 145;
// Images of the list in StatusCode order: up to date, not confirmed, unknown, inactive.
const int kStatusIcons[] = {IDI_STATUS_UPTODATE, IDI_STATUS_NOTCONFIRMED, IDI_STATUS_UNKNOWN, IDI_STATUS_INACTIVE};
// Posted to ourselves after a change of dpi: the list's columns follow the new size.
constexpr UINT kRefitColumnsMessage = WM_APP + 1;
// The name under the logo's picture.
const char* const kLogoText = "Orvex";

// Maps each tip target to the dialog control id that CreateToolTips registered, since OnNotify
// looks tips up by the id of the hovered control. A value outside the listed ones yields 0.
int TipControlId(ETipControl control) {
    switch (control) {
    case ETipControl::kAccountList: return IDC_ACCOUNTS;
    case ETipControl::kHide: return IDC_HIDE;
    case ETipControl::kUpdateNow: return IDC_UPDATENOW;
    case ETipControl::kExit: return IDC_EXIT;
    case ETipControl::kLogo: return IDC_LOGO;
    case ETipControl::kOptions: return IDC_OPTIONS;
    }
    return 0;
}

// Maps the presenter's menu items to the command ids of the tray and account popup menus, so
// ShowPopupMenu can set the default and grey items by command. A value outside the listed ones
// yields 0.
UINT MenuItemId(EMenuItem item) {
    switch (item) {
    case EMenuItem::kDetails: return IDM_TRAY_DETAILS;
    case EMenuItem::kCopyIpAddress: return IDM_TRAY_COPYIP;
    case EMenuItem::kExit: return IDM_TRAY_EXIT;
    case EMenuItem::kEditAccount: return IDM_POPUP_EDIT;
    case EMenuItem::kAddAccount: return IDM_POPUP_ADD;
    case EMenuItem::kDeleteAccount: return IDM_POPUP_DELETE;
    case EMenuItem::kLastResponse: return IDM_POPUP_LASTRESPONSE;
    }
    return 0;
}

}  // namespace

// Only stores its arguments. The window, list, image list, icon and tips are all made later, by
// Create and the WM_INITDIALOG that it triggers.
CMainWindow::CMainWindow(HINSTANCE instance, std::function<void(const std::string&)> log)
    : Instance(instance), Log(std::move(log)) {}

// Frees what this object made: the dialog if Destroy has not already run (WM_NCDESTROY clears
// Window), the image list and the unshared big icon. The small icon was loaded with LR_SHARED, so
// it is not freed here.
CMainWindow::~CMainWindow() {
    if (Window) DestroyWindow(Window);
    if (Images) ImageList_Destroy(Images);
    if (AppIcon) DestroyIcon(AppIcon);
}

// CreateDialogParamA sends WM_INITDIALOG before it returns and passes this as lParam, so
// Initialise has already run and Window is set when the handle comes back.
bool CMainWindow::Create() {
    Window = CreateDialogParamA(Instance, MAKEINTRESOURCEA(IDD_MAIN), nullptr, DialogProc,
                                reinterpret_cast<LPARAM>(this));
    return Window != nullptr;
}

// The object pointer arrives only with WM_INITDIALOG and is kept in DWLP_USER. Messages sent
// before that find no pointer and get FALSE, which leaves them to the dialog manager.
INT_PTR CALLBACK CMainWindow::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    CMainWindow* self = nullptr;
    if (message == WM_INITDIALOG) {
        self = reinterpret_cast<CMainWindow*>(lParam);
        SetWindowLongPtrA(window, DWLP_USER, lParam);
        self->Window = window;
    } else {
        self = reinterpret_cast<CMainWindow*>(GetWindowLongPtrA(window, DWLP_USER));
    }
    if (!self) return FALSE;
    // Nothing may cross into the dialog manager.
    try {
        return self->HandleMessage(message, wParam, lParam);
    } catch (...) {
        return FALSE;
    }
}

// A dialog procedure hands results back through DWLP_MSGRESULT, not through its return value.
// Returning TRUE tells the dialog manager the message was handled and that it should use the
// stored result.
INT_PTR CMainWindow::Answer(LONG_PTR result) {
    SetWindowLongPtrA(Window, DWLP_MSGRESULT, result);
    return TRUE;
}

INT_PTR CMainWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // Registered message ids are known only at run time, so they are tested before the switch. The
    // message != 0 checks keep an id of 0 from a failed registration from matching ordinary
    // messages.
    const CRegisteredMessages& registered = RegisteredMessages();
    // Replies to the single-instance probe with the message's own id as the result.
    if (message == registered.UWM_ARE_YOU_ME && message != 0) return Answer(static_cast<LONG_PTR>(message));
    if (IsWorkerMessage(message)) {
        // lParam is only a key to a payload that a worker thread queued. Taking it here removes it
        // from the queue, so the payload is dropped even when no presenter is attached.
        std::unique_ptr<CWorkerMessage> payload = TakeWorkerMessage(static_cast<intptr_t>(lParam));
        if (payload && Logic) Logic->OnWorkerMessage(*payload);
        return TRUE;
    }
    if (message == registered.ULMETA_TRAYICON_MESSAGE && message != 0) {
        if (!Logic) return TRUE;
        // For the tray callback the mouse event arrives in lParam, so right-button-up and left
        // double click are read from there.
        if (lParam == WM_RBUTTONUP) Logic->OnTrayRightClick();
        else if (lParam == WM_LBUTTONDBLCLK) Logic->OnTrayDoubleClick();
        return TRUE;
    }
    switch (message) {
    case WM_INITDIALOG:
        Initialise();
        return TRUE;
    case WM_COMMAND:
        OnCommand(wParam, lParam);
        return TRUE;
    case WM_NOTIFY:
        return OnNotify(*reinterpret_cast<const NMHDR*>(lParam));
    case WM_CONTEXTMENU:
        // The keyboard's menu key on the list (a right click comes as NM_RCLICK).
        if (reinterpret_cast<HWND>(wParam) != List || lParam != -1 || !Logic) return FALSE;
        Logic->OnAccountListRightClick();
        return TRUE;
    case WM_DRAWITEM:
        if (wParam != IDC_LOGO) return FALSE;
        DrawLogo(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return TRUE;
    case WM_PAINT:
        if (!IsIconic(Window)) return FALSE;
        PaintMinimised();
        return TRUE;
    case WM_ERASEBKGND:
        if (!IsIconic(Window)) return FALSE;
        return Answer(TRUE);  // PaintMinimised fills the whole client area
    case WM_QUERYDRAGICON:
        return reinterpret_cast<INT_PTR>(AppIcon);  // returned as is, not through DWLP_MSGRESULT
    case WM_DPICHANGED:
        // The dialog manager rescales the window and its controls; the columns follow afterwards.
        PostMessageA(Window, kRefitColumnsMessage, 0, 0);
        // FALSE lets the default handling go on. The posted message is handled after the resize,
        // when the list's client width is already the new one.
        return FALSE;
    case kRefitColumnsMessage:
        // The Account column goes back to its 96-dpi width scaled to the new dpi, for example 145
        // becomes 290 at 192 dpi. FitStatusColumn then gives Status whatever remains.
        ListView_SetColumnWidth(List, 0, Scaled(kAccountColumnWidth));
        FitStatusColumn();
        return TRUE;
    case WM_TIMER:
        // Timer ids belong to the presenter and pass through ArmTimer unchanged. The window does
        // not interpret them.
        if (Logic) Logic->OnTimer(static_cast<int>(wParam));
        return TRUE;
    case WM_CLOSE:
        // The close box becomes a hide request and does not destroy the window. Destruction
        // happens only through Destroy or the destructor.
        if (Logic) Logic->OnHide();
        return TRUE;
    case WM_SETCURSOR:
        // While SetWaitCursor is on, the hourglass wins over every control's own cursor, the
        // logo's hand included.
        if (WaitCursor) {
            SetCursor(LoadCursor(nullptr, IDC_WAIT));
            return Answer(TRUE);
        }
        // The logo is a link: the hand over it.
        if (reinterpret_cast<HWND>(wParam) == GetDlgItem(Window, IDC_LOGO)) {
            SetCursor(LoadCursor(nullptr, IDC_HAND));
            return Answer(TRUE);
        }
        return FALSE;
    case WM_QUERYENDSESSION:
        return Answer(TRUE);  // the session may end
    case WM_ENDSESSION:
        // A nonzero wParam means the session really ends. A cancelled shutdown also arrives here,
        // with 0.
        if (wParam && Logic) Logic->OnEndSession();
        return Answer(0);
    case WM_DESTROY:
        // Destroy sets DestroyCode before calling DestroyWindow. The entry's message loop stops at
        // the resulting WM_QUIT and returns ExitCode.
        PostQuitMessage(DestroyCode);
        return TRUE;
    case WM_NCDESTROY:
        // Clearing DWLP_USER makes any later message find no object, and nulling Window keeps the
        // destructor and Destroy from destroying the handle a second time.
        SetWindowLongPtrA(Window, DWLP_USER, 0);
        Window = nullptr;
        return FALSE;
    default:
        return FALSE;
    }
}

// GetDpiForWindow is looked up once and cached in the function-local static. Without it, or when
// it returns 0, the screen DC's horizontal dpi is used, and 96 if no DC is got. For example,
// Scaled(2) at 144 dpi is MulDiv(2, 144, 96) = 3.
int CMainWindow::Scaled(int pixels) const {
    // The window's own dpi where the system tells it (per-monitor awareness), else the screen's.
    using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
    static const auto getDpiForWindow = reinterpret_cast<GetDpiForWindowFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "GetDpiForWindow")));
    int dpi = getDpiForWindow ? static_cast<int>(getDpiForWindow(Window)) : 0;
    if (dpi <= 0) {
        HDC screen = GetDC(Window);
        dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 96;
        if (screen) ReleaseDC(Window, screen);
    }
    return MulDiv(pixels, dpi, 96);
}

void CMainWindow::Initialise() {
    SetWindowTextA(Window, kAppTitle);
    const int big = GetSystemMetrics(SM_CXICON), small = GetSystemMetrics(SM_CXSMICON);
    // AppIcon is loaded unshared at the big size, so the destructor can free it. It also serves as
    // the drag icon and as the picture painted while minimised.
    AppIcon = static_cast<HICON>(LoadImageA(Instance, MAKEINTRESOURCEA(IDI_APP), IMAGE_ICON, big, big, 0));
    SendMessageA(Window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(AppIcon));
    SendMessageA(Window, WM_SETICON, ICON_SMALL,
                 reinterpret_cast<LPARAM>(LoadImageA(Instance, MAKEINTRESOURCEA(IDI_APP), IMAGE_ICON, small, small, LR_SHARED)));

    // The Help menu's first item shows the maker's address.
    if (HMENU bar = GetMenu(Window)) {
        ModifyMenuA(bar, IDM_HELP_HOMEPAGE, MF_BYCOMMAND | MF_STRING, IDM_HELP_HOMEPAGE, kHomePageUrl);
    }

    List = GetDlgItem(Window, IDC_ACCOUNTS);
    // Crisp images at the screen's dpi: the icons hold 16, 20, 24 and 32 pixel pictures.
    const int image = small;
    // The icons are appended in kStatusIcons order, so a row's image index is its position in that
    // array: 0 is up to date and 3 is inactive.
    Images = ImageList_Create(image, image, ILC_COLOR32 | ILC_MASK, 4, 0);
    for (int id : kStatusIcons) {
        HICON icon = static_cast<HICON>(LoadImageA(Instance, MAKEINTRESOURCEA(id), IMAGE_ICON, image, image, LR_SHARED));
        ImageList_ReplaceIcon(Images, -1, icon);
    }
    ListView_SetImageList(List, Images, LVSIL_SMALL);
    ListView_SetExtendedListViewStyle(List, LVS_EX_FULLROWSELECT | LVS_EX_LABELTIP);
    const char* const titles[] = {"Account", "Status"};
    for (int i = 0; i < 2; ++i) {
        LVCOLUMNA column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        column.pszText = const_cast<char*>(titles[i]);
        // Both columns start at the Account width. FitStatusColumn then widens Status to fill what
        // is left.
        column.cx = Scaled(kAccountColumnWidth);
        column.iSubItem = i;
        SendMessageA(List, LVM_INSERTCOLUMNA, i, reinterpret_cast<LPARAM>(&column));
    }
    FitStatusColumn();
    CreateToolTips();
}

void CMainWindow::FitStatusColumn() {
    // "Status" takes the rest of the list's width: the client area leaves out a vertical scroll
    // bar when there is one, so no horizontal one appears.
    RECT client{};
    GetClientRect(List, &client);
    // Example: a client width of 400 with Account at 145 gives Status 255. A rest of zero or less
    // leaves Status at its current width.
    const int rest = (client.right - client.left) - ListView_GetColumnWidth(List, 0);
    if (rest > 0) ListView_SetColumnWidth(List, 1, rest);
}

void CMainWindow::CreateToolTips() {
    // The tip window is owned by the dialog, so it is destroyed along with it.
    Tips = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                           CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, Window, nullptr, Instance, nullptr);
    if (!Tips) return;
    // Long tips wrap instead of running off the screen.
    SendMessageA(Tips, TTM_SETMAXTIPWIDTH, 0, Scaled(360));
    for (int id : {IDC_ACCOUNTS, IDC_HIDE, IDC_UPDATENOW, IDC_EXIT, IDC_LOGO, IDC_OPTIONS}) {
        TOOLINFOA tool{};
        tool.cbSize = sizeof tool;
        // TTF_IDISHWND makes uId the control's handle, and TTF_SUBCLASS lets the tip watch that
        // control's mouse messages itself. LPSTR_TEXTCALLBACKA makes the tip ask for its text
        // through TTN_GETDISPINFOA every time it appears, so the text can change through
        // SetToolTip.
        tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        tool.hwnd = Window;
        tool.uId = reinterpret_cast<UINT_PTR>(GetDlgItem(Window, id));
        tool.lpszText = LPSTR_TEXTCALLBACKA;
        SendMessageA(Tips, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

INT_PTR CMainWindow::OnNotify(const NMHDR& header) {
    if (header.code == TTN_GETDISPINFOA && Tips && header.hwndFrom == Tips) {
        auto& info = const_cast<NMTTDISPINFOA&>(reinterpret_cast<const NMTTDISPINFOA&>(header));
        // Because of TTF_IDISHWND, idFrom carries the tool's window handle, and the control id is
        // read back from that handle.
        const int id = GetDlgCtrlID(reinterpret_cast<HWND>(header.idFrom));
        const auto found = TipOfControl.find(id);
        // A control that has had no SetToolTip call shows no tip.
        if (found == TipOfControl.end()) return FALSE;
        // TipBuffer is a member, so the pointer given to the tip window stays valid after this
        // returns, until the next request replaces the text.
        TipBuffer = TipText(found->second);
        info.lpszText = const_cast<char*>(TipBuffer.c_str());
        return TRUE;
    }
    if (header.idFrom == IDC_ACCOUNTS && Logic) {
        if (header.code == NM_RCLICK) {
            Logic->OnAccountListRightClick();
            return TRUE;
        }
        if (header.code == NM_DBLCLK) {
            // iItem is -1 when the double click lands outside every row. The presenter receives it
            // as is.
            Logic->OnAccountDoubleClick(reinterpret_cast<const NMITEMACTIVATE&>(header).iItem);
            return TRUE;
        }
    }
    return FALSE;
}

void CMainWindow::DrawLogo(const DRAWITEMSTRUCT& item) {
    HDC dc = item.hDC;
    const RECT& box = item.rcItem;
    FillRect(dc, &box, GetSysColorBrush(COLOR_BTNFACE));
    // The picture above, the name below, both centred; the picture takes what the text leaves.
    HFONT font = reinterpret_cast<HFONT>(SendMessageA(Window, WM_GETFONT, 0, 0));
    HGDIOBJ oldFont = SelectObject(dc, font);
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    const int textHeight = metrics.tmHeight;
    const int gap = Scaled(2);
    const int width = box.right - box.left, height = box.bottom - box.top;
    // side is the largest square left once the text line and gap are taken from the height.
    int side = std::min(width, height - textHeight - gap);
    // The icon holds 32, 48, 64, 72 and 96 pixel pictures; the largest that fits is drawn as is.
    for (int size : {96, 72, 64, 48, 32}) {
        if (size <= side) {
            side = size;
            break;
        }
    }
    // Centres the picture, gap and text as one block. In the example (90 - 72 - 2 - 16) / 2 = 0.
    const int top = box.top + (height - side - gap - textHeight) / 2;
    // The logo is loaded unshared at the chosen size on every paint and destroyed once drawn, so
    // nothing is kept between paints.
    HICON logo = static_cast<HICON>(LoadImageA(Instance, MAKEINTRESOURCEA(IDI_LOGO), IMAGE_ICON, side, side, 0));
    if (logo) {
        DrawIconEx(dc, box.left + (width - side) / 2, top, logo, side, side, 0, nullptr, DI_NORMAL);
        DestroyIcon(logo);
    }
    RECT text{box.left, top + side + gap, box.right, top + side + gap + textHeight};
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    DrawTextA(dc, kLogoText, -1, &text, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX);
    if (item.itemState & ODS_FOCUS) DrawFocusRect(dc, &box);
    SelectObject(dc, oldFont);
}

// Runs only while the window is iconic. It fills the client area and centres the big icon in it;
// the +1 rounds odd differences up.
void CMainWindow::PaintMinimised() {
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(Window, &paint);
    RECT client{};
    GetClientRect(Window, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    const int side = GetSystemMetrics(SM_CXICON);
    DrawIconEx(dc, (client.right - side + 1) / 2, (client.bottom - side + 1) / 2, AppIcon, side, side, 0, nullptr,
               DI_NORMAL);
    EndPaint(Window, &paint);
}

void CMainWindow::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (!Logic) return;
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    // Menus (code 0) and accelerators (code 1) carry no control: the provider items come first.
    if (lParam == 0 && (code == 0 || code == 1) && Logic->OpenProviderHomePage(id)) return;
    if (id == IDC_PROVIDED) {
        // Only the user's typing counts: text the program puts there leaves the modify flag clear.
        if (code == EN_CHANGE && SendDlgItemMessageA(Window, IDC_PROVIDED, EM_GETMODIFY, 0, 0))
            Logic->OnProvidedIpEdited();
        return;
    }
    if (id == IDC_LOGO) {
        if (code == STN_CLICKED) Logic->OnHomePage();  // a double click sends a click first
        return;
    }
    if (code != BN_CLICKED && code != 1) return;  // BN_CLICKED is 0, as for menus
    switch (id) {
    case IDC_UPDATENOW: Logic->OnUpdateNow(); break;
    case IDC_OPTIONS:
    case IDM_FILE_OPTIONS: Logic->OnOptions(); break;
    case IDC_HIDE:
    case IDCANCEL:  // Escape
    case IDOK:      // Enter: "Hide" is the default button
        Logic->OnHide();
        break;
    case IDC_EXIT:
    case IDM_FILE_EXIT:
    case IDM_TRAY_EXIT: Logic->OnExit(); break;
    case IDC_SWITCHIP: Logic->OnSwitchIp(); break;
    case IDM_TRAY_DETAILS: Logic->OnShow(); break;
    case IDM_TRAY_COPYIP: Logic->OnCopyIpAddress(); break;
    case IDM_FILE_ADD:
    case IDM_POPUP_ADD: Logic->OnAddAccount(); break;
    case IDM_FILE_EDIT:
    case IDM_POPUP_EDIT: Logic->OnEditAccount(); break;
    case IDM_FILE_DELETE:
    case IDM_POPUP_DELETE: Logic->OnDeleteAccount(); break;
    case IDM_FILE_LASTRESPONSE:
    case IDM_POPUP_LASTRESPONSE: Logic->OnLastResponse(); break;
    case IDM_FILE_OFFLINE: Logic->OnSetOffline(); break;
    case IDM_FILE_VIEWLOG: Logic->OnViewTodaysLog(); break;
    case IDM_FILE_EXPORT: Logic->OnExportAccounts(); break;
    case IDM_HELP_HOMEPAGE: Logic->OnHomePage(); break;
    case IDM_HELP_UPGRADE: Logic->OnCheckUpgrade(); break;
    default: break;
    }
}

// A fresh copy of the menu is loaded on each call and destroyed afterwards. The state's default
// and greyed items are applied to its first submenu.
void CMainWindow::ShowPopupMenu(EPopupMenu which, const CPopupMenuState& state) {
    HMENU menu = LoadMenuA(Instance, MAKEINTRESOURCEA(which == EPopupMenu::kTray ? IDR_TRAYMENU : IDR_ACCOUNTPOPUP));
    if (!menu) return;
    HMENU popup = GetSubMenu(menu, 0);
    SetMenuDefaultItem(popup, MenuItemId(state.Default), FALSE);
    for (EMenuItem item : state.Greyed) EnableMenuItem(popup, MenuItemId(item), MF_BYCOMMAND | MF_GRAYED);
    POINT at{};
    GetCursorPos(&at);
    // The menu must be owned by a foreground window, or it stays open after a click elsewhere.
    SetForegroundWindow(Window);
    // TrackPopupMenu returns when the menu closes. Without TPM_RETURNCMD, the chosen item arrives
    // afterwards as WM_COMMAND and goes through OnCommand.
    TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x, at.y, 0, Window, nullptr);
    PostMessageA(Window, WM_NULL, 0, 0);
    DestroyMenu(menu);
}

// Arming an id that is already running replaces its period. Each tick comes back as WM_TIMER with
// the id in wParam.
void CMainWindow::ArmTimer(int id, uint32_t periodMs) {
    SetTimer(Window, static_cast<UINT_PTR>(id), periodMs, nullptr);
}

// The :: prefix reaches the Win32 function that this member's name hides.
void CMainWindow::KillTimer(int id) {
    ::KillTimer(Window, static_cast<UINT_PTR>(id));
}

void CMainWindow::SetUpdateCaption(const std::string& caption) {
    SetDlgItemTextA(Window, IDC_UPDATENOW, caption.c_str());
}

// Switch IP is disabled whichever way enable goes; only EnableSwitchIp turns it back on.
void CMainWindow::EnablePassControls(bool enable) {
    EnableWindow(GetDlgItem(Window, IDC_EXIT), enable);
    EnableWindow(GetDlgItem(Window, IDC_OPTIONS), enable);
    EnableWindow(GetDlgItem(Window, IDC_PROVIDED), enable);
    EnableWindow(GetDlgItem(Window, IDC_SWITCHIP), FALSE);
}

void CMainWindow::ShowDetecting() {
    SetDlgItemTextA(Window, IDC_IPADDRESS, "Detecting ...");
}

// Only kWholeList rebuilds the rows and the time text. Every refresh rewrites the four address
// fields, and the layout is redone only when IPv6 visibility changes.
void CMainWindow::UpdateDisplay(EDisplayRefresh refresh, const CDisplaySnapshot& snapshot) {
    if (refresh == EDisplayRefresh::kWholeList) {
        ListView_DeleteAllItems(List);
        for (size_t i = 0; i < snapshot.Rows.size(); ++i) {
            const CDisplayRow& row = snapshot.Rows[i];
            LVITEMA item{};
            item.mask = LVIF_TEXT | LVIF_IMAGE;
            item.iItem = static_cast<int>(i);
            item.pszText = const_cast<char*>(row.Account.c_str());
            item.iImage = row.Image;
            // The returned index, not i, is used for the status text, because the list decides
            // where the row lands. A failed insert returns -1 and is skipped.
            const int index = static_cast<int>(SendMessageA(List, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
            if (index < 0) continue;
            SetStatusText(index, row.Status);  // a rebuild keeps the list at its top
        }
        FitStatusColumn();  // the rows may have brought the vertical scroll bar
        SetDlgItemTextA(Window, IDC_TIME, snapshot.TimeText.c_str());
    }
    SetDlgItemTextA(Window, IDC_IPADDRESS, snapshot.IpText.c_str());
    SetDlgItemTextA(Window, IDC_DETECTION, snapshot.DetectionText.c_str());
    SetDlgItemTextA(Window, IDC_PROVIDED, snapshot.ProvidedIpText.c_str());
    SetDlgItemTextA(Window, IDC_IPV6, snapshot.IPv6Text.c_str());
    if (snapshot.ShowIPv6 != IPv6Shown) {
        IPv6Shown = snapshot.ShowIPv6;
        LayOutAddressRow();
    }
}

// The rectangles are in dialog units. MapDialogRect converts them to pixels for the dialog's font,
// so the layout follows the template at any dpi.
void CMainWindow::LayOutAddressRow() {
    ShowWindow(GetDlgItem(Window, IDC_IPV6LABEL), IPv6Shown ? SW_SHOW : SW_HIDE);
    ShowWindow(GetDlgItem(Window, IDC_IPV6), IPv6Shown ? SW_SHOW : SW_HIDE);
    // Dialog units of the template: "Switch IP" beside the provided address, or, with the IPv6
    // field there, at the end of the "Detection:" row, whose text then ends before it.
    const bool moved = ProvidedShown && IPv6Shown;
    // Example: with both fields shown, Switch IP spans 200 to 250 and the detection text ends at
    // 196, four units before it. Otherwise the text runs to 250.
    RECT button = moved ? RECT{200, 160, 250, 174} : RECT{154, 144, 204, 158};
    RECT detection = {58, 163, moved ? 196 : 250, 171};
    MapDialogRect(Window, &button);
    MapDialogRect(Window, &detection);
    SetWindowPos(GetDlgItem(Window, IDC_SWITCHIP), nullptr, button.left, button.top, button.right - button.left,
                 button.bottom - button.top, SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(GetDlgItem(Window, IDC_DETECTION), nullptr, detection.left, detection.top,
                 detection.right - detection.left, detection.bottom - detection.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Row bounds are not checked here. SetRowText checks them, and UpdateDisplay passes the index that
// the insert returned.
void CMainWindow::SetStatusText(int row, const std::string& text) {
    LVITEMA item{};
    item.iSubItem = 1;
    item.pszText = const_cast<char*>(text.c_str());
    SendMessageA(List, LVM_SETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item));
}

void CMainWindow::SetRowText(int row, const std::string& text) {
    if (row < 0 || row >= ListView_GetItemCount(List)) return;  // the row is gone: drop the text
    SetStatusText(row, text);
    // FALSE asks for the whole row to be scrolled into view, not just part of it.
    ListView_EnsureVisible(List, row, FALSE);
}

void CMainWindow::SetRowIcon(int row, int image) {
    // Rows out of range are ignored, as in SetRowText. image is an index into Images.
    if (row < 0 || row >= ListView_GetItemCount(List)) return;
    LVITEMA item{};
    item.mask = LVIF_IMAGE;
    item.iItem = row;
    item.iImage = image;
    SendMessageA(List, LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&item));
}

// With the provided method, the editable field and Switch IP replace the read-only address. Switch
// IP starts disabled, and ProvidedShown feeds LayOutAddressRow.
void CMainWindow::ChooseAddressControls(int detectionMethod) {
    const bool provided = detectionMethod == kMethodProvided;
    ShowWindow(GetDlgItem(Window, IDC_PROVIDED), provided ? SW_SHOW : SW_HIDE);
    ShowWindow(GetDlgItem(Window, IDC_SWITCHIP), provided ? SW_SHOW : SW_HIDE);
    EnableWindow(GetDlgItem(Window, IDC_SWITCHIP), FALSE);
    ShowWindow(GetDlgItem(Window, IDC_IPADDRESS), provided ? SW_HIDE : SW_SHOW);
    ProvidedShown = provided;
    LayOutAddressRow();
}

void CMainWindow::SetVersionLabel(const std::string& text) {
    SetDlgItemTextA(Window, IDC_VERSION, text.c_str());
}

void CMainWindow::ShowNormal() {
    ShowWindow(Window, SW_SHOWNORMAL);
}

void CMainWindow::Hide() {
    ShowWindow(Window, SW_HIDE);
}

void CMainWindow::BringToFront() {
    BringWindowToTop(Window);
    SetForegroundWindow(Window);
}

// Any other kind shows no icon.
void CMainWindow::ShowMessage(const std::string& text, EMessageKind kind) {
    UINT icon = 0;
    if (kind == EMessageKind::kInformation) icon = MB_ICONINFORMATION;
    if (kind == EMessageKind::kExclamation) icon = MB_ICONEXCLAMATION;
    MessageBoxA(Window, text.c_str(), kAppTitle, MB_OK | icon);
}

void CMainWindow::CopyText(const std::string& text) {
    if (!OpenClipboard(Window)) return;
    if (!EmptyClipboard()) {
        CloseClipboard();
        return;
    }
    // GMEM_MOVEABLE is what clipboard data needs. The size + 1 copies the terminating zero, as
    // CF_TEXT expects.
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

// Before SetDialogSupport, both dialogs return false without showing anything.
bool CMainWindow::RunOptionsSheet(CSettings& settings) {
    if (!Options) return false;
    return RunOptionsSheetWindow(Instance, Window, settings, *Options);
}

bool CMainWindow::RunAccountDialog(CAccount& account, bool isNew) {
    if (!Table) return false;
    return RunAccountDialogWindow(Instance, Window, *Table, account, isNew);
}

void CMainWindow::FocusAccountList() {
    SetFocus(List);
}

void CMainWindow::EnableSwitchIp(bool enable) {
    EnableWindow(GetDlgItem(Window, IDC_SWITCHIP), enable);
}

// At most 63 characters are read; longer text comes back cut.
std::string CMainWindow::ProvidedIpText() {
    char text[64] = "";
    GetDlgItemTextA(Window, IDC_PROVIDED, text, sizeof text);
    return text;
}

void CMainWindow::SetToolTip(ETipControl control, ETip tip) {
    TipOfControl[TipControlId(control)] = tip;
    // A tip on screen shows its new text at once.
    if (Tips) SendMessageA(Tips, TTM_UPDATE, 0, 0);
}

// Help is taken to be the menu bar's second submenu (index 1). Without a menu bar nothing is
// added. The new command arrives in OnCommand like any other menu item.
void CMainWindow::AppendHelpItem(int command, const std::string& text) {
    HMENU bar = GetMenu(Window);
    HMENU help = bar ? GetSubMenu(bar, 1) : nullptr;
    if (help) AppendMenuA(help, MF_STRING, static_cast<UINT_PTR>(command), text.c_str());
}

// Returns the first selected row, or -1 when no row is selected or the list does not exist yet.
int CMainWindow::SelectedRow() {
    return List ? ListView_GetNextItem(List, -1, LVNI_SELECTED) : -1;
}

bool CMainWindow::AskYesNo(const std::string& text) {
    return MessageBoxA(Window, text.c_str(), kAppTitle, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

bool CMainWindow::OpenWithShell(const std::string& file, const std::string& parameters) {
    return plat::OpenWithSystem(reinterpret_cast<plat::WindowHandle>(Window), file, parameters);
}

// WaitCursor keeps the hourglass up through later WM_SETCURSOR messages. The direct SetCursor call
// changes the cursor now.
void CMainWindow::SetWaitCursor(bool on) {
    WaitCursor = on;
    // Shown at once, not only when the mouse next moves.
    SetCursor(LoadCursor(nullptr, on ? IDC_WAIT : IDC_ARROW));
}

// DestroyCode must be set first, because WM_DESTROY is handled during DestroyWindow and posts the
// quit with it.
void CMainWindow::Destroy(int exitCode) {
    DestroyCode = exitCode;
    if (Window) DestroyWindow(Window);  // WM_DESTROY ends the message loop with DestroyCode
}
