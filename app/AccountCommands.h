// app/AccountCommands.h — CAccountCommands: "Add Account", "Edit Account" and "Delete Account" on
// the list, through the account dialog, refused while a pass runs. A part of CMainPresenter, which
// holds it; UI thread only.
#pragma once
#include "app/MainServices.h"
#include "app/MainView.h"
#include "engine/EngineState.h"

extern const char* const kSelectAccountText;  // "Select an account from the list and try again."
extern const char* const kRemoveAccountText;  // "Are you sure you want to remove this account?"

// The account Add Account opens the dialog on: "Unknown" (2), the first provider, active, the
// first suffix, every other text empty.
CAccount NewAccountTemplate();
// After OK in the account dialog: an active account becomes "Unknown" (2), an inactive one
// "Inactive" (3), so the next pass visits it whether or not anything was changed.
void ResetAccountStatus(CAccount& account);

class CMainPresenter;

class CAccountCommands {
public:
    CAccountCommands(CMainPresenter& presenter, CEngineState& state, IMainServices& services, IMainView& view);
    void OnAddAccount();
    void OnEditAccount();    // also the pop-up's "Edit Account" and a double click on a row
    void OnDeleteAccount();

private:
    // The busy check of the commands that change accounts: true (and the message) while a pass runs.
    bool RefuseWhileBusy();
    // The selected row when it names an account, else -1.
    int SelectedAccountRow();

    CMainPresenter& Presenter;
    CEngineState& State;
    IMainServices& Services;
    IMainView& View;
};
