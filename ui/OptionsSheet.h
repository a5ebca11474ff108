// ui/OptionsSheet.h — the logic of the "Options" sheet and its six pages over IDialogView. The
// sheet works on a copy of the whole CSettings (the SettingsRecord and the store values); the
// opener copies it back and saves only after OK. A page is initialised the first time it is
// shown; only shown pages check their values when left and write them back on OK, so a page
// never shown leaves its settings untouched. UI thread only.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/Settings.h"
#include "ui/DialogView.h"
#include "ui/SendResult.h"

// What the pages need from outside: the custom-URL test and the test message.
class IOptionsServices {
public:
    virtual ~IOptionsServices() = default;
    // Fetches url as custom detection does (20 s, browser user agent, upper-cased reply). page is
    // the whole reply, or empty with errorText saying why. Blocks until the fetch ends.
    virtual void FetchTestPage(const std::string& url, std::string& page, std::string& errorText) = 0;
    // Every dotted quad of the page, in order; the list is also kept as the window's FoundAddresses.
    virtual std::vector<std::string> ScanPageAddresses(const std::string& page) = 0;
    // The "Send Test Message" command on the typed values; Text: its result box's.
    virtual CSendResult SendTestMessage(const std::string& server, const std::string& address) = 0;
    // The same with everything typed on the page (port, security, login); by default the server
    // and address alone go to the command above.
    virtual CSendResult SendTestMail(const StoreValues& typed) { return SendTestMessage(typed.SMTPServer, typed.Email); }
    // The webhook's "Test": one test POST to url; Text: its result box's.
    virtual CSendResult TestWebhook(const std::string& url) {
        return CSendResult::Failure(ESendFailure::kFailed, "Unable to test the webhook " + url + ".");
    }
};

// Messages of the pages.
extern const char* const kIntervalRangeText;     // "Minutes should be between 5 and 999999"
extern const char* const kUntestedUrlText;       // "You've changed your custom IP detection URL. ..."
extern const char* const kNoAddressesText;       // "No IP addresses were detected on the page ..."
extern const char* const kMultipleAddressesText; // "Multiple IP addresses were found on the page ..."
extern const char* const kPortNotNumberText;     // "Please enter a positive integer."
extern const char* const kPortRangeText;         // "Please enter an integer between 0 and 32767."
extern const char* const kProvidedIpText;        // "Use this IP Address" holds no usable address
extern const char* const kOfflineIpText;         // "Offline IP Address:" holds no dotted quad
extern const char* const kSmtpPortText;          // "The mail server port must be between 1 and 65535."
extern const char* const kWebhookUrlText;        // "The webhook URL must begin with http:// or https://."
extern const char* const kPlainLoginText;        // "A login to the mail server needs STARTTLS or SSL/TLS."
extern const char* const kIPv6UrlText;           // the IPv6 page is not an http:// or https:// URL
// The entries of the security list, in the order of "SMTPSecurity".
extern const char* const kSmtpSecurityNames[3];  // "None", "STARTTLS", "SSL/TLS"

// The limit of the proxy port (the check interval's are in engine/UpdateCycle.h).
constexpr int kMaxProxyPort = 32767;
// What the texts can hold where they are stored: a store value 254 characters, ProxyServer 255.
constexpr int kStoreTextCapacity = 254;
constexpr int kProxyServerCapacity = 255;

// The entry of the "Select IP:" list for a stored position: "Use %d%s IP on the page." with
// position + 1 and the ordinal suffix of its last digit (1 "st", 2 "nd", 3 "rd", else "th").
std::string PositionEntryText(int position);

class COptionsPage {
public:
    virtual ~COptionsPage() = default;
    // The page's tab title.
    virtual const char* Title() const = 0;
    // The first showing: fills the controls from the working copy. Later calls do nothing.
    void Initialise(IDialogView& view);
    bool Shown() const { return View != nullptr; }
    // The user leaves the page or presses OK: false keeps the page (a message was shown).
    virtual bool KillActive() { return true; }
    // OK: writes the controls into the working copy.
    virtual void Ok() = 0;

protected:
    explicit COptionsPage(CSettings& working) : Working(working) {}
    virtual void OnInitialise() = 0;
    bool Refuse(const std::string& text, int control, EDialogMessage kind = EDialogMessage::kPlain);

    CSettings& Working;
    IDialogView* View = nullptr;
};

