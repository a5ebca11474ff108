// tests/ui/WebhookTest.cpp — the notice's JSON POST: the body's escaping and fields, and the call
// against real loopback servers (tests/support/tls_server.py with this run's certificates): over
// HTTPS and HTTP, a non-2xx answer, a server that never answers and one that refuses the
// connection; a failure is one log line that does not show the URL's secret path.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "app/EventLog.h"
#include "support/FakeSmtpServer.h"
#include "support/LoopbackServer.h"
#include "support/ScratchDir.h"
#include "support/TestPaths.h"
#include "support/RoutedSockets.h"
#include "support/TlsTestSuite.h"
#include "ui/Notifier.h"

namespace {

// Checks the webhook notice in two layers. Pure functions come first: JsonString escapes one
// value, WebhookBody lays out the fixed-order JSON object from CNoticeFacts, a text and a Unix
// time, and WebhookSite cuts a URL down to scheme and host for log lines. The Webhook fixture then
// routes the name secure.test through CRoutedSockets to a port of the shared TLS test server, so
// SendWebhook and TestWebhook run real HTTP or HTTPS exchanges, and NewConnections reports what
// that server saw. A last test drives the mail notice sender over an event log to see the webhook
// go beside the mail or instead of it.
TEST(WebhookJson, StringsAreEscapedAsJsonDemands) {
    const std::pair<std::string, std::string> cases[] = {
        {"plain", "\"plain\""},
        {"a\"b", "\"a\\\"b\""},
        {"back\\slash", "\"back\\\\slash\""},
        {"line\nbreak\r\ttab", "\"line\\u000abreak\\u000d\\u0009tab\""},
        {std::string("nul\0x", 5), "\"nul\\u0000x\""},
        {"\x1f\x7f", "\"\\u001f\\u007f\""},
        {"caf\xc3\xa9 </script>", "\"caf\xc3\xa9 </script>\""},
        {"", "\"\""},
    };
    // The expected value comes first in each comparison, and the raw input is printed when one
    // fails.
    for (const auto& c : cases) EXPECT_EQ(c.second, JsonString(c.first)) << c.first;
}

TEST(WebhookJson, BodyNamesTheEventAndBothAddresses) {
    // Keys come in a fixed order (event, host, ip, old_ip, status, time, text); the quotes inside
    // Host are escaped, and the time argument is written as UTC with a Z suffix.
    CNoticeFacts facts;
    facts.Event = "ip_change";
    facts.Host = "home.example.org, \"odd\".example.org";
    facts.Ip = "203.0.113.7";
    facts.OldIp = "198.51.100.2";
    facts.Status = "IP address changed";
    EXPECT_EQ("{\"event\":\"ip_change\",\"host\":\"home.example.org, \\\"odd\\\".example.org\",\"ip\":\"203.0.113.7\","
              "\"old_ip\":\"198.51.100.2\",\"status\":\"IP address changed\",\"time\":\"2026-12-06T07:10:05Z\","
              "\"text\":\"IP Changed: 203.0.113.7\"}",
              WebhookBody(facts, "IP Changed: 203.0.113.7", 1796541005));
    // An empty OldIp becomes JSON null instead of an empty string, and time zero is written as the
    // epoch.
    facts.OldIp.clear();
    const std::string unknown = WebhookBody(facts, "s", 0);
    EXPECT_NE(std::string::npos, unknown.find("\"old_ip\":null,")) << unknown;
    EXPECT_NE(std::string::npos, unknown.find("\"time\":\"1970-01-01T00:00:00Z\"")) << unknown;
}

// With an IPv6 address to name, "ip6" and "old_ip6" come after the IPv4 fields; without, the
// body above is unchanged (no IPv6 field at all).
TEST(WebhookJson, TheIPv6FieldsOnlyWhereThereIsAnIPv6Address) {
    // Host is left empty and still appears as an empty string, unlike old_ip, which is null when
    // empty.
    CNoticeFacts facts;
    facts.Event = "ip6_change";
    facts.Ip = "203.0.113.7";
    facts.Ip6 = "2001:db8:2::7";
    facts.OldIp6 = "2001:db8:1::7";
    facts.Status = "IPv6 address changed";
    EXPECT_EQ("{\"event\":\"ip6_change\",\"host\":\"\",\"ip\":\"203.0.113.7\",\"old_ip\":null,"
              "\"ip6\":\"2001:db8:2::7\",\"old_ip6\":\"2001:db8:1::7\",\"status\":\"IPv6 address changed\","
              "\"time\":\"2026-12-06T07:10:05Z\",\"text\":\"IPv6 Changed: 2001:db8:2::7\"}",
              WebhookBody(facts, "IPv6 Changed: 2001:db8:2::7", 1796541005));
    // With Ip6 set but OldIp6 empty, old_ip6 becomes null, as old_ip does.
    facts.OldIp6.clear();
    EXPECT_NE(std::string::npos, WebhookBody(facts, "s", 0).find("\"ip6\":\"2001:db8:2::7\",\"old_ip6\":null,"));
    // Clearing Ip6 drops both IPv6 keys, since OldIp6 is empty too.
    facts.Ip6.clear();
    EXPECT_EQ(std::string::npos, WebhookBody(facts, "s", 0).find("\"ip6\""));
    EXPECT_EQ(std::string::npos, WebhookBody(facts, "s", 0).find("old_ip6"));
}

TEST(WebhookJson, TheLogNamesOnlySchemeAndHost) {
    // User info, path and query are dropped; an explicit port is kept.
    const std::pair<const char*, const char*> cases[] = {
        {"https://hooks.example/services/T000/B000/XXXXsecret", "https://hooks.example"},
        {"http://user:pw@hook.test:8080/x?token=1", "http://hook.test:8080"},
        {"https://hook.test", "https://hook.test"},
        {"https://hook.test?key=secret", "https://hook.test"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.second, WebhookSite(c.first)) << c.first;
}

class Webhook : public CTlsTestSuite<Webhook> {
protected:
    // Every send uses the routed sockets, so host names reach loopback ports chosen per case; the
    // timeout defaults to three seconds and is shortened for the failure cases.
    CMailOptions Options(uint32_t timeoutMs = 3000) {
        CMailOptions options;
        options.Sockets = &Sockets;
        options.TimeoutMs = timeoutMs;
        return options;
    }
    CRoutedSockets Sockets;
    std::vector<std::string> Log;
    // Each call returns a sink that appends to Log, so tests read the lines after the send
    // returns.
    CLogSink Sink() {
        return [this](const std::string& line) { Log.push_back(line); };
    }
};

TEST_F(Webhook, PostsTheJsonOverHttpsAndHttp) {
    const struct {
        const char* Mode;
        const char* Url;
    } cases[] = {
        {"good", "https://secure.test/hook/T0K3N?x=1"},
        {"http", "http://secure.test/hook/T0K3N?x=1"},
    };
    CNoticeFacts facts;
    facts.Event = "update_failure";
    facts.Host = "home.example.org";
    facts.Ip = "203.0.113.7";
    facts.Status = "Error(s) while updating services.";
    for (const auto& c : cases) {
        // The same host name is pointed at the TLS port or the plain HTTP port by rerouting
        // secure.test.
        Sockets.Route("secure.test", Server->Port(c.Mode));
        SendWebhook(c.Url, facts, "Error(s) while updating services.", Sink(), Options());
        // Log.front() is only evaluated when the expectation fails, and then Log is not empty.
        EXPECT_TRUE(Log.empty()) << c.Mode << ": " << Log.front();
        const std::vector<CTlsConnectionRecord> seen = NewConnections(1);
        ASSERT_EQ(1u, seen.size()) << c.Mode;
        // Over TLS the decrypted application bytes are checked; over plain HTTP the raw bytes.
        const std::string request = std::string(c.Mode) == "good" ? seen[0].App : seen[0].Raw;
        // The request line keeps the secret path and query; only the log hides them.
        EXPECT_EQ(0u, request.find("POST /hook/T0K3N?x=1 HTTP/1.0\r\nAccept: */*\r\n")) << c.Mode << ": " << request;
        EXPECT_NE(std::string::npos, request.find("\r\nHost: secure.test\r\n")) << c.Mode;
        EXPECT_NE(std::string::npos, request.find("\r\nContent-Type: application/json\r\n")) << c.Mode;
        const size_t split = request.find("\r\n\r\n");
        ASSERT_NE(std::string::npos, split) << c.Mode;
        const std::string body = request.substr(split + 4);
        // Content-Length must equal the number of bytes after the blank line that ends the
        // headers.
        EXPECT_NE(std::string::npos, request.find("\r\nContent-Length: " + std::to_string(body.size()) + "\r\n"))
            << c.Mode;
        // The time is matched by pattern because it comes from the clock at send time.
        EXPECT_TRUE(std::regex_match(body, std::regex("\\{\"event\":\"update_failure\",\"host\":\"home.example.org\","
                                                      "\"ip\":\"203.0.113.7\",\"old_ip\":null,\"status\":\"Error\\(s\\) "
                                                      "while updating services.\",\"time\":\"20[0-9]{2}-[0-9]{2}-[0-9]{2}T"
                                                      "[0-9]{2}:[0-9]{2}:[0-9]{2}Z\",\"text\":\"[^\"]*\"\\}")))
            << c.Mode << ": " << body;
    }
}

// Each failure is one log line naming the site, never the secret path, and the call returns.
TEST_F(Webhook, AFailedCallIsLoggedOnce) {
    // A fake SMTP server destroyed right away leaves a closed port for the refusing case.
    int closedPort = 0;
    { closedPort = CFakeSmtpServer({}).Port(); }
    const struct {
        const char* Name;
        uint16_t Port;
        const char* Reply;      // the server's answer; nullptr: as it is
        const char* Expected;   // the log line after "failed. "
        bool Secure;
    } cases[] = {
        {"server error", Server->Port("good"), "HTTP/1.0 500 Internal Server Error\r\n\r\nno", "HTTP/1.0 500 Internal Server Error", true},
        {"slow https", Server->Port("stall"), nullptr, "Secure connection timed out (TLS handshake).", true},
        {"slow http", Server->Port("stall"), nullptr, "Unable to recieve.", false},
        {"refusing", static_cast<uint16_t>(closedPort), nullptr, "Unable to connect.", false},
        {"untrusted", Server->Port("unknown"), nullptr, "Server certificate is not trusted.", true},
    };
    for (const auto& c : cases) {
        Log.clear();
        // Only the server-error case changes the reply; it is put back at the end of the loop so
        // later cases and tests get the default answer.
        if (c.Reply) ASSERT_TRUE(Server->SetReply(c.Reply));
        Sockets.Route("secure.test", c.Port);
        const std::string url = std::string(c.Secure ? "https" : "http") + "://secure.test/hook/T0K3N";
        // A 400 ms timeout makes the stall cases end quickly; empty facts are enough because the
        // body is not checked.
        SendWebhook(url, CNoticeFacts(), "s", Sink(), Options(400));
        ASSERT_EQ(1u, Log.size()) << c.Name;
        // The expected reason follows "failed. " directly, after the site cut down to scheme and
        // host.
        EXPECT_EQ(0u, Log[0].find(std::string("Webhook: The call to ") + (c.Secure ? "https" : "http") +
                                  "://secure.test failed. " + c.Expected))
            << c.Name << ": " << Log[0];
        // The path token must not appear anywhere in the line.
        EXPECT_EQ(std::string::npos, Log[0].find("T0K3N")) << c.Name;
        if (c.Reply) ASSERT_TRUE(Server->SetReply("HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\ngood 10.0.0.1"));
    }
    // Four reached a server; each has ended there (none is left open by the client).
    EXPECT_EQ(4u, NewConnections(4).size());
}

TEST_F(Webhook, TheTestButtonSaysWhatTheServerAnswered) {
    Sockets.Route("secure.test", Server->Port("good"));
    // The blanks around the URL are trimmed before the call.
    const CSendResult sent = TestWebhook(" https://secure.test/t ", Options());
    EXPECT_TRUE(sent.Ok());
    // On success the text ends with the server's status line in parentheses.
    EXPECT_EQ(std::string(kWebhookSentText) + " (HTTP/1.0 200 OK).", sent.Text);
    const std::vector<CTlsConnectionRecord> seen = NewConnections(1);
    ASSERT_EQ(1u, seen.size());
    // The test call sends the event named test.
    EXPECT_NE(std::string::npos, seen[0].App.find("{\"event\":\"test\",")) << seen[0].App;
    // This port presents a certificate for another name; the failure text still names only scheme
    // and host.
    Sockets.Route("secure.test", Server->Port("wronghost"));
    const CSendResult result = TestWebhook("https://secure.test/t", Options());
    EXPECT_EQ(ESendFailure::kFailed, result.Kind);
    const std::string refused = result.Text;
    EXPECT_EQ(0u, refused.find("The webhook call to https://secure.test failed. Server certificate does not match the "
                               "host name."))
        << refused;
}

// The program's notice sender: with only a webhook set up the notice goes as the POST alone (no
// "not set" mail line every time); with a failing one the mail still went first.
TEST(WebhookSender, ANoticeGoesToTheWebhookBesideOrInsteadOfTheMail) {
    // The loopback hook answers with a bare 200 status line.
    CLoopbackServer hook({"HTTP/1.0 200 OK\r\n\r\n"});
    CScratchDir dir;
    CEventLog log(dir.Path());
    // The sender is built over the event log, so its mail and webhook lines can be read back from
    // today's file.
    const FNoticeSender send = MailNoticeSender(log);
    StoreValues settings;
    settings.WebhookURL = hook.Url("/notice");
    CNoticeFacts facts;
    facts.Event = "ip_change";
    facts.Ip = "203.0.113.7";
    facts.OldIp = "198.51.100.2";
    // With no SMTP server set, only the POST goes out and nothing is logged.
    send(settings, "IP Changed: 203.0.113.7", "text", facts);
    ASSERT_EQ(1u, hook.Requests().size());
    EXPECT_NE(std::string::npos, hook.Requests()[0].find("\"old_ip\":\"198.51.100.2\"")) << hook.Requests()[0];
    EXPECT_EQ("", ReadBytes(log.TodaysFile())) << "no mail line when only the webhook is set up";

    // One closed port serves as both the SMTP port and the webhook port, so both attempts fail to
    // connect.
    int closedPort = 0;
    { closedPort = CFakeSmtpServer({}).Port(); }
    settings.SMTPServer = "127.0.0.1";
    settings.Email = "me@example.org";
    settings.SMTPPort = closedPort;
    settings.WebhookURL = "http://127.0.0.1:" + std::to_string(closedPort) + "/notice";
    send(settings, "s", "t", facts);
    const std::string lines = ReadBytes(log.TodaysFile());
    const size_t mail = lines.find("Mail: Unable to connect to 127.0.0.1.");
    const size_t webhook = lines.find("Webhook: The call to http://127.0.0.1:" + std::to_string(closedPort) + " failed.");
    EXPECT_NE(std::string::npos, mail) << lines;
    EXPECT_NE(std::string::npos, webhook) << lines;
    // The mail failure is logged before the webhook failure, so the mail is tried first.
    EXPECT_LT(mail, webhook) << lines;
}

}  // namespace
