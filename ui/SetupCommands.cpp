// ui/SetupCommands.cpp — command-line forms over the dialogs' presenters.
#include "ui/SetupCommands.h"

#include "ui/Notifier.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "app/MainPresenter.h"
#include "engine/CloudflareUpdate.h"
#include "engine/IPv6Rows.h"
#include "engine/IpText.h"
#include "engine/UrlEscape.h"
#include "ui/AccountDialog.h"
#include "ui/MemoryDialogView.h"
#include "platform/PlainText.h"

namespace {

// Splits at the first '=': the name must be non-empty, the value may be empty or hold further '='.
// For example "url=a=b" gives name "url" and value "a=b", while "=x" and "x" are refused.
bool SplitAssignment(const std::string& argument, std::string& name, std::string& value) {
    const size_t equals = argument.find('=');
    if (equals == std::string::npos || equals == 0) return false;
    name = argument.substr(0, equals);
    value = argument.substr(equals + 1);
    return true;
}

// Compares letter by letter, ignoring case. The size check comes first, so std::equal never reads
// past the end of b. Each char goes through unsigned char before tolower.
bool SameText(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Takes decimal digits only. Nine at most, so stoul cannot overflow. Maps the 1-based row shown by
// "list" to a 0-based index: "3" with count 5 gives row 2, and "0" or "6" are refused. With count
// 0 every text is refused, and "007" reads as 7.
bool ParseRow(const std::string& text, size_t count, size_t& row) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 9) return false;
    const size_t number = std::stoul(text);
    if (number < 1 || number > count) return false;
    row = number - 1;
    return true;
}

// Only the exact texts "1" and "0" are taken; on refusal the flag keeps its old value.
bool ParseFlag(const std::string& text, bool& flag) {
    if (text == "1") flag = true;
    else if (text == "0") flag = false;
    else return false;
    return true;
}

// A refusal with one message: Output stays empty and Changed stays false.
CSetupOutcome Refused(const std::string& message) {
    CSetupOutcome outcome;
    outcome.Kind = ESetupFailure::kRefused;
    outcome.Errors.push_back(message);
    return outcome;
}

// A test send's outcome: its boxes on standard output when it was sent, else on standard error;
// a value the page refused before trying counts as refused.
CSetupOutcome SendOutcome(const CSendResult& sent, const std::vector<std::string>& boxes) {
    // The failure mapping: kIncomplete becomes kRefused, and any other failing kind becomes
    // kNotSent. The same boxes go to Output or to Errors, never both.
    CSetupOutcome outcome;
    if (!sent.Ok())
        outcome.Kind = sent.Kind == ESendFailure::kIncomplete ? ESetupFailure::kRefused : ESetupFailure::kNotSent;
    (sent.Ok() ? outcome.Output : outcome.Errors) = boxes;
    return outcome;
}

// A text given for an edit must fit it: the dialogs' edits stop typing at their limit, and here
// nothing may be cut without a word.
bool Fits(CMemoryDialogView& view, int control, const std::string& text) {
    // A negative limit counts as none, so any text fits. The size is counted in bytes.
    const int limit = view.Limit(control);
    return limit < 0 || text.size() <= static_cast<size_t>(limit);
}

// Any nonzero value reads as active.
std::string ActiveText(int32_t active) {
    return active ? "active" : "inactive";
}

// ---- accounts

// Why a zone cannot stand for a row's account, or "" when it can: it is a name (no blank, no
// character that would change a URL), it fits, and it holds the host name. A row without a zone
// entry leaves any zone of an earlier row behind.
std::string ZoneProblem(const CServiceDef& row, const std::string& zone, const std::string& host) {
    // An empty zone, or a row with no zone entry, passes without any check.
    if (row.ZoneLabel.empty() || zone.empty()) return std::string();
    if (zone.size() > static_cast<size_t>(kHostNameCapacity))
        return "zone is too long: at most " + std::to_string(kHostNameCapacity) + " characters";
    for (const char c : zone) {
        const unsigned char byte = static_cast<unsigned char>(c);
        // Refused: every byte up to the blank (control characters and space), DEL, and the
        // characters with a meaning in a URL. Bytes above 0x7F pass this loop.
        if (byte <= ' ' || byte == 0x7F || c == '@' || c == '/' || c == '?' || c == '#' || c == '%' || c == '&')
            return "zone \"" + zone + "\" is not a domain name";
    }
    // Whether the zone holds the host is left to ZoneHoldsName; this function only words the
    // refusal.
    if (!ZoneHoldsName(zone, host))
        return "the host name " + host + " is not in the zone " + zone + " (give the zone that holds it, or none)";
    return std::string();
}

