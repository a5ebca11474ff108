// app/Program.cpp — shared pieces of the program entries; RunPassThread runs on the worker.
#include "app/Program.h"

#include "engine/UpdateCycle.h"
#include "platform/Socket.h"

const char* const kInstanceLockName = "ULMETA-{E79BC7E0-9A59-11d4-B63B-00A0CC3C055B}";

void RunPassThread(CPassContext& context) {
    try {
        RunCheckPass(context);
    } catch (...) {
        // Out of memory or worse: tell the log, and let the window become idle again.
        try {
            context.Host.WriteLog("The update ended unexpectedly.");
            context.Host.PostBeginEnd(kPassEnded);
        } catch (...) {
        }
    }
}

namespace {

// The pass context with the product version in place, before anything can capture it.
CPassContext MakeContext(CProgramBase& base, IPassHost& host) {
    CPassContext context{base.State, host, base.Clock, plat::SystemSockets()};
    context.VersionString = base.Services.ProductVersion().Dotted();
    return context;
}

}  // namespace

CProgramBase::CProgramBase(std::unique_ptr<plat::ISettingsBackend> backend,
                           std::function<CDataFolders()> chooseFolders, const plat::IClock& clock)
    : Backend(std::move(backend)),
      Store(*Backend),
      Clock(clock),
      Log("", Clock),
      Services(State, Store, Log, Clock, std::move(chooseFolders)) {}

CProgram::CProgram(CProgramBase& base, IMainView& view, ITray& tray, IWorkerPost& road, FNoticeSender sendNotice)
    : Host(base.State, base.Log, road, base.Store, std::move(sendNotice)),
      Context(MakeContext(base, Host)),
      Passes([this] { RunPassThread(Context); }),
      Presenter(base.State, base.Services, view, tray, Passes, base.Clock) {}

void CProgram::Start(const CCommandLine& flags) {
    Presenter.SetCommandLine(flags);
    Presenter.Startup();
}
