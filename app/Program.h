// app/Program.h — what both program entries (Windows and native) share: the names, the worker's
// thread body and the one builder of the program's pieces, so that both build them in the same
// order. UI thread, except RunPassThread (the worker).
#pragma once
#include <memory>
#include <string>

#include "app/AppPassHost.h"
#include "app/AppServices.h"
#include "app/CommandLine.h"
#include "app/EventLog.h"
#include "app/MainView.h"
#include "app/MainPresenter.h"
#include "app/PassStarter.h"
#include "app/SettingsStore.h"
#include "app/Tray.h"
#include "app/WorkerMessages.h"
#include "engine/EngineState.h"
#include "engine/PassContext.h"
#include "platform/Clock.h"
#include "platform/SettingsBackend.h"

// The single-instance mutex of the Windows program.
extern const char* const kInstanceLockName;  // "ULMETA-{E79BC7E0-9A59-11d4-B63B-00A0CC3C055B}"

// The body of a pass's worker thread: RunCheckPass with the door every thread entry has: nothing
// escapes it, and a pass that fails before its end message still ends.
void RunPassThread(CPassContext& context);

// The pieces that need nothing of the system's shell, built in this order: the shared state, the
// settings backend and store, the clock, the event log (in the current directory until the
// start-up has chosen the data folder) and the services over them.
struct CProgramBase {
    // The system's settings backend and data folders; tests give their own.
    explicit CProgramBase(std::unique_ptr<plat::ISettingsBackend> backend = plat::CreateSystemSettingsBackend(),
                          std::function<CDataFolders()> chooseFolders = SystemDataFolders,
                          const plat::IClock& clock = plat::SystemClock());

    CEngineState State;
    std::unique_ptr<plat::ISettingsBackend> Backend;
    CSettingsStore Store;
    const plat::IClock& Clock;
    CEventLog Log;
    CAppServices Services;
};

// The rest, over a base and the system's shell (its view, tray and road for the worker's
// messages), built in this order: the pass host, the pass context, the pass starter and the
// window's logic. The context gets the product version before the pass starter captures it.
// The base and the shell must outlive the object; the destructor waits for a running pass.
class CProgram {
public:
    CProgram(CProgramBase& base, IMainView& view, ITray& tray, IWorkerPost& road, FNoticeSender sendNotice);
    CProgram(const CProgram&) = delete;
    CProgram& operator=(const CProgram&) = delete;

    // Hands the command line to the window and runs its start-up.
    void Start(const CCommandLine& flags);

    CAppPassHost Host;
    CPassContext Context;
    CThreadPassStarter Passes;
    CMainPresenter Presenter;
};