// The account's AAAA flag after the dialog's fields: wanted (asked for, or kept from before) and
// taken where the row keeps an AAAA record (a Custom row's template must name %IP6%). Asked for
// where it cannot be, it refuses; kept from before, it goes off with a note.
CSetupOutcome KeepIPv6(const CServiceDef& service, bool wanted, bool asked, CAccount& account, CSetupOutcome outcome) {
    // When the flag is not wanted, why stays empty, so the flag ends at 0 with no note and no
    // refusal.
    std::string why;
    if (wanted && !service.SupportsIPv6)
        why = service.Name + " keeps no AAAA record";
    else if (wanted && service.OwnTemplate && !TemplateTakesIPv6(account.UrlTemplate))
        why = "the update URL names no " + std::string(kIPv6Placeholder) + " for the IPv6 address";
    // A refusal starts a fresh outcome, so notes gathered in the outcome passed in are dropped.
    // account.IPv6 is not written on this path.
    if (!why.empty() && asked) return Refused("ipv6=1 cannot be set: " + why + " (see: ulmeta providers)");
    if (!why.empty()) outcome.Output.push_back("note: " + why + "; ipv6 is now 0");
    // For example, wanted on a row that supports IPv6 and has no own template gives 1. Wanted on a
    // Custom row whose template lacks the placeholder gives 0 and the note.
    account.IPv6 = wanted && why.empty() ? 1 : 0;
    return outcome;
}

