// main/win32/TrayIcon.cpp — the tray icon's three actions; UI thread only.
#include "main/win32/TrayIcon.h"

#include <cstring>

#include "resource.h"

namespace {

// The icon id of our one icon in the notification area.
constexpr UINT kTrayIconId = 1;

HICON LoadSmallIcon(HINSTANCE instance, int id) {
    return static_cast<HICON>(LoadImageA(instance, MAKEINTRESOURCEA(id), IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                         GetSystemMetrics(SM_CYSMICON), LR_SHARED));
}

}  // namespace

CTrayIcon::CTrayIcon(HINSTANCE instance, HWND window, UINT callbackMessage) : Instance(instance) {
    // The first version of the record (icon, message, 64-byte tip) is all we use; its size is
    // the platform's own (88 bytes is the 32-bit layout, the 64-bit one is larger).
    Record.cbSize = NOTIFYICONDATAA_V1_SIZE;
    Record.hWnd = window;
    Record.uID = kTrayIconId;
    Record.uCallbackMessage = callbackMessage;
}

void CTrayIcon::SetTip(const std::string& tip) {
    const std::string cut = TrayTip(tip);
    std::memset(Record.szTip, 0, sizeof Record.szTip);
    std::memcpy(Record.szTip, cut.data(), cut.size());
}

void CTrayIcon::Add(const std::string& tip) {
    Record.hIcon = LoadSmallIcon(Instance, IDI_APP);
    SetTip(tip);
    Record.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    // Results of the notification area are not checked: without it the program runs iconless.
    Shell_NotifyIconA(NIM_ADD, &Record);
}

void CTrayIcon::Modify(ETrayState state, const std::string& tip) {
    int icon = 0;
    switch (state) {
    case kTrayAllUpToDate: icon = IDI_TRAY_ALL; break;
    case kTrayNoneUpToDate: icon = IDI_TRAY_NONE; break;
    case kTraySomeUpToDate: icon = IDI_TRAY_SOME; break;
    default: break;  // only the tip changes
    }
    if (icon) Record.hIcon = LoadSmallIcon(Instance, icon);
    SetTip(tip);
    Record.uFlags = NIF_ICON | NIF_TIP;
    Shell_NotifyIconA(NIM_MODIFY, &Record);
}

void CTrayIcon::Remove() {
    Record.uFlags = 0;
    Shell_NotifyIconA(NIM_DELETE, &Record);
}
