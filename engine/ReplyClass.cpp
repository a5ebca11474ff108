// engine/ReplyClass.cpp — reply classes of the provider rows and the texts that tell them.
#include "engine/ReplyClass.h"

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
    case EReplyReason::kNone: break;
    }
    return "refused the request";
}

}  // namespace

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
            return verdict;
        }
    }
    if (verdict.HttpStatus == 401 || verdict.HttpStatus == 403) {
        verdict.Class = EReplyClass::kRefused;
        verdict.Reason = verdict.HttpStatus == 401 ? EReplyReason::kHttpUnauthorized : EReplyReason::kHttpForbidden;
    } else if (verdict.HttpStatus >= 500 && verdict.HttpStatus <= 599) {
        verdict.Class = EReplyClass::kProviderTrouble;
        verdict.Reason = EReplyReason::kHttpServerError;
    }
    return verdict;
}

std::string RefusedStatusText(const CReplyVerdict& verdict) {
    return kStoppedPrefix + ReasonText(verdict) + kStoppedEnd;
}

std::string TroubleStatusText(const CReplyVerdict& verdict) {
    return " Failure. The provider asked clients to wait (" + ReasonText(verdict) +
           "). Automatic updates resume in 30 minutes.";
}

bool IsRefusedStatusText(const std::string& statusText) {
    const std::string end = kStoppedEnd;
    return statusText.find(kStoppedPrefix) != std::string::npos && statusText.size() >= end.size() &&
           statusText.compare(statusText.size() - end.size(), end.size(), end) == 0;
}
