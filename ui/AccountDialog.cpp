// ui/AccountDialog.cpp — the account dialog's decisions. UI thread only.
#include "ui/AccountDialog.h"

#include <algorithm>
#include <utility>

#include "engine/UrlEscape.h"
#include "platform/PlainText.h"

const char* const kNewAccountCaption = "New Account";
const char* const kEditAccountCaption = "Edit Account";
const char* const kBlankUserNameText = "Username cannot be blank.";
const char* const kBlankPasswordText = "Password cannot be blank.";
const char* const kPasswordCharText =
    "A password cannot contain the character \"<\": the accounts file cannot store it.";
const char* const kBlankHostNameText = "Host name cannot be blank.";
const char* const kUserNameColonText =
    "A user name cannot contain the character \":\" for this service: it would be read as the end of the "
    "user name.";
const char* const kHostNameCharText =
    "A host name cannot contain blanks, control characters or the characters \"@\", \"/\", \"?\", \"#\" "
    "and \"%\".";
const char* const kLongUserNameText = "Username is too long: the accounts file keeps at most 254 characters.";
const char* const kLongPasswordText = "Password is too long: the accounts file keeps at most 49 characters.";
const char* const kLongHostNameText = "Host name is too long: the accounts file keeps at most 254 characters.";

const char* const kBlankUrlText = "Update URL cannot be blank.";
const char* const kUrlSchemeText = "The update URL must begin with http:// or https://.";
const char* const kUrlHostText =
    "The update URL must name its host itself (not through a placeholder): the password goes only there.";
const char* const kLongUrlText = "Update URL is too long: at most 1024 characters.";
const char* const kBlankMarkersText = "Success markers cannot be blank.";
const char* const kUrlCharText = "The update URL cannot contain blanks or control characters.";

const char* const kHostNameLabel = "Hostname:";
const char* const kHostInDomainLabel = "Host (or @):";
const char* const kIPv6CheckText = "Also update the IPv6 address (AAAA record)";
const char* const kIPv6NoteText = "This service does not take IPv6 updates.";

namespace {

// An example of the full host name TZO expects in the "Hostname:" edit.
const char* const kHintExampleHost = "myhost.tzo.com";

// Characters no host name has, which would change the update URL around it.
bool HasUrlStructureCharacter(const std::string& text) {
    for (char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || c == ' ' || c == '@' || c == '/' || c == '?' || c == '#' || c == '%')
            return true;
    }
    return false;
}

std::string Trimmed(const std::string& text) {
    const char* const blanks = " \t\r\n\v\f";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

bool HasBlankOrControl(const std::string& text) {
    for (char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F) return true;
    }
    return false;
}

// A label without its colon and its note in brackets: "Token:" gives "Token", "Zone (optional):"
// gives "Zone".
std::string Bare(const std::string& label) {
    std::string bare = !label.empty() && label.back() == ':' ? label.substr(0, label.size() - 1) : label;
    const size_t note = bare.find(" (");
    if (note != std::string::npos && note > 0 && bare.back() == ')') bare.resize(note);
    return bare;
}

// A suffix list with a domain in it; a list holding only the custom entry tells a new row's user
// nothing.
bool HasNamedSuffix(const CServiceDef& service) {
    for (int i = 0; i < service.SuffixCount(); ++i)
        if (!service.SuffixAt(i, true).empty()) return true;
    return false;
}

}  // namespace

std::string AccountHintText() {
    return std::string("For TZO accounts:\nUsername = Email\nPassword = Key\nHostname = full host name (") +
           kHintExampleHost + ")";
}

std::string BlankEntryText(const std::string& label) {
    return Bare(label) + " cannot be blank.";
}

std::string LongEntryText(const std::string& label, int capacity) {
    return Bare(label) + " is too long: the accounts file keeps at most " + std::to_string(capacity) + " characters.";
}

std::string EntryCharText(const std::string& label) {
    return Bare(label) +
           " cannot contain blanks, control characters or the characters \"@\", \"/\", \"?\", \"#\" and \"%\".";
}

