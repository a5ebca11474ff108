// ui/AccountDialog.h — CAccountDialog: the logic of the account properties dialog ("New Account" /
// "Edit Account") over an IDialogView: the provider and suffix lists, which entries the chosen row
// shows and what they are called, host-name mirroring, the Custom row's URL preview, the checks on
// OK. It works on the caller's copy of the account and writes it only when OK passes. UI thread only.
#pragma once
#include <string>
#include <vector>

#include "engine/Account.h"
#include "engine/ServiceTable.h"
#include "ui/DialogView.h"

extern const char* const kNewAccountCaption;   // "New Account"
extern const char* const kEditAccountCaption;  // "Edit Account"

// What each text of an account can hold in the accounts file (its field less the final zero).
constexpr int kUserNameCapacity = 254;
constexpr int kPasswordCapacity = 49;
constexpr int kHostNameCapacity = 254;
// The second accounts file keeps any text; a token or key is kept to this length, which is far
// beyond what the services hand out.
constexpr int kTokenCapacity = 254;
// An update URL template of the user's own.
constexpr int kUrlCapacity = 1024;

// The messages of the row whose URL is the user's own.
extern const char* const kBlankUrlText;      // "Update URL cannot be blank."
extern const char* const kUrlSchemeText;     // not http:// or https://
extern const char* const kUrlHostText;       // no host of its own (empty, or a placeholder)
extern const char* const kLongUrlText;       // more than kUrlCapacity characters
extern const char* const kBlankMarkersText;  // "Success markers cannot be blank."
extern const char* const kUrlCharText;       // a blank or control character inside the URL

// The host-name entry's label: "Hostname:", or for a row whose host lives in the user's domain
// "Host (or @):".
extern const char* const kHostNameLabel;
extern const char* const kHostInDomainLabel;
// The IPv6 check box, and the note beside it where the row cannot keep an AAAA record.
extern const char* const kIPv6CheckText;  // "Also update the IPv6 address (AAAA record)"
extern const char* const kIPv6NoteText;   // "This service does not take IPv6 updates."

// The messages of OK, in the order they are checked.
extern const char* const kBlankUserNameText;  // "Username cannot be blank."
extern const char* const kLongUserNameText;   // more than kUserNameCapacity characters
extern const char* const kUserNameColonText;  // a ":" where the user name goes into Basic credentials
extern const char* const kBlankPasswordText;  // "Password cannot be blank."
extern const char* const kLongPasswordText;   // more than kPasswordCapacity characters
extern const char* const kPasswordCharText;   // a "<" cannot be stored in the accounts file
extern const char* const kBlankHostNameText;  // "Host name cannot be blank."
extern const char* const kLongHostNameText;   // more than kHostNameCapacity characters
extern const char* const kHostNameCharText;   // a blank, control or URL-structure character

// The hint beside the lists, shown with the eleven rows.
std::string AccountHintText();
// The messages of a row whose entries are named otherwise: "<label> cannot be blank.", for a text
// beyond what the file keeps "<label> is too long: the accounts file keeps at most N characters.",
// and for a name that would break the URL it goes into "<label> cannot contain blanks, ..." (the
// label without its colon and without a note in brackets: "Zone (optional):" gives "Zone").
std::string BlankEntryText(const std::string& label);
std::string LongEntryText(const std::string& label, int capacity);
std::string EntryCharText(const std::string& label);

class CAccountDialog {
public:
    // account: the working copy, written by a successful OnOk only. table: the providers in the
    // order of the "Service:" list (every row: a list position is a table position); it must
    // outlive the dialog.
    CAccountDialog(IDialogView& view, const CServiceTable& table, CAccount& account, std::string caption);

    // Fills the controls from the account and shows the entries of its row.
    void Initialise();
    // The user chose the entry at index of the "Service:" list: the entries of that row are shown,
    // under its labels.
    void OnServiceChanged(int index);
    // The text of the user-name edit changed.
    void OnUserNameChanged();
    // OK: true when the values passed and the account holds them (the dialog closes); false when a
    // message was shown and the focus put into the edit at fault (the dialog stays).
    bool OnOk();

    // The update URL the entries give for a row with a template of its own, the password shown
    // as "***" and the address as "%IP%"; empty for the other rows. Also shown in kCtlUrlPreview
    // whenever it may have changed (OnEntriesChanged).
    std::string UrlPreview();
    // The user changed the URL, a marker or another entry the preview shows.
    void OnEntriesChanged();

    // The provider currently chosen.
    const CServiceDef& SelectedService() const { return Selected; }

private:
    void FillSuffixes();
    void SetLimits();
    // Shows, hides, labels and enables the entries as the selected row takes them; the IPv6 box is
    // ticked when the row takes it and ipv6Wanted.
    void ShowRowEntries(bool ipv6Wanted);
    // Writes the checked values into the account; the entries of other rows are emptied.
    void Store(const std::string& user, const std::string& password, const std::string& host, int suffix,
               const std::string& zone);

    IDialogView& View;
    const CServiceTable& Table;
    CAccount& Account;
    std::string Caption;
    CServiceDef Selected;
};
