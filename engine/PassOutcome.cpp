// engine/PassOutcome.cpp — the texts of a pass's outcomes: status text, row image, log line.
#include "engine/PassOutcome.h"

#include "platform/Clock.h"
#include "platform/PlainText.h"

const char* const kAccountStampPattern = "%b %d, %Y %I:%M %p:";

namespace {

// The leading space joins the words to the stamp. In the log line, after ": ", it gives the same
// two spaces as ":  Failure." does.
const char kUnconfirmedText[] = " Failure. Unable to confirm update.";

std::string Stamp(int64_t when) {
    return plat::FormatLocalTime(kAccountStampPattern, when);
}

// UpdateHost is the provider's own update host, the only one a request may go to.
std::string NotSentReason(const CAccountOutcome& outcome) {
    return "Not sent: the update would go to a host other than " + outcome.UpdateHost + ".";
}

// Only the hour and minute of the back-off's end are shown, not its day.
std::string WaitEnd(const CAccountOutcome& outcome) {
    return plat::FormatLocalTime("%I:%M %p", outcome.Until);
}

}  // namespace

// A skip with reason kNone falls out of the inner switch to plain "skipped". "?" is reached only
// for a value outside the enum.
std::string OutcomeName(const CAccountOutcome& outcome) {
    switch (outcome.Kind) {
    case EAccountOutcome::kUpdated: return "updated";
    case EAccountOutcome::kSetOffline: return "set offline";
    case EAccountOutcome::kUnconfirmed: return "unconfirmed";
    case EAccountOutcome::kRefused: return "refused";
    case EAccountOutcome::kProviderTrouble: return "provider trouble";
    case EAccountOutcome::kFetchFailed: return "fetch failed";
    case EAccountOutcome::kNotSent: return "not sent";
    case EAccountOutcome::kNoChange: return "no change";
    case EAccountOutcome::kCancelled: return "cancelled";
    case EAccountOutcome::kSkipped:
        switch (outcome.Skip) {
        case ESkipReason::kInactive: return "skipped: inactive";
        case ESkipReason::kHeld: return "skipped: held";
        case ESkipReason::kProviderWaiting: return "skipped: provider waiting";
        case ESkipReason::kNone: break;
        }
        return "skipped";
    }
    return "?";
}

// A skip changes the row only for a provider's wait that leaves an account that was up to date
// unconfirmed (NowWaiting). Inactive and held skips, and later passes of the same wait, leave the
// row as it was.
bool ChangesRow(const CAccountOutcome& outcome) {
    switch (outcome.Kind) {
    case EAccountOutcome::kUpdated:
    case EAccountOutcome::kSetOffline:
    case EAccountOutcome::kUnconfirmed:
    case EAccountOutcome::kRefused:
    case EAccountOutcome::kProviderTrouble:
    case EAccountOutcome::kFetchFailed:
    case EAccountOutcome::kNotSent: return true;
    case EAccountOutcome::kSkipped: return outcome.Skip == ESkipReason::kProviderWaiting && outcome.NowWaiting;
    case EAccountOutcome::kNoChange:
    case EAccountOutcome::kCancelled: return false;
    }
    return false;
}

