// main/posix/main.cpp — the native `ulmeta`: the same start-up, scheduler, passes and shutdown as the
// Windows program, without windows. The main thread is the UI thread: it waits for the next timer,
// a worker message or SIGINT/SIGTERM in one sigtimedwait, so it never wakes between timers. The
// setup commands and "export" run before that, with the default reaction to those signals.
#include <pthread.h>
#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/Program.h"
#include "main/posix/ConsoleView.h"
#include "main/posix/SetupMain.h"
#include "main/posix/NativeExport.h"
#include "platform/SingleInstance.h"
#include "ui/Notifier.h"

namespace {

// A command line the program does not understand.
constexpr int kExitUsage = 2;
// Wakes the main thread after a worker post; blocked everywhere and only ever waited for.
constexpr int kWakeSignal = SIGUSR1;
// The per-user lock file: "ulmeta.lock" in the user's runtime folder.
const char* const kNativeLockName = "ulmeta";

sigset_t LoopSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, kWakeSignal);
    return set;
}

// Waits for a signal of set for at most waitMs (forever when negative); the signal, or 0 when
// the time ran out.
int WaitForSignal(const sigset_t& set, int64_t waitMs) {
    for (;;) {
        int got = 0;
        if (waitMs < 0) {
            got = sigwaitinfo(&set, nullptr);
        } else {
            timespec timeout{static_cast<time_t>(waitMs / 1000), static_cast<long>((waitMs % 1000) * 1000000)};
            got = sigtimedwait(&set, nullptr, &timeout);
        }
        if (got > 0) return got;
        if (errno == EAGAIN) return 0;
        if (errno != EINTR) return 0;
    }
}

std::string Joined(const std::vector<std::string>& words) {
    std::string line;
    for (const std::string& word : words) line += (line.empty() ? "" : " ") + word;
    return line;
}

int Run(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    // "export" and the setup commands end at once on SIGINT or SIGTERM, as any command does: their
    // saves replace the files in one step, so nothing is left half-written. A mask inherited from
    // the caller must not hold the signals back.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_UNBLOCK, &stopSignals, nullptr);
    const int setupStatus = RunSetupCommand(arguments);
    if (setupStatus >= 0) return setupStatus;
    switch (ReadNativeRequest(arguments)) {
    case ENativeRequest::kHelp:
        std::fputs(NativeUsage().c_str(), stdout);
        return 0;
    case ENativeRequest::kUnknown:
        // Not a word to start checking the network for (a typo, a newer version's command).
        std::fprintf(stderr, "ulmeta: unknown command \"%s\"\n", Joined(arguments).c_str());
        std::fputs(NativeUsage().c_str(), stderr);
        return kExitUsage;
    case ENativeRequest::kExport:
        // It only reads the accounts file: no lock, no window logic, no pass.
        return RunNativeExport();
    case ENativeRequest::kRun:
        break;
    }
    const CCommandLine flags = ReadCommandLine(arguments);

    // Before any thread exists, so every thread inherits the mask and only sigtimedwait sees them.
    const sigset_t signals = LoopSignals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    plat::CInstanceLock instanceLock;
    if (!instanceLock.Acquire(kNativeLockName)) {
        std::fprintf(stderr, "ulmeta: already running (lock %s)\n",
                     plat::CInstanceLock::LockPath(kNativeLockName).c_str());
        return kExitNotDone;
    }

    CProgramBase base;
    CConsoleView view;
    CNoTray tray;
    CWorkerQueue queue;
    const pthread_t mainThread = pthread_self();
    queue.SetWake([mainThread] { pthread_kill(mainThread, kWakeSignal); });
    CProgram program(base, view, tray, queue, MailNoticeSender(base.Log));
    CMainPresenter& window = program.Presenter;
    // There are no dialogs here to finish a first run, so accounts alone make an installation.
    window.SetQuickIgnoresFirstRun(true);
    // No notepad here: the day's log goes to the desktop's handler for text files.
    window.SetLogViewer("");
    program.Start(flags);

    if (flags.QuickMode && !base.State.QuickMode) {
        std::fprintf(stderr, "ulmeta: nothing to update: there are no accounts in %s\n",
                     (base.Services.Folders().LoadDir + kAccountsFileName).c_str());
        return kExitNotDone;
    }

    while (!view.Done) {
        while (std::unique_ptr<CWorkerMessage> message = queue.Take()) {
            window.OnWorkerMessage(*message);
            if (view.Done) break;
        }
        if (view.Done) break;
        const int64_t now = MonotonicMs();
        const std::vector<int> due = view.Timers.Due(now);
        for (int id : due) {
            if (view.Done) break;
            window.OnTimer(id);
        }
        if (view.Done || !due.empty()) continue;
        const int got = WaitForSignal(signals, view.Timers.WaitMs(MonotonicMs()));
        if (got == SIGINT || got == SIGTERM) window.OnEndSession();
    }
    queue.Close();
    program.Passes.Join();
    return view.ExitCode;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return Run(argc, argv);
    } catch (...) {
        std::fprintf(stderr, "ulmeta: stopped by an unexpected error\n");
        return kExitNotDone;
    }
}
