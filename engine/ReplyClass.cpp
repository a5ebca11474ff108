// engine/ReplyClass.cpp — reply classes of the provider rows and the texts that tell them.
#include "engine/ReplyClass.h"

#include <algorithm>
#include <vector>

#include "platform/PlainText.h"
#include "platform/Text.h"

namespace {

const char kStoppedPrefix[] = " Stopped: the provider ";
const char kStoppedEnd[] = ". Edit the account to try again.";

struct CCodeRow {
    const char* Code;  // as the provider writes it
    EReplyClass Class;
    EReplyReason Reason;
};

// The return codes of the "good/nochg" dialect that are not a confirmation and that say more than
// "failed": a refusal no retry can mend, or a request to wait.
const CCodeRow kDialectCodes[] = {
    {"badauth", EReplyClass::kRefused, EReplyReason::kBadAuth},
    {"nohost", EReplyClass::kRefused, EReplyReason::kNoHost},
    {"notfqdn", EReplyClass::kRefused, EReplyReason::kNotFqdn},
    {"!donator", EReplyClass::kRefused, EReplyReason::kNotDonator},
    {"abuse", EReplyClass::kRefused, EReplyReason::kAbuse},
    {"badagent", EReplyClass::kRefused, EReplyReason::kBadAgent},
    {"911", EReplyClass::kProviderTrouble, EReplyReason::kDnsTrouble911},
    {"dnserr", EReplyClass::kProviderTrouble, EReplyReason::kDnsError},
};

// The body of a reply: what follows the empty line after the headers. A reply that does not begin
// with a status line is all body; one that does but never ends its headers has none.
std::string BodyOf(const std::string& reply) {
    const size_t end = reply.find("\r\n\r\n");
    if (end != std::string::npos) return reply.substr(end + 4);
    const size_t bareEnd = reply.find("\n\n");
    if (bareEnd != std::string::npos) return reply.substr(bareEnd + 2);
    return reply.compare(0, 5, "HTTP/") == 0 ? std::string() : reply;
}

// The first word of every line of the body, upper-cased.
std::vector<std::string> LineCodes(const std::string& body) {
    std::vector<std::string> codes;
    size_t at = 0;
    while (at < body.size()) {
        size_t lineEnd = body.find('\n', at);
        if (lineEnd == std::string::npos) lineEnd = body.size();
        size_t start = at;
        while (start < lineEnd && plat::IsBlank(body[start])) ++start;
        size_t stop = start;
        while (stop < lineEnd && !plat::IsBlank(body[stop])) ++stop;
        if (stop > start) codes.push_back(plat::UpperAnsi(body.substr(start, stop - start)));
        at = lineEnd + 1;
    }
    return codes;
}

std::string ReasonText(const CReplyVerdict& verdict) {
    switch (verdict.Reason) {
    case EReplyReason::kBadAuth: return "refused the user name or password (badauth)";
    case EReplyReason::kNoHost: return "does not know this host name (nohost)";
    case EReplyReason::kNotFqdn: return "did not take the host name as a complete name (notfqdn)";
    case EReplyReason::kNotDonator: return "offers this only to paying accounts (!donator)";
    case EReplyReason::kAbuse: return "blocked this host name for abuse (abuse)";
    case EReplyReason::kBadAgent: return "refused this program (badagent)";
    case EReplyReason::kHttpUnauthorized: return "refused the user name or password (HTTP 401)";
    case EReplyReason::kHttpForbidden: return "refused the request (HTTP 403)";
    case EReplyReason::kDnsTrouble911: return "911";
    case EReplyReason::kDnsError: return "dnserr";
    case EReplyReason::kHttpServerError: return "HTTP " + std::to_string(verdict.HttpStatus);
    case EReplyReason::kHttpTooMany: return "HTTP 429";
    case EReplyReason::kHttpClientError:
        return "refused the request (HTTP " + std::to_string(verdict.HttpStatus) + ")";
    case EReplyReason::kKo: return "refused the token or the domain name (KO)";
    case EReplyReason::kErrorCount:
        return "reported " + std::to_string(verdict.ErrorCount) + (verdict.ErrorCount == 1 ? " error" : " errors") +
               " and updated nothing (ErrCount)";
    case EReplyReason::kBadToken: return "does not know this update token (Invalid update URL)";
    case EReplyReason::kApiRefused: return "refused the request (" + verdict.Detail + ")";
    case EReplyReason::kNoZone: return "has no zone for " + verdict.Detail + " that the token may read";
    case EReplyReason::kNoRecord: return "has no " + verdict.Detail;
    case EReplyReason::kManyRecords: return "has more than one " + verdict.Detail;
    case EReplyReason::kNone: break;
    }
    return "refused the request";
}

// The lines of the body that are not blank, without their outer blanks, upper-cased.
std::vector<std::string> BodyLines(const std::string& reply) {
    std::vector<std::string> lines;
    const std::string body = BodyOf(reply);
    size_t at = 0;
    while (at < body.size()) {
        size_t lineEnd = body.find('\n', at);
        if (lineEnd == std::string::npos) lineEnd = body.size();
        const std::string line = plat::TrimBlanks(body.substr(at, lineEnd - at));
        if (!line.empty()) lines.push_back(plat::UpperAnsi(line));
        at = lineEnd + 1;
    }
    return lines;
}

std::string FirstBodyLine(const std::string& reply) {
    const std::vector<std::string> lines = BodyLines(reply);
    return lines.empty() ? std::string() : lines.front();
}

// The number inside <ERRCOUNT>...</ERRCOUNT> (the reply is upper-cased); -1 without one.
int ErrorCountOf(const std::string& reply) {
    const std::string upper = plat::UpperAnsi(BodyOf(reply));
    const std::string open = "<ERRCOUNT>";
    const size_t at = upper.find(open);
    if (at == std::string::npos) return -1;
    size_t i = at + open.size();
    while (i < upper.size() && plat::IsBlank(upper[i])) ++i;
    int count = 0;
    size_t digits = 0;
    for (; i < upper.size() && upper[i] >= '0' && upper[i] <= '9' && digits < 6; ++i, ++digits)
        count = count * 10 + (upper[i] - '0');
    return digits == 0 ? -1 : count;
}

// The dialects other than "good/nochg": kConfirmed, kRefused with its reason, or kOtherFailure
// when the body says nothing the dialect knows.
void ReadOwnDialect(const CServiceDef& service, const std::string& reply, CReplyVerdict& verdict) {
    switch (service.Dialect) {
    case EReplyDialect::kOkKo: {
        const std::string line = FirstBodyLine(reply);
        if (line == "OK") verdict.Class = EReplyClass::kConfirmed;
        if (line == "KO") {
            verdict.Class = EReplyClass::kRefused;
            verdict.Reason = EReplyReason::kKo;
        }
        break;
    }
    case EReplyDialect::kHttpStatus:
        if (verdict.HttpStatus >= 200 && verdict.HttpStatus <= 299) verdict.Class = EReplyClass::kConfirmed;
        break;
    case EReplyDialect::kErrCount: {
        const int count = ErrorCountOf(reply);
        if (count == 0 && verdict.HttpStatus == 200) verdict.Class = EReplyClass::kConfirmed;
        if (count > 0) {
            verdict.Class = EReplyClass::kRefused;
            verdict.Reason = EReplyReason::kErrorCount;
            verdict.ErrorCount = count;
        }
        break;
    }
    case EReplyDialect::kUpdatedLine:
        for (const std::string& trimmed : BodyLines(reply)) {
            if (trimmed.rfind("UPDATED", 0) == 0 || trimmed.find("HAS NOT CHANGED") != std::string::npos) {
                verdict.Class = EReplyClass::kConfirmed;
                return;
            }
            // The first line that decides, decides: a later "Updated" line must not turn a refusal
            // into a success that still names the refusal's reason.
            if (trimmed.find("INVALID UPDATE URL") != std::string::npos) {
                verdict.Class = EReplyClass::kRefused;
                verdict.Reason = EReplyReason::kBadToken;
                return;
            }
        }
        break;
    case EReplyDialect::kOwn:
    case EReplyDialect::kGoodNochg:
        break;
    }
}

}  // namespace

