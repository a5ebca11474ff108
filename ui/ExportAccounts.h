// ui/ExportAccounts.h — Export Accounts: every account, password in clear, into a new temporary
// text file that is then opened in the text editor. UI thread; it may run during a pass, so the
// account list is copied under the state's lock.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/Account.h"
#include "engine/EngineState.h"
#include "engine/ServiceTable.h"
#include "ui/ToolsView.h"

extern const char* const kExportFilePrefix;  // the three letters the file's name starts with
extern const char* const kExportHeader;      // "Account, Username, Password"
extern const char* const kExportEditor;      // "notepad.exe"
extern const char* const kExportErrorText;   // "There was an error while attempting to export accounts."

// The file's bytes: the header, an empty line, then "<host><suffix>, <user>, <password>" per
// account in list order; every line ends in CR LF. Fields are written as they are (a comma in a
// field is not quoted).
std::string ExportText(const CServiceTable& table, const std::vector<CAccount>& accounts);

// The editor's parameter for a path: the path itself, in double quotes when it holds a blank.
std::string EditorParameter(const std::string& path);

struct CExportOptions {
    // Where the file goes, ending in a separator; empty means the system has no temporary folder.
    std::function<std::string()> TempDirectory;  // unset: the system's temporary folder
};

// The command. On success the file is written and the editor was started with it. On failure:
// "Unable to open <path>." when only the editor failed, then kExportErrorText (both with the
// exclamation icon). Returns the path of the written file, or "" when none was written. The file
// is left in place either way; on POSIX it is readable by its owner only.
std::string RunExportCommand(CEngineState& state, IToolsView& view, const CExportOptions& options = CExportOptions());
