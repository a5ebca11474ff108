// tests/support/PresenterRig.h — the main window's presenter with every collaborator faked, recording
// into one call list: bare (CPresenterParts), or on a configured installation (CPresenterRig: past
// its first run, two active accounts).
// Test thread.
#pragma once
#include <string>

#include "app/CommandLine.h"
#include "app/MainPresenter.h"
#include "support/FakeMainView.h"
#include "support/ManualClock.h"

inline CAccount MakeRigAccount(const std::string& host, int status, int active = 1) {
    CAccount account;
    account.ServiceId = 3;
    account.HostName = host;
    account.UserName = "user";
    account.StatusCode = status;
    account.Active = active;
    return account;
}

// The presenter with every collaborator faked, recording into one call list, on an
// installation the case prepares itself.
struct CPresenterParts {
    CEngineState State;
    CCallRecord Record;
    CFakeMainView View{Record};
    CFakeTray Tray{Record};
    CFakeMainServices Services{Record, State};
    CFakePassStarter Passes{Record};
    CManualClock Clock;
    CMainPresenter Presenter{State, Services, View, Tray, Passes, Clock};
};

struct CPresenterRig : CPresenterParts {
    CPresenterRig() {
        Services.Installed.Record.FirstRun = 0;
        Services.InstalledAccounts = {MakeRigAccount("one", kStatusUnknown), MakeRigAccount("two", kStatusUnknown)};
    }
    void Start(const char* commandLine = "") {
        Presenter.SetCommandLine(ReadCommandLine(SplitCommandLine(commandLine)));
        Presenter.Startup();
    }
    // The check timer fires and the worker announces the pass: a pass runs.
    void BeginPass() {
        Presenter.OnTimer(kCheckTimerId);
        Presenter.OnBeginEnd(kPassBegun);
    }

};