int64_t RetryAfterSeconds(const std::string& reply) {
    const size_t headersEnd = reply.find("\r\n\r\n");
    const std::string headers = plat::UpperAnsi(reply.substr(0, headersEnd));
    const std::string name = "\nRETRY-AFTER:";
    const size_t at = headers.find(name);
    if (at == std::string::npos) return 0;
    size_t i = at + name.size();
    while (i < headers.size() && (headers[i] == ' ' || headers[i] == '\t')) ++i;
    int64_t seconds = 0;
    size_t digits = 0;
    for (; i < headers.size() && headers[i] >= '0' && headers[i] <= '9'; ++i, ++digits) {
        if (seconds < kMaxProviderWaitSeconds) seconds = seconds * 10 + (headers[i] - '0');
    }
    if (digits == 0) return 0;
    // Only a number up to the end of its line: "Fri, 31 Dec 1999 ..." and "12abc" are not seconds.
    while (i < headers.size() && (headers[i] == ' ' || headers[i] == '\t')) ++i;
    if (i < headers.size() && headers[i] != '\r' && headers[i] != '\n') return 0;
    return std::min(seconds, kMaxProviderWaitSeconds);
}

int HttpStatusOf(const std::string& reply) {
    // "HTTP/1.0 503 SERVICE UNAVAILABLE": the code follows the first blank (RFC 1945, 6.1).
    if (reply.compare(0, 5, "HTTP/") != 0) return 0;
    const size_t lineEnd = reply.find('\n');
    const size_t blank = reply.find(' ');
    if (blank == std::string::npos || (lineEnd != std::string::npos && blank > lineEnd)) return 0;
    int status = 0;
    size_t i = blank + 1;
    size_t digits = 0;
    for (; i < reply.size() && digits < 3 && reply[i] >= '0' && reply[i] <= '9'; ++i, ++digits)
        status = status * 10 + (reply[i] - '0');
    if (digits != 3) return 0;
    if (i < reply.size() && reply[i] >= '0' && reply[i] <= '9') return 0;  // more than three digits
    return status;
}

