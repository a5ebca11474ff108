// tests/net/HttpClientIPv6Test.cpp — CHttpClient over IPv6: bracketed literals in URLs (request
// bytes, Host line, ports, refusals), names that have only IPv6 addresses (each tried in turn),
// IPv4 kept first for names that have both, a proxy on ::1, and TLS to a literal. The servers
// listen on ::1 only. Test thread plus the servers' threads.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "net/HttpClient.h"
#include "platform/IpAddress.h"
#include "support/ExpectedRequest.h"
#include "support/FakeProvider.h"
#include "support/FaultySockets.h"
#include "support/LoopbackServer.h"
#include "support/TestSocket.h"

namespace {

#ifdef _WIN32
constexpr int kRefused = 10061;  // WSAECONNREFUSED
#else
constexpr int kRefused = ECONNREFUSED;
#endif

constexpr uint32_t kShortTimeoutMs = 300;
constexpr uint32_t kPatientTimeoutMs = 10000;
constexpr int kLookupError = 11001;
const char kOkReply[] = "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\ngood 10.0.0.1";

plat::IPv6Bytes V6(const char* text) {
    plat::IPv6Bytes address{};
    EXPECT_TRUE(plat::ParseIPv6(text, address)) << text;
    return address;
}

// Answers the lookups of one name itself (an IPv4 address or none, and a list of IPv6 ones) and
// never asks the system's resolver; records every IPv6 connection as "[address]:port" and may
// send them all to another port. Used by the test thread only (through the client).
class CNamedSockets : public CForwardingSockets {
public:
    std::string Name;
    bool HasIPv4 = false;
    uint32_t IPv4 = 0;
    std::vector<plat::IPv6Bytes> IPv6;
    uint16_t RedirectPort = 0;  // 0: the port asked for
    std::vector<std::string> Connections6;
    int Lookups6 = 0;