// Gathers the FIELD=VALUE words and then drives the account dialog over an in-memory view in a
// fixed order, as a user would. The dialog's OnOk writes the account. The callers pass a fresh or
// copied account and keep it only when the outcome is Ok.
CSetupOutcome FillAccount(const std::vector<std::string>& fields, const CServiceTable& table, CAccount& account,
                          bool isNew) {
    // A field given twice keeps its last value. The order of the words does not matter, because
    // the steps below follow their own order.
    std::map<std::string, std::string> given;
    for (const std::string& field : fields) {
        std::string name, value;
        if (!SplitAssignment(field, name, value)) return Refused("expected FIELD=VALUE, not \"" + field + "\"");
        static const char* const known[] = {"service", "user",    "password", "host", "suffix",
                                            "active",  "url",     "markers",  "zone", "ipv6"};
        if (std::find_if(std::begin(known), std::end(known), [&](const char* k) { return name == k; }) ==
            std::end(known))
            return Refused("unknown field \"" + name +
                           "\" (service, user, password, host, suffix, active, url, markers, zone, ipv6)");
        given[name] = value;
    }

    CMemoryDialogView view;
    // Initialise fills the view from the account, so an edit starts from the stored values and
    // changes only the given fields.
    CAccountDialog dialog(view, table, account, isNew ? kNewAccountCaption : kEditAccountCaption);
    dialog.Initialise();
    CSetupOutcome outcome;
    // In the order a user goes through the dialog: the provider first, as it resets the suffix.
    if (given.count("service")) {
        const std::string& wanted = given["service"];
        int row = -1;
        // The dialog lists every row: list positions are table positions.
        for (size_t i = 0; i < table.size(); ++i)
            if (SameText(table[i].Name, wanted) || std::to_string(table[i].Id) == wanted) row = static_cast<int>(i);
        if (row < 0) {
            std::string names;
            for (const CServiceDef& service : table) names += (names.empty() ? "" : ", ") + service.Name;
            return Refused("unknown service \"" + wanted + "\" (" + names + ")");
        }
        // Selecting the item and then calling OnServiceChanged is the pair of steps the window
        // takes. Every later check reads the newly selected service.
        view.SelectListItem(kCtlService, row);
        dialog.OnServiceChanged(row);
    }
    const struct {
        const char* Field;
        int Control;
    } edits[] = {{"user", kCtlUserName}, {"password", kCtlPassword}, {"host", kCtlHostName},
                 {"url", kCtlUpdateUrl}, {"markers", kCtlMarkers}};
    // These checks run after any service= change, so url= passes when the same command selects an
    // own-template row.
    for (const char* field : {"url", "markers"}) {
        if (given.count(field) && !dialog.SelectedService().OwnTemplate)
            return Refused(dialog.SelectedService().Name + " takes no " + field + "= (see: ulmeta providers)");
    }
    if (given.count("zone") && dialog.SelectedService().ZoneLabel.empty())
        return Refused(dialog.SelectedService().Name + " takes no zone= (see: ulmeta providers)");
    for (const auto& edit : edits) {
        if (!given.count(edit.Field)) continue;
        const std::string& text = given[edit.Field];
        // A refusal here can leave earlier edits set in the view, but the account is written only
        // by OnOk, so nothing is kept.
        if (!Fits(view, edit.Control, text))
            return Refused(std::string(edit.Field) + " is too long: at most " +
                           std::to_string(view.Limit(edit.Control)) + " characters");
        view.SetText(edit.Control, text);
        // Only the user name gets a change call at once; the other edits are read by
        // OnEntriesChanged below.
        if (edit.Control == kCtlUserName) dialog.OnUserNameChanged();
    }
    // Checked after the text is set; the refusal discards everything anyway.
    if (given.count("user") && !dialog.SelectedService().TakesUserName())
        return Refused(dialog.SelectedService().Name + " takes no user name (see: ulmeta providers)");
    // host= on a row without a host name of its own is only a note, not a refusal.
    if (given.count("host") && !dialog.SelectedService().OwnHostName)
        outcome.Output.push_back("note: " + dialog.SelectedService().Name +
                                 " takes the user name as host name; host= is not used");
    if (given.count("suffix")) {
        const std::string& wanted = given["suffix"];
        // The suffix list is read after any service change, so the choices are those of the
        // selected provider.
        const CMemoryDialogView::CList& suffixes = view.List(kCtlSuffix);
        int position = -1;
        // Matches the item text ignoring case, or the 0-based position in decimal, unlike rows,
        // which count from 1. For example "1" picks the second suffix.
        for (size_t i = 0; i < suffixes.Items.size(); ++i)
            if (SameText(suffixes.Items[i], wanted) || std::to_string(i) == wanted) position = static_cast<int>(i);
        if (position < 0) {
            std::string list;
            for (size_t i = 0; i < suffixes.Items.size(); ++i)
                list += (list.empty() ? "" : ", ") + std::to_string(i) + " \"" + suffixes.Items[i] + "\"";
            return Refused("unknown suffix \"" + wanted + "\" for " + dialog.SelectedService().Name + " (" + list + ")");
        }
        view.SelectListItem(kCtlSuffix, position);
    }
    if (given.count("active")) {
        bool active = false;
        if (!ParseFlag(given["active"], active)) return Refused("active must be 0 or 1");
        view.SetCheck(kCtlActive, active);
    }
    // Starts from the stored flag, so an edit without ipv6= keeps it ("kept from before" in
    // KeepIPv6).
    bool ipv6 = account.IPv6 != 0;
    if (given.count("ipv6") && !ParseFlag(given["ipv6"], ipv6)) return Refused("ipv6 must be 0 or 1");
    // Called once, after every entry is set and before OnOk, as the dialog sees entries change.
    dialog.OnEntriesChanged();
    // The zone is no entry of the dialog's window yet: it is checked here, against the host name
    // the dialog took, and written only when the rest passed.
    const std::string zone = given.count("zone") ? plat::TrimBlanks(given["zone"]) : account.Zone;
    // The snapshot lets a zone refusal undo what OnOk already wrote into the account.
    const CAccount before = account;
    if (!dialog.OnOk()) {
        outcome.Kind = ESetupFailure::kRefused;
        // The messages the dialog would have shown become the errors.
        outcome.Errors = view.MessageTexts();
        return outcome;
    }
    // Also runs when the new row has no zone entry but a zone is kept: ZoneProblem then passes and
    // the zone is cleared. So moving an account to such a row drops its zone.
    if (!dialog.SelectedService().ZoneLabel.empty() || !zone.empty()) {
        const std::string problem = ZoneProblem(dialog.SelectedService(), zone, account.HostName);
        if (!problem.empty()) {
            account = before;
            return Refused(problem);
        }
        account.Zone = dialog.SelectedService().ZoneLabel.empty() ? std::string() : zone;
    }
    // Only own-template rows show the filled-in update URL.
    if (dialog.SelectedService().OwnTemplate) outcome.Output.push_back("update URL: " + view.GetText(kCtlUrlPreview));
    // Runs last, because the template it checks is the one OnOk wrote.
    return KeepIPv6(dialog.SelectedService(), ipv6, given.count("ipv6") != 0, account, outcome);
}

