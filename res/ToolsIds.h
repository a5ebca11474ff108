// res/ToolsIds.h — resource ids of the last-response window (block 3000).
#pragma once

#define IDD_LASTRESPONSE 3000
#define IDC_LASTRESPONSE_LABEL 3001
#define IDC_LASTRESPONSE_TEXT 3002
