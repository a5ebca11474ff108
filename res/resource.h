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
#define IDC_LOGO 1013
#define IDC_IPV6LABEL 1014
#define IDC_IPV6 1015

// The tray menu (block 1100).
#define IDR_TRAYMENU 1100
#define IDM_TRAY_DETAILS 1101
#define IDM_TRAY_COPYIP 1102
#define IDM_TRAY_EXIT 1103

// The menu bar (block 1200). The provider items of "&Help" keep 32801-32811 (ServiceTable.h).
#define IDR_MAINMENU 1200
#define IDM_FILE_ADD 1201
#define IDM_FILE_EDIT 1202
#define IDM_FILE_DELETE 1203
#define IDM_FILE_LASTRESPONSE 1204
#define IDM_FILE_OPTIONS 1205
#define IDM_FILE_OFFLINE 1206
#define IDM_FILE_VIEWLOG 1207
#define IDM_FILE_EXPORT 1208
#define IDM_FILE_EXIT 1209
#define IDM_HELP_HOMEPAGE 1210
#define IDM_HELP_UPGRADE 1211

// The account list's pop-up menu (block 1300).
#define IDR_ACCOUNTPOPUP 1300
#define IDM_POPUP_EDIT 1301
#define IDM_POPUP_ADD 1302
#define IDM_POPUP_DELETE 1303
#define IDM_POPUP_LASTRESPONSE 1304

// Block 1400 is free: the main window's tool tips are the presenter's texts (TipText).

// The logo (block 1500).
#define IDI_LOGO 1500
#include "AccountOptionsIds.h"
#include "ToolsIds.h"
