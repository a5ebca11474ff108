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

// The main window (block 1000).
#define IDD_MAIN 1000
#define IDC_ACCOUNTS 1001
#define IDC_TIME 1002
#define IDC_IPADDRESS 1003
#define IDC_PROVIDED 1004
#define IDC_SWITCHIP 1005
#define IDC_DETECTION 1006
#define IDC_UPDATENOW 1007
#define IDC_OPTIONS 1008
#define IDC_HIDE 1009
#define IDC_EXIT 1010
#define IDC_VERSION 1011
#define IDC_IPLABEL 1012

// The tray menu (block 1100).
#define IDR_TRAYMENU 1100
#define IDM_TRAY_DETAILS 1101
#define IDM_TRAY_COPYIP 1102
#define IDM_TRAY_EXIT 1103
#include "AccountOptionsIds.h"
