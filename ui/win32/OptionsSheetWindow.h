// ui/win32/OptionsSheetWindow.h — the "Options" property sheet (OK and Cancel only) with its six
// pages from the IDD_PAGE_ templates; each page forwards its notifications to its COptionsSheet
// page. UI thread.
#pragma once
#include <windows.h>

#include "engine/Settings.h"
#include "ui/OptionsSheet.h"

// Runs the sheet on a copy of settings; true after OK, settings then holding the result. The
// custom-URL test and the test message run on a helper thread while the sheet keeps painting.
bool RunOptionsSheetWindow(HINSTANCE instance, HWND owner, CSettings& settings, IOptionsServices& services);
