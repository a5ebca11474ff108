// app/SessionEnd.h — CSessionEnd: how the program ends. "Exit" (after an offline pass when the
// settings ask for one), the end of the user's session (put off while a dialog of the commands is
// open), the shutdown and the exit status of a quick run. A part of CMainPresenter, which holds
// it; UI thread only.
#pragma once
#include "app/MainServices.h"
#include "app/MainView.h"
#include "app/Tray.h"
#include "engine/EngineState.h"

// Outcome of a quick run for the process's exit status.
constexpr int kExitConfirmed = 0;  // the pass ran and every active account was confirmed
constexpr int kExitNotDone = 1;    // anything else

class CMainPresenter;

class CSessionEnd {
public:
    CSessionEnd(CMainPresenter& presenter, CEngineState& state, IMainServices& services, IMainView& view,
                ITray& tray);

    void OnExit();        // nothing while a dialog of the commands is open (DialogOpen)
    // The user's session ends (or the native program got SIGINT/SIGTERM): with a dialog open it
    // saves now and ends once the dialog has closed; during a pass it ends after the pass.
    void OnEndSession();
    void Shutdown();
    // The end of a command that raised DialogOpen: lowers it, then carries out an end of session
    // that came while the dialog was open. Call it last: the window may be gone afterwards.
    void DialogClosed();
    // Carries out a deferred end of session once no dialog is open any more.
    void EndSessionIfDeferred();
    // A pass ended; whether it confirmed every active account decides a quick run's exit status.
    void PassEnded(bool confirmedEverything);

    bool HasShutDown() const { return ShutDown; }
    int ExitCode() const { return ExitStatus; }

private:
    CMainPresenter& Presenter;
    CEngineState& State;
    IMainServices& Services;
    IMainView& View;
    ITray& Tray;
    bool ShutDown = false;
    bool EndSessionDeferred = false;  // the session ended while a dialog was open
    bool PassRan = false;             // a pass started in this run and ended
    bool PassOutcome = false;         // the last pass confirmed every active account
    int ExitStatus = kExitNotDone;
};