CAccountDialog::CAccountDialog(IDialogView& view, const CServiceTable& table, CAccount& account,
                               std::string caption)
    : View(view), Table(table), Account(account), Caption(std::move(caption)) {}

void CAccountDialog::SetLimits() {
    View.SetLimit(kCtlUserName, kUserNameCapacity);
    // Ulmeta.dat keeps 49 bytes of a password; the second file keeps any token.
    View.SetLimit(kCtlPassword, Selected.IsClassic() ? kPasswordCapacity : kTokenCapacity);
    View.SetLimit(kCtlHostName, kHostNameCapacity);
    View.SetLimit(kCtlZone, kHostNameCapacity);
    View.SetLimit(kCtlUpdateUrl, kUrlCapacity);
}

void CAccountDialog::ShowRowEntries(bool ipv6Wanted) {
    View.Show(kCtlUserName, Selected.TakesUserName());
    View.SetLabel(kCtlUserName, Selected.UserLabel);
    View.SetLabel(kCtlPassword, Selected.PasswordLabel);
    View.SetLabel(kCtlHostName, Selected.HostInUserDomain ? kHostInDomainLabel : kHostNameLabel);
    View.Enable(kCtlHostName, Selected.OwnHostName != 0);
    // The eleven keep their list as it always was, a lone " <-- Custom" included.
    View.Show(kCtlSuffix, Selected.IsClassic() || HasNamedSuffix(Selected));
    View.Show(kCtlZone, !Selected.ZoneLabel.empty());
    View.SetLabel(kCtlZone, Selected.ZoneLabel);
    for (int control : {kCtlUpdateUrl, kCtlMarkers, kCtlUrlPreview}) View.Show(control, Selected.OwnTemplate != 0);
    // A row without AAAA records shows the box off and says why.
    const bool ipv6 = Selected.SupportsIPv6 != 0;
    View.Enable(kCtlIPv6, ipv6);
    View.SetCheck(kCtlIPv6, ipv6 && ipv6Wanted);
    View.Show(kCtlIPv6Note, !ipv6);
    // The hint speaks of one of the eleven (TZO); a later row's lines would run into it.
    View.Show(kCtlHint, Selected.IsClassic());
}

std::string CAccountDialog::UrlPreview() {
    if (!Selected.OwnTemplate) return std::string();
    CAccount shown;
    shown.ServiceId = Selected.Id;
    shown.UrlTemplate = Trimmed(View.GetText(kCtlUpdateUrl));
    // A byte no one types stands for the password, so every place it lands can be masked.
    const std::string stand = "\x01";
    const CServiceDef service = ServiceForAccount(Table, shown);
    std::string url = service.ExpandTemplate(Trimmed(View.GetText(kCtlUserName)), stand, "%IP%",
                                             Trimmed(View.GetText(kCtlHostName)), 0);
    for (const char* form : {"%01", "\x01"}) {
        for (size_t at = url.find(form); at != std::string::npos; at = url.find(form, at + 3))
            url.replace(at, std::string(form).size(), "***");
    }
    return url;
}

void CAccountDialog::OnEntriesChanged() {
    View.SetText(kCtlUrlPreview, UrlPreview());
}

void CAccountDialog::Initialise() {
    View.ClearList(kCtlService);
    for (const CServiceDef& row : Table) View.AddListItem(kCtlService, row.Name);

    Selected = FindService(Table, Account.ServiceId);
    SetLimits();
    int index = -1;
    for (size_t i = 0; i < Table.size(); ++i) {
        if (Table[i].Id == Selected.Id) {
            index = static_cast<int>(i);
            break;
        }
    }
    View.SelectListItem(kCtlService, index);

    FillSuffixes();
    const bool known = Account.SuffixIndex >= 0 && Account.SuffixIndex < Selected.SuffixCount();
    View.SelectListItem(kCtlSuffix, known ? Account.SuffixIndex : -1);

    View.SetText(kCtlUserName, Account.UserName);
    View.SetText(kCtlPassword, Account.Password);
    View.SetText(kCtlHostName, Account.HostName);
    View.SetText(kCtlUpdateUrl, Account.UrlTemplate);
    View.SetText(kCtlMarkers, Account.Markers);
    View.SetText(kCtlZone, Account.Zone);
    OnEntriesChanged();
    View.SetText(kCtlIPv6, kIPv6CheckText);
    View.SetText(kCtlIPv6Note, kIPv6NoteText);
    ShowRowEntries(Account.IPv6 != 0);
    View.SetCaption(Caption);
    View.SetCheck(kCtlActive, Account.Active != 0);
    View.SetText(kCtlHint, AccountHintText());
}

