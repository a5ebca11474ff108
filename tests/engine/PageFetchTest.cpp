// tests/engine/PageFetchTest.cpp — FetchPage and FetchErrorText against loopback servers.
// Test thread plus the servers' threads.
#include <gtest/gtest.h>

#include <string>

#include "engine/PageFetch.h"
#include "support/FakeProvider.h"
#include "support/LoopbackProxy.h"
#include "support/LoopbackServer.h"
#include "support/MisbehavingServer.h"
#include "support/RoutedSockets.h"
#include "support/TestSocket.h"

namespace {

constexpr uint32_t kPatientTimeoutMs = 10000;

TEST(PageFetch, SuccessInTheAskedCaseWithTheAskedUserAgent) {
    CLoopbackServer server({"HTTP/1.0 200 OK\r\n\r\nGood 10.0.0.1", "HTTP/1.0 200 OK\r\n\r\nGood 10.0.0.1"});
    CFetchSettings settings;
    std::string reply = "stale";
    const CFetchResult first = FetchPage(settings, server.Url("/a"), reply, kPatientTimeoutMs);
    EXPECT_TRUE(first.Ok());
    EXPECT_EQ(EFetchFailure::kNone, first.Kind);
    EXPECT_EQ("", first.Text);
    EXPECT_EQ("HTTP/1.0 200 OK\r\n\r\nGOOD 10.0.0.1", reply);

    EXPECT_TRUE(
        FetchPage(settings, server.Url("/b"), reply, kPatientTimeoutMs, EUserAgent::kBrowser, EReplyCase::kAsSent).Ok());
    EXPECT_EQ("HTTP/1.0 200 OK\r\n\r\nGood 10.0.0.1", reply);
    ASSERT_TRUE(server.WaitForServed(2, kPatientTimeoutMs));
    const std::vector<std::string> requests = server.Requests();
    // The exact lines on the wire: the system's own with its contact address, and the browser's.
    EXPECT_NE(std::string::npos, requests[0].find("\r\nUser-Agent: Orvex's Ulmeta (ulmeta@orvex.com)\r\n"))
        << requests[0];
    EXPECT_NE(std::string::npos,
              requests[1].find("\r\nUser-Agent: Mozilla/4.0 (compatible; MSIE 5.5; Windows 98; CNETHomeBuild03171999)\r\n"))
        << requests[1];
}

TEST(PageFetch, FailureEmptiesTheReplyAndGivesTheClientsText) {
    const uint16_t port = UnusedLoopbackPort();
    CFetchSettings settings;
    std::string reply = "stale";
    const CFetchResult result =
        FetchPage(settings, "http://127.0.0.1:" + std::to_string(port) + "/", reply, kPatientTimeoutMs);
    EXPECT_EQ(EFetchFailure::kOther, result.Kind);
    EXPECT_EQ("", reply);
    EXPECT_EQ(0u, result.Text.find("Unable to connect. (")) << result.Text;
}

TEST(PageFetch, CredentialsLeaveTheUrlForTheAuthorizationLine) {
    CFakeProvider provider;
    provider.Answer("/nic/update", "HTTP/1.0 200 OK\r\n\r\nok");
    CFetchSettings settings;
    std::string reply;
    const std::string url = "http://us%40er:p%3Aw@127.0.0.1:" + std::to_string(provider.Port()) + "/nic/update?x=1";
    ASSERT_TRUE(FetchPage(settings, url, reply, kPatientTimeoutMs).Ok()) << reply;
    EXPECT_EQ("HTTP/1.0 200 OK\r\n\r\nOK", reply);
    const std::vector<std::string> requests = provider.Requests();
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ("GET /nic/update?x=1 HTTP/1.0", CFakeProvider::RequestLine(requests[0]));
    EXPECT_EQ("Authorization: Basic dXNAZXI6cDp3", CFakeProvider::HeaderLine(requests[0], "Authorization"));
}

// RequestHost names the host FetchPage really connects to and names in "Host:", the user part
// taken out the way FetchPage takes it out.
TEST(PageFetch, RequestHostIsWhereTheFetchGoes) {
    const struct {
        const char* Url;
        const char* Host;
    } cases[] = {
        {"http://u:p@members.example.net/x?ip=1", "members.example.net"},
        {"http://members.example.net/x?mail=bob@evil.example", "members.example.net"},
        {"http://members.example.net/u/bob@evil.example/p", "evil.example"},
        {"http://members.example.net:p%20w@evil.example/x", "evil.example"},
        {"http://members.example.net:8080/x", "members.example.net"},
        {"https://u:p@members.example.net/x", "members.example.net"},
        {"http://members.example.net.evil.example/x", "members.example.net.evil.example"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Url);
        EXPECT_EQ(c.Host, RequestHost(c.Url));
        if (IsHttpsUrl(c.Url)) continue;
        CFakeProvider provider;
        provider.AnswerOthers("HTTP/1.0 200 OK\r\n\r\nok");
        CRoutedSockets sockets;
        sockets.RouteOthers(provider.Port());
        CFetchSettings settings;
        settings.Sockets = &sockets;
        std::string reply;
        ASSERT_TRUE(FetchPage(settings, c.Url, reply, kPatientTimeoutMs).Ok());
        ASSERT_EQ(1u, sockets.Lookups().size());
        EXPECT_EQ(c.Host, sockets.Lookups()[0]);
        const std::vector<std::string> requests = provider.Requests();
        ASSERT_EQ(1u, requests.size());
        EXPECT_EQ(0u, CFakeProvider::HeaderLine(requests[0], "Host").rfind(std::string("Host: ") + c.Host, 0));
    }
    EXPECT_EQ("", RequestHost(""));
}

TEST(PageFetch, ProxySettingsSendTheRequestThroughTheProxy) {
    CFakeProvider provider;
    provider.Answer("/page", "HTTP/1.0 200 OK\r\n\r\nvia proxy");
    CLoopbackProxy proxy;
    CFetchSettings settings;
    settings.UseProxy = true;
    settings.ProxyServer = "127.0.0.1";
    settings.ProxyPort = proxy.Port();
    std::string reply;
    const std::string url = "http://127.0.0.1:" + std::to_string(provider.Port()) + "/page";
    const CFetchResult result = FetchPage(settings, url, reply, kPatientTimeoutMs);
    ASSERT_TRUE(result.Ok()) << result.Text;
    EXPECT_EQ("HTTP/1.0 200 OK\r\n\r\nVIA PROXY", reply);
    const std::vector<std::string> got = proxy.Received();
    ASSERT_EQ(1u, got.size());
    EXPECT_EQ("GET " + url + " HTTP/1.0", CFakeProvider::RequestLine(got[0]));
}

TEST(PageFetch, TimeoutCapShortensEveryTimeOut) {
    // The server stays silent for its own 10 s limit and then closes, which would be a success:
    // only a capped time-out makes this fetch fail.
    CMisbehavingServer server(EMisbehaviour::NeverAnswers);
    CFetchSettings settings;
    settings.TimeoutCapMs = 200;
    std::string reply;
    const CFetchResult result = FetchPage(settings, server.Url("/"), reply, 30000);
    EXPECT_EQ(EFetchFailure::kOther, result.Kind);
    EXPECT_EQ(0u, result.Text.find("Unable to recieve. (")) << result.Text;
}

}  // namespace
