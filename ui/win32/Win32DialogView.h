// ui/win32/Win32DialogView.h — CWin32DialogView: IDialogView over a dialog window; a table maps
// the presenters' control numbers to the template's resource ids, another the edits to their
// labels. Moves values only. UI thread.
#pragma once
#include <windows.h>

#include <functional>
#include <map>
#include <string>

#include "ui/DialogView.h"

class CWin32DialogView : public IDialogView {
public:
    CWin32DialogView(HWND window, std::map<int, int> controls, std::map<int, int> labels = {})
        : Window(window), Controls(std::move(controls)), Labels(std::move(labels)) {}

    void SetCaption(const std::string& text) override;
    void SetText(int control, const std::string& text) override;
    std::string GetText(int control) override;
    void SetLimit(int control, int characters) override;
    void SetCheck(int control, bool checked) override;
    bool GetCheck(int control) override;
    void Enable(int control, bool enabled) override;
    void Show(int control, bool shown) override;
    void SetLabel(int control, const std::string& text) override;
    void Focus(int control) override;
    void ClearList(int control) override;
    void AddListItem(int control, const std::string& text) override;
    void SelectListItem(int control, int index) override;
    int GetListSelection(int control) override;
    void DropDownList(int control) override;
    void ShowMessage(const std::string& text, EDialogMessage kind) override;
    void SetWaitCursor(bool on) override;

    // The presenter's number of a resource id, or 0.
    int ControlOf(int resourceId) const;
    HWND Item(int control) const;

private:
    HWND Window;
    std::map<int, int> Controls;  // presenter control -> resource id
    std::map<int, int> Labels;    // presenter control -> resource id of its label
    HCURSOR SavedCursor = nullptr;
};

// The executable's file name without folder and extension ("Ulmeta"): the caption some boxes carry.
std::string ProgramBaseName();

// Runs work on a helper thread while this thread keeps dispatching its messages, so the windows
// repaint; mouse and keyboard input is dropped meanwhile and the wait cursor stays up. Returns
// when work has ended. work must not touch any window.
void RunWhilePumping(const std::function<void()>& work);
