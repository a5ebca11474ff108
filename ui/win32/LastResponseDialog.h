// ui/win32/LastResponseDialog.h — the last-response window: a modal dialog from the template
// IDD_LASTRESPONSE that only shows the texts the command built. UI thread only.
#pragma once
#include <windows.h>

#include "ui/ToolsView.h"

// Shows the window owned by owner and returns when the user closes it with OK, Cancel, Escape
// or the close box.
void RunLastResponseDialog(HINSTANCE instance, HWND owner, const CLastResponseTexts& texts);
