// main/posix/NativeExport.cpp — `ulmeta export`; main thread.
#include "main/posix/NativeExport.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "app/AccountsFile.h"
#include "app/MainPresenter.h"  // kExitConfirmed, kExitNotDone
#include "engine/EngineState.h"
#include "platform/Files.h"
#include "platform/ShellOpen.h"
#include "ui/ExportAccounts.h"

namespace {

bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    if (!path) return false;
    std::string folders = path;
    size_t start = 0;
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        std::string folder = folders.substr(start, end - start);
        if (folder.empty()) folder = ".";
        if (::access((folder + "/" + program).c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

// The editor's parameter is the path, in double quotes when it holds a blank.
std::string Unquoted(const std::string& parameter) {
    if (parameter.size() >= 2 && parameter.front() == '"' && parameter.back() == '"')
        return parameter.substr(1, parameter.size() - 2);
    return parameter;
}

// Reads the accounts file without changing anything on disk. False when a file is there that
// cannot be read.
bool ReadAccounts(const std::string& path, CEngineState& state) {
    plat::CInputFile file;
    const plat::CInputFile::EOpen opened = file.Open(path);
    if (opened == plat::CInputFile::kMissing) return true;
    if (opened == plat::CInputFile::kFailed) return false;
    SettingsRecord record;
    std::vector<CAccount> accounts;
    const bool read = ReadAccountsFile([&file](char* buffer, size_t size) { return file.Read(buffer, size); },
                                       record, accounts);
    if (!read) return false;
    std::lock_guard<std::mutex> lock(state.Mutex);
    state.Accounts = accounts;
    return true;
}

}  // namespace

void CConsoleToolsView::ShowMessage(const std::string& text, EMessageKind) {
    ++MessagesShown;
    std::fprintf(stderr, "ulmeta: %s\n", text.c_str());
}

bool CConsoleToolsView::AskYesNo(const std::string& text) {
    std::fprintf(stderr, "ulmeta: %s (answered No: there is nobody to ask)\n", text.c_str());
    return false;
}

bool CConsoleToolsView::HasDesktopViewer() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const bool session = (x11 && *x11) || (wayland && *wayland);
    return session && OnPath("xdg-open");
}

bool CConsoleToolsView::OpenWithShell(const std::string& file, const std::string& parameters) {
    if (file != kExportEditor) return plat::OpenWithSystem(0, file, parameters);
    const std::string path = Unquoted(parameters);
    if (HasDesktopViewer()) return plat::OpenWithSystem(0, path, std::string());
    std::printf("%s\n", path.c_str());
    std::fflush(stdout);
    return true;
}

int RunNativeExport() {
    CEngineState state;
    state.ServiceTable = BuildServiceTable();
    // The native program keeps its data in the user's folder; it is only read here, never created.
    const std::string accountsPath = plat::UserDataDir() + kAccountsFileName;
    if (!ReadAccounts(accountsPath, state)) {
        std::fprintf(stderr, "ulmeta: cannot read %s\n", accountsPath.c_str());
        std::fprintf(stderr, "ulmeta: %s\n", kExportErrorText);
        return kExitNotDone;
    }
    CConsoleToolsView view;
    const std::string path = RunExportCommand(state, view);
    // Every box the export shows reports a failure.
    return !path.empty() && view.MessagesShown == 0 ? kExitConfirmed : kExitNotDone;
}
