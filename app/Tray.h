// app/Tray.h — ITray: the icon in the notification area, and what a pass's summary makes of it.
// UI thread only: the presenter changes the tray when the worker's summary message arrives.
#pragma once
#include <string>

#include "engine/PassOutcome.h"

// The tray icon a pass's summary asks for; any other value leaves the icon and changes the tip.
enum ETrayState : int {
    kTrayAllUpToDate = 1,   // every account is up to date
    kTrayNoneUpToDate = 2,  // none is (also with no accounts)
    kTraySomeUpToDate = 3,  // some but not all
};

// The icon and the tip of a pass's summary: "Orvex Ulmeta. IP:" and the address the system holds.
ETrayState TrayStateOf(const CPassSummary& summary);
std::string TrayTipOf(const CPassSummary& summary);

// Modify with a value outside ETrayState keeps the icon and changes only the tip.
class ITray {
public:
    virtual ~ITray() = default;
    virtual void Add(const std::string& tip) = 0;              // the application icon with this tip
    virtual void Modify(ETrayState state, const std::string& tip) = 0;
    virtual void Remove() = 0;
};

// The tip as the notification area keeps it: at most 63 characters.
std::string TrayTip(const std::string& text);
