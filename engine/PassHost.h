// engine/PassHost.h — what a check pass needs from outside the engine. The worker thread calls it;
// implementations must not block on the UI thread (posts only) and must be safe to call from the
// worker while the UI thread runs.
#pragma once
#include <cstdint>
#include <string>

#include "platform/Clock.h"

// The time stamp inside the notices' texts: the local time at when as "%I:%M %p %Z on %d %B %Y".
inline std::string NoticeStamp(int64_t when) {
    return plat::FormatLocalTime("%I:%M %p %Z on %d %B %Y", when);
}

class IPassHost {
public:
    virtual ~IPassHost() = default;
    virtual void WriteLog(const std::string& message) = 0;
    // The worker's messages to the window, in the order the pass posts them.
    virtual void PostBeginEnd(int begin) = 0;          // 1 the pass begins, 0 it ends
    virtual void PostUpdateDisplay(int mode) = 0;      // 1 refresh the fields, 0 rebuild the list
    virtual void PostRowText(int row, const std::string& text) = 0;
    virtual void PostRowIcon(int row, int image) = 0;
    // Tray outcome at the end of the update step: state 1 all, 2 none, 3 some up to date.
    virtual void SetTrayIcon(int state, const std::string& tip) = 0;
    // One notice to the configured address; blocks for the mail dialogue; failures are logged.
    virtual void SendNotificationMail(const std::string& subject, const std::string& text) = 0;
    // "LastUpdate" of the settings store (seconds since 1970; 0 when absent).
    virtual int64_t ReadLastUpdate() = 0;
    virtual void WriteLastUpdate(int64_t when) = 0;
};
