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

TEST(ReplyClass, OnlyTheDynDnsRowSpeaksTheGoodNochgDialect) {
    const CServiceTable table = BuildServiceTable();
    ASSERT_EQ(11u, table.size());
    for (const CServiceDef& row : table)
        EXPECT_EQ(row.Id == 3 ? EReplyDialect::kGoodNochg : EReplyDialect::kOwn, row.Dialect) << row.Name;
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
        EXPECT_TRUE(IsRefusedStatusText("Dec 12, 2026 09:00 PM:" + RefusedStatusText(verdict))) << c.Text;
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
    for (const char* text : notHeld) EXPECT_FALSE(IsRefusedStatusText(text)) << text;
}

}  // namespace
