// ui/OptionsSheet.cpp — the option pages' decisions. UI thread only.
#include "ui/OptionsSheet.h"

#include <cctype>
#include <cstring>

#include <cstdio>

#include "engine/IpText.h"
#include "engine/UpdateCycle.h"
#include "platform/PlainText.h"

const char* const kIntervalRangeText = "Minutes should be between 5 and 999999";
const char* const kUntestedUrlText =
    "You've changed your custom IP detection URL. You must successfully test it before continuing.";
const char* const kNoAddressesText = "No IP addresses were detected on the page you have specified.";
const char* const kMultipleAddressesText =
    "Multiple IP addresses were found on the page you have specified. Please select your current IP "
    "address from drop-down list to indicate the correct IP address to Ulmeta.";
const char* const kPortNotNumberText = "Please enter a positive integer.";
const char* const kPortRangeText = "Please enter an integer between 0 and 32767.";
const char* const kProvidedIpText =
    "Please enter the address to use as four numbers from 0 to 255 separated by dots, for example "
    "203.0.113.7. The address 0.0.0.0 cannot be used.";
const char* const kOfflineIpText =
    "Please enter the offline IP address as four numbers from 0 to 255 separated by dots, for "
    "example 203.0.113.7.";
const char* const kSmtpPortText = "The mail server port must be between 1 and 65535.";
const char* const kWebhookUrlText = "The webhook URL must begin with http:// or https://.";
const char* const kPlainLoginText = "A login to the mail server needs STARTTLS or SSL/TLS.";
const char* const kIPv6UrlText =
    "Please enter the address of a page that shows your IPv6 address, beginning with http:// or https://.";
const char* const kSmtpSecurityNames[3] = {"None", "STARTTLS", "SSL/TLS"};

namespace {

// Custom detection fetches its page with these (the detection's own values).
constexpr int kMethodLocal = 1;
constexpr int kMethodExternal = 2;
constexpr int kMethodProvided = 3;
constexpr int kMethodCustom = 4;

// The blanks Trimmed strips from both ends: space, tab, carriage return, newline, vertical tab and
// form feed.
const char* const kBlanks = " \t\r\n\v\f";

// Cuts from the first to the last non-blank character, so "  a b \n" gives "a b"; an empty or
// all-blank text gives an empty string.
std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// The 0 or 1 that the settings' integer flags hold for a checkbox.
int32_t Flag(bool checked) {
    return checked ? 1 : 0;
}

// "DetectIPv6" values.
constexpr int kIPv6Off = 0;
constexpr int kIPv6Page = 2;
// Indexed by the DetectIPv6 value, so entry 2 is the radio of the page choice.
const int kIPv6Controls[] = {kCtlIPv6Off, kCtlIPv6Local, kCtlIPv6Page};

// An http:// or https:// URL with a host, no blanks in it.
bool IsPageUrl(const std::string& url) {
    std::string lower = url;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* scheme : {"http://", "https://"}) {
        const size_t length = std::strlen(scheme);
        if (lower.compare(0, length, scheme) == 0 && lower.size() > length && lower[length] != '/' &&
            url.find_first_of(" \t\r\n") == std::string::npos)
            return true;
    }
    return false;
}

// Empty (no webhook), or an http:// or https:// URL with a host.
bool IsWebhookUrl(const std::string& url) {
    return url.empty() || IsPageUrl(url);
}

}  // namespace

std::string PositionEntryText(int position) {
    // Position 0 gives 1 and "Use 1st IP on the page."; position 21 gives 22 and "Use 22nd IP on
    // the page.".
    const int number = position + 1;
    // Only the last digit counts, so 11 reads "11st" and 12 "12nd", as the list always showed.
    const int last = ((number % 10) + 10) % 10;
    const char* suffix = last == 1 ? "st" : last == 2 ? "nd" : last == 3 ? "rd" : "th";
    char text[64];
    std::snprintf(text, sizeof text, "Use %d%s IP on the page.", number, suffix);
    return text;
}

// ---- every page

void COptionsPage::Initialise(IDialogView& view) {
    // Only the first call keeps the view and fills the controls; a later call with another view is
    // ignored, so the page keeps talking to its first view.
    if (View) return;
    View = &view;
    OnInitialise();
}

