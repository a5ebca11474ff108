// main/win32/TrayIcon.h — CTrayIcon: the icon in the notification area (Shell_NotifyIconA). Add and
// Remove come from the UI thread, Modify from the worker at the end of a pass; one mutex keeps the
// record to one thread at a time.
#pragma once
#include <windows.h>
#include <shellapi.h>

#include <mutex>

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
    std::mutex Mutex;
    NOTIFYICONDATAA Record{};
};