class CGeneralPage : public COptionsPage {
public:
    explicit CGeneralPage(CSettings& working) : COptionsPage(working) {}
    const char* Title() const override { return "General"; }
    bool KillActive() override;
    void Ok() override;

private:
    void OnInitialise() override;
};

class CDetectionPage : public COptionsPage {
public:
    CDetectionPage(CSettings& working, IOptionsServices& services) : COptionsPage(working), Services(services) {}
    const char* Title() const override { return "IP Detection"; }
    // A radio button was chosen: 1 to 4.
    void OnMethod(int method);
    // The text of the URL edit changed.
    void OnUrlChanged();
    // "Test".
    void OnTest();
    // An IPv6 radio button was chosen: DetectIPv6 0 (off), 1 (this machine) or 2 (a page).
    void OnIPv6Choice(int choice);
    bool KillActive() override;
    void Ok() override;

    int Method() const { return ChosenMethod; }
    int IPv6Choice() const { return ChosenIPv6; }
    bool Edited() const { return EditedFlag; }
    bool Untested() const { return UntestedFlag; }

private:
    void OnInitialise() override;

    IOptionsServices& Services;
    int ChosenMethod = 1;
    int ChosenIPv6 = 0;
    bool EditedFlag = false;
    bool UntestedFlag = false;
};

class CProxyPage : public COptionsPage {
public:
    explicit CProxyPage(CSettings& working) : COptionsPage(working) {}
    const char* Title() const override { return "Proxy"; }
    // "Use proxy" was clicked.
    void OnUseProxy();
    bool KillActive() override;
    void Ok() override;

private:
    void OnInitialise() override;
};

class COfflinePage : public COptionsPage {
public:
    explicit COfflinePage(CSettings& working) : COptionsPage(working) {}
    const char* Title() const override { return "Offline IP"; }
    bool KillActive() override;
    void Ok() override;

private:
    void OnInitialise() override;
    std::string ShownText;  // the address as the page showed it
};

class CEmailPage : public COptionsPage {
public:
    CEmailPage(CSettings& working, IOptionsServices& services) : COptionsPage(working), Services(services) {}
    const char* Title() const override { return "E-Mail"; }
    // "Send Test Message": the typed texts, a result box, nothing saved; how it went.
    CSendResult OnSendTest();
    // The webhook's "Test": the typed URL, a result box, nothing saved; how it went.
    CSendResult OnTestWebhook();
    // The port is 1 to 65535, a login has TLS under it, the webhook URL is http(s) or empty.
    bool KillActive() override;
    void Ok() override;

private:
    void OnInitialise() override;
    // The page's texts and choices as store values (port 0 when it is no number).
    StoreValues Typed();
    IOptionsServices& Services;
};

class CGuardPage : public COptionsPage {
public:
    explicit CGuardPage(CSettings& working) : COptionsPage(working) {}
    const char* Title() const override { return "URL Guard"; }
    void Ok() override;

private:
    void OnInitialise() override;
};

// Page positions on the sheet.
enum EOptionsPage : int { kPageGeneral = 0, kPageDetection, kPageProxy, kPageOffline, kPageEmail, kPageGuard, kPageCount };

class COptionsSheet {
public:
    // live: the settings as they are; the sheet works on a copy.
    COptionsSheet(const CSettings& live, IOptionsServices& services);

    static const char* Caption() { return "Options"; }
    COptionsPage& Page(int index) { return *Pages[static_cast<size_t>(index)]; }
    CGeneralPage& General() { return static_cast<CGeneralPage&>(Page(kPageGeneral)); }
    CDetectionPage& Detection() { return static_cast<CDetectionPage&>(Page(kPageDetection)); }
    CProxyPage& Proxy() { return static_cast<CProxyPage&>(Page(kPageProxy)); }
    COfflinePage& Offline() { return static_cast<COfflinePage&>(Page(kPageOffline)); }
    CEmailPage& Email() { return static_cast<CEmailPage&>(Page(kPageEmail)); }
    CGuardPage& Guard() { return static_cast<CGuardPage&>(Page(kPageGuard)); }

    // The user moves from page `from` to page `to` (to is shown through view): false when from
    // refused to be left.
    bool SwitchPage(int from, int to, IDialogView& toView);
    // OK with page `active` in front: its kill-active check, then every shown page writes back.
    // False when the active page refused; nothing is written then.
    bool Ok(int active);
    // The settings as the pages left them (the live values copied at opening, plus what OK wrote).
    const CSettings& Result() const { return Working; }

private:
    CSettings Working;
    std::vector<std::unique_ptr<COptionsPage>> Pages;
};