// Always false, so a check can end with return Refuse(...) and keep the user on the page with the
// offending control focused.
bool COptionsPage::Refuse(const std::string& text, int control, EDialogMessage kind) {
    View->ShowMessage(text, kind);
    View->Focus(control);
    return false;
}

// ---- "General"

void CGeneralPage::OnInitialise() {
    const SettingsRecord& record = Working.Record;
    View->SetText(kCtlInterval, std::to_string(record.CheckInterval));
    View->SetCheck(kCtlLogToFile, record.LogToFile != 0);
    View->SetCheck(kCtlStartUpdating, record.StartUpdating != 0);
    View->SetCheck(kCtlMinimizeToTray, record.MinimizeToTray != 0);
    View->SetCheck(kCtlUseHttps, Working.Store.UseHTTPS != 0);
    View->SetCheck(kCtlRunAtLogon, Working.Store.RunAtLogon != 0);
}

bool CGeneralPage::KillActive() {
    // Compared against kMinCheckInterval and kMaxCheckInterval; a value outside them keeps the
    // page with the interval edit focused.
    const long long minutes = plat::AtoiPrefix(View->GetText(kCtlInterval));
    if (minutes < kMinCheckInterval || minutes > kMaxCheckInterval)
        return Refuse(kIntervalRangeText, kCtlInterval);
    return true;
}

void CGeneralPage::Ok() {
    // The page was checked on leaving; the bounds only keep a value that slipped past in range.
    Working.Record.CheckInterval = ClampCheckInterval(plat::AtoiPrefix(View->GetText(kCtlInterval)));
    Working.Record.LogToFile = Flag(View->GetCheck(kCtlLogToFile));
    Working.Record.StartUpdating = Flag(View->GetCheck(kCtlStartUpdating));
    Working.Record.MinimizeToTray = Flag(View->GetCheck(kCtlMinimizeToTray));
    Working.Store.UseHTTPS = Flag(View->GetCheck(kCtlUseHttps));
    Working.Store.RunAtLogon = Flag(View->GetCheck(kCtlRunAtLogon));
}

// ---- "IP Detection"

void CDetectionPage::OnInitialise() {
    // The three detection controls and Test start disabled; the stored method below enables the
    // one it needs.
    View->SetLimit(kCtlCustomUrl, kStoreTextCapacity);
    View->SetText(kCtlCustomUrl, Working.Store.CustomURL);
    View->Enable(kCtlProvidedIp, false);
    View->Enable(kCtlCustomUrl, false);
    View->Enable(kCtlSelectIp, false);
    View->ClearList(kCtlSelectIp);
    // Without a test there is no address list, so the list shows the stored position alone, e.g.
    // position 1 reads "Use 2nd IP on the page."; a negative position leaves it empty.
    if (Working.Store.CustomURLPosition >= 0) {
        View->AddListItem(kCtlSelectIp, PositionEntryText(Working.Store.CustomURLPosition));
        View->SelectListItem(kCtlSelectIp, 0);
    }
    View->Enable(kCtlTest, false);

    const int32_t method = Working.Record.DetectionMethod;
    // An unknown stored method, e.g. 7, checks the Local radio, but only for display.
    ChosenMethod = (method == kMethodExternal || method == kMethodProvided || method == kMethodCustom)
                       ? method
                       : kMethodLocal;
    View->SetCheck(kCtlMethodLocal, ChosenMethod == kMethodLocal);
    View->SetCheck(kCtlMethodExternal, ChosenMethod == kMethodExternal);
    View->SetCheck(kCtlMethodProvided, ChosenMethod == kMethodProvided);
    View->SetCheck(kCtlMethodCustom, ChosenMethod == kMethodCustom);
    if (ChosenMethod == kMethodProvided) View->Enable(kCtlProvidedIp, true);
    if (ChosenMethod == kMethodCustom) View->Enable(kCtlCustomUrl, true);
    // The stored number itself, so OK keeps an unknown method as it was.
    ChosenMethod = method;

    View->SetText(kCtlProvidedIp, IpToText(Working.Record.ProvidedIP));
    View->SetCheck(kCtlRasOnly, Working.Store.RASOnly != 0);
    // Both flags are cleared after the URL edit is filled, so the page opens neither edited nor
    // untested.
    EditedFlag = false;
    UntestedFlag = false;

    View->SetLimit(kCtlIPv6Url, kStoreTextCapacity);
    View->SetText(kCtlIPv6Url, Working.Store.IPv6URL);
    const int32_t ipv6 = Working.Store.DetectIPv6;
    // A DetectIPv6 outside 0 to 2 shows as off.
    OnIPv6Choice(ipv6 >= kIPv6Off && ipv6 <= kIPv6Page ? ipv6 : kIPv6Off);
    // The stored number itself, so OK keeps a value this version does not know as it was.
    ChosenIPv6 = ipv6;
}

