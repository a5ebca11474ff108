// app/Tray.cpp — tray helpers shared by every tray implementation; any thread.
#include "app/Tray.h"

#include "engine/IpText.h"

// The notification-icon record holds the tip in 64 bytes, the last one the terminating zero.
std::string TrayTip(const std::string& text) {
    constexpr std::string::size_type kTipChars = 63;
    return text.size() > kTipChars ? text.substr(0, kTipChars) : text;
}

ETrayState TrayStateOf(const CPassSummary& summary) {
    if (summary.UpToDate == 0) return kTrayNoneUpToDate;
    if (summary.UpToDate == summary.Accounts) return kTrayAllUpToDate;
    return kTraySomeUpToDate;
}

std::string TrayTipOf(const CPassSummary& summary) {
    return "Orvex Ulmeta. IP:" + IpToText(summary.LastIP);
}
