// res/resource.h — resource ids of the program. Icons keep the numbers other code relies on.
#pragma once

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif

// Icons: the application (window, tray at start-up), the tray states, the account list images.
#define IDI_APP 128
#define IDI_TRAY_ALL 135
#define IDI_TRAY_NONE 136
#define IDI_TRAY_SOME 137
#define IDI_STATUS_UNKNOWN 148
#define IDI_STATUS_UPTODATE 149
#define IDI_STATUS_NOTCONFIRMED 150
#define IDI_STATUS_INACTIVE 153