void CDetectionPage::OnIPv6Choice(int choice) {
    // A choice outside 0 to 2 checks no radio and disables the IPv6 URL edit.
    ChosenIPv6 = choice;
    for (int i = 0; i < 3; ++i) View->SetCheck(kIPv6Controls[i], i == choice);
    View->Enable(kCtlIPv6Url, choice == kIPv6Page);
}

void CDetectionPage::OnMethod(int method) {
    ChosenMethod = method;
    // Treats the four radio ids as consecutive from kCtlMethodLocal: the radio at offset method -
    // 1 is checked and the others are cleared.
    for (int control : {kCtlMethodLocal, kCtlMethodExternal, kCtlMethodProvided, kCtlMethodCustom})
        View->SetCheck(control, control - kCtlMethodLocal + 1 == method);
    // Custom keeps the Select IP list as the last test left it; Test comes back only while the URL
    // is untested.
    if (method == kMethodCustom) {
        View->Enable(kCtlCustomUrl, true);
        if (UntestedFlag) View->Enable(kCtlTest, true);
        View->Enable(kCtlProvidedIp, false);
        return;
    }
    // Any other method disables the custom controls; the provided-address edit is enabled only for
    // method 3.
    View->Enable(kCtlCustomUrl, false);
    View->Enable(kCtlTest, false);
    View->Enable(kCtlSelectIp, false);
    View->Enable(kCtlProvidedIp, method == kMethodProvided);
}

void CDetectionPage::OnUrlChanged() {
    // Any edit invalidates the last test: the found addresses go, Test is offered, and Ok stores
    // the URL only after a new successful test.
    View->Enable(kCtlTest, true);
    View->Enable(kCtlSelectIp, false);
    View->ClearList(kCtlSelectIp);
    EditedFlag = true;
    UntestedFlag = true;
}

void CDetectionPage::OnTest() {
    View->SetWaitCursor(true);
    View->ClearList(kCtlSelectIp);
    std::string page, errorText;
    Services.FetchTestPage(View->GetText(kCtlCustomUrl), page, errorText);
    // An empty reply counts as a failed test: UntestedFlag stays set, so KillActive keeps refusing
    // to leave while Custom is chosen.
    if (page.empty()) {
        View->SetWaitCursor(false);
        // A server that answers with nothing at all leaves no error text; an empty box would tell
        // the user nothing, and indeed no address was found.
        View->ShowMessage(errorText.empty() ? kNoAddressesText : errorText, EDialogMessage::kPlain);
        return;
    }
    const std::vector<std::string> found = Services.ScanPageAddresses(page);
    if (found.empty()) {
        View->SetWaitCursor(false);
        View->ShowMessage(kNoAddressesText, EDialogMessage::kPlain);
        return;
    }
    // The list keeps the scan's order, so the selected index that Ok stores is the address's
    // position on the page.
    for (const std::string& address : found) View->AddListItem(kCtlSelectIp, address);
    View->SelectListItem(kCtlSelectIp, 0);
    View->SetWaitCursor(false);
    // With several addresses the user must pick one from the dropped-down list; with one it stays
    // disabled and selected.
    if (found.size() > 1) {
        View->ShowMessage(kMultipleAddressesText, EDialogMessage::kPlain);
        View->Enable(kCtlSelectIp, true);
        View->DropDownList(kCtlSelectIp);
        View->Focus(kCtlSelectIp);
    } else {
        View->Enable(kCtlSelectIp, false);
    }
    // Only a test that found at least one address clears UntestedFlag.
    View->Enable(kCtlTest, false);
    UntestedFlag = false;
}

