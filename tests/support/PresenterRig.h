// tests/support/PresenterRig.h — the main window's logic with every collaborator faked, recording
// into one call list: bare (CWindowParts), or on a configured installation (CPresenterRig: past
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

// The window's logic with every collaborator faked, recording into one call list, on an
// installation the case prepares itself.
struct CWindowParts {
    CEngineState State;
    CCallRecord Record;
    CFakeMainView View{Record};
    CFakeTray Tray{Record};
    CFakeMainServices Services{Record, State};
    CFakePassStarter Passes{Record};
    CManualClock Clock;
    CMainPresenter Window{State, Services, View, Tray, Passes, Clock};
};

struct CPresenterRig : CWindowParts {
    CPresenterRig() {
        Services.Installed.Record.FirstRun = 0;
        Services.InstalledAccounts = {MakeRigAccount("one", kStatusUnknown), MakeRigAccount("two", kStatusUnknown)};
    }
    void Start(const char* commandLine = "") {
        Window.SetCommandLine(ReadCommandLine(SplitCommandLine(commandLine)));
        Window.Startup();
    }
    // The check timer fires and the worker announces the pass: a pass runs.
    void BeginPass() {
        Window.OnTimer(kCheckTimerId);
        Window.OnBeginEnd(kPassBegun);
    }

};
