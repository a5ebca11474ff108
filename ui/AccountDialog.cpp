// ui/AccountDialog.cpp — the account dialog's decisions. UI thread only.
#include "ui/AccountDialog.h"

#include <utility>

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

}  // namespace

std::string AccountHintText() {
    return std::string("For TZO accounts:\nUsername = Email\nPassword = Key\nHostname = full host name (") +
           kHintExampleHost + ")";
}

CAccountDialog::CAccountDialog(IDialogView& view, const CServiceTable& table, CAccount& account,
                               std::string caption)
    : View(view), Table(table), Account(account), Caption(std::move(caption)) {}

void CAccountDialog::Initialise() {
    View.SetLimit(kCtlUserName, kUserNameCapacity);
    View.SetLimit(kCtlPassword, kPasswordCapacity);
    View.SetLimit(kCtlHostName, kHostNameCapacity);
    View.ClearList(kCtlService);
    for (const CServiceDef& service : Table) View.AddListItem(kCtlService, service.Name);

    Selected = FindService(Table, Account.ServiceId);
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
    if (!Selected.OwnHostName) View.Enable(kCtlHostName, false);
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
    Selected = FindService(Table, Table[static_cast<size_t>(index)].Id);
    FillSuffixes();
    View.SelectListItem(kCtlSuffix, 0);
    View.Enable(kCtlHostName, Selected.OwnHostName != 0);
}

void CAccountDialog::OnUserNameChanged() {
    if (!Selected.OwnHostName) View.SetText(kCtlHostName, View.GetText(kCtlUserName));
}

bool CAccountDialog::OnOk() {
    const std::string user = Trimmed(View.GetText(kCtlUserName));
    const std::string password = Trimmed(View.GetText(kCtlPassword));
    std::string host = View.GetText(kCtlHostName);
    if (!Selected.OwnHostName) host = user;
    host = Trimmed(host);

    const auto refuse = [this](const char* text, int control) {
        View.ShowMessage(text, EDialogMessage::kPlain);
        View.Focus(control);
        return false;
    };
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

    Account.UserName = user;
    Account.Password = password;
    Account.HostName = host;
    Account.ServiceId = Selected.Id;
    Account.SuffixIndex = View.GetListSelection(kCtlSuffix);
    Account.Active = View.GetCheck(kCtlActive) ? 1 : 0;
    return true;
}
