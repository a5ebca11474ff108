// ui/win32/Win32ToolsView.cpp — the Windows tools view; UI thread only.
#include "ui/win32/Win32ToolsView.h"

#include "ui/win32/LastResponseDialog.h"

void CWin32ToolsView::RunLastResponse(const CLastResponseTexts& texts) {
    RunLastResponseDialog(Instance, Owner ? Owner() : nullptr, texts);
}
