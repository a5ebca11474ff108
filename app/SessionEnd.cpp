// app/SessionEnd.cpp — how the program ends; UI thread only.
#include "app/SessionEnd.h"

#include "app/MainPresenter.h"
#include "app/PassScheduler.h"

CSessionEnd::CSessionEnd(CMainPresenter& presenter, CEngineState& state, IMainServices& services, IMainView& view,
                         ITray& tray)
    : Presenter(presenter), State(state), Services(services), View(view), Tray(tray) {}

void CSessionEnd::PassEnded(bool confirmedEverything) {
    PassRan = true;
    PassOutcome = confirmedEverything;
}

void CSessionEnd::OnExit() {
    if (ShutDown) return;
    // A modal window of the commands is open and its code still runs below us (the tray menu
    // reaches the window through the modal loop): ending now would destroy the window under it.
    if (State.DialogOpen) return;
    if (!State.Idle) {
        View.ShowMessage(kWaitForUpdateText, EMessageKind::kInformation);
        return;
    }
    bool goOffline = false;
    {
        std::lock_guard<std::mutex> lock(State.Mutex);
        goOffline = State.Settings.Record.GoOfflineOnExit != 0;
    }
    if (!goOffline || State.Offline) {
        if (goOffline) Services.WriteLog("Already offline; exiting without another offline update.");
        Shutdown();
        return;
    }
    State.Offline = true;
    Services.WriteLog("Going offline.");
    State.ExitAfterPass = true;
    Presenter.OnCheckTimer();
}

void CSessionEnd::OnEndSession() {
    if (ShutDown) return;
    if (State.DialogOpen) {
        // The dialog's command still runs below us: the program ends once it has closed. What is
        // stored is written now, in case the system does not wait that long.
        if (!EndSessionDeferred) {
            EndSessionDeferred = true;
            Services.WriteLog("Session ending; exiting when the open window closes.");
            Services.SaveSettings();
        }
        return;
    }
    if (State.Idle) {
        OnExit();
        return;
    }
    State.CancelRequested = true;
    State.ExitAfterPass = true;
}

void CSessionEnd::DialogClosed() {
    State.DialogOpen = false;
    EndSessionIfDeferred();
}

void CSessionEnd::EndSessionIfDeferred() {
    if (!EndSessionDeferred || State.DialogOpen || ShutDown) return;
    EndSessionDeferred = false;
    OnEndSession();
}

void CSessionEnd::Shutdown() {
    if (ShutDown) return;
    ShutDown = true;
    View.KillTimer(kCheckTimerId);
    View.KillTimer(kStartupTimerId);
    Services.WriteLog("Shutting down.\n");
    Services.SaveSettings();
    if (!State.QuickMode) Tray.Remove();
    // A normal run ends well; a quick run tells how its pass went.
    ExitStatus = (!State.QuickMode || (PassRan && PassOutcome)) ? kExitConfirmed : kExitNotDone;
    View.Destroy(ExitStatus);
}
