// res/AccountOptionsIds.h — resource ids of the account dialog (block 2000) and the six option
// pages (blocks 2100 to 2600), with the General page's tool-tip strings.
#pragma once

// "Account Properties" (captioned "New Account" or "Edit Account" when opened).
#define IDD_ACCOUNT 2000
#define IDC_ACC_SERVICE 2001
#define IDC_ACC_USERNAME 2002
#define IDC_ACC_PASSWORD 2003
#define IDC_ACC_HOSTNAME 2004
#define IDC_ACC_SUFFIX 2005
#define IDC_ACC_ACTIVE 2006
#define IDC_ACC_HINT 2007

// "General".
#define IDD_PAGE_GENERAL 2100
#define IDC_GEN_INTERVAL 2101
#define IDC_GEN_LOGTOFILE 2102
#define IDC_GEN_STARTUPDATING 2103
#define IDC_GEN_MINIMIZE 2104
#define IDC_GEN_USEHTTPS 2105
#define IDC_GEN_RUNATLOGON 2106
#define IDS_TIP_LOGTOFILE 2110
#define IDS_TIP_STARTUPDATING 2111
#define IDS_TIP_MINIMIZE 2112
#define IDS_TIP_USEHTTPS 2113
#define IDS_TIP_RUNATLOGON 2114

// "IP Detection".
#define IDD_PAGE_DETECTION 2200
#define IDC_DET_RASONLY 2201
#define IDC_DET_LOCAL 2202
#define IDC_DET_EXTERNAL 2203
#define IDC_DET_PROVIDED 2204
#define IDC_DET_CUSTOM 2205
#define IDC_DET_PROVIDEDIP 2206
#define IDC_DET_URL 2207
#define IDC_DET_SELECTIP 2208
#define IDC_DET_TEST 2209

// "Proxy".
#define IDD_PAGE_PROXY 2300
#define IDC_PRX_USE 2301
#define IDC_PRX_SERVER 2302
#define IDC_PRX_PORT 2303

// "Offline IP".
#define IDD_PAGE_OFFLINE 2400
#define IDC_OFF_IP 2401
#define IDC_OFF_ONEXIT 2402

// "E-Mail".
#define IDD_PAGE_EMAIL 2500
#define IDC_MAIL_SERVER 2501
#define IDC_MAIL_ADDRESS 2502
#define IDC_MAIL_NOTIFYIP 2503
#define IDC_MAIL_NOTIFYERROR 2504
#define IDC_MAIL_SENDTEST 2505

// "URL Guard".
#define IDD_PAGE_GUARD 2600
#define IDC_GRD_USE 2601
#define IDC_GRD_URL 2602
#define IDC_GRD_NOTIFY 2603