std::string Lowered(const std::string& text) {
    std::string lowered = text;
    for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lowered;
}

// "Token:" gives "token".
std::string FieldWord(const std::string& label) {
    // Lowers the whole label and drops one trailing colon.
    std::string word = Lowered(label);
    if (!word.empty() && word.back() == ':') word.pop_back();
    return word;
}

// The fields `account add` takes for a row, each with what it means there.
std::string ProviderFields(const CServiceDef& row) {
    // Words each field for a row; the fields are separated by single blanks.
    std::string fields;
    // Own-template rows get one fixed line, whatever their labels.
    if (row.OwnTemplate)
        return "url=template markers=list user=username(optional) password=password(optional) host=full-name"
               " ipv6=0|1(url-names-%IP6%)";
    // The field words come from the row's own labels, so they follow the wording the dialog shows.
    if (row.TakesUserName()) fields += "user=" + FieldWord(row.UserLabel) + " ";
    fields += "password=" + FieldWord(row.PasswordLabel);
    // Set only when the row has exactly one suffix; otherwise it stays empty.
    const std::string onlySuffix = row.SuffixCount() == 1 ? row.SuffixAt(0, true) : std::string();
    // Without a host name of its own, the user name is the host name.
    if (row.OwnHostName) {
        // The first matching case wins: a name in the user's domain, then a single named suffix,
        // then several suffixes, and otherwise a full name.
        if (row.HostInUserDomain) fields += " host=name-in-domain(@-for-the-domain)";
        else if (!onlySuffix.empty()) fields += " host=name(" + onlySuffix + ")";
        else if (row.SuffixCount() > 1) fields += " host=name";
        else fields += " host=full-name";
    }
    // For example, 10 suffixes give " suffix=0-9".
    if (row.SuffixCount() > 1) fields += " suffix=0-" + std::to_string(row.SuffixCount() - 1);
    if (!row.ZoneLabel.empty()) fields += " zone=zone(optional)";
    if (row.SupportsIPv6) fields += " ipv6=0|1";
    return fields;
}

// Tab-separated, with the row counted from 1 as "edit" and "delete" take it.
std::string AccountLine(size_t row, const CServiceTable& table, const CAccount& account) {
    return std::to_string(row + 1) + "\t" + FindService(table, account.ServiceId).Name + "\t" +
           FullHostName(table, account) + "\t" + account.UserName + "\t" + ActiveText(account.Active) + "\t" +
           account.StatusText;
}

// ---- options

enum class EKind { kText, kCheck, kMethod, kCustomUrl, kPosition, kChoice, kIPv6Choice };

// One settable option. Page indexes both the sheet's pages and the view array in RunOptionCommand.
// Control is 0 for the kinds handled by a presenter call instead of a control.
struct COptionField {
    const char* Name;
    int Page;
    int Control;
    EKind Kind;
};