bool CDetectionPage::KillActive() {
    // Checked in order: an untested custom URL, then the provided address, then the IPv6 page URL;
    // the first failure is the one shown.
    if (UntestedFlag && ChosenMethod == kMethodCustom) return Refuse(kUntestedUrlText, kCtlCustomUrl);
    // Not a dotted quad (or 0.0.0.0) would store 0 and publish no usable address.
    if (ChosenMethod == kMethodProvided && ParseDottedQuad(Trimmed(View->GetText(kCtlProvidedIp))) == 0)
        return Refuse(kProvidedIpText, kCtlProvidedIp);
    if (ChosenIPv6 == kIPv6Page && !IsPageUrl(Trimmed(View->GetText(kCtlIPv6Url))))
        return Refuse(kIPv6UrlText, kCtlIPv6Url);
    return true;
}

void CDetectionPage::Ok() {
    Working.Record.DetectionMethod = ChosenMethod;
    // Parsed whatever the method, so a typed address is kept even when another method is chosen.
    Working.Record.ProvidedIP = ParseDottedQuad(Trimmed(View->GetText(kCtlProvidedIp)));
    Working.Store.RASOnly = Flag(View->GetCheck(kCtlRasOnly));
    // An edited but untested URL, which KillActive lets through when Custom is not chosen, is
    // dropped, and the stored URL and position stay.
    if (EditedFlag && !UntestedFlag) {
        Working.Store.CustomURL = Trimmed(View->GetText(kCtlCustomUrl));
        // The index of the chosen address in the test's list, which is in page order.
        Working.Store.CustomURLPosition = View->GetListSelection(kCtlSelectIp);
    }
    Working.Store.DetectIPv6 = ChosenIPv6;
    Working.Store.IPv6URL = Trimmed(View->GetText(kCtlIPv6Url));
}

// ---- "Proxy"

void CProxyPage::OnInitialise() {
    const SettingsRecord& record = Working.Record;
    View->SetCheck(kCtlUseProxy, record.UseProxy != 0);
    // The server and port edits are enabled only while the stored settings use the proxy;
    // OnUseProxy keeps them in step with the checkbox.
    View->Enable(kCtlProxyServer, record.UseProxy != 0);
    View->Enable(kCtlProxyPort, record.UseProxy != 0);
    View->SetText(kCtlProxyPort, std::to_string(record.ProxyPort));
    View->SetLimit(kCtlProxyServer, kProxyServerCapacity);
    View->SetText(kCtlProxyServer, record.ProxyServer);
}

void CProxyPage::OnUseProxy() {
    const bool on = View->GetCheck(kCtlUseProxy);
    View->Enable(kCtlProxyServer, on);
    View->Enable(kCtlProxyPort, on);
}

bool CProxyPage::KillActive() {
    // Checked also while the edits are disabled: the value is written back all the same.
    const std::string text = Trimmed(View->GetText(kCtlProxyPort));
    // Digits only after trimming: "", "8o" and "-1" are refused as not a number.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return Refuse(kPortNotNumberText, kCtlProxyPort, EDialogMessage::kProgramExclamation);
    // Leading zeros are skipped, so "00080" reads as 80 and "0000" passes as 0; more than five
    // significant digits, e.g. "123456", are refused before std::stol sees them, and "40000" fails
    // the kMaxProxyPort bound.
    const size_t significant = text.find_first_not_of('0');
    if (significant != std::string::npos &&
        (text.size() - significant > 5 || std::stol(text.substr(significant)) > kMaxProxyPort))
        return Refuse(kPortRangeText, kCtlProxyPort, EDialogMessage::kProgramExclamation);
    return true;
}

void CProxyPage::Ok() {
    Working.Record.UseProxy = Flag(View->GetCheck(kCtlUseProxy));
    // Cut to kProxyServerCapacity characters and, unlike the other texts, not trimmed.
    Working.Record.ProxyServer = View->GetText(kCtlProxyServer).substr(0, kProxyServerCapacity);
    Working.Record.ProxyPort = static_cast<int32_t>(plat::AtoiPrefix(View->GetText(kCtlProxyPort)));
}

// ---- "Offline IP"

void COfflinePage::OnInitialise() {
    View->SetCheck(kCtlGoOfflineOnExit, Working.Record.GoOfflineOnExit != 0);
    ShownText = IpToText(Working.Record.OfflineIP);
    View->SetText(kCtlOfflineIp, ShownText);
}

