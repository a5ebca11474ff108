// engine/ReplyClass.h — what a provider's reply means beyond "confirmed or not": a refusal that no
// retry can mend, a provider in trouble that asks clients to wait, or another failure; and the
// status texts that tell the user. Pure functions; any thread.
#pragma once
#include <cstdint>
#include <string>

#include "engine/ServiceDef.h"

enum class EReplyClass {
    kConfirmed,        // one of the row's markers is in the reply
    kRefused,          // refused for good: only a change by the user can make a retry succeed
    kProviderTrouble,  // the provider asks clients to wait before the next request
    kOtherFailure,     // anything else: retried at the next check
};

// Why a reply was refused or asked to wait.
enum class EReplyReason {
    kNone,
    kBadAuth,           // "badauth": wrong user name or password
    kNoHost,            // "nohost": no such host name in this account
    kNotFqdn,           // "notfqdn": not a complete host name
    kNotDonator,        // "!donator": a feature of paid accounts
    kAbuse,             // "abuse": the host name is blocked
    kBadAgent,          // "badagent": the client is blocked
    kHttpUnauthorized,  // HTTP 401
    kHttpForbidden,     // HTTP 403
    kDnsTrouble911,     // "911"
    kDnsError,          // "dnserr"
    kHttpServerError,   // HTTP 5xx
    kHttpTooMany,       // HTTP 429: over the service's rate
    kHttpClientError,   // another HTTP 4xx, at a row whose 4xx replies refuse
    kKo,                // "KO": token or name refused, the service says no more
    kErrorCount,        // an XML reply counting one error or more
    kBadToken,          // "Invalid update URL": the token is not the service's
    kApiRefused,        // an API's error that no retry mends (Detail: its code and message)
    kNoZone,            // an API knows no zone for the name that the token may read (Detail: the name)
    kNoRecord,          // no record of the name and type (Detail: "A record named home.example.com")
    kManyRecords,       // more than one such record: which one is meant is not known (Detail: as kNoRecord)
};

struct CReplyVerdict {
    EReplyClass Class = EReplyClass::kOtherFailure;
    EReplyReason Reason = EReplyReason::kNone;
    int HttpStatus = 0;  // the status of the reply's status line; 0 without one
    int ErrorCount = 0;  // kErrorCount: how many errors the reply counts
    // kProviderTrouble: how long automatic requests keep away from the provider: its
    // "Retry-After" seconds where it gave them (within kMaxProviderWaitSeconds), else
    // kProviderTroubleWaitSeconds.
    int64_t WaitSeconds = 0;
    // What the status text names beside the reason: an API's error code and message on one line,
    // the name looked for. A failure of another kind with a Detail says it after "Unable to
    // confirm update.".
    std::string Detail;
};

// The status code of a reply's status line ("HTTP/1.0 503 ..."); 0 when the reply has none.
int HttpStatusOf(const std::string& reply);

// Classifies an upper-cased reply (as FetchPage gives it) of the row's update request. A marker
// confirms, as CheckReply has it. Rows of the "good/nochg" dialect are further read by the code at
// the start of each body line, the other dialects as ServiceDef.h describes them; every row is
// read by its HTTP status (401 and 403 refuse, so does any other 4xx but 408 and 429 at a row with
// ClientErrorsRefuse; 429 and 5xx are trouble). Nothing else is guessed from a row's own texts.
CReplyVerdict ClassifyReply(const CServiceDef& service, const std::string& reply);

// The status text after the time stamp, for a refusal and for trouble:
// " Stopped: the provider refused the user name or password (badauth). Edit the account to try again."
// " Failure. The provider asked clients to wait (911). Automatic updates resume in 30 minutes."
// (the minutes are the verdict's WaitSeconds, rounded up)
std::string RefusedStatusText(const CReplyVerdict& verdict);
std::string TroubleStatusText(const CReplyVerdict& verdict);
// Whether an account stored by an earlier version was held: those versions kept a hold only as
// the refusal's status text. Read once, where the settings store has no holds yet; nothing else
// decides by a status text.
bool HeldByEarlierVersion(const std::string& statusText);

// No automatic request reaches a provider in trouble for this long, unless its reply says how long.
constexpr int64_t kProviderTroubleWaitSeconds = 30 * 60;
// The longest wait a "Retry-After" can ask for: a day.
constexpr int64_t kMaxProviderWaitSeconds = 24 * 60 * 60;
// The seconds of a reply's "Retry-After" header (upper-cased or not), at most
// kMaxProviderWaitSeconds; 0 when there is none or it is not a number of seconds (the date form
// is not read: the default wait applies).
int64_t RetryAfterSeconds(const std::string& reply);