// The table order is the order OptionNames gives. Names are looked up ignoring case.
const COptionField kOptionFields[] = {
    {"CheckInterval", kPageGeneral, kCtlInterval, EKind::kText},
    {"LogToFile", kPageGeneral, kCtlLogToFile, EKind::kCheck},
    {"StartUpdating", kPageGeneral, kCtlStartUpdating, EKind::kCheck},
    {"MinimizeToTray", kPageGeneral, kCtlMinimizeToTray, EKind::kCheck},
    {"UseHTTPS", kPageGeneral, kCtlUseHttps, EKind::kCheck},
    {"RASOnly", kPageDetection, kCtlRasOnly, EKind::kCheck},
    {"DetectionMethod", kPageDetection, 0, EKind::kMethod},
    {"ProvidedIP", kPageDetection, kCtlProvidedIp, EKind::kText},
    {"CustomURL", kPageDetection, kCtlCustomUrl, EKind::kCustomUrl},
    {"CustomURLPosition", kPageDetection, kCtlSelectIp, EKind::kPosition},
    {"DetectIPv6", kPageDetection, 0, EKind::kIPv6Choice},
    {"IPv6URL", kPageDetection, kCtlIPv6Url, EKind::kText},
    {"UseProxy", kPageProxy, kCtlUseProxy, EKind::kCheck},
    {"ProxyServer", kPageProxy, kCtlProxyServer, EKind::kText},
    {"ProxyPort", kPageProxy, kCtlProxyPort, EKind::kText},
    {"OfflineIP", kPageOffline, kCtlOfflineIp, EKind::kText},
    {"GoOfflineOnExit", kPageOffline, kCtlGoOfflineOnExit, EKind::kCheck},
    {"SMTPServer", kPageEmail, kCtlSmtpServer, EKind::kText},
    {"Email", kPageEmail, kCtlEmail, EKind::kText},
    {"NotifyIP", kPageEmail, kCtlNotifyIp, EKind::kCheck},
    {"NotifyError", kPageEmail, kCtlNotifyError, EKind::kCheck},
    {"SMTPPort", kPageEmail, kCtlSmtpPort, EKind::kText},
    {"SMTPSecurity", kPageEmail, kCtlSmtpSecurity, EKind::kChoice},
    {"SMTPUser", kPageEmail, kCtlSmtpUser, EKind::kText},
    {"SMTPPassword", kPageEmail, kCtlSmtpPassword, EKind::kText},
    {"WebhookURL", kPageEmail, kCtlWebhookUrl, EKind::kText},
    {"UseGuard", kPageGuard, kCtlUseGuard, EKind::kCheck},
    {"GuardURL", kPageGuard, kCtlGuardUrl, EKind::kText},
    {"NotifyGuard", kPageGuard, kCtlNotifyGuard, EKind::kCheck},
};

// Returns the first entry whose name matches ignoring case, or nullptr for an unknown name.
const COptionField* FindOption(const std::string& name) {
    for (const COptionField& field : kOptionFields)
        if (SameText(field.Name, name)) return &field;
    return nullptr;
}

std::string OptionNames() {
    std::string names;
    for (const COptionField& field : kOptionFields) names += (names.empty() ? "" : ", ") + std::string(field.Name);
    return names;
}

}  // namespace

CSetupOutcome RunAccountCommand(const std::vector<std::string>& arguments, const CServiceTable& table,
                                std::vector<CAccount>& accounts) {
    const std::string verb = arguments.empty() ? std::string() : arguments[0];
    // "list" takes no further words; "list x" falls through to the usage refusal.
    if (verb == "list" && arguments.size() == 1) {
        CSetupOutcome outcome;
        for (size_t row = 0; row < accounts.size(); ++row) outcome.Output.push_back(AccountLine(row, table, accounts[row]));
        if (accounts.empty()) outcome.Output.push_back("no accounts");
        return outcome;
    }
    if (verb == "add") {
        // A fresh account from the template; it is appended only when FillAccount succeeds.
        CAccount account = NewAccountTemplate();
        CSetupOutcome outcome =
            FillAccount(std::vector<std::string>(arguments.begin() + 1, arguments.end()), table, account, true);
        if (!outcome.Ok()) return outcome;
        // An account added inactive has its status reset.
        if (!account.Active) ResetAccountStatus(account);
        account.ReleaseHold();
        accounts.push_back(account);
        outcome.Changed = true;
        outcome.Output.push_back("added " + AccountLine(accounts.size() - 1, table, account));
        return outcome;
    }
    // "edit ROW" with no fields still goes through the dialog and OnOk, and it resets the status.
    if ((verb == "edit" || verb == "delete") && arguments.size() >= 2) {
        size_t row = 0;
        if (!ParseRow(arguments[1], accounts.size(), row))
            return Refused("Select an account from the list and try again. (rows 1 to " +
                           std::to_string(accounts.size()) + "; see: ulmeta account list)");
        if (verb == "delete") {
            // Extra words after the row are refused only after the row itself was found valid.
            if (arguments.size() != 2) return Refused("usage: ulmeta account delete ROW");
            CSetupOutcome outcome;
            outcome.Output.push_back("removed " + AccountLine(row, table, accounts[row]));
            // Later rows move up by one, so row numbers from an earlier "list" shift.
            accounts.erase(accounts.begin() + static_cast<std::ptrdiff_t>(row));
            outcome.Changed = true;
            return outcome;
        }
        // The edit works on a copy, so a refusal leaves the stored account untouched.
        CAccount copy = accounts[row];
        CSetupOutcome outcome =
            FillAccount(std::vector<std::string>(arguments.begin() + 2, arguments.end()), table, copy, false);
        if (!outcome.Ok()) return outcome;
        // Every successful edit resets the status, whether or not the account is active.
        ResetAccountStatus(copy);
        copy.ReleaseHold();
        accounts[row] = copy;
        outcome.Changed = true;
        outcome.Output.push_back("changed " + AccountLine(row, table, copy));
        return outcome;
    }
    return Refused(
        "usage: ulmeta account list | add FIELD=VALUE... | edit ROW FIELD=VALUE... | delete ROW "
        "(fields: service, user, password, host, suffix, active, url, markers, zone, ipv6)");
}

