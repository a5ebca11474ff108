// ui/win32/AccountDialogWindow.h — the account dialog as a modal Win32 dialog from IDD_ACCOUNT; it
// forwards the list and user-name notifications and OK to CAccountDialog. UI thread.
#pragma once
#include <windows.h>

#include "engine/Account.h"
#include "engine/ServiceTable.h"

// Runs the dialog on account (a working copy); true after an accepted OK.
bool RunAccountDialogWindow(HINSTANCE instance, HWND owner, const CServiceTable& table, CAccount& account,
                            bool isNew);
