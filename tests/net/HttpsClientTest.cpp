// tests/net/HttpsClientTest.cpp — https:// through CHttpClient against a real TLS server on
// loopback (tests/support/tls_server.py) whose test root is trusted only inside this run's mount
// namespace (tools/with-test-ca.sh): every verification outcome with its exact message, proof that
// nothing of a refused request reached the server, the cut and the clean end of a reply, the
// CONNECT tunnel. Runs natively (OpenSSL) and under Wine (Schannel). Test thread plus the servers.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "net/HttpClient.h"
#include "platform/Socket.h"
#include "support/ExpectedRequest.h"
#include "support/LoopbackProxy.h"
#include "support/LoopbackServer.h"
#include "support/ProxiedClient.h"
#include "support/TestSocket.h"
#include "support/RoutedSockets.h"
#include "support/TlsTestSuite.h"

namespace {

constexpr uint32_t kPatientTimeoutMs = 10000;
constexpr uint32_t kStallTimeoutMs = 400;
constexpr uint32_t kDripTimeoutMs = 300;
const char kReply[] = "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\ngood 10.0.0.1";
const char kAgent[] = "Test Agent (tests@example.invalid)";
// Base64 of "user:pw": would show in the clear if the request went out unprotected.
const char kCredentials[] = "dXNlcjpwdw==";

// The request of these cases: the test agent, the credentials "user:pw".
std::string RequestFor(const std::string& target, const std::string& hostLine) {
    return ExpectedGetRequest(target, hostLine, "Authorization: Basic " + std::string(kCredentials) + "\r\n", kAgent);
}

class HttpsClient : public CTlsTestSuite<HttpsClient> {
protected:
    void SetUp() override {
        CTlsTestSuite::SetUp();
        if (IsSkipped()) return;
        ASSERT_TRUE(Server->SetReply(kReply));
    }
    // The one connection the case made, once the server has finished with it.
    CTlsConnectionRecord NextConnection() {
        const std::vector<CTlsConnectionRecord> fresh = NewConnections(1);
        EXPECT_EQ(1u, fresh.size()) << "the server saw another number of connections";
        return fresh.empty() ? CTlsConnectionRecord() : fresh.back();
    }
};

struct CTlsCase {
    const char* Mode;     // the server's behaviour
    int Status;           // 1 fetched, -1 failed
    const char* Message;  // the failure's message ("" for a success)
    bool RequestArrives;  // the decrypted request reached the server
    EFetchFailure Kind;   // the failure's kind, as the row that shows it gets it
};

TEST_F(HttpsClient, EveryServerBehaviourHasItsExactOutcome) {
    const CTlsCase cases[] = {
        {"good", 1, "", true, EFetchFailure::kNone},
        // a close without close_notify after whole records ends the reply
        {"abrupt", 1, "", true, EFetchFailure::kNone},
        {"unknown", -1, "Server certificate is not trusted.", false, EFetchFailure::kTlsNotTrusted},
        {"wronghost", -1, "Server certificate does not match the host name.", false, EFetchFailure::kTlsNameMismatch},
        {"expired", -1, "Server certificate has expired.", false, EFetchFailure::kTlsExpired},
        {"notyet", -1, "Server certificate is not valid yet.", false, EFetchFailure::kTlsNotYetValid},
        {"plain", -1, "Secure connection failed (TLS handshake).", false, EFetchFailure::kTlsHandshake},
        {"cut", -1, "Secure connection was cut off inside a record.", true, EFetchFailure::kTlsCutShort},
    };
    for (const CTlsCase& c : cases) {
        CRoutedSockets sockets;
        sockets.Route("secure.test", Server->Port(c.Mode));
        CHttpTextClient client(sockets);
        client.ReceiveTimeout = client.SendTimeout = kPatientTimeoutMs;
        client.UserAgent = kAgent;
        client.Get("https://secure.test/nic/update?ip=1.2.3.4", "user", "pw");
        EXPECT_EQ(c.Status, client.Status) << c.Mode << ": " << client.ErrorText;
        EXPECT_EQ(c.Message, c.Status < 0 ? client.ErrorMessage : std::string()) << c.Mode;
        EXPECT_EQ(c.Kind, client.Failure) << c.Mode;
        EXPECT_EQ(c.Message, std::string(SecureFailureText(client.Failure))) << c.Mode << ": the kind's own words";
        EXPECT_EQ(std::vector<std::string>{"secure.test:443"}, sockets.Connections()) << c.Mode;
        if (c.Status > 0) {
            EXPECT_EQ(kReply, client.ReplyText) << c.Mode;
        } else {
            EXPECT_EQ("", client.ReplyText) << c.Mode << ": no partial reply";
        }

        const CTlsConnectionRecord seen = NextConnection();
        EXPECT_EQ(c.Mode, seen.Mode);
        EXPECT_FALSE(seen.Raw.empty()) << c.Mode << ": the client did connect";
        // Whatever happened, nothing of the request crossed the wire in the clear.
        EXPECT_EQ(std::string::npos, seen.Raw.find("GET ")) << c.Mode;
        EXPECT_EQ(std::string::npos, seen.Raw.find(kCredentials)) << c.Mode;
        if (c.RequestArrives) {
            EXPECT_EQ(RequestFor("/nic/update?ip=1.2.3.4", "secure.test"), seen.App) << c.Mode;
        } else {
            EXPECT_EQ("", seen.App) << c.Mode << ": a refused server got request bytes";
        }
    }
}

struct CCertificateCase {
    const char* Mode;     // the server, by its certificate
    const char* Host;     // the URL's host, routed to that server
    const char* Message;  // the failure's message; "" for a fetch that succeeds
};

// Every certificate fault with its outcome, the same with OpenSSL and with Schannel: the chain
// must lead to a trusted root through CAs only, the leaf be meant for servers, and the host be
// covered by the rules of plat::CertificateCovers. A refused server gets nothing of the request.
TEST_F(HttpsClient, CertificateCasesHaveTheSameOutcomeOnEverySystem) {
    const CCertificateCase cases[] = {
        {"chain", "secure.test", ""},  // leaf and intermediate sent: the chain is whole
        {"nointer", "secure.test", "Server certificate is not trusted."},
        {"notca", "secure.test", "Server certificate is not trusted."},
        {"badeku", "secure.test", "Server certificate is not trusted."},
        {"selfsigned", "secure.test", "Server certificate is not trusted."},
        // Without alternative DNS names the common name counts (an address is no DNS name).
        {"cnonly", "secure.test", ""},
        {"cnonly", "www.secure.test", "Server certificate does not match the host name."},
        {"addresscn", "secure.test", ""},
        // *.wild.test, w*.part.test, a.*.mid.test: one whole leftmost label only.
        {"wild", "a.wild.test", ""},
        {"wild", "A-1.Wild.Test", ""},
        {"wild", "a.b.wild.test", "Server certificate does not match the host name."},
        {"wild", "wild.test", "Server certificate does not match the host name."},
        {"wild", "www.part.test", "Server certificate does not match the host name."},
        {"wild", "a.b.mid.test", "Server certificate does not match the host name."},
        // The common name *.wild.test does not count beside alternative names.
        {"wild", "x.wild.test", ""},
    };
    for (const CCertificateCase& c : cases) {
        const std::string what = std::string(c.Mode) + " for " + c.Host;
        CRoutedSockets sockets;
        sockets.Route(c.Host, Server->Port(c.Mode));
        CHttpTextClient client(sockets);
        client.ReceiveTimeout = client.SendTimeout = kPatientTimeoutMs;
        client.UserAgent = kAgent;
        client.Get(std::string("https://") + c.Host + "/a", "user", "pw");
        const bool fetched = c.Message[0] == '\0';
        EXPECT_EQ(fetched ? 1 : -1, client.Status) << what << ": " << client.ErrorText;
        EXPECT_EQ(c.Message, fetched ? std::string() : client.ErrorMessage) << what;
        const CTlsConnectionRecord seen = NextConnection();
        EXPECT_EQ(c.Mode, seen.Mode) << what;
        EXPECT_EQ(fetched ? RequestFor("/a", c.Host) : std::string(), seen.App) << what;
    }
}

// A server that asks for a second handshake after the request gets none: the stream ends with a
// failed receive on both systems, and the server read the client's hello exactly once.
TEST_F(HttpsClient, RenegotiationIsRefused) {
    CRoutedSockets sockets;
    sockets.Route("secure.test", Server->Port("renegotiate"));
    CHttpTextClient client(sockets);
    client.ReceiveTimeout = client.SendTimeout = kPatientTimeoutMs;
    client.UserAgent = kAgent;
    client.Get("https://secure.test/a", "user", "pw");
    EXPECT_EQ(-1, client.Status) << client.ReplyText;
    EXPECT_EQ("Unable to recieve.", client.ErrorMessage) << client.ErrorText;
    EXPECT_FALSE(plat::IsTimeoutError(static_cast<int>(client.ErrorCode))) << client.ErrorText;
    EXPECT_EQ("", client.ReplyText);
    const CTlsConnectionRecord seen = NextConnection();
    EXPECT_EQ(RequestFor("/a", "secure.test"), seen.App);
    EXPECT_EQ("hellos=1", seen.Note) << "the client made a second handshake";
}

TEST_F(HttpsClient, StalledHandshakeTimesOutWithoutSendingTheRequest) {
    // Routed sockets that keep, for every receive, the wait in force and how it ended. One thread.
    class CReceiveLogSockets : public CRoutedSockets {
    public:
        bool SetReceiveTimeout(plat::SocketHandle s, uint32_t ms) override {
            Wait = ms;
            return CRoutedSockets::SetReceiveTimeout(s, ms);
        }
        int Receive(plat::SocketHandle s, char* buffer, int capacity) override {
            const int n = CRoutedSockets::Receive(s, buffer, capacity);
            const bool timedOut = n < 0 && plat::IsTimeoutError(CRoutedSockets::LastError());
            Log.push_back(std::to_string(Wait) + (n < 0 ? (timedOut ? " timed out" : " failed") : " " + std::to_string(n)));
            return n;
        }
        std::vector<std::string> Log;  // "400 timed out", "400 517", "400 0"

    private:
        uint32_t Wait = 0;
    };
    CReceiveLogSockets sockets;
    sockets.Route("secure.test", Server->Port("stall"));
    CHttpTextClient client(sockets);
    client.ReceiveTimeout = client.SendTimeout = kStallTimeoutMs;
    client.Get("https://secure.test/nic/update", "user", "pw");
    EXPECT_EQ(-1, client.Status);
    // One receive time-out ends it, long before the server would give up (10 s): a single wait
    // of the client's time-out, ended by the time-out rather than by the server's close.
    EXPECT_EQ(std::vector<std::string>{std::to_string(kStallTimeoutMs) + " timed out"}, sockets.Log);
    EXPECT_EQ("Secure connection timed out (TLS handshake).", client.ErrorMessage) << client.ErrorText;
    const CTlsConnectionRecord seen = NextConnection();
    EXPECT_FALSE(seen.Raw.empty()) << "the client hello went out";
    EXPECT_EQ(std::string::npos, seen.Raw.find("GET "));
    EXPECT_EQ(std::string::npos, seen.Raw.find(kCredentials));
}

TEST_F(HttpsClient, ServerDrippingARecordIsCutOffAtTheDeadline) {
    // After the handshake the server sends its reply's record one byte every 50 ms: each read of
    // the record gets its byte well inside the 300 ms wait, and the record would take over a
    // minute to complete. The server gives up by itself after 10 s, which would end the fetch
    // with a record cut short: only the request's deadline (4 waits) ends it with a time-out.
    CRoutedSockets sockets;
    sockets.Route("secure.test", Server->Port("drip"));
    CHttpTextClient client(sockets);
    client.ReceiveTimeout = client.SendTimeout = kDripTimeoutMs;
    client.UserAgent = kAgent;
    client.Get("https://secure.test/nic/update?ip=1.2.3.4", "user", "pw");
    EXPECT_EQ(-1, client.Status) << client.ReplyText.size() << " bytes";
    EXPECT_EQ("Unable to recieve. (" + std::to_string(plat::TimeoutErrorNumber()) + ")", client.ErrorText);
    EXPECT_EQ("", client.ReplyText);
    const CTlsConnectionRecord seen = NextConnection();
    EXPECT_EQ(RequestFor("/nic/update?ip=1.2.3.4", "secure.test"), seen.App) << "the drip comes after the request";
    EXPECT_EQ("left", seen.Note) << "the client stayed until the server stopped dripping";
}

struct CPortCase {
    const char* Url;
    const char* HostLine;
    const char* Connection;
};

TEST_F(HttpsClient, PortAndHostLineFollowTheUrl) {
    const CPortCase cases[] = {
        {"https://secure.test/a", "secure.test", "secure.test:443"},
        {"HTTPS://secure.test:443/a", "secure.test", "secure.test:443"},
        {"https://secure.test:8443/a", "secure.test:8443", "secure.test:8443"},
    };
    for (const CPortCase& c : cases) {
        CRoutedSockets sockets;
        sockets.Route("secure.test", Server->Port("good"));
        CHttpTextClient client(sockets);
        client.ReceiveTimeout = client.SendTimeout = kPatientTimeoutMs;
        client.UserAgent = kAgent;
        client.Get(c.Url, "user", "pw");
        ASSERT_EQ(1, client.Status) << c.Url << ": " << client.ErrorText;
        EXPECT_EQ(std::vector<std::string>{c.Connection}, sockets.Connections()) << c.Url;
        EXPECT_EQ(RequestFor("/a", c.HostLine), NextConnection().App) << c.Url;
    }
}

TEST_F(HttpsClient, AnAddressIsVerifiedAsAnAddress) {
    // The good certificate names 127.0.0.1 as well; no routing, the real loopback address.
    CHttpTextClient client;
    client.ReceiveTimeout = client.SendTimeout = kPatientTimeoutMs;
    client.UserAgent = kAgent;
    const std::string hostPort = "127.0.0.1:" + std::to_string(Server->Port("good"));
    client.Get("https://" + hostPort + "/a", "user", "pw");
    ASSERT_EQ(1, client.Status) << client.ErrorText;
    EXPECT_EQ(RequestFor("/a", hostPort), NextConnection().App);

    // A certificate that lists no address does not do for one.
    CHttpTextClient other;
    other.ReceiveTimeout = other.SendTimeout = kPatientTimeoutMs;
    other.Get("https://127.0.0.1:" + std::to_string(Server->Port("wronghost")) + "/a", "user", "pw");
    EXPECT_EQ(-1, other.Status);
    EXPECT_EQ("Server certificate does not match the host name.", other.ErrorMessage);
    EXPECT_EQ("", NextConnection().App);
}

// A resolver reads "0177.0.0.1" as 127.0.0.1, a certificate check would read it as 177.0.0.1:
// an https:// host that is a number but no plain dotted quad is refused before any lookup, so
// the address connected and the address checked are always the same.
TEST_F(HttpsClient, AnAddressWithLeadingZerosIsRefused) {
    const std::string port = std::to_string(Server->Port("good"));
    const std::string hosts[] = {"0177.0.0.1", "127.000.000.001", "127.0.0.01", "127.1", "0x7f.0.0.1", "2130706433"};
    for (const std::string& host : hosts) {
        CRoutedSockets sockets;  // no routes: a lookup that got this far fails, and is recorded
        CHttpTextClient client(sockets);
        client.ReceiveTimeout = client.SendTimeout = kPatientTimeoutMs;
        client.Get("https://" + host + ":" + port + "/a", "user", "pw");
        EXPECT_EQ("Bad host name in URL. (0)", client.ErrorText) << host;
        EXPECT_EQ(std::vector<std::string>{}, sockets.Lookups()) << host;
        EXPECT_EQ(std::vector<std::string>{}, sockets.Connections()) << host;
    }
    EXPECT_TRUE(NewConnections(0).empty()) << "a refused host reached the server";
}

TEST_F(HttpsClient, LargeReplyArrivesWhole) {
    std::string body;
    for (int i = 0; body.size() < 200000; ++i) body += "line " + std::to_string(i) + "\n";
    const std::string reply = "HTTP/1.0 200 OK\r\n\r\n" + body;
    ASSERT_TRUE(Server->SetReply(reply));
    CRoutedSockets sockets;
    sockets.Route("secure.test", Server->Port("good"));
    CHttpTextClient client(sockets);
    client.ReceiveTimeout = client.SendTimeout = kPatientTimeoutMs;
    client.UserAgent = kAgent;
    client.Get("https://secure.test/big", "", "");
    ASSERT_EQ(1, client.Status) << client.ErrorText;
    EXPECT_EQ(reply, client.ReplyText);
    NextConnection();
}

TEST_F(HttpsClient, LaterConnectionsToAHostResumeItsSession) {
    // A port of its own, so that no earlier case's session is around.
    const std::string url = "https://secure.test:4443/a";
    std::vector<bool> resumed;
    for (int i = 0; i < 3; ++i) {
        CRoutedSockets sockets;
        sockets.Route("secure.test", Server->Port("good"));
        CHttpTextClient client(sockets);
        client.ReceiveTimeout = client.SendTimeout = kPatientTimeoutMs;
        client.Get(url, "user", "pw");
        ASSERT_EQ(1, client.Status) << client.ErrorText;
        resumed.push_back(NextConnection().Resumed);
    }
#ifdef _WIN32
    // Schannel resumes where it can (Wine's does not); either way every connection was verified.
    EXPECT_FALSE(resumed[0]);
#else
    EXPECT_EQ((std::vector<bool>{false, true, true}), resumed);
#endif
}

TEST_F(HttpsClient, ThroughAProxyOnlyATunnelIsOpened) {
    CLoopbackProxy proxy;
    proxy.RouteTunnel("secure.test:443", Server->Port("good"));
    CProxiedClient proxied(proxy.Port(), kPatientTimeoutMs);
    CRoutedSockets& sockets = proxied.Sockets;
    CHttpTextClient& client = proxied.Client;
    client.UserAgent = kAgent;
    client.Get("https://secure.test/nic/update?ip=1.2.3.4", "user", "pw");
    ASSERT_EQ(1, client.Status) << client.ErrorText;
    EXPECT_EQ(kReply, client.ReplyText);
    EXPECT_EQ(std::vector<std::string>{"proxy.test:3128"}, sockets.Connections());
    ASSERT_EQ(1u, proxy.Received().size());
    EXPECT_EQ("CONNECT secure.test:443 HTTP/1.0\r\nHost: secure.test:443\r\nUser-Agent: " + std::string(kAgent) +
                  "\r\n\r\n",
              proxy.Received()[0]);
    // The proxy carried the TLS stream only: no request line, no credentials.
    const std::string carried = proxy.TunnelledFromClients();
    EXPECT_FALSE(carried.empty());
    EXPECT_EQ(std::string::npos, carried.find("GET "));
    EXPECT_EQ(std::string::npos, carried.find(kCredentials));
    EXPECT_EQ(RequestFor("/nic/update?ip=1.2.3.4", "secure.test"), NextConnection().App);
}

struct CFailedTunnelCase {
    const char* TunnelTo;   // the server mode the proxy tunnels to; nullptr: no tunnel, CONNECT gets 403
    const char* ErrorText;  // the whole error text, or the message alone where the code is the system's
};

// A tunnel still verifies the server, and a refused one names the proxy's status; either way no
// request reaches anyone.
TEST_F(HttpsClient, FailedTunnelsSendNoRequest) {
    const CFailedTunnelCase cases[] = {
        {"unknown", "Server certificate is not trusted."},
        {nullptr, "Proxy refused the tunnel. (403)"},
    };
    for (const CFailedTunnelCase& c : cases) {
        CLoopbackProxy proxy;
        if (c.TunnelTo) proxy.RouteTunnel("secure.test:443", Server->Port(c.TunnelTo));
        CProxiedClient proxied(proxy.Port(), kPatientTimeoutMs);
        CHttpTextClient& client = proxied.Client;
        client.UserAgent = kAgent;
        client.Get("https://secure.test/nic/update", "user", "pw");
        EXPECT_EQ(-1, client.Status) << c.ErrorText;
        if (c.TunnelTo) {
            EXPECT_EQ(c.ErrorText, client.ErrorMessage);
            EXPECT_EQ("", NextConnection().App);
        } else {
            EXPECT_EQ(c.ErrorText, client.ErrorText);
            EXPECT_EQ("", proxy.TunnelledFromClients());
        }
    }
}

struct CTunnelAnswerCase {
    const char* Answer;  // what the "proxy" sends before it closes
    const char* ErrorText;
};

// Answers that open no tunnel: nothing of the TLS handshake, let alone the request, goes out.
TEST(HttpsTunnel, AnswersThatOpenNoTunnel) {
    const CTunnelAnswerCase cases[] = {
        {"HTTP/1.0 407 Proxy Authentication Required\r\n\r\n", "Proxy refused the tunnel. (407)"},
        {"HTTP/1.0 200 Connection established\r\n", "Proxy refused the tunnel. (200)"},  // cut before its end
        {"", "Proxy refused the tunnel. (0)"},
        {"SSH-2.0-nothing\r\n\r\n", "Proxy refused the tunnel. (0)"},
    };
    for (const CTunnelAnswerCase& c : cases) {
        CLoopbackServer proxy({c.Answer});
        CProxiedClient proxied(proxy.Port(), kPatientTimeoutMs);
        CHttpTextClient& client = proxied.Client;
        client.Get("https://secure.test/nic/update", "user", "pw");
        EXPECT_EQ(-1, client.Status) << c.Answer;
        EXPECT_EQ(c.ErrorText, client.ErrorText) << c.Answer;
        EXPECT_EQ(EFetchFailure::kTunnelRefused, client.Failure) << c.Answer;
        ASSERT_TRUE(proxy.WaitForServed(1, kPatientTimeoutMs));
        EXPECT_EQ("CONNECT secure.test:443 HTTP/1.0\r\nHost: secure.test:443\r\n\r\n", proxy.Received()) << c.Answer;
    }
}

// A failure that plain requests have as well is no TLS failure, also under TLS: the row says no
// more than "Unable to read web page." for it.
TEST(HttpsFailureReason, PlainFailuresHaveNoSecureReason) {
    CHttpTextClient client;
    client.ReceiveTimeout = kPatientTimeoutMs;
    client.Get("https://127.0.0.1:" + std::to_string(UnusedLoopbackPort()) + "/", "", "");
    EXPECT_EQ(-1, client.Status);
    EXPECT_EQ(EFetchFailure::kOther, client.Failure) << client.ErrorText;
    EXPECT_STREQ("", SecureFailureText(client.Failure));
    EXPECT_STREQ("", SecureFailureText(EFetchFailure::kNone));
}

}  // namespace