std::vector<std::string> ProviderLines(const CServiceTable& table) {
    std::vector<std::string> lines;
    // Each line gives the id, the name and the field words, separated by tabs.
    for (const CServiceDef& row : table)
        lines.push_back(std::to_string(row.Id) + "\t" + row.Name + "\t" + ProviderFields(row));
    return lines;
}

CSetupOutcome RunOptionCommand(const std::vector<std::string>& assignments, CSettings& settings,
                               IOptionsServices& services) {
    if (assignments.empty()) return Refused("usage: ulmeta option NAME=VALUE... (names: " + OptionNames() + ")");
    // The sheet works on the settings it was given. The settings are replaced only at the end,
    // once every page has passed.
    COptionsSheet sheet(settings, services);
    // One in-memory view per page, indexed by page number.
    CMemoryDialogView views[kPageCount];
    // Held back because the list of addresses to choose from exists only after the test below.
    std::string position;  // CustomURLPosition, applied after the test
    bool urlGiven = false;
    for (const std::string& assignment : assignments) {
        std::string name, value;
        if (!SplitAssignment(assignment, name, value)) return Refused("expected NAME=VALUE, not \"" + assignment + "\"");
        const COptionField* field = FindOption(name);
        if (!field) return Refused("unknown option \"" + name + "\" (" + OptionNames() + ")");
        // The page's view is initialised before each assignment that uses that page.
        sheet.Page(field->Page).Initialise(views[field->Page]);
        CMemoryDialogView& view = views[field->Page];
        switch (field->Kind) {
        case EKind::kText:
            if (!Fits(view, field->Control, value))
                return Refused(std::string(field->Name) + " is too long: at most " +
                               std::to_string(view.Limit(field->Control)) + " characters");
            view.SetText(field->Control, value);
            break;
        case EKind::kCheck: {
            bool on = false;
            if (!ParseFlag(value, on)) return Refused(std::string(field->Name) + " must be 0 or 1");
            view.SetCheck(field->Control, on);
            // The proxy check also gets its page's change call, as a click on it would.
            if (field->Control == kCtlUseProxy) sheet.Proxy().OnUseProxy();
            break;
        }
        case EKind::kMethod:
            // Exactly one digit, from 1 to 4; OnMethod receives it as a number.
            if (value.size() != 1 || value[0] < '1' || value[0] > '4')
                return Refused("DetectionMethod must be 1 (local), 2 (external), 3 (ProvidedIP) or 4 (CustomURL)");
            sheet.Detection().OnMethod(value[0] - '0');
            break;
        case EKind::kCustomUrl:
            if (!Fits(view, field->Control, value))
                return Refused("CustomURL is too long: at most " + std::to_string(view.Limit(field->Control)) +
                               " characters");
            view.SetText(kCtlCustomUrl, value);
            sheet.Detection().OnUrlChanged();
            urlGiven = true;
            break;
        case EKind::kPosition:
            position = value;
            break;
        case EKind::kIPv6Choice:
            // Exactly one digit, from 0 to 2.
            if (value.size() != 1 || value[0] < '0' || value[0] > '2')
                return Refused("DetectIPv6 must be 0 (off), 1 (this machine's address) or 2 (the page IPv6URL)");
            sheet.Detection().OnIPv6Choice(value[0] - '0');
            break;
        case EKind::kChoice: {
            // The bound is the number of items in the list, not a fixed 2.
            const int count = static_cast<int>(view.List(field->Control).Items.size());
            if (value.size() != 1 || value[0] < '0' || value[0] - '0' >= count)
                return Refused(std::string(field->Name) + " must be 0 (None), 1 (STARTTLS) or 2 (SSL/TLS)");
            view.SelectListItem(field->Control, value[0] - '0');
            break;
        }
        }
    }
    CSetupOutcome outcome;
    // The test runs once, after every assignment, so it sees all the detection values given in
    // this command.
    if (urlGiven) {
        CMemoryDialogView& view = views[kPageDetection];
        // Only the messages added by the test are collected, counted from this mark.
        const size_t before = view.Messages.size();
        sheet.Detection().OnTest();
        if (sheet.Detection().Untested()) {
            outcome.Kind = ESetupFailure::kRefused;
            for (size_t i = before; i < view.Messages.size(); ++i) outcome.Errors.push_back(view.Messages[i].Text);
            outcome.Errors.push_back("CustomURL was not changed: its test failed");
            return outcome;
        }
        // The test's own messages are dropped on success; the addresses are printed instead.
        view.Messages.resize(before);  // the list of addresses speaks for itself here
        const std::vector<std::string>& found = view.List(kCtlSelectIp).Items;
        if (!position.empty()) {
            // A position that is not digits, or is too long, becomes found.size(), which is out of
            // range and refused. For example, "1" with three addresses found chooses the second.
            const bool digits = position.size() <= 9 && position.find_first_not_of("0123456789") == std::string::npos;
            const size_t chosen = digits ? std::stoul(position) : found.size();
            if (chosen >= found.size())
                return Refused("CustomURLPosition must be 0 to " + std::to_string(found.size() - 1) +
                               " for this page");
            view.SelectListItem(kCtlSelectIp, static_cast<int>(chosen));
        }
        // Without CustomURLPosition the marked address is the one the test left selected.
        for (size_t i = 0; i < found.size(); ++i)
            outcome.Output.push_back("CustomURL address " + std::to_string(i) + ": " + found[i] +
                                     (static_cast<int>(i) == view.GetListSelection(kCtlSelectIp) ? " (chosen)" : ""));
    } else if (!position.empty()) {
        // A position without a URL is refused, because there are no tested addresses to choose
        // from.
        return Refused("CustomURLPosition is chosen among the addresses of a tested page: give CustomURL with it");
    }
    // Every page that was touched is checked as if the user left it, then all write back.
    for (int page = 0; page < kPageCount; ++page) {
        if (!sheet.Page(page).Shown() || sheet.Page(page).KillActive()) continue;
        outcome.Kind = ESetupFailure::kRefused;
        outcome.Errors = views[page].MessageTexts();
        return outcome;
    }
    sheet.Ok(-1);
    // The settings change only here, after every check has passed.
    settings = sheet.Result();
    outcome.Changed = true;
    return outcome;
}