CReplyVerdict ClassifyReply(const CServiceDef& service, const std::string& reply) {
    CReplyVerdict verdict;
    verdict.HttpStatus = HttpStatusOf(reply);
    if (service.CheckReply(reply)) {
        verdict.Class = EReplyClass::kConfirmed;
        return verdict;
    }
    if (service.Dialect == EReplyDialect::kGoodNochg) {
        // A refusal on any line outweighs a request to wait on another.
        const CCodeRow* found = nullptr;
        for (const std::string& code : LineCodes(BodyOf(reply))) {
            for (const CCodeRow& row : kDialectCodes) {
                if (code != plat::UpperAnsi(row.Code)) continue;
                if (found == nullptr || (row.Class == EReplyClass::kRefused && found->Class != EReplyClass::kRefused))
                    found = &row;
            }
        }
        if (found != nullptr) {
            verdict.Class = found->Class;
            verdict.Reason = found->Reason;
            // A service over its rate may say so with a code and a "Retry-After" all the same.
            if (verdict.Class == EReplyClass::kProviderTrouble) {
                const int64_t asked = RetryAfterSeconds(reply);
                verdict.WaitSeconds =
                    asked > 0 ? std::min(asked, kMaxProviderWaitSeconds) : kProviderTroubleWaitSeconds;
            }
            return verdict;
        }
    }
    if (service.Dialect != EReplyDialect::kOwn) {
        ReadOwnDialect(service, reply, verdict);
        if (verdict.Class != EReplyClass::kOtherFailure) return verdict;
    }
    const int status = verdict.HttpStatus;
    if (status == 401 || status == 403) {
        verdict.Class = EReplyClass::kRefused;
        verdict.Reason = status == 401 ? EReplyReason::kHttpUnauthorized : EReplyReason::kHttpForbidden;
    } else if (status == 429 || (status >= 500 && status <= 599)) {
        verdict.Class = EReplyClass::kProviderTrouble;
        verdict.Reason = status == 429 ? EReplyReason::kHttpTooMany : EReplyReason::kHttpServerError;
        const int64_t asked = RetryAfterSeconds(reply);
        verdict.WaitSeconds = asked > 0 ? std::min(asked, kMaxProviderWaitSeconds) : kProviderTroubleWaitSeconds;
    } else if (service.ClientErrorsRefuse && status >= 400 && status <= 499 && status != 408) {
        verdict.Class = EReplyClass::kRefused;
        verdict.Reason = EReplyReason::kHttpClientError;
    }
    return verdict;
}

std::string RefusedStatusText(const CReplyVerdict& verdict) {
    return kStoppedPrefix + ReasonText(verdict) + kStoppedEnd;
}

std::string TroubleStatusText(const CReplyVerdict& verdict) {
    const int64_t wait = verdict.WaitSeconds > 0 ? verdict.WaitSeconds : kProviderTroubleWaitSeconds;
    const int64_t minutes = (wait + 59) / 60;
    return " Failure. The provider asked clients to wait (" + ReasonText(verdict) +
           "). Automatic updates resume in " + std::to_string(minutes) + (minutes == 1 ? " minute." : " minutes.");
}

bool HeldByEarlierVersion(const std::string& statusText) {
    // The refusal's sentence, which RefusedStatusText still writes, as an earlier version stored it.
    const std::string end = kStoppedEnd;
    const bool opens = statusText.find(kStoppedPrefix) != std::string::npos;  // text of an earlier version
    const bool ends = statusText.size() >= end.size() &&
                      statusText.compare(statusText.size() - end.size(), end.size(), end) == 0;  // earlier version
    return opens && ends;
}
