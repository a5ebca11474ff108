// app/Tray.h — ITray: the icon in the notification area. Add and Remove come from the UI thread;
// Modify comes from the worker at the end of a pass's update step while the window is busy, so
// implementations serialise it against the other two.
#pragma once
#include <string>

#include "engine/PassHost.h"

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
