// engine/PassHost.h — what a check pass needs from outside the engine. The worker thread calls it;
// implementations must not block on the UI thread (posts only) and must be safe to call from the
// worker while the UI thread runs.
#pragma once
#include <cstdint>
#include <string>

#include "engine/PassOutcome.h"
#include "platform/Clock.h"

// The time stamp inside the notices' texts: the local time at when as "%I:%M %p %Z on %d %B %Y".
inline std::string NoticeStamp(int64_t when) {
    return plat::FormatLocalTime("%I:%M %p %Z on %d %B %Y", when);
}

// The two edges of a pass, as the begin/end message carries them.
enum EPassEdge : int {
    kPassEnded = 0,
    kPassBegun = 1,
};

// What the window redraws when a pass asks it to.
enum class EDisplayRefresh : int {
    kWholeList = 0,  // the account list rebuilt and every field refreshed
    kFields = 1,     // the address and detection fields only
};

// What a notice is about, in the webhook's fields; texts empty where unknown.
struct CNoticeFacts {
    std::string Event;   // "ip_change", "detection_failure", "update_failure", "url_guard"
    std::string Host;    // the host names concerned, joined by ", "
    std::string Ip;      // the address the notice is about
    std::string OldIp;   // the address before a change
    std::string Ip6;     // the IPv6 address, where IPv6 detection is on and found one
    std::string OldIp6;  // the IPv6 address before a change of it
    std::string Status;  // the outcome in a few words
};

class IPassHost {
public:
    virtual ~IPassHost() = default;
    virtual void WriteLog(const std::string& message) = 0;
    // The worker's messages to the window, in the order the pass posts them. They are the only
    // way a pass changes what is on screen.
    virtual void PostBeginEnd(EPassEdge edge) = 0;
    virtual void PostDisplay(EDisplayRefresh refresh) = 0;
    // The account at row is being sent (its row says so until its outcome arrives).
    virtual void PostAccountStarted(int row, EAccountRequest request) = 0;
    // What became of one account (outcome.Row).
    virtual void PostAccountOutcome(const CAccountOutcome& outcome) = 0;
    // The end of the update step (the tray shows it).
    virtual void PostPassSummary(const CPassSummary& summary) = 0;
    // One notice to the configured address; blocks for the mail dialogue; failures are logged.
    virtual void SendNotificationMail(const std::string& subject, const std::string& text) = 0;
    // The same notice with what it is about, for the webhook as well as the mail. A host without
    // a webhook sends the mail alone.
    virtual void SendNotice(const std::string& subject, const std::string& text, const CNoticeFacts& facts) {
        (void)facts;
        SendNotificationMail(subject, text);
    }
    // "LastUpdate" of the settings store (seconds since 1970; 0 when absent).
    virtual int64_t ReadLastUpdate() = 0;
    virtual void WriteLastUpdate(int64_t when) = 0;
};