bool COfflinePage::KillActive() {
    const std::string text = Trimmed(View->GetText(kCtlOfflineIp));
    // Any address is accepted, 0.0.0.0 (the default) too; what reads as no address at all would
    // have the offline pass publish 0.0.0.0 without the user asking for it.
    if (ParseDottedQuad(text) == 0 && !IsDecimalDottedQuad(text)) return Refuse(kOfflineIpText, kCtlOfflineIp);
    return true;
}

void COfflinePage::Ok() {
    Working.Record.GoOfflineOnExit = Flag(View->GetCheck(kCtlGoOfflineOnExit));
    Working.Record.OfflineIP = ParseDottedQuad(Trimmed(View->GetText(kCtlOfflineIp)));
}

// ---- "E-Mail"

void CEmailPage::OnInitialise() {
    View->SetLimit(kCtlSmtpServer, kStoreTextCapacity);
    View->SetLimit(kCtlEmail, kStoreTextCapacity);
    View->SetText(kCtlSmtpServer, Working.Store.SMTPServer);
    View->SetText(kCtlEmail, Working.Store.Email);
    View->SetCheck(kCtlNotifyIp, Working.Store.NotifyIP != 0);
    View->SetCheck(kCtlNotifyError, Working.Store.NotifyError != 0);
    // Five characters are enough for 65535, the largest port KillActive accepts.
    View->SetLimit(kCtlSmtpPort, 5);
    View->SetText(kCtlSmtpPort, std::to_string(Working.Store.SMTPPort));
    View->ClearList(kCtlSmtpSecurity);
    for (const char* name : kSmtpSecurityNames) View->AddListItem(kCtlSmtpSecurity, name);
    const int security = Working.Store.SMTPSecurity;
    // A stored security outside 0 to 2 selects None.
    View->SelectListItem(kCtlSmtpSecurity, security >= 0 && security <= 2 ? security : 0);
    View->SetLimit(kCtlSmtpUser, kStoreTextCapacity);
    View->SetText(kCtlSmtpUser, Working.Store.SMTPUser);
    View->SetLimit(kCtlSmtpPassword, kStoreTextCapacity);
    View->SetText(kCtlSmtpPassword, Working.Store.SMTPPassword);
    View->SetLimit(kCtlWebhookUrl, kStoreTextCapacity);
    View->SetText(kCtlWebhookUrl, Working.Store.WebhookURL);
}

StoreValues CEmailPage::Typed() {
    // Starts from the working store, so fields this page has no control for are carried over
    // unchanged.
    StoreValues typed = Working.Store;
    typed.SMTPServer = View->GetText(kCtlSmtpServer);
    typed.Email = View->GetText(kCtlEmail);
    const std::string port = Trimmed(View->GetText(kCtlSmtpPort));
    // At most five digits keeps std::stoi in int range: "587" gives 587, "70000" gives 70000 for
    // KillActive to refuse, and "5x" or "" gives 0.
    const bool digits = !port.empty() && port.size() <= 5 && port.find_first_not_of("0123456789") == std::string::npos;
    typed.SMTPPort = digits ? std::stoi(port) : 0;
    const int security = View->GetListSelection(kCtlSmtpSecurity);
    // No selection (a negative index) counts as None.
    typed.SMTPSecurity = security < 0 ? 0 : security;
    typed.SMTPUser = View->GetText(kCtlSmtpUser);
    typed.SMTPPassword = View->GetText(kCtlSmtpPassword);
    // Only the webhook URL is trimmed; the server, address and login go as typed.
    typed.WebhookURL = Trimmed(View->GetText(kCtlWebhookUrl));
    return typed;
}

CSendResult CEmailPage::OnSendTest() {
    View->SetWaitCursor(true);
    // Sends with the typed values; nothing is written to the working copy.
    const CSendResult result = Services.SendTestMail(Typed());
    View->SetWaitCursor(false);
    View->ShowMessage(result.Text, EDialogMessage::kPlain);
    return result;
}