std::string AccountStatusText(const CAccountOutcome& outcome) {
    // Built on ChangesRow, so the text is empty in exactly the cases where the row keeps its old
    // status.
    if (!ChangesRow(outcome)) return std::string();
    const std::string stamp = Stamp(outcome.When);
    switch (outcome.Kind) {
    case EAccountOutcome::kUpdated: return stamp + " Success. ";
    case EAccountOutcome::kSetOffline: return stamp + " Set offline. ";
    case EAccountOutcome::kUnconfirmed:
        // An exchange that knows why (an API's error) says so after the common words.
        return stamp + kUnconfirmedText + (outcome.Verdict.Detail.empty() ? "" : " " + outcome.Verdict.Detail + ".");
    case EAccountOutcome::kRefused: return stamp + RefusedStatusText(outcome.Verdict);
    case EAccountOutcome::kProviderTrouble: return stamp + TroubleStatusText(outcome.Verdict);
    case EAccountOutcome::kFetchFailed: {
        // A failure only https:// requests have names its reason in the row as well (the log
        // line has the client's whole text).
        const std::string reason = SecureFailureText(outcome.Failure);
        // With no https-only reason, the row ends at the common fetch-failure text.
        return stamp + " Failure. " + kFetchFailedText + (reason.empty() ? "" : " " + reason);
    }
    case EAccountOutcome::kNotSent: return stamp + " Failure. " + NotSentReason(outcome);
    case EAccountOutcome::kSkipped:
        // Only the provider-waiting skip reaches this case, since ChangesRow turns every other
        // skip away at the top.
        return stamp + " Waiting: the provider asked clients to wait. Next try after " + WaitEnd(outcome) + ".";
    case EAccountOutcome::kNoChange:
    case EAccountOutcome::kCancelled: break;
    }
    return std::string();
}

int AccountRowImage(const CAccountOutcome& outcome) {
    // The image is the StatusCode the worker stored in the account; the outcome's kind plays no
    // part.
    return outcome.StatusCode;
}

// kUpdated, kSetOffline, kNoChange, kSkipped and kCancelled never go into the error mail.
bool IsReportedFailure(const CAccountOutcome& outcome) {
    switch (outcome.Kind) {
    case EAccountOutcome::kUnconfirmed:
    case EAccountOutcome::kRefused:
    case EAccountOutcome::kProviderTrouble:
    case EAccountOutcome::kFetchFailed:
    case EAccountOutcome::kNotSent: return true;
    default: return false;
    }
}

std::string AccountLogLine(const CAccountOutcome& outcome) {
    switch (outcome.Kind) {
    case EAccountOutcome::kNotSent: return outcome.Host + ":  Failure. " + NotSentReason(outcome);
    case EAccountOutcome::kFetchFailed:
        // The client's error text is put on one line and set in parentheses after the common
        // failure words.
        return outcome.Host + ":  Failure. " + kFetchFailedText + " (" + plat::OneLine(outcome.FailureDetail) + ").";
    // The log and the mail read as for any unconfirmed update; the status text says more.
    case EAccountOutcome::kUnconfirmed:
    case EAccountOutcome::kRefused:
    // Refused and provider trouble log the same words as an unconfirmed update, so only the status
    // text tells them apart.
    case EAccountOutcome::kProviderTrouble: return outcome.Host + ": " + kUnconfirmedText;
    case EAccountOutcome::kSkipped:
        // Only the first leaving-out of a hold or back-off is logged, so each later pass it covers
        // adds no line.
        if (!outcome.FirstNotice) return std::string();
        if (outcome.Skip == ESkipReason::kHeld)
            return outcome.Host +
                   ": Left out of automatic updates: the provider refused it for good. Edit the account or use "
                   "\"Update Now\" to try again.";
        if (outcome.Skip == ESkipReason::kProviderWaiting)
            return outcome.Provider + ": Left out of automatic updates until " + WaitEnd(outcome) +
                   ": the provider asked clients to wait.";
        return std::string();
    default: return std::string();
    }
}

std::string AccountRequestText(EAccountRequest request) {
    // Any request other than kSetOffline shows "Updating ...".
    return request == EAccountRequest::kSetOffline ? "Setting offline ..." : "Updating ...";
}

std::string SummaryLogLine(const CPassSummary& summary) {
    // UpToDate 3 and Accounts 4 with Offline false give "3 out of 4 accounts are up to date.".
    // Cancelled and LastIP play no part in the line.
    return std::to_string(summary.UpToDate) + " out of " + std::to_string(summary.Accounts) +
           (summary.Offline ? " accounts are set offline." : " accounts are up to date.");
}
