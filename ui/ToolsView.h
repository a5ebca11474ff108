// ui/ToolsView.h — IToolsView: what the last-response, export and upgrade commands ask of the
// window they run from. The Win32 program forwards to its main window and the last-response
// dialog, the native program to the console and the desktop's viewer, tests to a recording fake.
// UI thread only.
#pragma once
#include <string>

#include "app/MainView.h"  // EMessageKind

// The three texts of the last-response window, as the command built them.
struct CLastResponseTexts {
    std::string Caption;  // empty: the window keeps its template caption
    std::string Label;    // the line above the reply, naming the account
    std::string Body;     // the reply, every line ending in CR LF
};

class IToolsView {
public:
    virtual ~IToolsView() = default;

    // The selected row of the account list, or -1 when none is selected.
    virtual int SelectedRow() = 0;
    // A modal box titled "Orvex's Ulmeta" with an OK button and the kind's icon.
    virtual void ShowMessage(const std::string& text, EMessageKind kind) = 0;
    // A question with Yes and No and the question icon, titled "Orvex's Ulmeta"; true for Yes.
    virtual bool AskYesNo(const std::string& text) = 0;
    // Opens a document, a program or a URL with the system ("open"); parameters may be empty.
    // False when it could not be opened.
    virtual bool OpenWithShell(const std::string& file, const std::string& parameters) = 0;
    // The wait cursor over the window while a blocking request runs.
    virtual void SetWaitCursor(bool on) = 0;
    // The last-response window, modal: returns when the user has closed it.
    virtual void RunLastResponse(const CLastResponseTexts& texts) = 0;
};