CSendResult CEmailPage::OnTestWebhook() {
    const std::string url = Trimmed(View->GetText(kCtlWebhookUrl));
    // An empty URL passes KillActive (no webhook) but gives nothing to test, so it is refused
    // here.
    if (!IsWebhookUrl(url) || url.empty()) {
        Refuse(kWebhookUrlText, kCtlWebhookUrl);
        // The failure carries the same text the message box showed, with kIncomplete as its kind.
        return CSendResult::Failure(ESendFailure::kIncomplete, kWebhookUrlText);
    }
    View->SetWaitCursor(true);
    const CSendResult result = Services.TestWebhook(url);
    View->SetWaitCursor(false);
    View->ShowMessage(result.Text, EDialogMessage::kPlain);
    return result;
}

bool CEmailPage::KillActive() {
    const StoreValues typed = Typed();
    // Typed gives 0 for a port that is no number, so that port fails here along with the
    // out-of-range ones.
    if (typed.SMTPPort < 1 || typed.SMTPPort > 65535) return Refuse(kSmtpPortText, kCtlSmtpPort);
    // A user name with security None (index 0) is refused; an all-blank name counts as no login.
    if (typed.SMTPSecurity == 0 && !Trimmed(typed.SMTPUser).empty()) return Refuse(kPlainLoginText, kCtlSmtpSecurity);
    if (!IsWebhookUrl(typed.WebhookURL)) return Refuse(kWebhookUrlText, kCtlWebhookUrl);
    return true;
}

void CEmailPage::Ok() {
    // Everything but the checkboxes comes from Typed, the same values KillActive checked when the
    // page was left.
    const StoreValues typed = Typed();
    Working.Store.SMTPServer = typed.SMTPServer;
    Working.Store.Email = typed.Email;
    Working.Store.NotifyIP = Flag(View->GetCheck(kCtlNotifyIp));
    Working.Store.NotifyError = Flag(View->GetCheck(kCtlNotifyError));
    Working.Store.SMTPPort = typed.SMTPPort;
    Working.Store.SMTPSecurity = typed.SMTPSecurity;
    Working.Store.SMTPUser = typed.SMTPUser;
    Working.Store.SMTPPassword = typed.SMTPPassword;
    Working.Store.WebhookURL = typed.WebhookURL;
}

// ---- "URL Guard"

void CGuardPage::OnInitialise() {
    View->SetCheck(kCtlUseGuard, Working.Store.UseGuard != 0);
    View->SetCheck(kCtlNotifyGuard, Working.Store.NotifyGuard != 0);
    View->SetLimit(kCtlGuardUrl, kStoreTextCapacity);
    View->SetText(kCtlGuardUrl, Working.Store.GuardURL);
}

void CGuardPage::Ok() {
    Working.Store.UseGuard = Flag(View->GetCheck(kCtlUseGuard));
    // Stored as typed, neither trimmed nor checked: this page has no KillActive of its own.
    Working.Store.GuardURL = View->GetText(kCtlGuardUrl);
    Working.Store.NotifyGuard = Flag(View->GetCheck(kCtlNotifyGuard));
}

// ---- the sheet

COptionsSheet::COptionsSheet(const CSettings& live, IOptionsServices& services) : Working(live) {
    // Pushed in EOptionsPage order, which the static_casts of General() to Guard() depend on;
    // every page shares the one working copy.
    Pages.emplace_back(new CGeneralPage(Working));
    Pages.emplace_back(new CDetectionPage(Working, services));
    Pages.emplace_back(new CProxyPage(Working));
    Pages.emplace_back(new COfflinePage(Working));
    Pages.emplace_back(new CEmailPage(Working, services));
    Pages.emplace_back(new CGuardPage(Working));
}

bool COptionsSheet::SwitchPage(int from, int to, IDialogView& toView) {
    // An index outside the sheet, e.g. -1 before any page was shown, or a page never shown skips
    // the check; the target is filled only on its first showing.
    if (from >= 0 && from < kPageCount && Page(from).Shown() && !Page(from).KillActive()) return false;
    Page(to).Initialise(toView);
    return true;
}

bool COptionsSheet::Ok(int active) {
    // Only the active page is checked: every other shown page passed KillActive when SwitchPage
    // left it.
    if (active >= 0 && active < kPageCount && Page(active).Shown() && !Page(active).KillActive()) return false;
    for (auto& page : Pages)
        if (page->Shown()) page->Ok();
    return true;
}
