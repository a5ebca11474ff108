// ui/win32/Win32ToolsView.h — CWin32ToolsView: the tools commands' view in the Windows program:
// the main window for the selection, the boxes, the shell and the cursor, and the last-response
// dialog owned by it. UI thread only.
#pragma once
#include <windows.h>

#include <functional>

#include "app/MainView.h"
#include "ui/ToolsView.h"

class CWin32ToolsView : public IToolsView {
public:
    // owner: the main window's handle at the moment a window opens.
    CWin32ToolsView(HINSTANCE instance, IMainView& main, std::function<HWND()> owner)
        : Instance(instance), Main(main), Owner(std::move(owner)) {}

    int SelectedRow() override { return Main.SelectedRow(); }
    void ShowMessage(const std::string& text, EMessageKind kind) override { Main.ShowMessage(text, kind); }
    bool AskYesNo(const std::string& text) override { return Main.AskYesNo(text); }
    bool OpenWithShell(const std::string& file, const std::string& parameters) override {
        return Main.OpenWithShell(file, parameters);
    }
    void SetWaitCursor(bool on) override { Main.SetWaitCursor(on); }
    void RunLastResponse(const CLastResponseTexts& texts) override;

private:
    HINSTANCE Instance;
    IMainView& Main;
    std::function<HWND()> Owner;
};
