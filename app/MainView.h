// app/MainView.h — IMainView: what the main window's logic asks of its window. No window-system
// types: the Win32 dialog is one implementation, the native program's console another, tests use
// a recording fake. Every call comes from the UI thread.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Account.h"
#include "engine/PassHost.h"
#include "engine/Settings.h"

// One row of the account list as it is drawn.
struct CDisplayRow {
    std::string Account;  // full host name
    int Image = 0;        // the account's StatusCode: 0 up to date, 1 not confirmed, 2 unknown, 3 inactive
    std::string Status;   // StatusText
};

// A copy of everything UpdateDisplay draws, taken under the state's lock.
struct CDisplaySnapshot {
    std::vector<CDisplayRow> Rows;  // filled for kWholeList only
    std::string TimeText;           // "Time:" field (kWholeList only); empty before the first change
    std::string IpText;             // "IP Address:" field
    std::string DetectionText;      // "Detection:" field
    std::string ProvidedIpText;     // provided-address field
    // IPv6 detection is on: the "IPv6:" field beside the IP address shows IPv6Text (the last IPv6
    // address found, empty before the first); off, the field is hidden.
    bool ShowIPv6 = false;
    std::string IPv6Text;
};

enum class EMessageKind {
    kPlain,        // validation messages: OK, no icon
    kInformation,  // "Please wait for update to finish."
    kExclamation,  // failures of the browser, the export, the editor
};

// The window's tool tips; the texts live in the string table (TipText gives the same words).
enum class ETip {
    kAccountList,  // "Double-Click to edit account."
    kHide,         // "Hide this window."
    kUpdateIdle,   // "Update Now" while no pass runs
    kUpdateBusy,   // "Update Now" during a pass
    kExit,         // "Exit Ulmeta."
    kLogo,         // "Visit Orvex at " + the maker's home page
    kOptions,      // "Open options window."
};
// The controls that carry a tip.
enum class ETipControl { kAccountList, kHide, kUpdateNow, kExit, kLogo, kOptions };
std::string TipText(ETip tip);

// The items of the two pop-up menus, whatever their ids in a menu resource.
enum class EMenuItem {
    kDetails,        // tray
    kCopyIpAddress,  // tray
    kExit,           // tray
    kEditAccount,    // account pop-up
    kAddAccount,     // account pop-up
    kDeleteAccount,  // account pop-up
    kLastResponse,   // account pop-up
};
enum class EPopupMenu {
    kTray,     // "Details", "Copy IP Address", a separator, "Exit"
    kAccount,  // "Edit Account", "Add New Account", "Delete Account", "Last Service Response"
};
// How a pop-up menu is shown: its default (bold) item and the greyed ones; the rest are enabled.
struct CPopupMenuState {
    EMenuItem Default = EMenuItem::kDetails;
    std::vector<EMenuItem> Greyed;
};

class IMainView {
public:
    virtual ~IMainView() = default;

    // One-shot timers by id; arming an armed timer restarts it with the new period.
    virtual void ArmTimer(int id, uint32_t periodMs) = 0;
    virtual void KillTimer(int id) = 0;

    // The "Update Now" button's caption: "Update Now", "Cancel", "Stopping" or "Start Updating".
    virtual void SetUpdateCaption(const std::string& caption) = 0;
    // false (a pass runs): disable "Exit", "Options", the provided-address field and "Switch IP".
    // true (the pass ended): enable the provided-address field, "Exit" and "Options";
    // "Switch IP" stays disabled until the user edits the provided address.
    virtual void EnablePassControls(bool enable) = 0;
    // The "IP Address:" field shows "Detecting ..." while a pass detects.
    virtual void ShowDetecting() = 0;
    // kWholeList: rebuild the list and refresh every field; kFields: the fields only.
    virtual void UpdateDisplay(EDisplayRefresh refresh, const CDisplaySnapshot& snapshot) = 0;
    virtual void SetRowText(int row, const std::string& text) = 0;  // also scrolls the row into view
    virtual void SetRowIcon(int row, int image) = 0;
    // DetectionMethod 3 shows the provided-address field and a disabled "Switch IP" in place of
    // the "IP Address:" field; any other method shows the "IP Address:" field only.
    virtual void ChooseAddressControls(int detectionMethod) = 0;
    virtual void SetVersionLabel(const std::string& text) = 0;

    virtual void ShowNormal() = 0;     // show in the normal state
    virtual void Hide() = 0;
    virtual void BringToFront() = 0;   // top of the z-order and foreground
    virtual void ShowMessage(const std::string& text, EMessageKind kind) = 0;  // modal, titled "Orvex's Ulmeta"
    // Puts the text on the clipboard as plain text; failures are silent.
    virtual void CopyText(const std::string& text) = 0;

    // The options sheet on a copy of the settings; true when it ended with OK (the copy then holds
    // the accepted values). Modal: returns when the sheet is closed.
    virtual bool RunOptionsSheet(CSettings& settings) = 0;
    // The account dialog on a copy of an account, captioned "New Account" (isNew) or "Edit
    // Account"; true when it ended with OK (account then holds the accepted values). Modal.
    virtual bool RunAccountDialog(CAccount& account, bool isNew) = 0;
    // The keyboard focus goes to the account list.
    virtual void FocusAccountList() = 0;

    // "Switch IP": enabled after the user edited the provided-address field, disabled again when
    // the address is taken. ProvidedIpText is what the field holds now.
    virtual void EnableSwitchIp(bool enable) = 0;
    virtual std::string ProvidedIpText() = 0;
    // The tip a control shows from now on.
    virtual void SetToolTip(ETipControl control, ETip tip) = 0;
    // Appends an item to the "&Help" menu (after the maker's address and "Check for &Upgrade");
    // choosing it comes back as that command id.
    virtual void AppendHelpItem(int command, const std::string& text) = 0;
    // Shows a pop-up menu at the mouse position; returns when it is closed. The chosen item comes
    // back as a command of the window.
    virtual void ShowPopupMenu(EPopupMenu menu, const CPopupMenuState& state) = 0;

    // The selected row of the account list, or -1 when none is selected.
    virtual int SelectedRow() = 0;
    // A question with Yes and No and the question icon, titled "Orvex's Ulmeta"; true for Yes.
    virtual bool AskYesNo(const std::string& text) = 0;
    // Opens a document, a program or a URL with the system ("open"); parameters may be empty.
    // False when it could not be opened.
    virtual bool OpenWithShell(const std::string& file, const std::string& parameters) = 0;
    // The wait cursor over the window while a blocking request runs.
    virtual void SetWaitCursor(bool on) = 0;

    // Destroys the window: the main loop ends and the process exits with exitCode.
    virtual void Destroy(int exitCode) = 0;
};
