// main/posix/NativeExport.h — `ulmeta export`: the account list of the accounts file written to a
// new temporary file readable by its owner only, opened with the desktop's viewer when there is a
// desktop session and xdg-open, else its path printed on standard output. Main thread.
#pragma once
#include <string>

#include "ui/ToolsView.h"

// The native program's tools view for the export: boxes go to standard error; the editor's
// part is played by the desktop's viewer or by printing the path.
class CConsoleToolsView : public IToolsView {
public:
    int SelectedRow() override { return -1; }
    void ShowMessage(const std::string& text, EMessageKind kind) override;
    bool AskYesNo(const std::string& text) override;
    bool OpenWithShell(const std::string& file, const std::string& parameters) override;
    void SetWaitCursor(bool) override {}
    void RunLastResponse(const CLastResponseTexts&) override {}

    // Whether the desktop's viewer is used (a display and xdg-open on the PATH).
    static bool HasDesktopViewer();

    int MessagesShown = 0;
};

// The whole command; the process's exit status (0 when the file was written and handed over).
int RunNativeExport();