void CAccountDialog::FillSuffixes() {
    View.ClearList(kCtlSuffix);
    for (int i = 0; i < Selected.SuffixCount(); ++i) View.AddListItem(kCtlSuffix, Selected.SuffixAt(i, false));
}

void CAccountDialog::OnServiceChanged(int index) {
    if (index < 0 || static_cast<size_t>(index) >= Table.size()) return;
    // The user's tick goes along to another row with AAAA records; after a row without them the
    // account's own choice comes back.
    const bool ipv6Wanted = Selected.SupportsIPv6 ? View.GetCheck(kCtlIPv6) : Account.IPv6 != 0;
    Selected = Table[static_cast<size_t>(index)];
    SetLimits();
    FillSuffixes();
    View.SelectListItem(kCtlSuffix, 0);
    OnEntriesChanged();
    ShowRowEntries(ipv6Wanted);
}

void CAccountDialog::OnUserNameChanged() {
    if (!Selected.OwnHostName) View.SetText(kCtlHostName, View.GetText(kCtlUserName));
}

void CAccountDialog::Store(const std::string& user, const std::string& password, const std::string& host, int suffix,
                           const std::string& zone) {
    Account.UserName = user;
    Account.Password = password;
    Account.HostName = host;
    Account.ServiceId = Selected.Id;
    Account.SuffixIndex = suffix;
    Account.Active = View.GetCheck(kCtlActive) ? 1 : 0;
    Account.IPv6 = Selected.SupportsIPv6 && View.GetCheck(kCtlIPv6) ? 1 : 0;
    // What another row took (a Custom account moved to a built-in row) is not kept.
    Account.Zone = zone;
    if (!Selected.OwnTemplate) {
        Account.UrlTemplate.clear();
        Account.Markers.clear();
    }
}

