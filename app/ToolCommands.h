// app/ToolCommands.h — IToolCommands: the main window's commands that open the last-response
// window, export the accounts and ask the maker's server for a newer version. The main window's
// logic only hands them on; ui/ carries them out (CToolCommands), and the program's entry wires
// the two together. UI thread only.
#pragma once

class IToolCommands {
public:
    virtual ~IToolCommands() = default;
    virtual void LastResponse() = 0;    // "Last &Response", pop-up "Last Service Response"
    virtual void ExportAccounts() = 0;  // "Ex&port Accounts"
    virtual void CheckUpgrade() = 0;    // "Check for &Upgrade"
};
