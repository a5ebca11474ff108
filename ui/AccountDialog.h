// ui/AccountDialog.h — CAccountDialog: the logic of the account properties dialog ("New Account" /
// "Edit Account") over an IDialogView: the provider and suffix lists, host-name mirroring, the
// checks on OK. It works on the caller's copy of the account and writes it only when OK passes.
// UI thread only.
#pragma once
#include <string>

#include "engine/Account.h"
#include "engine/ServiceTable.h"
#include "ui/DialogView.h"

extern const char* const kNewAccountCaption;   // "New Account"
extern const char* const kEditAccountCaption;  // "Edit Account"

// What each text of an account can hold in the accounts file (its field less the final zero).
constexpr int kUserNameCapacity = 254;
constexpr int kPasswordCapacity = 49;
constexpr int kHostNameCapacity = 254;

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

class CAccountDialog {
public:
    // account: the working copy, written by a successful OnOk only. table: the providers in the
    // order of the "Service:" list; it must outlive the dialog.
    CAccountDialog(IDialogView& view, const CServiceTable& table, CAccount& account, std::string caption);

    // Fills the controls from the account.
    void Initialise();
    // The user chose the entry at index of the "Service:" list.
    void OnServiceChanged(int index);
    // The text of the user-name edit changed.
    void OnUserNameChanged();
    // OK: true when the values passed and the account holds them (the dialog closes); false when a
    // message was shown and the focus put into the edit at fault (the dialog stays).
    bool OnOk();

    // The provider currently chosen.
    const CServiceDef& SelectedService() const { return Selected; }

private:
    void FillSuffixes();

    IDialogView& View;
    const CServiceTable& Table;
    CAccount& Account;
    std::string Caption;
    CServiceDef Selected;
};