bool CAccountDialog::OnOk() {
    std::string user = Trimmed(View.GetText(kCtlUserName));
    const std::string password = Trimmed(View.GetText(kCtlPassword));
    std::string host = View.GetText(kCtlHostName);
    if (!Selected.OwnHostName) host = user;
    host = Trimmed(host);

    const auto refuse = [this](const std::string& text, int control) {
        View.ShowMessage(text, EDialogMessage::kPlain);
        View.Focus(control);
        return false;
    };
    if (!Selected.IsClassic()) {
        // The rows of the second file: entries named by the row, no "<" rule (the file keeps any
        // byte), and the host name where the row takes no user name.
        // A URL of the user's own may carry its credentials itself: user name and password are then
        // not needed.
        const bool ownTemplate = Selected.OwnTemplate != 0;
        if (Selected.TakesUserName() && user.empty() && !ownTemplate)
            return refuse(BlankEntryText(Selected.UserLabel), kCtlUserName);
        if (user.size() > static_cast<size_t>(kUserNameCapacity))
            return refuse(LongEntryText(Selected.UserLabel, kUserNameCapacity), kCtlUserName);
        if (password.empty() && !ownTemplate) return refuse(BlankEntryText(Selected.PasswordLabel), kCtlPassword);
        if (password.size() > static_cast<size_t>(kTokenCapacity))
            return refuse(LongEntryText(Selected.PasswordLabel, kTokenCapacity), kCtlPassword);
        // A full name typed where only the part before the row's one domain belongs.
        const std::string suffix = Selected.SuffixCount() == 1 ? Selected.SuffixAt(0, true) : std::string();
        if (!suffix.empty() && host.size() >= suffix.size() &&
            host.compare(host.size() - suffix.size(), suffix.size(), suffix) == 0)
            host.resize(host.size() - suffix.size());
        if (host.empty()) return refuse(kBlankHostNameText, kCtlHostName);
        if (host.size() > static_cast<size_t>(kHostNameCapacity)) return refuse(kLongHostNameText, kCtlHostName);
        // The zone is optional; where given it is a name, as the host is.
        std::string zone;
        if (!Selected.ZoneLabel.empty()) {
            zone = Trimmed(View.GetText(kCtlZone));
            if (zone.size() > static_cast<size_t>(kHostNameCapacity))
                return refuse(LongEntryText(Selected.ZoneLabel, kHostNameCapacity), kCtlZone);
            if (HasUrlStructureCharacter(zone)) return refuse(EntryCharText(Selected.ZoneLabel), kCtlZone);
        }
        const std::string url = Trimmed(View.GetText(kCtlUpdateUrl));
        const std::string markers = View.GetText(kCtlMarkers);
        if (ownTemplate) {
            if (url.empty()) return refuse(kBlankUrlText, kCtlUpdateUrl);
            if (url.size() > static_cast<size_t>(kUrlCapacity)) return refuse(kLongUrlText, kCtlUpdateUrl);
            if (!IsWebUrl(url)) return refuse(kUrlSchemeText, kCtlUpdateUrl);
            const std::string urlHost = TemplateHost(url);
            if (urlHost.empty() || urlHost.find('%') != std::string::npos) return refuse(kUrlHostText, kCtlUpdateUrl);
            // The template is sent as the request line's target: a blank or a line end would end it.
            if (HasBlankOrControl(url)) return refuse(kUrlCharText, kCtlUpdateUrl);
            if (SplitMarkers(markers).empty()) return refuse(kBlankMarkersText, kCtlMarkers);
        }
        if (!Selected.TakesUserName()) user = host;
        // As for the eleven: a user name sent as Basic credentials cannot hold the ":" the server
        // splits them at.
        const std::string usedTemplate = ownTemplate ? url : Selected.UrlTemplate;
        if (usedTemplate.find("%UID%") != std::string::npos && user.find(':') != std::string::npos)
            return refuse(kUserNameColonText, Selected.TakesUserName() ? kCtlUserName : kCtlHostName);
        if (ownTemplate) {
            Account.UrlTemplate = url;
            Account.Markers = plat::TrimBlanks(markers);
        }
        Store(user, password, host, std::max(View.GetListSelection(kCtlSuffix), 0), zone);
        return true;
    }
    if (user.empty()) return refuse(kBlankUserNameText, kCtlUserName);
    // The edits stop typing at these limits; a longer text (the native commands, a paste past a
    // limit) is refused rather than cut, so nothing is saved that is not what was given.
    if (user.size() > static_cast<size_t>(kUserNameCapacity)) return refuse(kLongUserNameText, kCtlUserName);
    // Where the template sends the user name as Basic credentials ("%UID%:%PASS%@"), the server
    // splits them at the first ":".
    if (Selected.UrlTemplate.find("%UID%") != std::string::npos && user.find(':') != std::string::npos)
        return refuse(kUserNameColonText, kCtlUserName);
    if (password.empty()) return refuse(kBlankPasswordText, kCtlPassword);
    if (password.size() > static_cast<size_t>(kPasswordCapacity)) return refuse(kLongPasswordText, kCtlPassword);
    // The file keeps a password as a zero-terminated string of bytes lowered by 60: a "<" would
    // become the terminator and the password would read back cut short.
    if (password.find('<') != std::string::npos) return refuse(kPasswordCharText, kCtlPassword);
    if (Selected.OwnHostName && host.empty()) return refuse(kBlankHostNameText, kCtlHostName);
    if (host.size() > static_cast<size_t>(kHostNameCapacity)) return refuse(kLongHostNameText, kCtlHostName);
    // Where the host name is the user name, the user name is sent escaped and may hold anything.
    if (Selected.OwnHostName && HasUrlStructureCharacter(host)) return refuse(kHostNameCharText, kCtlHostName);

    Store(user, password, host, View.GetListSelection(kCtlSuffix), std::string());
    return true;
}
