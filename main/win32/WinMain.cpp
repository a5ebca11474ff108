// main/win32/WinMain.cpp — the process entry on Windows: registered messages, command line, single
// instance, then the program's pieces (CProgramBase and CProgram, the same as the native entry's)
// around the dialog, the tray icon and the window-message road, then the message loop. UI thread.
#include <windows.h>
#include <commctrl.h>

#include <string>

#include "app/CommandLine.h"
#include "app/Program.h"
#include "main/win32/MainWindow.h"
#include "main/win32/TrayIcon.h"
#include "platform/LogonStart.h"
#include "platform/SingleInstance.h"
#include "ui/Notifier.h"
#include "ui/OptionsServices.h"
#include "ui/ToolCommands.h"
#include "ui/win32/Win32ToolsView.h"

namespace {

int Run(HINSTANCE instance, const char* commandLine) {
    // The registered messages come first: every copy must agree on them before anything talks.
    const CRegisteredMessages& messages = RegisteredMessages();
    const CCommandLine flags = ReadCommandLine(SplitCommandLine(commandLine ? commandLine : ""));

    // Held, never released, for the life of the process.
    static plat::CInstanceLock instanceLock;
    if (!instanceLock.Acquire(kInstanceLockName)) {
        plat::RaiseRunningCopy(messages.UWM_ARE_YOU_ME);
        return kExitNotDone;
    }

    INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES};  // the list, the tips
    InitCommonControlsEx(&controls);

    CProgramBase base;
    // The user's Run value follows "RunAtLogon" and this exe's path from the first load on.
    const std::unique_ptr<plat::ILogonStart> logonStart = plat::CreateSystemLogonStart();
    base.Services.UseLogonStart(logonStart.get(), plat::RunningProgramPath());
    CMainWindow dialog(instance, [&base](const std::string& line) { base.Log.WriteLog(line); });
    if (!dialog.Create()) return kExitNotDone;
    CTrayIcon tray(instance, dialog.Handle(), messages.ULMETA_TRAYICON_MESSAGE);
    CWindowWorkerPost road(reinterpret_cast<plat::WindowHandle>(dialog.Handle()));
    // Last Response, Export Accounts and Check for Upgrade, over the dialog; they outlive the window.
    CWin32ToolsView toolsView(instance, dialog, [&dialog] { return dialog.Handle(); });
    CToolCommands tools(base.State, toolsView);
    CProgram program(base, dialog, tray, road, MailNoticeSender(base.Log));
    program.Presenter.SetToolCommands(&tools);
    dialog.Attach(&program.Presenter);
    COptionsServices optionsServices(base.State);
    dialog.SetDialogSupport(&base.State.ServiceTable, &optionsServices);
    program.Start(flags);
    if (!instanceLock.Problem().empty()) base.Log.WriteLog(instanceLock.Problem());
    tools.SetVersionString(program.Presenter.VersionString());
    if (program.Presenter.ShowAtStart()) dialog.ShowNormal();

    MSG message{};
    for (;;) {
        const BOOL got = GetMessageA(&message, nullptr, 0, 0);
        if (got == 0 || got == -1) break;  // WM_QUIT after the window is destroyed, or no queue
        HWND window = dialog.Handle();
        if (window && IsDialogMessageA(window, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    // Shutdown comes only while no pass runs or on a pass's end message, the last thing its
    // thread does, so this join is short.
    program.Passes.Join();
    dialog.Attach(nullptr);
    return dialog.ExitCode();
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
    try {
        return Run(instance, commandLine);
    } catch (...) {
        return kExitNotDone;
    }
}