std::vector<std::string> ListOptions(const CSettings& settings) {
    // Values come from the record and the store. URLs go through ShownUrl, and IP addresses
    // through IpToText.
    const SettingsRecord& r = settings.Record;
    const StoreValues& s = settings.Store;
    return {
        "CheckInterval=" + std::to_string(r.CheckInterval),
        "LogToFile=" + std::to_string(r.LogToFile),
        "StartUpdating=" + std::to_string(r.StartUpdating),
        "MinimizeToTray=" + std::to_string(r.MinimizeToTray),
        "UseHTTPS=" + std::to_string(s.UseHTTPS),
        "RASOnly=" + std::to_string(s.RASOnly),
        "DetectionMethod=" + std::to_string(r.DetectionMethod),
        "ProvidedIP=" + IpToText(r.ProvidedIP),
        "CustomURL=" + ShownUrl(s.CustomURL),
        "CustomURLPosition=" + std::to_string(s.CustomURLPosition),
        "DetectIPv6=" + std::to_string(s.DetectIPv6),
        "IPv6URL=" + ShownUrl(s.IPv6URL),
        "UseProxy=" + std::to_string(r.UseProxy),
        "ProxyServer=" + r.ProxyServer,
        "ProxyPort=" + std::to_string(r.ProxyPort),
        "OfflineIP=" + IpToText(r.OfflineIP),
        "GoOfflineOnExit=" + std::to_string(r.GoOfflineOnExit),
        "SMTPServer=" + s.SMTPServer,
        "Email=" + s.Email,
        "NotifyIP=" + std::to_string(s.NotifyIP),
        "NotifyError=" + std::to_string(s.NotifyError),
        "SMTPPort=" + std::to_string(s.SMTPPort),
        "SMTPSecurity=" + std::to_string(s.SMTPSecurity),
        "SMTPUser=" + s.SMTPUser,
        // Whether there is one, never what it is.
        std::string("SMTPPassword=") + (s.SMTPPassword.empty() ? "" : "(set)"),
        "WebhookURL=" + s.WebhookURL,
        "UseGuard=" + std::to_string(s.UseGuard),
        "GuardURL=" + ShownUrl(s.GuardURL),
        "NotifyGuard=" + std::to_string(s.NotifyGuard),
    };
}

