// tests/engine/PassOutcomeTest.cpp — every outcome of an account with the exact status text, row
// image and log line the program shows, stores and logs for it: the one table of those texts.
#include <gtest/gtest.h>

#include <string>

#include "engine/PassOutcome.h"
#include "support/KnownTime.h"

namespace {

CAccountOutcome Outcome(EAccountOutcome kind, int32_t status) {
    CAccountOutcome outcome;
    outcome.Kind = kind;
    outcome.Row = 2;
    outcome.When = KnownLocalTime();
    outcome.Host = "home.dyndns.org";
    outcome.Provider = "DynDNS.org";
    outcome.Address.IPv4 = 0x0A000009;
    outcome.StatusCode = status;
    return outcome;
}

CAccountOutcome Refused(EReplyReason reason) {
    CAccountOutcome outcome = Outcome(EAccountOutcome::kRefused, 1);
    outcome.Verdict.Class = EReplyClass::kRefused;
    outcome.Verdict.Reason = reason;
    return outcome;
}

CAccountOutcome Trouble(EReplyReason reason, int status, int64_t wait) {
    CAccountOutcome outcome = Outcome(EAccountOutcome::kProviderTrouble, 1);
    outcome.Verdict.Class = EReplyClass::kProviderTrouble;
    outcome.Verdict.Reason = reason;
    outcome.Verdict.HttpStatus = status;
    outcome.Verdict.WaitSeconds = wait;
    return outcome;
}

CAccountOutcome FetchFailed(EFetchFailure failure) {
    CAccountOutcome outcome = Outcome(EAccountOutcome::kFetchFailed, 1);
    outcome.Failure = failure;
    outcome.FailureDetail = "Server certificate has expired. (10)\nsecond line";  // one line in the log
    return outcome;
}

CAccountOutcome Skipped(ESkipReason reason, bool firstNotice, bool nowWaiting = false) {
    CAccountOutcome outcome = Outcome(EAccountOutcome::kSkipped, nowWaiting ? 1 : 0);
    outcome.Skip = reason;
    outcome.FirstNotice = firstNotice;
    outcome.NowWaiting = nowWaiting;
    outcome.Until = KnownLocalTime() + 30 * 60;  // 02:37 PM
    return outcome;
}

struct COutcomeText {
    const char* Name;
    CAccountOutcome Outcome;
    const char* StatusAfterStamp;  // nullptr: the row keeps its text and image
    const char* LogLine;           // "" when nothing is logged
    bool Mailed;                   // the line goes into the error mail too
};

TEST(PassOutcome, EveryOutcomeHasItsExactTextIconAndLogLine) {
    const std::string otherHostReason = "Not sent: the update would go to a host other than members.dyndns.org.";
    CAccountOutcome notSent = Outcome(EAccountOutcome::kNotSent, 1);
    notSent.UpdateHost = "members.dyndns.org";
    const std::string notSentText = " Failure. " + otherHostReason;
    const COutcomeText cases[] = {
        {"updated", Outcome(EAccountOutcome::kUpdated, 0), " Success. ", "", false},
        {"set offline", Outcome(EAccountOutcome::kSetOffline, 1), " Set offline. ", "", false},
        {"unconfirmed", Outcome(EAccountOutcome::kUnconfirmed, 1), " Failure. Unable to confirm update.",
         "home.dyndns.org:  Failure. Unable to confirm update.", true},
        {"badauth", Refused(EReplyReason::kBadAuth),
         " Stopped: the provider refused the user name or password (badauth). Edit the account to try again.",
         "home.dyndns.org:  Failure. Unable to confirm update.", true},
        {"KO", Refused(EReplyReason::kKo),
         " Stopped: the provider refused the token or the domain name (KO). Edit the account to try again.",
         "home.dyndns.org:  Failure. Unable to confirm update.", true},
        {"911", Trouble(EReplyReason::kDnsTrouble911, 200, 0),
         " Failure. The provider asked clients to wait (911). Automatic updates resume in 30 minutes.",
         "home.dyndns.org:  Failure. Unable to confirm update.", true},
        {"429 for 61 s", Trouble(EReplyReason::kHttpTooMany, 429, 61),
         " Failure. The provider asked clients to wait (HTTP 429). Automatic updates resume in 2 minutes.",
         "home.dyndns.org:  Failure. Unable to confirm update.", true},
        {"fetch failed", FetchFailed(EFetchFailure::kOther), " Failure. Unable to read web page.",
         "home.dyndns.org:  Failure. Unable to read web page. (Server certificate has expired. (10) second line).",
         true},
        {"certificate expired", FetchFailed(EFetchFailure::kTlsExpired),
         " Failure. Unable to read web page. Server certificate has expired.",
         "home.dyndns.org:  Failure. Unable to read web page. (Server certificate has expired. (10) second line).",
         true},
        {"tunnel refused", FetchFailed(EFetchFailure::kTunnelRefused),
         " Failure. Unable to read web page. Proxy refused the tunnel.",
         "home.dyndns.org:  Failure. Unable to read web page. (Server certificate has expired. (10) second line).",
         true},
        {"not sent", notSent, notSentText.c_str(), nullptr, true},
        {"no change", Outcome(EAccountOutcome::kNoChange, 0), nullptr, "", false},
        {"cancelled", Outcome(EAccountOutcome::kCancelled, 2), nullptr, "", false},
        {"inactive", Skipped(ESkipReason::kInactive, false), nullptr, "", false},
        {"held, first time", Skipped(ESkipReason::kHeld, true), nullptr,
         "home.dyndns.org: Left out of automatic updates: the provider refused it for good. Edit the account or use "
         "\"Update Now\" to try again.",
         false},
        {"held again", Skipped(ESkipReason::kHeld, false), nullptr, "", false},
        {"provider waiting, first time", Skipped(ESkipReason::kProviderWaiting, true), nullptr,
         "DynDNS.org: Left out of automatic updates until 02:37 PM: the provider asked clients to wait.", false},
        {"provider waiting, was up to date", Skipped(ESkipReason::kProviderWaiting, false, true),
         " Waiting: the provider asked clients to wait. Next try after 02:37 PM.", "", false},
    };
    for (const COutcomeText& c : cases) {
        SCOPED_TRACE(c.Name);
        const bool changes = c.StatusAfterStamp != nullptr;
        EXPECT_EQ(changes, ChangesRow(c.Outcome));
        EXPECT_EQ(changes ? kKnownStamp + std::string(c.StatusAfterStamp) : std::string(),
                  AccountStatusText(c.Outcome));
        EXPECT_EQ(c.Outcome.StatusCode, AccountRowImage(c.Outcome));
        const std::string logLine =
            c.LogLine != nullptr ? c.LogLine : "home.dyndns.org:  Failure. " + otherHostReason;
        EXPECT_EQ(logLine, AccountLogLine(c.Outcome));
        EXPECT_EQ(c.Mailed, IsReportedFailure(c.Outcome));
    }
}

TEST(PassOutcome, RequestsAndSummaries) {
    EXPECT_EQ("Updating ...", AccountRequestText(EAccountRequest::kUpdate));
    EXPECT_EQ("Setting offline ...", AccountRequestText(EAccountRequest::kSetOffline));
    CPassSummary summary;
    summary.UpToDate = 3;
    summary.Accounts = 4;
    EXPECT_EQ("3 out of 4 accounts are up to date.", SummaryLogLine(summary));
    summary.Offline = true;
    EXPECT_EQ("3 out of 4 accounts are set offline.", SummaryLogLine(summary));
}

}  // namespace
