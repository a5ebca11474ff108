// main/win32/TrayIcon.h — CTrayIcon: the icon in the notification area (Shell_NotifyIconA). Every
// call comes from the UI thread (a pass's outcome reaches the tray through the presenter).
#pragma once
#include <windows.h>
#include <shellapi.h>

#include "app/Tray.h"

class CTrayIcon : public ITray {
public:
    // window receives the icon's mouse events as callbackMessage.
    CTrayIcon(HINSTANCE instance, HWND window, UINT callbackMessage);
    void Add(const std::string& tip) override;
    void Modify(ETrayState state, const std::string& tip) override;
    void Remove() override;

private:
    void SetTip(const std::string& tip);

    HINSTANCE Instance;
    NOTIFYICONDATAA Record{};
};