// Works on a copy of the settings, so whatever the send does, the stored settings are not changed.
CSetupOutcome RunTestMailCommand(const std::vector<std::string>& assignments, const CSettings& settings,
                                 IOptionsServices& services) {
    // The page's own command, on a page filled with the stored values and then the given ones, as
    // a user types them; nothing is saved.
    CSettings copy = settings;
    COptionsSheet sheet(copy, services);
    CMemoryDialogView view;
    sheet.Page(kPageEmail).Initialise(view);
    for (const std::string& assignment : assignments) {
        std::string name, value;
        if (!SplitAssignment(assignment, name, value)) return Refused("expected NAME=VALUE, not \"" + assignment + "\"");
        const COptionField* field = FindOption(name);
        // Accepted: fields of the e-mail page that are not check boxes, except the webhook URL. A
        // name that is unknown or belongs to another page is refused the same way.
        const bool mailField = field && field->Page == kPageEmail && field->Kind != EKind::kCheck &&
                               field->Control != kCtlWebhookUrl;
        if (!mailField)
            return Refused("test-mail takes SMTPServer=, Email=, SMTPPort=, SMTPSecurity=, SMTPUser= and "
                           "SMTPPassword= only");
        if (field->Kind == EKind::kChoice) {
            // Exactly one digit, from 0 to 2, checked against a fixed range rather than the list.
            if (value.size() != 1 || value[0] < '0' || value[0] > '2')
                return Refused("SMTPSecurity must be 0 (None), 1 (STARTTLS) or 2 (SSL/TLS)");
            view.SelectListItem(field->Control, value[0] - '0');
        } else {
            view.SetText(field->Control, value);
        }
    }
    // The page's own send command reads the view as the user would have filled it.
    const CSendResult sent = sheet.Email().OnSendTest();
    return SendOutcome(sent, view.MessageTexts());
}

// Also works on a copy of the settings. The only field it accepts is WebhookURL, and the last one
// given wins.
CSetupOutcome RunTestWebhookCommand(const std::vector<std::string>& assignments, const CSettings& settings,
                                    IOptionsServices& services) {
    CSettings copy = settings;
    COptionsSheet sheet(copy, services);
    CMemoryDialogView view;
    sheet.Page(kPageEmail).Initialise(view);
    for (const std::string& assignment : assignments) {
        std::string name, value;
        if (!SplitAssignment(assignment, name, value)) return Refused("expected NAME=VALUE, not \"" + assignment + "\"");
        if (!SameText(name, "WebhookURL")) return Refused("test-webhook takes WebhookURL= only");
        view.SetText(kCtlWebhookUrl, value);
    }
    // An empty URL, or one of blanks and tabs only, is refused before any send is tried.
    if (view.GetText(kCtlWebhookUrl).find_first_not_of(" \t") == std::string::npos)
        return Refused("no webhook URL: give WebhookURL=http(s)://...");
    const CSendResult sent = sheet.Email().OnTestWebhook();
    return SendOutcome(sent, view.MessageTexts());
}
