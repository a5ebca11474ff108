// app/AccountCommands.cpp — adding, editing and removing accounts; UI thread only.
#include "app/AccountCommands.h"

#include "app/MainPresenter.h"

const char* const kSelectAccountText = "Select an account from the list and try again.";
const char* const kRemoveAccountText = "Are you sure you want to remove this account?";

CAccountCommands::CAccountCommands(CMainPresenter& presenter, CEngineState& state, IMainServices& services,
                                   IMainView& view)
    : Presenter(presenter), State(state), Services(services), View(view) {}

CAccount NewAccountTemplate() {
    CAccount account;
    account.StatusText = "Unknown";
    account.StatusCode = kStatusUnknown;
    account.ServiceId = 1;
    account.Active = 1;
    account.SuffixIndex = 0;
    return account;
}

void ResetAccountStatus(CAccount& account) {
    if (account.Active) {
        account.StatusText = "Unknown";
        account.StatusCode = kStatusUnknown;
    } else {
        account.StatusText = "Inactive";
        account.StatusCode = kStatusInactive;
    }
}

bool CAccountCommands::RefuseWhileBusy() {
    if (State.Idle) return false;
    View.ShowMessage(kWaitForUpdateText, EMessageKind::kInformation);
    return true;
}

int CAccountCommands::SelectedAccountRow() {
    const int row = View.SelectedRow();
    std::lock_guard<std::mutex> lock(State.Mutex);
    return (row >= 0 && static_cast<size_t>(row) < State.Accounts.size()) ? row : -1;
}

void CAccountCommands::OnAddAccount() {
    if (Presenter.HasShutDown() || RefuseWhileBusy()) return;
    // DialogOpen is set before anything else, and every path that reaches here ends in
    // Presenter.DialogClosed, even when the dialog is cancelled.
    State.DialogOpen = true;
    CAccount account = NewAccountTemplate();
    if (View.RunAccountDialog(account, true)) {
        // An account left active keeps the template's "Unknown" status; only one switched off in
        // the dialog is moved to "Inactive".
        if (!account.Active) ResetAccountStatus(account);
        account.ReleaseHold();  // what the user entered is tried again by the automatic checks
        {
            std::lock_guard<std::mutex> lock(State.Mutex);
            State.Accounts.push_back(account);
        }
        // Saving and the list refresh happen after the lock scope has closed, so State.Mutex is
        // not held while they run.
        Services.SaveSettings();
        Presenter.UpdateDisplay(EDisplayRefresh::kWholeList);
    }
    Presenter.DialogClosed();
}

// The dialog works on a copy, so Cancel leaves the stored account exactly as it was.
void CAccountCommands::OnEditAccount() {
    if (Presenter.HasShutDown() || RefuseWhileBusy()) return;
    State.DialogOpen = true;
    // The row comes from the view and is checked against the list size under the lock; -1 covers
    // both "nothing selected" and a row past the end.
    const int row = SelectedAccountRow();
    if (row < 0) {
        View.ShowMessage(kSelectAccountText, EMessageKind::kExclamation);
        // This early return must still call DialogClosed, because DialogOpen was already set.
        Presenter.DialogClosed();
        return;
    }
    CAccount copy;
    {
        std::lock_guard<std::mutex> lock(State.Mutex);
        copy = State.Accounts[static_cast<size_t>(row)];
    }
    if (View.RunAccountDialog(copy, false)) {
        // The status is reset even when nothing was changed, so OK always sends the account
        // through the next pass again.
        ResetAccountStatus(copy);
        copy.ReleaseHold();  // what the user entered is tried again by the automatic checks
        {
            // No pass can have started while the dialog was open (DialogOpen), so the row is
            // still the one that was edited.
            std::lock_guard<std::mutex> lock(State.Mutex);
            State.Accounts[static_cast<size_t>(row)] = copy;
        }
        Services.SaveSettings();
        Presenter.UpdateDisplay(EDisplayRefresh::kWholeList);
        View.FocusAccountList();
    }
    Presenter.DialogClosed();
}

void CAccountCommands::OnDeleteAccount() {
    if (Presenter.HasShutDown() || RefuseWhileBusy()) return;
    State.DialogOpen = true;
    // The row is taken as it is at this moment. The check and the erase below use separate lock
    // scopes, with the yes/no question in between.
    const int row = SelectedAccountRow();
    if (row < 0) {
        View.ShowMessage(kSelectAccountText, EMessageKind::kExclamation);
    } else if (View.AskYesNo(kRemoveAccountText)) {
        {
            std::lock_guard<std::mutex> lock(State.Mutex);
            State.Accounts.erase(State.Accounts.begin() + row);
        }
        Services.SaveSettings();
        Presenter.UpdateDisplay(EDisplayRefresh::kWholeList);
    }
    Presenter.DialogClosed();
}
