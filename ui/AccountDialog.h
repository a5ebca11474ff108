// ui/AccountDialog.h — CAccountDialog: the logic of the account properties dialog ("New Account" /
// "Edit Account") over an IDialogView: the provider and suffix lists, host-name mirroring, the
// checks on OK. It works on the caller's copy of the account and writes it only when OK passes.
// UI thread only.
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

// The hint beside the lists.
std::string AccountHintText();
// The messages of a row whose entries are named otherwise: "<label> cannot be blank.", and for
// a text beyond what the file keeps "<label> is too long: the accounts file keeps at most N
// characters." (the label without its colon).
std::string BlankEntryText(const std::string& label);
std::string LongEntryText(const std::string& label, int capacity);

class CAccountDialog {
public:
    // account: the working copy, written by a successful OnOk only. table: the providers in the
    // order of the "Service:" list; it must outlive the dialog.
    CAccountDialog(IDialogView& view, const CServiceTable& table, CAccount& account, std::string caption);

    // The "Service:" list offers every row (the native setup commands, whose memory view takes every
    // entry); without it only the rows that TakesClassicEntries. Called before Initialise.
    void ListEveryRow() { EveryRow = true; }

    // Fills the controls from the account.
    void Initialise();
    // The user chose the entry at index of the "Service:" list (a position in that list, which may
    // hold fewer rows than the table).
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

    std::vector<size_t> Listed;  // table positions of the "Service:" list's entries
    bool EveryRow = false;
    IDialogView& View;
    const CServiceTable& Table;
    CAccount& Account;
    std::string Caption;
    CServiceDef Selected;
};
