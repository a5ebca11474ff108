// tests/engine/ReplyClassTest.cpp — reply classes per provider row (markers, the good/nochg codes,
// the HTTP status), the status line's code, and the refusal texts the accounts file keeps.
#include <gtest/gtest.h>

#include <string>

#include "engine/ReplyClass.h"
#include "engine/ServiceTable.h"
#include "platform/Text.h"

namespace {

using C = EReplyClass;
using R = EReplyReason;

TEST(ReplyClass, OnlyTheDynDnsRowSpeaksTheGoodNochgDialectAmongTheEleven) {
    const CServiceTable table = BuildServiceTable();
    ASSERT_LE(11u, table.size());
    for (size_t i = 0; i < 11; ++i)
        EXPECT_EQ(table[i].Id == 3 ? EReplyDialect::kGoodNochg : EReplyDialect::kOwn, table[i].Dialect) << table[i].Name;
    // Reset forgets the dialect as it forgets the rest.
    CServiceDef scratch = FindService(table, 3);
    scratch.Reset();
    EXPECT_EQ(EReplyDialect::kOwn, scratch.Dialect);
}

struct CClassCase {
    int Row;
    const char* Reply;  // as received; the test upper-cases it as FetchPage does
    EReplyClass Class;
    EReplyReason Reason;
};

const char kOk[] = "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n";

TEST(ReplyClass, RepliesByRow) {
    const std::string ok = kOk;
    const CClassCase cases[] = {
        // The good/nochg dialect.
        {3, "HTTP/1.0 200 OK\r\n\r\ngood 10.0.0.9", C::kConfirmed, R::kNone},
        {3, "HTTP/1.0 200 OK\r\n\r\nnochg 10.0.0.9", C::kConfirmed, R::kNone},
        {3, "HTTP/1.0 200 OK\r\n\r\nbadauth", C::kRefused, R::kBadAuth},
        {3, "HTTP/1.0 200 OK\r\n\r\nBadAuth\r\n", C::kRefused, R::kBadAuth},
        {3, "HTTP/1.0 200 OK\r\n\r\nnohost", C::kRefused, R::kNoHost},
        {3, "HTTP/1.0 200 OK\r\n\r\nnotfqdn", C::kRefused, R::kNotFqdn},
        {3, "HTTP/1.0 200 OK\r\n\r\n!donator", C::kRefused, R::kNotDonator},
        {3, "HTTP/1.0 200 OK\r\n\r\nabuse", C::kRefused, R::kAbuse},
        {3, "HTTP/1.0 200 OK\r\n\r\nbadagent", C::kRefused, R::kBadAgent},
        {3, "HTTP/1.0 200 OK\r\n\r\n911", C::kProviderTrouble, R::kDnsTrouble911},
        {3, "HTTP/1.0 200 OK\r\n\r\n  dnserr\r\n", C::kProviderTrouble, R::kDnsError},
        // One line per host: a refusal outweighs a request to wait; a confirmation on any line wins.
        {3, "HTTP/1.0 200 OK\r\n\r\n911\nnohost\n", C::kRefused, R::kNoHost},
        {3, "HTTP/1.0 200 OK\r\n\r\ngood 10.0.0.9\nbadauth\n", C::kConfirmed, R::kNone},
        // A code is a whole word at the start of a line, in the body only.
        {3, "HTTP/1.0 200 OK\r\nContent-Length: 911\r\nX-Why: badauth\r\n\r\nwhatever", C::kOtherFailure, R::kNone},
        {3, "HTTP/1.0 200 OK\r\n\r\nbadauthority", C::kOtherFailure, R::kNone},
        {3, "HTTP/1.0 200 OK\r\n\r\nerror 911", C::kOtherFailure, R::kNone},
        {3, "HTTP/1.0 200 OK\r\n\r\nnumhost", C::kOtherFailure, R::kNone},
        {3, "", C::kOtherFailure, R::kNone},
        // No header end: a status line without a body carries no code; a bare body is all body.
        {3, "HTTP/1.0 200 OK\r\nbadauth", C::kOtherFailure, R::kNone},
        {3, "badauth", C::kRefused, R::kBadAuth},
        // The HTTP status, for every row.
        {3, "HTTP/1.0 401 Unauthorized\r\n\r\n", C::kRefused, R::kHttpUnauthorized},
        {3, "HTTP/1.1 403 Forbidden\r\n\r\n", C::kRefused, R::kHttpForbidden},
        {3, "HTTP/1.0 503 Service Unavailable\r\n\r\n", C::kProviderTrouble, R::kHttpServerError},
        {3, "HTTP/1.0 404 Not Found\r\n\r\n", C::kOtherFailure, R::kNone},
        {3, "HTTP/1.0 500 Oops\r\n\r\nbadauth", C::kRefused, R::kBadAuth},
        {11, "HTTP/1.0 401 Unauthorized\r\n\r\n", C::kRefused, R::kHttpUnauthorized},
        {7, "HTTP/1.0 403 Forbidden\r\n\r\n<html>no</html>", C::kRefused, R::kHttpForbidden},
        {1, "HTTP/1.0 500 Internal Server Error\r\n\r\n", C::kProviderTrouble, R::kHttpServerError},
        {9, "HTTP/1.0 599 Whatever\r\n\r\n", C::kProviderTrouble, R::kHttpServerError},
        {9, "HTTP/1.0 600 Whatever\r\n\r\n", C::kOtherFailure, R::kNone},
        {8, "HTTP/1.0 499 Whatever\r\n\r\n", C::kOtherFailure, R::kNone},
        // Rows of other dialects: the dialect's codes mean nothing there.
        {11, "HTTP/1.0 200 OK\r\n\r\nbadauth", C::kOtherFailure, R::kNone},
        {11, "HTTP/1.0 200 OK\r\n\r\n911", C::kOtherFailure, R::kNone},
        {11, "HTTP/1.0 200 OK\r\n\r\nstatus=2", C::kOtherFailure, R::kNone},
        {11, "HTTP/1.0 200 OK\r\n\r\nstatus=1", C::kConfirmed, R::kNone},
        {6, "HTTP/1.0 200 OK\r\n\r\nnohost", C::kOtherFailure, R::kNone},
        {1, "HTTP/1.0 200 OK\r\n\r\nstatus:ok", C::kConfirmed, R::kNone},
        // A marker confirms whatever the status says, as it always has.
        {5, "HTTP/1.0 500 Oops\r\n\r\nhost now points to 10.0.0.9", C::kConfirmed, R::kNone},
    };
    const CServiceTable table = BuildServiceTable();
    for (const CClassCase& c : cases) {
        const CReplyVerdict verdict = ClassifyReply(FindService(table, c.Row), plat::UpperAnsi(c.Reply));
        EXPECT_EQ(c.Class, verdict.Class) << "row " << c.Row << ": " << c.Reply;
        EXPECT_EQ(c.Reason, verdict.Reason) << "row " << c.Row << ": " << c.Reply;
    }
}

TEST(ReplyClass, StatusLineCode) {
    const std::pair<const char*, int> cases[] = {
        {"HTTP/1.0 200 OK\r\n\r\n", 200}, {"HTTP/1.1 503 SERVICE UNAVAILABLE\r\n", 503}, {"HTTP/1.0 401", 401},
        {"HTTP/1.0 40 SHORT\r\n", 0},    {"HTTP/1.0 4011 LONG\r\n", 0},                   {"HTTP/1.0\r\n 500 X", 0},
        {"GOOD 1.2.3.4", 0},             {"", 0},                                         {"http/1.0 500 X", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(c.second, HttpStatusOf(c.first)) << c.first;
}

TEST(ReplyClass, StatusTextsSayWhatTheProviderSaidAndWhatToDo) {
    CReplyVerdict verdict;
    verdict.Class = C::kRefused;
    const struct {
        EReplyReason Reason;
        int Status;
        const char* Text;
    } refused[] = {
        {R::kBadAuth, 200, " Stopped: the provider refused the user name or password (badauth). Edit the account to try again."},
        {R::kNoHost, 200, " Stopped: the provider does not know this host name (nohost). Edit the account to try again."},
        {R::kHttpUnauthorized, 401,
         " Stopped: the provider refused the user name or password (HTTP 401). Edit the account to try again."},
        {R::kHttpForbidden, 403, " Stopped: the provider refused the request (HTTP 403). Edit the account to try again."},
    };
    for (const auto& c : refused) {
        verdict.Reason = c.Reason;
        verdict.HttpStatus = c.Status;
        EXPECT_EQ(c.Text, RefusedStatusText(verdict));
        EXPECT_TRUE(HeldByEarlierVersion("Dec 12, 2026 09:00 PM:" + RefusedStatusText(verdict))) << c.Text;
    }
    verdict.Class = C::kProviderTrouble;
    verdict.Reason = R::kHttpServerError;
    verdict.HttpStatus = 502;
    EXPECT_EQ(" Failure. The provider asked clients to wait (HTTP 502). Automatic updates resume in 30 minutes.",
              TroubleStatusText(verdict));
    verdict.Reason = R::kDnsTrouble911;
    EXPECT_EQ(" Failure. The provider asked clients to wait (911). Automatic updates resume in 30 minutes.",
              TroubleStatusText(verdict));

    // Only a refusal's text holds an account.
    const char* notHeld[] = {
        "Unknown", "Inactive", "Dec 12, 2026 09:00 PM: Success. ", "Dec 12, 2026 09:00 PM: Failure. Unable to confirm update.",
        "Dec 12, 2026 09:00 PM: Failure. The provider asked clients to wait (911). Automatic updates resume in 30 minutes.",
        "Dec 12, 2026 09:00 PM: Stopped: the provider refused the user name or password (badauth).",
        "", " Stopped: the provider", ". Edit the account to try again.",
    };
    for (const char* text : notHeld) EXPECT_FALSE(HeldByEarlierVersion(text)) << text;
}

}  // namespace

// ---- the dialects of the rows after the eleven, and the rate-limit reply of every row

TEST(ReplyClass, RepliesOfTheNewRows) {
    const CClassCase cases[] = {
        // DuckDNS: the body's first line; "OK" in the status line is not the verdict.
        {12, "HTTP/1.0 200 OK\r\n\r\nOK", C::kConfirmed, R::kNone},
        {12, "HTTP/1.0 200 OK\r\n\r\nOK\n10.0.0.9\n\nUPDATED", C::kConfirmed, R::kNone},
        {12, "HTTP/1.0 200 OK\r\n\r\nKO", C::kRefused, R::kKo},
        {12, "HTTP/1.0 200 OK\r\n\r\n", C::kOtherFailure, R::kNone},
        {12, "HTTP/1.0 200 OK\r\n\r\nOKAY", C::kOtherFailure, R::kNone},
        {12, "HTTP/1.0 200 OK\r\nX-Say: KO\r\n\r\nwhat", C::kOtherFailure, R::kNone},
        {12, "HTTP/1.0 502 Bad Gateway\r\n\r\n", C::kProviderTrouble, R::kHttpServerError},
        // deSEC: the common codes with their statuses; any other 4xx refuses, 408 does not.
        {14, "HTTP/1.1 200 OK\r\n\r\ngood", C::kConfirmed, R::kNone},
        {14, "HTTP/1.1 401 Unauthorized\r\n\r\nbadauth", C::kRefused, R::kBadAuth},
        {14, "HTTP/1.1 404 Not Found\r\n\r\nnohost", C::kRefused, R::kNoHost},
        {14, "HTTP/1.1 400 Bad Request\r\n\r\nwhich domain?", C::kRefused, R::kHttpClientError},
        {14, "HTTP/1.1 408 Request Timeout\r\n\r\n", C::kOtherFailure, R::kNone},
        {14, "HTTP/1.1 429 Too Many Requests\r\nRetry-After: 90\r\n\r\nslow down", C::kProviderTrouble, R::kHttpTooMany},
        // dynv6: the status alone.
        {15, "HTTP/1.1 200 OK\r\n\r\naddresses updated", C::kConfirmed, R::kNone},
        {15, "HTTP/1.1 204 No Content\r\n\r\n", C::kConfirmed, R::kNone},
        {15, "HTTP/1.1 401 Unauthorized\r\n\r\ninvalid authentication token", C::kRefused, R::kHttpUnauthorized},
        {15, "HTTP/1.1 404 Not Found\r\n\r\nzone not found", C::kRefused, R::kHttpClientError},
        {15, "HTTP/1.1 302 Found\r\n\r\n", C::kOtherFailure, R::kNone},
        {15, "addresses updated", C::kOtherFailure, R::kNone},
        // Dynu and Hurricane Electric: the common codes.
        {16, "HTTP/1.0 200 OK\r\n\r\nnochg 10.0.0.9", C::kConfirmed, R::kNone},
        {16, "HTTP/1.0 200 OK\r\n\r\nbadauth", C::kRefused, R::kBadAuth},
        {17, "HTTP/1.0 200 OK\r\n\r\ngood 10.0.0.9", C::kConfirmed, R::kNone},
        {17, "HTTP/1.0 200 OK\r\n\r\nnohost", C::kRefused, R::kNoHost},
        {17, "HTTP/1.0 200 OK\r\n\r\n911", C::kProviderTrouble, R::kDnsTrouble911},
        {17, "HTTP/1.0 404 Not Found\r\n\r\n", C::kOtherFailure, R::kNone},
        // FreeDNS: a line beginning "Updated", or the address "has not changed".
        {18, "HTTP/1.0 200 OK\r\n\r\nUpdated 1 host(s) home.example.org to 10.0.0.9 in 0.2 seconds", C::kConfirmed, R::kNone},
        {18, "HTTP/1.0 200 OK\r\n\r\nERROR: Address 10.0.0.9 has not changed.", C::kConfirmed, R::kNone},
        {18, "HTTP/1.0 200 OK\r\n\r\nERROR: Invalid update URL (2)", C::kRefused, R::kBadToken},
        // The first line that decides, decides: a refusal is not undone by a later "Updated" line.
        {18, "HTTP/1.0 200 OK\r\n\r\nERROR: Invalid update URL (2)\nUpdated 1 host(s)", C::kRefused, R::kBadToken},
        {18, "HTTP/1.0 200 OK\r\n\r\nERROR: record not updated", C::kOtherFailure, R::kNone},
        {18, "HTTP/1.0 200 OK\r\nX-Updated: 1\r\n\r\nsomething", C::kOtherFailure, R::kNone},
        // Namecheap: the error count, never the status.
        {19, "HTTP/1.0 200 OK\r\n\r\n<?xml version=\"1.0\"?><interface-response><ErrCount>0</ErrCount><Done>true</Done></interface-response>",
         C::kConfirmed, R::kNone},
        {19, "HTTP/1.0 200 OK\r\n\r\n<interface-response><ErrCount>1</ErrCount><errors><Err1>No Records updated.</Err1></errors>",
         C::kRefused, R::kErrorCount},
        {19, "HTTP/1.0 200 OK\r\n\r\n<interface-response><ErrCount>10</ErrCount>", C::kRefused, R::kErrorCount},
        {19, "HTTP/1.0 200 OK\r\n\r\n<html>maintenance</html>", C::kOtherFailure, R::kNone},
        {19, "HTTP/1.0 500 Oops\r\n\r\n<ErrCount>0</ErrCount>", C::kConfirmed, R::kNone},
        // The rate limit, for every row, the eleven included.
        {3, "HTTP/1.0 429 Too Many Requests\r\n\r\n", C::kProviderTrouble, R::kHttpTooMany},
        {11, "HTTP/1.0 429 Too Many Requests\r\n\r\n", C::kProviderTrouble, R::kHttpTooMany},
        {12, "HTTP/1.0 429 Too Many Requests\r\n\r\n", C::kProviderTrouble, R::kHttpTooMany},
    };
    const CServiceTable table = BuildServiceTable();
    for (const CClassCase& c : cases) {
        const CReplyVerdict verdict = ClassifyReply(FindService(table, c.Row), plat::UpperAnsi(c.Reply));
        EXPECT_EQ(c.Class, verdict.Class) << "row " << c.Row << ": " << c.Reply;
        EXPECT_EQ(c.Reason, verdict.Reason) << "row " << c.Row << ": " << c.Reply;
        if (c.Class == C::kProviderTrouble) EXPECT_LT(0, verdict.WaitSeconds) << c.Reply;
    }
}

TEST(ReplyClass, RetryAfterSetsTheWaitWithinADay) {
    const struct {
        const char* Reply;
        int64_t Header;  // RetryAfterSeconds
        int64_t Wait;    // the verdict's wait
    } cases[] = {
        {"HTTP/1.1 429 Too Many Requests\r\nRetry-After: 90\r\n\r\n", 90, 90},
        {"HTTP/1.1 429 X\r\nretry-after:300\r\n\r\n", 300, 300},
        {"HTTP/1.1 503 X\r\nRetry-After:   7200  \r\n\r\n", 7200, 7200},
        {"HTTP/1.1 429 X\r\nRetry-After: 999999999999\r\n\r\n", kMaxProviderWaitSeconds, kMaxProviderWaitSeconds},
        {"HTTP/1.1 429 X\r\nRetry-After: Fri, 31 Dec 1999 23:59:59 GMT\r\n\r\n", 0, kProviderTroubleWaitSeconds},
        {"HTTP/1.1 429 X\r\nRetry-After: 12abc\r\n\r\n", 0, kProviderTroubleWaitSeconds},
        {"HTTP/1.1 429 X\r\nX-Retry-After: 60\r\n\r\n", 0, kProviderTroubleWaitSeconds},
        {"HTTP/1.1 429 X\r\n\r\nRetry-After: 60", 0, kProviderTroubleWaitSeconds},
        {"HTTP/1.1 429 X\r\nRetry-After: 0\r\n\r\n", 0, kProviderTroubleWaitSeconds},
        {"HTTP/1.1 200 OK\r\nRetry-After: 120\r\n\r\n911", 120, 120},
    };
    const CServiceDef row = FindService(BuildServiceTable(), 3);
    for (const auto& c : cases) {
        const std::string upper = plat::UpperAnsi(c.Reply);
        EXPECT_EQ(c.Header, RetryAfterSeconds(upper)) << c.Reply;
        EXPECT_EQ(c.Header, RetryAfterSeconds(c.Reply)) << c.Reply;
        const CReplyVerdict verdict = ClassifyReply(row, upper);
        ASSERT_EQ(C::kProviderTrouble, verdict.Class) << c.Reply;
        EXPECT_EQ(c.Wait, verdict.WaitSeconds) << c.Reply;
    }
}

TEST(ReplyClass, StatusTextsOfTheNewReasons) {
    CReplyVerdict verdict;
    const struct {
        EReplyReason Reason;
        int Status;
        int Errors;
        const char* Text;
    } refused[] = {
        {R::kKo, 200, 0, " Stopped: the provider refused the token or the domain name (KO). Edit the account to try again."},
        {R::kHttpClientError, 404, 0, " Stopped: the provider refused the request (HTTP 404). Edit the account to try again."},
        {R::kErrorCount, 200, 1, " Stopped: the provider reported 1 error and updated nothing (ErrCount). Edit the account to try again."},
        {R::kErrorCount, 200, 2, " Stopped: the provider reported 2 errors and updated nothing (ErrCount). Edit the account to try again."},
        {R::kBadToken, 200, 0,
         " Stopped: the provider does not know this update token (Invalid update URL). Edit the account to try again."},
    };
    verdict.Class = C::kRefused;
    for (const auto& c : refused) {
        verdict.Reason = c.Reason;
        verdict.HttpStatus = c.Status;
        verdict.ErrorCount = c.Errors;
        EXPECT_EQ(c.Text, RefusedStatusText(verdict));
        EXPECT_TRUE(HeldByEarlierVersion("Dec 12, 2026 09:00 PM:" + RefusedStatusText(verdict))) << c.Text;
    }
    verdict.Class = C::kProviderTrouble;
    verdict.Reason = R::kHttpTooMany;
    verdict.HttpStatus = 429;
    const std::pair<int64_t, const char*> waits[] = {
        {90, " Failure. The provider asked clients to wait (HTTP 429). Automatic updates resume in 2 minutes."},
        {60, " Failure. The provider asked clients to wait (HTTP 429). Automatic updates resume in 1 minute."},
        {1, " Failure. The provider asked clients to wait (HTTP 429). Automatic updates resume in 1 minute."},
        {0, " Failure. The provider asked clients to wait (HTTP 429). Automatic updates resume in 30 minutes."},
    };
    for (const auto& w : waits) {
        verdict.WaitSeconds = w.first;
        EXPECT_EQ(w.second, TroubleStatusText(verdict)) << w.first;
    }
}
