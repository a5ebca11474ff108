// app/win32/WinMain.cpp — the process entry on Windows and the one place that builds the program's
// pieces: registered messages, command line, single instance, the stores, the window, the tray,
// the pass host, then the message loop. UI thread.
#include <windows.h>
#include <commctrl.h>

#include <string>

#include "app/AppPassHost.h"
#include "app/AppServices.h"
#include "app/CommandLine.h"
#include "app/MainWindow.h"
#include "app/Program.h"
#include "app/win32/MainDialog.h"
#include "app/win32/TrayIcon.h"
#include "platform/SingleInstance.h"
#include "ui/Notifier.h"
#include "ui/OptionsServices.h"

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

    INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&controls);
    plat::ISocketApi& sockets = plat::SystemSockets();  // each network object starts it itself

    CEngineState state;
    std::unique_ptr<plat::ISettingsBackend> backend = plat::CreateSystemSettingsBackend();
    CSettingsStore store(*backend);
    const plat::IClock& clock = plat::SystemClock();
    CEventLog log("", clock);
    CAppServices services(state, store, log, clock);

    CMainDialog dialog(instance, [&log](const std::string& line) { log.WriteLog(line); });
    if (!dialog.Create()) return kExitNotDone;
    CTrayIcon tray(instance, dialog.Handle(), messages.ULMETA_TRAYICON_MESSAGE);
    CWindowWorkerPost road(reinterpret_cast<plat::WindowHandle>(dialog.Handle()));
    CAppPassHost host(state, log, road, tray, store,
                      MailNoticeSender(log));
    CPassContext context{state, host, clock, sockets};
    CThreadPassStarter passes([&context] { RunPassThread(context); });
    CMainWindow window(state, services, dialog, tray, passes, clock);
    dialog.Attach(&window);
    COptionsServices optionsServices(state);
    dialog.SetDialogSupport(&state.ServiceTable, &optionsServices);
    window.SetCommandLine(flags);
    window.Startup();
    context.VersionString = window.VersionString();
    if (window.ShowAtStart()) dialog.ShowNormal();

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
    passes.Join();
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
