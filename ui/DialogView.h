// ui/DialogView.h — IDialogView: what the account dialog's and the option pages' logic asks of a
// window, control by control. No window-system types: a control is named by a number from the
// presenter's own list (EDialogControl); the Win32 dialogs map those to their resource ids, the
// native commands and the tests use CMemoryDialogView. UI thread only.
#pragma once
#include <string>

// The controls the presenters know. Each dialog or page uses its own subset.
enum EDialogControl : int {
    // Account dialog.
    kCtlService = 1,     // "Service:" drop-down list
    kCtlUserName,        // "Username:"
    kCtlPassword,        // "Password:"
    kCtlHostName,        // "Hostname:"
    kCtlSuffix,          // suffix drop-down list beside the host name
    kCtlActive,          // "Active"
    kCtlHint,            // the hint text
    kCtlUpdateUrl,       // the update URL template of a row whose URL is the user's own
    kCtlMarkers,         // that row's success markers, comma-separated
    kCtlUrlPreview,      // the expanded URL, password masked
    kCtlZone,            // the zone that holds the host name, where the row takes one
    kCtlIPv6,            // "Also update the IPv6 address (AAAA record)"
    kCtlIPv6Note,        // why that box is off for the chosen row
    // "General" page.
    kCtlInterval = 20,   // "Check IP every:"
    kCtlLogToFile,
    kCtlStartUpdating,
    kCtlMinimizeToTray,
    kCtlUseHttps,
    kCtlRunAtLogon,      // "Start Ulmeta when I log on to Windows"
    // "IP Detection" page.
    kCtlRasOnly = 40,
    kCtlMethodLocal,     // the four radio buttons, methods 1 to 4
    kCtlMethodExternal,
    kCtlMethodProvided,
    kCtlMethodCustom,
    kCtlProvidedIp,      // edit beside "Use this IP Address"
    kCtlCustomUrl,       // edit under "Always get my IP from this URL:"
    kCtlSelectIp,        // "Select IP:" drop-down list
    kCtlTest,            // "Test"
    kCtlIPv6Off,         // the three IPv6 radio buttons, DetectIPv6 0 to 2
    kCtlIPv6Local,
    kCtlIPv6Page,
    kCtlIPv6Url,         // edit beside "From this page:"
    // "Proxy" page.
    kCtlUseProxy = 60,
    kCtlProxyServer,
    kCtlProxyPort,
    // "Offline IP" page.
    kCtlOfflineIp = 70,
    kCtlGoOfflineOnExit,
    // "E-Mail" page.
    kCtlSmtpServer = 80,
    kCtlEmail,
    kCtlNotifyIp,
    kCtlNotifyError,
    kCtlSendTest,        // "Send Test Message"
    // "E-Mail" page, submission and webhook.
    kCtlSmtpPort = 110,
    kCtlSmtpSecurity,    // drop-down list: "None", "STARTTLS", "SSL/TLS"
    kCtlSmtpUser,
    kCtlSmtpPassword,
    kCtlWebhookUrl,
    kCtlTestWebhook,     // "Test" beside the webhook URL
    // "URL Guard" page.
    kCtlUseGuard = 90,
    kCtlGuardUrl,
    kCtlNotifyGuard,
};

enum class EDialogMessage {
    kPlain,                // caption "Orvex's Ulmeta", OK button, no icon
    kProgramExclamation,   // caption: the executable's name without extension; exclamation icon
};

class IDialogView {
public:
    virtual ~IDialogView() = default;

    virtual void SetCaption(const std::string& text) = 0;
    // Edits and static texts.
    virtual void SetText(int control, const std::string& text) = 0;
    virtual std::string GetText(int control) = 0;
    // The most characters the edit takes (typing and pasting stop there).
    virtual void SetLimit(int control, int characters) = 0;
    // Check boxes and radio buttons.
    virtual void SetCheck(int control, bool checked) = 0;
    virtual bool GetCheck(int control) = 0;
    virtual void Enable(int control, bool enabled) = 0;
    // Shows or hides a control together with its label; the window closes the gap a hidden one leaves.
    virtual void Show(int control, bool shown) = 0;
    // The text of the label in front of an edit ("Token:" instead of "Password:").
    virtual void SetLabel(int control, const std::string& text) = 0;
    virtual void Focus(int control) = 0;
    // Drop-down lists: entries in the order added; an entry's position is its index.
    virtual void ClearList(int control) = 0;
    virtual void AddListItem(int control, const std::string& text) = 0;
    virtual void SelectListItem(int control, int index) = 0;  // -1: nothing selected
    virtual int GetListSelection(int control) = 0;            // -1 when nothing is selected
    virtual void DropDownList(int control) = 0;
    // Modal message box; returns when the user closed it.
    virtual void ShowMessage(const std::string& text, EDialogMessage kind) = 0;
    // The wait cursor over the window while a blocking request runs.
    virtual void SetWaitCursor(bool on) = 0;
};
