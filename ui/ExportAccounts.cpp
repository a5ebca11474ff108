// ui/ExportAccounts.cpp — Export Accounts; UI thread.
#include "ui/ExportAccounts.h"

#include <cstdio>
#include <mutex>

#include "platform/TempFile.h"

const char* const kExportFilePrefix = "ulm";
const char* const kExportHeader = "Account, Username, Password";
const char* const kExportEditor = "notepad.exe";
const char* const kExportErrorText = "There was an error while attempting to export accounts.";

// Builds the whole export in memory. The header is followed by two CR LFs, which makes the empty
// line, and then one CR LF-terminated line per account in list order, with the fields joined by ",
// " and no quoting.
std::string ExportText(const CServiceTable& table, const std::vector<CAccount>& accounts) {
    std::string text = std::string(kExportHeader) + "\r\n\r\n";
    for (const CAccount& account : accounts)
        text += FullHostName(table, account) + ", " + account.UserName + ", " + account.Password + "\r\n";
    return text;
}

std::string EditorParameter(const std::string& path) {
    // Only a blank or a tab triggers quoting. A path with neither is passed to the editor
    // unchanged, and one with either is wrapped in double quotes so the editor receives it as a
    // single parameter.
    if (path.find_first_of(" \t") == std::string::npos) return path;
    return "\"" + path + "\"";
}

namespace {

// Writes the bytes into the existing, empty file; false when any step failed.
bool WriteExportFile(const std::string& path, const std::string& bytes) {
    std::FILE* file = plat::OpenReadWriteTruncated(path);
    if (!file) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose runs even when the write fell short, so the handle is released on every path. A
    // failed close also counts as failure, because buffered bytes may not have reached the file.
    const bool closed = std::fclose(file) == 0;
    return written && closed;
}

}  // namespace

std::string RunExportCommand(CEngineState& state, IToolsView& view, const CExportOptions& options) {
    std::vector<CAccount> accounts;
    {
        std::lock_guard<std::mutex> lock(state.Mutex);
        // The copy is taken under the lock so that a running pass can change the list while the
        // file is written from this snapshot.
        accounts = state.Accounts;
    }
    // An empty directory leaves path empty, so no file is created and the error message below
    // follows.
    const std::string directory = options.TempDirectory ? options.TempDirectory() : plat::TempDirectory();
    std::string path;
    if (!directory.empty()) path = plat::CreateUniqueFile(directory, kExportFilePrefix);
    // A file that could not be written in full is not handed to the editor as if it were the export.
    if (path.empty() || !WriteExportFile(path, ExportText(state.ServiceTable, accounts))) {
        view.ShowMessage(kExportErrorText, EMessageKind::kExclamation);
        return std::string();
    }
    // The file exists by now, so its path is returned even when the editor could not be started.
    if (!view.OpenWithShell(kExportEditor, EditorParameter(path))) {
        view.ShowMessage("Unable to open " + path + ".", EMessageKind::kExclamation);
        view.ShowMessage(kExportErrorText, EMessageKind::kExclamation);
    }
    return path;
}
