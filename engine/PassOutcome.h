// engine/PassOutcome.h — what a check pass reports: one CAccountOutcome per account it goes over
// and one CPassSummary at the end of its update step. They are values: the worker posts copies to
// the window, which turns them into what the user sees (AccountStatusText, AccountRowImage); the
// worker writes the same texts into the log (AccountLogLine) and into the account it stores. Every
// text of an outcome comes from the functions here, so what is shown, logged and stored agrees.
// Pure; any thread.
#pragma once
#include <cstdint>
#include <string>

#include "engine/PageFetch.h"
#include "engine/ReplyClass.h"

// What became of one account in a pass.
enum class EAccountOutcome {
    kUpdated,          // the provider confirmed the address
    kSetOffline,       // the provider confirmed the offline address
    kUnconfirmed,      // a reply that confirmed nothing and said no more
    kRefused,          // refused for good (Verdict says why): the account is held from now on
    kProviderTrouble,  // the provider asked clients to wait (Verdict says why and how long)
    kFetchFailed,      // no reply: Failure says what went wrong, FailureDetail the client's words
    kNotSent,          // the request would have gone to a host other than UpdateHost: not sent
    kNoChange,         // confirmed before and not due: nothing sent
    kSkipped,          // left out of this pass: Skip says why
    kCancelled,        // the pass was cancelled before it reached the account
};

// Why a pass left an account out.
enum class ESkipReason {
    kNone,
    kInactive,         // the user made it inactive
    kHeld,             // the provider refused it for good earlier
    kProviderWaiting,  // its provider asked clients to wait until Until
};

// The account's part of the request: which address went out. A value so that a pass for another
// address family can say which one it sent.
struct CSentAddress {
    uint32_t IPv4 = 0;  // host byte order; 0 when nothing was sent
    std::string IPv6;   // canonical text; empty when no IPv6 address was sent
};

struct CAccountOutcome {
    EAccountOutcome Kind = EAccountOutcome::kNoChange;
    int Row = -1;              // the account's position in the list during the pass
    int64_t When = 0;          // when the outcome was reached (seconds since 1970)
    std::string Host;          // the account's full host name, as the log names it
    std::string Provider;      // the provider row's name, as the log names it
    CSentAddress Address;      // what the request carried
    int32_t StatusCode = 0;    // the account's StatusCode afterwards (its row's image)
    CReplyVerdict Verdict;     // kRefused, kProviderTrouble: what the reply said
    EFetchFailure Failure = EFetchFailure::kNone;  // kFetchFailed
    std::string FailureDetail; // kFetchFailed: the client's error text, for the log only
    std::string UpdateHost;    // kNotSent: the provider's own update host
    ESkipReason Skip = ESkipReason::kNone;  // kSkipped
    int64_t Until = 0;         // kSkipped for kProviderWaiting: the back-off's end
    bool NowWaiting = false;   // kProviderWaiting: the account was up to date and is not confirmed now
    bool FirstNotice = false;  // kSkipped: the first leaving-out of this hold or back-off (logged)
};

// A short name of the kind, and of a skip's reason, for diagnostics ("refused", "skipped: held").
std::string OutcomeName(const CAccountOutcome& outcome);

// Whether the outcome gives the account a new status text and row image.
bool ChangesRow(const CAccountOutcome& outcome);
// The account's status text after the outcome, exactly as the list shows it and the accounts file
// stores it ("Dec 13, 2026 09:00 AM: Success. " ...); empty when ChangesRow is false.
std::string AccountStatusText(const CAccountOutcome& outcome);
// The row's image after the outcome: the account's StatusCode.
int AccountRowImage(const CAccountOutcome& outcome);
// The event log's line for the outcome ("home.dyndns.org:  Failure. Unable to confirm update."
// ...); empty when the outcome is not logged. Failures also go into the error mail as these lines.
std::string AccountLogLine(const CAccountOutcome& outcome);
// Whether the outcome is a failure the error mail reports.
bool IsReportedFailure(const CAccountOutcome& outcome);

// What a request under way shows in its row.
enum class EAccountRequest {
    kUpdate,      // "Updating ..."
    kSetOffline,  // "Setting offline ..."
};
std::string AccountRequestText(EAccountRequest request);

// The end of a pass's update step.
struct CPassSummary {
    int UpToDate = 0;       // accounts confirmed in the pass, or confirmed before and not due, or inactive
    int Accounts = 0;       // accounts in the list at the end
    bool Offline = false;   // an offline pass
    bool Cancelled = false; // the user cancelled it before every account was visited
    uint32_t LastIP = 0;    // the address the system holds (also after an offline pass)
};
// "3 out of 4 accounts are up to date." / "... are set offline.".
std::string SummaryLogLine(const CPassSummary& summary);

// The time stamp that begins an account's status text (strftime, local time).
extern const char* const kAccountStampPattern;
