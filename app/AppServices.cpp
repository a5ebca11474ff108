// app/AppServices.cpp — the stores and the log of the running program; UI thread (WriteLog: any).
#include "app/AppServices.h"

#include "app/LogonStart.h"
#include "platform/DialUp.h"

namespace {

// The stores work on copies, taken under the state's lock.
void CopyShared(const CEngineState& state, CSettings& settings, std::vector<CAccount>& accounts) {
    std::lock_guard<std::mutex> lock(state.Mutex);
    settings = state.Settings;
    accounts = state.Accounts;
}

}  // namespace

CAppServices::CAppServices(CEngineState& state, CSettingsStore& store, CEventLog& log,
                           const plat::IClock& clock, std::function<CDataFolders()> chooseFolders)
    : State(state), Store(store), Log(log), Clock(clock), ChooseFolders(std::move(chooseFolders)) {}

void CAppServices::WriteLog(const std::string& message) {
    Log.WriteLog(message);
}

void CAppServices::LoadSettings() {
    const CDataFolders folders = ChooseFolders();
    Log.SetFolder(folders.SaveDir);
    File = std::make_unique<CAccountsFile>(Store, folders, Clock);
    File->Log = [this](const std::string& line) { Log.WriteLog(line); };

    // The shared state is written back under its lock at the end.
    CSettings settings;
    std::vector<CAccount> accounts;
    CopyShared(State, settings, accounts);
    // The gate of the log follows the defaults until the file says otherwise.
    Log.LogToFile = settings.Record.LogToFile != 0;
    File->LoadSettings(settings, accounts);
    Log.LogToFile = settings.Record.LogToFile != 0;
    const std::map<int32_t, int64_t> backOffs = Store.ReadBackOffs();
    Store.ApplyHolds(accounts);
    {
        std::lock_guard<std::mutex> lock(State.Mutex);
        State.Settings = settings;
        State.Accounts = accounts;
        State.BackOffs = backOffs;
    }
    // At every start: an entry left by a copy of the program in another folder is pointed here.
    ApplyLogonStart(settings);
}

void CAppServices::SaveSettings() {
    if (!File) return;  // nothing was loaded: writing defaults would lose the user's data
    CSettings settings;
    std::vector<CAccount> accounts;
    CopyShared(State, settings, accounts);
    Log.LogToFile = settings.Record.LogToFile != 0;
    File->SaveSettings(settings, accounts);
    std::map<int32_t, int64_t> backOffs;
    {
        std::lock_guard<std::mutex> lock(State.Mutex);
        backOffs = State.BackOffs;
    }
    {
        auto batch = Store.Batch();
        Store.WriteBackOffs(backOffs, Clock.Now());
        Store.WriteHolds(accounts);
    }
    ApplyLogonStart(settings);
}

void CAppServices::UseLogonStart(plat::ILogonStart* entry, std::string programPath) {
    LogonStart = entry;
    ProgramPath = std::move(programPath);
}

void CAppServices::ApplyLogonStart(const CSettings& settings) {
    if (LogonStart == nullptr) return;
    const std::string line =
        LogonStartLogLine(ApplyRunAtLogon(*LogonStart, settings.Store.RunAtLogon != 0, ProgramPath));
    if (!line.empty()) Log.WriteLog(line);
}

std::string CAppServices::TodaysLogFile() {
    return Log.TodaysFile();
}

CDataSource CAppServices::DataSource() const {
    CDataSource source;
    if (!File) return source;
    source.LoadDir = File->Folders().LoadDir;
    source.SaveDir = File->Folders().SaveDir;
    source.Loaded = File->FileLoaded();
    return source;
}

int CAppServices::GetDialUpState() {
    return plat::GetDialUpState();
}

plat::CVersion CAppServices::ProductVersion() {
    return plat::OwnProductVersion();
}

plat::CVersion CAppServices::ModuleVersion(const std::string& moduleName) {
    return plat::LoadedModuleVersion(moduleName);
}

CDataFolders CAppServices::Folders() const {
    return File ? File->Folders() : CDataFolders();
}
