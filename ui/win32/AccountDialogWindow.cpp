// ui/win32/AccountDialogWindow.cpp — the account dialog's window: moves notifications to the
// presenter, nothing else. UI thread.
#include "ui/win32/AccountDialogWindow.h"

#include <memory>

#include "resource.h"
#include "ui/AccountDialog.h"
#include "ui/win32/Win32DialogView.h"

namespace {

struct CAccountDialogRun {
    const CServiceTable& Table;
    CAccount& Account;
    bool IsNew;
    std::unique_ptr<CWin32DialogView> View;
    std::unique_ptr<CAccountDialog> Logic;
    bool Filling = false;  // controls are being filled: their change notices are not the user's
};

INT_PTR Handle(HWND window, CAccountDialogRun& run, UINT message, WPARAM wParam) {
    switch (message) {
    case WM_INITDIALOG:
        run.View.reset(new CWin32DialogView(window, {{kCtlService, IDC_ACC_SERVICE},
                                                     {kCtlUserName, IDC_ACC_USERNAME},
                                                     {kCtlPassword, IDC_ACC_PASSWORD},
                                                     {kCtlHostName, IDC_ACC_HOSTNAME},
                                                     {kCtlSuffix, IDC_ACC_SUFFIX},
                                                     {kCtlActive, IDC_ACC_ACTIVE},
                                                     {kCtlHint, IDC_ACC_HINT}}));
        run.Logic.reset(new CAccountDialog(*run.View, run.Table, run.Account,
                                           run.IsNew ? kNewAccountCaption : kEditAccountCaption));
        run.Filling = true;
        run.Logic->Initialise();
        run.Filling = false;
        return TRUE;
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        const int code = HIWORD(wParam);
        if (!run.Logic) return FALSE;
        if (id == IDC_ACC_SERVICE && code == CBN_SELCHANGE) {
            run.Logic->OnServiceChanged(run.View->GetListSelection(kCtlService));
        } else if (id == IDC_ACC_USERNAME && code == EN_CHANGE && !run.Filling) {
            run.Logic->OnUserNameChanged();
        } else if (id == IDOK) {
            if (run.Logic->OnOk()) EndDialog(window, IDOK);
        } else if (id == IDCANCEL) {
            EndDialog(window, IDCANCEL);
        } else {
            return FALSE;
        }
        return TRUE;
    }
    default:
        return FALSE;
    }
}

INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) SetWindowLongPtrA(window, DWLP_USER, lParam);
    auto* run = reinterpret_cast<CAccountDialogRun*>(GetWindowLongPtrA(window, DWLP_USER));
    if (!run) return FALSE;
    // Nothing may cross into the dialog manager.
    try {
        return Handle(window, *run, message, wParam);
    } catch (...) {
        return FALSE;
    }
}

}  // namespace

bool RunAccountDialogWindow(HINSTANCE instance, HWND owner, const CServiceTable& table, CAccount& account,
                            bool isNew) {
    CAccountDialogRun run{table, account, isNew, nullptr, nullptr};
    const INT_PTR result = DialogBoxParamA(instance, MAKEINTRESOURCEA(IDD_ACCOUNT), owner, DialogProc,
                                           reinterpret_cast<LPARAM>(&run));
    return result == IDOK;
}
