// tests/engine/UrlGuardTest.cpp — the URL Guard against a loopback server: status codes, the
// status-line reading, the log line and the mail.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/PageFetch.h"
#include "engine/UrlGuard.h"
#include "support/FakeProvider.h"
#include "support/PassRig.h"
#include "support/TestSocket.h"

namespace {

using Lines = std::vector<std::string>;

struct GuardCase {
    const char* Name;
    std::string Reply;
    std::string Reported;  // after "Web server reported: "; empty string with Silent: no line
    bool Silent;
};

TEST(UrlGuard, StatusCodes) {
    const GuardCase cases[] = {
        {"204 is success", "HTTP/1.0 204 No Content\r\n\r\n", "", true},
        {"200 with a body", "HTTP/1.1 200 OK\r\nServer: x\r\n\r\n<html>", "", true},
        {"302 is a failure", "HTTP/1.0 302 Found\r\nLocation: /x\r\n\r\n", "HTTP/1.0 302 FOUND", false},
        {"404, upper-cased", "HTTP/1.0 404 Not Found\r\n\r\n", "HTTP/1.0 404 NOT FOUND", false},
        {"no blank after the code", "HTTP/1.0 200\r\n\r\n", "HTTP/1.0 200", false},
        {"no line end at all", "HTTP/1.0 200 OK", "", false},
        {"199 is below the range", "HTTP/1.0 199 X\r\n\r\n", "HTTP/1.0 199 X", false},
        {"300 is above the range", "HTTP/1.0 300 X\r\n\r\n", "HTTP/1.0 300 X", false},
    };
    for (const GuardCase& c : cases) {
        CPassRig rig;
        CFakeProvider site;
        site.Answer("/home", c.Reply);
        rig.Store().GuardURL = site.Url("/home");
        UrlGuardCheck(rig.Context);
        const Lines expected =
            c.Silent ? Lines{} : Lines{"Unable to access " + site.Url("/home") + " (). Web server reported: " + c.Reported + "."};
        EXPECT_EQ(expected, rig.Host.LogLines()) << c.Name;
        EXPECT_TRUE(rig.Host.Trace(CFakePassHost::CCall::Mail).empty()) << c.Name;  // NotifyGuard clear
        EXPECT_EQ(1u, site.RequestCount()) << c.Name;
    }
}

TEST(UrlGuard, UnreachableSiteIsLoggedWithTheFetchErrorAndMailed) {
    CPassRig rig;
    const std::string url = "http://127.0.0.1:" + std::to_string(UnusedLoopbackPort()) + "/";
    rig.Store().GuardURL = url;
    rig.Store().NotifyGuard = 1;
    std::string reply;
    const CFetchResult fetched = FetchPage(rig.Context.FetchSettings(), url, reply, 15000, EUserAgent::kBrowser);
    ASSERT_FALSE(fetched.Ok());
    const std::string error = fetched.Text;

    UrlGuardCheck(rig.Context);

    const std::string message = "Unable to access " + url + " (" + error + "). Web server reported: .";
    EXPECT_EQ(Lines{message}, rig.Host.LogLines());
    const auto calls = rig.Host.Calls();
    ASSERT_EQ(2u, calls.size());  // the log line, then the mail
    EXPECT_EQ(CFakePassHost::CCall::Mail, calls[1].Kind);
    EXPECT_EQ("URL Guard: Problem with " + url, calls[1].Text);
    EXPECT_EQ(plat::FormatLocalTime("%I:%M %p %Z on %d %B %Y", rig.Clock.Now()) + "\n" + message + "\n", calls[1].Body);
}

// A guarded address with credentials: they are sent, but no log line or mail shows the password;
// and what the server put into its status line stays on the one log line.
TEST(UrlGuard, NoPasswordInTheLogOrMailAndTheServersLineStaysOneLine) {
    const struct {
        const char* Name;
        std::string Reply;
        std::string Reported;
    } cases[] = {
        {"plain 500", "HTTP/1.0 500 Broken\r\n\r\n", "HTTP/1.0 500 BROKEN"},
        {"a bare LF in the status line", "HTTP/1.0 503 Down\n12:00:00 AM:\tForged line\r\n\r\n",
         "HTTP/1.0 503 DOWN 12:00:00 AM:\tFORGED LINE"},
        {"a bare CR in the status line", "HTTP/1.0 404 Gone\rForged\r\n\r\n", "HTTP/1.0 404 GONE FORGED"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        CPassRig rig;
        CFakeProvider site;
        site.Answer("/home", c.Reply);
        const std::string port = std::to_string(site.Port());
        rig.Store().GuardURL = "http://guard%40user:s3cr%3Aet@127.0.0.1:" + port + "/home?q=1";
        rig.Store().NotifyGuard = 1;
        UrlGuardCheck(rig.Context);

        // The credentials did reach the site.
        const std::vector<std::string> requests = site.Requests();
        ASSERT_EQ(1u, requests.size());
        EXPECT_EQ("Authorization: Basic Z3VhcmRAdXNlcjpzM2NyOmV0", CFakeProvider::HeaderLine(requests[0], "Authorization"));

        const std::string shown = "http://guard%40user:***@127.0.0.1:" + port + "/home?q=1";
        const std::string message = "Unable to access " + shown + " (). Web server reported: " + c.Reported + ".";
        EXPECT_EQ(Lines{message}, rig.Host.LogLines());
        const auto calls = rig.Host.Calls();
        ASSERT_EQ(2u, calls.size());
        EXPECT_EQ("URL Guard: Problem with " + shown, calls[1].Text);
        EXPECT_EQ(plat::FormatLocalTime("%I:%M %p %Z on %d %B %Y", rig.Clock.Now()) + "\n" + message + "\n",
                  calls[1].Body);
        for (const auto& call : calls) {
            EXPECT_EQ(std::string::npos, (call.Text + call.Body).find("s3cr")) << call.Text;
            EXPECT_EQ(std::string::npos, (call.Text).find_first_of("\r\n")) << call.Text;
        }
    }
}

}  // namespace