    bool ResolveHost(const std::string& name, uint32_t& address) override {
        LookupFailed = name != Name || !HasIPv4;
        if (!LookupFailed) address = IPv4;
        return !LookupFailed;
    }
    bool ResolveHost6(const std::string& name, std::vector<plat::IPv6Bytes>& addresses) override {
        ++Lookups6;
        addresses.clear();
        LookupFailed = name != Name || IPv6.empty();
        if (!LookupFailed) addresses = IPv6;
        return !LookupFailed;
    }
    bool Connect6(plat::SocketHandle s, const plat::IPv6Bytes& address, uint16_t port) override {
        LookupFailed = false;
        Connections6.push_back("[" + plat::IPv6Text(address) + "]:" + std::to_string(port));
        return CForwardingSockets::Connect6(s, address, RedirectPort != 0 ? RedirectPort : port);
    }
    int LastError() override { return LookupFailed ? kLookupError : CForwardingSockets::LastError(); }

private:
    bool LookupFailed = false;
};

// A port on ::1 on which nothing listens.
uint16_t UnusedIPv6Port() {
    CTestListener listener(true);
    return listener.Port();
}

struct CLiteralCase {
    std::string Url;
    std::string Target;
    std::string HostLine;
    std::string Connection;  // what the client connected to, before any redirection
};

TEST(HttpClientIPv6, LiteralUrlsGiveTargetHostLineAndPort) {
    CLoopbackServer server({kOkReply}, EAfterReply::Close, true);
    ASSERT_NE(0, server.Port());
    const std::string port = std::to_string(server.Port());
    const CLiteralCase cases[] = {
        {"http://[::1]:" + port + "/nic/update?ip=1.2.3.4", "/nic/update?ip=1.2.3.4", "[::1]:" + port, "[::1]:" + port},
        // The Host line carries the literal as the URL wrote it; the connection its address.
        {"http://[0:0:0:0:0:0:0:1]:" + port, "/", "[0:0:0:0:0:0:0:1]:" + port, "[::1]:" + port},
        {"[::1]:" + port + "/x", "/x", "[::1]:" + port, "[::1]:" + port},
        {"HTTP://[::1]:" + port + "/", "/", "[::1]:" + port, "[::1]:" + port},
        // The default port is left off the Host line, as for names.
        {"http://[::1]/p", "/p", "[::1]", "[::1]:80"},
        {"http://[::1]:80/p", "/p", "[::1]", "[::1]:80"},
    };
    for (const CLiteralCase& c : cases) {
        CLoopbackServer one({kOkReply}, EAfterReply::Close, true);
        CNamedSockets sockets;
        sockets.RedirectPort = one.Port();
        CHttpTextClient client(sockets);
        client.ReceiveTimeout = kPatientTimeoutMs;
        client.Get(c.Url, "user", "pw");
        ASSERT_EQ(1, client.Status) << c.Url << ": " << client.ErrorText;
        EXPECT_EQ(kOkReply, client.ReplyText) << c.Url;
        ASSERT_TRUE(one.WaitForServed(1, kPatientTimeoutMs)) << c.Url;
        EXPECT_EQ(ExpectedGetRequest(c.Target, c.HostLine, "Authorization: Basic dXNlcjpwdw==\r\n"), one.Received())
            << c.Url;
        EXPECT_EQ(std::vector<std::string>{c.Connection}, sockets.Connections6) << c.Url;
        EXPECT_EQ(0, sockets.Lookups6) << c.Url;  // a literal needs no resolver
    }
    // And with the system's sockets unchanged: the server on ::1 only gets the request.
    CHttpTextClient client;
    client.ReceiveTimeout = kPatientTimeoutMs;
    client.Get(server.Url("/direct"), "", "");
    ASSERT_EQ(1, client.Status) << client.ErrorText;
    ASSERT_TRUE(server.WaitForServed(1, kPatientTimeoutMs));
    EXPECT_EQ(ExpectedGetRequest("/direct", "[::1]:" + port), server.Received());
}

struct CLiteralErrorCase {
    const char* Url;
    const char* ErrorText;
};

TEST(HttpClientIPv6, MalformedLiteralsFailBeforeAnySocket) {
    const CLiteralErrorCase cases[] = {
        {"http://[::1/", "Bad host name in URL. (0)"},
        {"http://[]/", "Bad host name in URL. (0)"},
        {"http://[zz::1]/", "Bad host name in URL. (0)"},
        {"http://[192.0.2.1]/", "Bad host name in URL. (0)"},
        {"http://[2001:db8::1::2]/", "Bad host name in URL. (0)"},
        {"http://[fe80::1%25eth0]/", "Bad host name in URL. (0)"},
        {"http://[::1]x/", "Bad host name in URL. (0)"},
        {"https://[[::1]]/", "Bad host name in URL. (0)"},
        {"http://[::1]:/", "Bad port number in URL. (0)"},
        {"http://[::1]:8x/", "Bad port number in URL. (0)"},
        {"http://[::1]:-1/", "Bad port number in URL. (0)"},
        {"http://[::1]:99999/", "Bad port number in URL. (0)"},
    };
    for (const CLiteralErrorCase& c : cases) {
        CFaultySockets sockets;
        CHttpTextClient client(sockets);
        client.Get(c.Url, "", "");
        EXPECT_EQ(-1, client.Status) << c.Url;
        EXPECT_EQ(c.ErrorText, client.ErrorText) << c.Url;
        EXPECT_EQ(0, sockets.Calls(ESocketCall::CreateTcp)) << c.Url;
        EXPECT_EQ(0, sockets.Calls(ESocketCall::CreateTcp6)) << c.Url;
        EXPECT_EQ(0, sockets.Calls(ESocketCall::ResolveHost6)) << c.Url;
    }
}

TEST(HttpClientIPv6, NameWithOnlyIPv6AddressesTriesEachInTurn) {
    CLoopbackServer server({kOkReply}, EAfterReply::Close, true);
    ASSERT_NE(0, server.Port());
    const std::string port = std::to_string(server.Port());
    CNamedSockets sockets;
    sockets.Name = "v6only.test";
    // The first address is refused (nothing listens on 127.0.0.1 there: the server is on ::1 only).
    sockets.IPv6 = {V6("::ffff:127.0.0.1"), V6("::1")};
    CHttpTextClient client(sockets);
    client.ReceiveTimeout = kPatientTimeoutMs;
    client.Get("http://v6only.test:" + port + "/a", "", "");
    ASSERT_EQ(1, client.Status) << client.ErrorText;
    EXPECT_EQ(kOkReply, client.ReplyText);
    const std::vector<std::string> tried = {"[::ffff:127.0.0.1]:" + port, "[::1]:" + port};
    EXPECT_EQ(tried, sockets.Connections6);
    ASSERT_TRUE(server.WaitForServed(1, kPatientTimeoutMs));
    EXPECT_EQ(ExpectedGetRequest("/a", "v6only.test:" + port), server.Received());
    EXPECT_EQ(1, server.Connections());
}

TEST(HttpClientIPv6, NameWhoseIPv6AddressesAllRefuseReportsTheLastError) {
    const uint16_t unused = UnusedIPv6Port();
    ASSERT_NE(0, unused);
    CNamedSockets sockets;
    sockets.Name = "v6only.test";
    sockets.IPv6 = {V6("::ffff:127.0.0.1"), V6("::1")};
    CHttpTextClient client(sockets);
    client.Get("http://v6only.test:" + std::to_string(unused) + "/", "", "");
    EXPECT_EQ("Unable to connect. (" + std::to_string(kRefused) + ")", client.ErrorText);
    EXPECT_EQ(2u, sockets.Connections6.size());
}

TEST(HttpClientIPv6, NameWithIPv4KeepsIPv4AndALookupFailureKeepsItsReport) {
    CLoopbackServer server4({kOkReply});
    CLoopbackServer server6({kOkReply}, EAfterReply::Close, true);
    ASSERT_NE(0, server4.Port());
    ASSERT_NE(0, server6.Port());
    CNamedSockets sockets;
    sockets.Name = "both.test";
    sockets.HasIPv4 = true;
    sockets.IPv4 = 0x7F000001u;
    sockets.IPv6 = {V6("::1")};
    sockets.RedirectPort = server6.Port();
    CHttpTextClient client(sockets);
    client.ReceiveTimeout = kPatientTimeoutMs;
    client.Get("http://both.test:" + std::to_string(server4.Port()) + "/", "", "");
    ASSERT_EQ(1, client.Status) << client.ErrorText;
    ASSERT_TRUE(server4.WaitForServed(1, kPatientTimeoutMs));
    EXPECT_EQ(0, server6.Connections());
    EXPECT_EQ(0, sockets.Lookups6);
    EXPECT_TRUE(sockets.Connections6.empty());

    // No address of either kind: the IPv4 lookup's report, after the IPv6 lookup was tried.
    CNamedSockets none;
    none.Name = "none.test";
    CHttpTextClient missing(none);
    missing.Get("http://none.test/", "", "");
    EXPECT_EQ("Unable to resolve host \"none.test\". (11001)", missing.ErrorText);
    EXPECT_EQ(1, none.Lookups6);
}

TEST(HttpClientIPv6, ProxyOnAnIPv6Literal) {
    CLoopbackServer proxy({kOkReply, "HTTP/1.0 403 Forbidden\r\n\r\n"}, EAfterReply::Close, true);
    ASSERT_NE(0, proxy.Port());
    CFaultySockets sockets;  // the origin's name is never looked up: the proxy does that
    CHttpTextClient client(sockets);
    client.UseProxy = true;
    client.SetProxyHost("::1");
    client.Port = proxy.Port();
    client.ReceiveTimeout = kPatientTimeoutMs;
    client.Get("http://h.test/x", "", "");
    ASSERT_EQ(1, client.Status) << client.ErrorText;
    ASSERT_TRUE(proxy.WaitForServed(1, kPatientTimeoutMs));
    EXPECT_EQ(ExpectedGetRequest("http://h.test/x", "h.test"), proxy.Requests().at(0));
    EXPECT_EQ(0, sockets.Calls(ESocketCall::ResolveHost));

    // An https:// literal goes through a tunnel whose authority keeps its brackets.
    client.Get("https://[2001:db8::1]:8443/", "", "");
    EXPECT_EQ("Proxy refused the tunnel. (403)", client.ErrorText);
    ASSERT_TRUE(proxy.WaitForServed(2, kPatientTimeoutMs));
    EXPECT_EQ("CONNECT [2001:db8::1]:8443 HTTP/1.0\r\nHost: [2001:db8::1]:8443\r\n\r\n", proxy.Requests().at(1));
}

TEST(HttpClientIPv6, HttpsToALiteralStartsTlsBeforeAnyRequestByte) {
    // A peer that never answers the handshake: what it got is a TLS record, not the request.
    CLoopbackServer server({""}, EAfterReply::Close, true);
    ASSERT_NE(0, server.Port());
    CHttpTextClient client;
    client.ReceiveTimeout = kShortTimeoutMs;
    client.Get("https://[::1]:" + std::to_string(server.Port()) + "/secret", "", "");
    EXPECT_EQ(-1, client.Status);
    EXPECT_NE("", std::string(SecureFailureText(client.Failure))) << client.ErrorText;
    ASSERT_TRUE(server.WaitForServed(1, kPatientTimeoutMs));
    const std::string got = server.Received();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ('\x16', got[0]);  // a handshake record
    EXPECT_EQ(std::string::npos, got.find("GET "));
    EXPECT_EQ(std::string::npos, got.find("/secret"));
}

}  // namespace

namespace {

// Run by tests/e2e/ipv6_netns.sh inside a network namespace whose hosts file maps the name to
// 2001:db8::5 only, with a server on that address; skipped elsewhere.
TEST(HttpClientIPv6Netns, NameWithOnlyAnIPv6AddressThroughTheSystemResolver) {
    const char* port = std::getenv("ULMETA_IPV6_NETNS_PORT");
    if (port == nullptr) GTEST_SKIP() << "needs the network namespace of tests/e2e/ipv6_netns.sh";
    CHttpTextClient client;
    client.ReceiveTimeout = client.SendTimeout = kPatientTimeoutMs;
    client.Get(std::string("http://v6only.ulmeta.test:") + port + "/page", "", "");
    ASSERT_EQ(1, client.Status) << client.ErrorText;
    EXPECT_NE(std::string::npos, client.ReplyText.find("served over IPv6 to 2001:db8::5")) << client.ReplyText;
}

}  // namespace
