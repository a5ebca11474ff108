// tests/net/HttpClientTest.cpp — CHttpClient against real sockets on loopback: request bytes, URL
// scan, every failure message, the receive loop's bounds, proxy mode. Test thread plus the
// servers' threads.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "net/HttpClient.h"
#include "support/ExpectedRequest.h"
#include "support/FakeProvider.h"
#include "support/FaultySockets.h"
#include "support/LoopbackProxy.h"
#include "support/LoopbackServer.h"
#include "support/MisbehavingServer.h"
#include "support/ProxiedClient.h"
#include "support/RoutedSockets.h"
#include "support/TestSocket.h"

namespace {

#ifdef _WIN32
// The number a refused connection reports: the Winsock code on Windows, the errno value elsewhere.
// RefusedPort builds its expected message from it.
constexpr int kRefused = 10061;  // WSAECONNREFUSED
// True on every Windows build, so ResetAfterTheReplyDropsIt is skipped there whatever actually
// runs the binary.
constexpr bool kUnderWine = true;
#else
constexpr int kRefused = ECONNREFUSED;
constexpr bool kUnderWine = false;
#endif

// Short socket time-outs keep the failing cases quick.
constexpr uint32_t kShortTimeoutMs = 300;
// Generous enough for a loaded machine; only failing cases wait for it.
constexpr uint32_t kPatientTimeoutMs = 10000;
// Shorter than the servers' 10 s hold of a connection kept open, so that a fetch that does not
// end by itself fails instead of being rescued by the server's close.
constexpr uint32_t kBelowHoldTimeoutMs = 3000;

// A reply with no Content-Length, so fetches that use it end only when the server closes the
// connection.
const char kOkReply[] = "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\ngood 10.0.0.1";

// Keeps what OnComplete saw of the raw reply, which the base class frees right after.
class CRecordingClient : public CHttpTextClient {
public:
    using CHttpTextClient::CHttpTextClient;
    // Copied with ReplyLength rather than as a C string, so NUL bytes inside the reply survive
    // here even where ReplyText stops at them.
    std::string RawReply;
    // These count the calls, so a test can check that each Get ends in exactly one of OnComplete
    // or OnError and never in both.
    int Completions = 0;
    int Errors = 0;

protected:
    // Copies first and then calls the base, so ReplyText and Status are filled as for a plain
    // CHttpTextClient. A null Reply gives an empty RawReply instead of a string built from a null
    // pointer.
    void OnComplete() override {
        ++Completions;
        RawReply.assign(Reply() ? Reply() : "", ReplyLength());
        CHttpTextClient::OnComplete();
    }
    // Counts and then passes on, so ErrorText and Status are still set by the base for the tests
    // that read them.
    void OnError() override {
        ++Errors;
        CHttpTextClient::OnError();
    }
};

std::string PortText(uint16_t port) { return std::to_string(port); }

// The Host line holds the address and port from server.Url. The credentials go out as Basic, and
// dXNlcjpwdw== is the Base64 of the seven bytes user:pw.
TEST(HttpClient, SendsTheExactRequestAndKeepsTheWholeReply) {
    CLoopbackServer server({kOkReply});
    CHttpTextClient client;
    // Both time-outs are patient, because this test expects success and only a failing run would
    // wait for them.
    client.ReceiveTimeout = client.SendTimeout = kPatientTimeoutMs;
    client.UserAgent = "Test Agent (tests@example.invalid)";
    client.Get(server.Url("/nic/update?h=a&ip=1.2.3.4"), "user", "pw");
    ASSERT_EQ(1, client.Status) << client.ErrorText;
    EXPECT_EQ(kOkReply, client.ReplyText);
    ASSERT_TRUE(server.WaitForServed(1, kPatientTimeoutMs));
    // Comparing with the whole received text checks every byte of the request, including the order
    // of the header lines.
    EXPECT_EQ(ExpectedGetRequest("/nic/update?h=a&ip=1.2.3.4", "127.0.0.1:" + PortText(server.Port()),
                         "Authorization: Basic dXNlcjpwdw==\r\n", "Test Agent (tests@example.invalid)"),
              server.Received());
}

// ExpectedGetRequest gets the same agent text as the client, so for each agent it builds the
// matching request. Per the test's name, an empty agent means no User-Agent line at all.
TEST(HttpClient, UserAgentLineCarriesTheGivenTextOrIsLeftOut) {
    const char* const agents[] = {"", "Mozilla/4.0 (compatible; MSIE 5.5; Windows 98)", "a"};
    for (const char* agent : agents) {
        CLoopbackServer server({kOkReply});
        CHttpTextClient client;
        client.UserAgent = agent;
        client.Get(server.Url("/"), "", "");
        ASSERT_EQ(1, client.Status) << client.ErrorText;
        ASSERT_TRUE(server.WaitForServed(1, kPatientTimeoutMs));
        EXPECT_EQ(ExpectedGetRequest("/", "127.0.0.1:" + PortText(server.Port()), "", agent), server.Received()) << agent;
    }
}

struct CAuthCase {
    const char* User;
    const char* Password;
    const char* Line;  // "" when no Authorization line may go out
};

// Credentials go out only when the user is not empty. An empty password still sends the user
// followed by ':' (dXNlcjo= is "user:").
TEST(HttpClient, AuthorizationLine) {
    const std::string longUser(800, 'u');  // encodes to 1068 characters: no room, no line
    const CAuthCase cases[] = {
        {"user", "pw", "Authorization: Basic dXNlcjpwdw=="},
        {"user", "", "Authorization: Basic dXNlcjo="},
        {"", "secret", ""},
        {longUser.c_str(), "pw", ""},
    };
    // Each case gets a fresh server, so Received holds only that case's request.
    for (const CAuthCase& c : cases) {
        CLoopbackServer server({kOkReply});
        CHttpTextClient client;
        client.Get(server.Url("/a"), c.User, c.Password);
        ASSERT_EQ(1, client.Status) << client.ErrorText << " user " << c.User;
        ASSERT_TRUE(server.WaitForServed(1, kPatientTimeoutMs));
        // A Line of "" in the table means HeaderLine must find no Authorization line in the
        // request.
        EXPECT_EQ(c.Line, CFakeProvider::HeaderLine(server.Received(), "Authorization")) << "user " << c.User;
    }
}

TEST(HttpClient, ApiRequestsCarryTheirMethodBodyAndBearerToken) {
    const std::string host = "Host: 127.0.0.1:";
    {
        CLoopbackServer server({kOkReply});
        CHttpTextClient client;
        client.ReceiveTimeout = client.SendTimeout = kPatientTimeoutMs;
        client.UserAgent = "Agent";
        // Method, body, content type, token and Accept are all set at once, to pin where each one
        // lands in the request.
        client.Method = "PATCH";
        client.PostContentType = "application/json";
        client.PostBody = "{\"content\":\"10.1.2.3\"}";
        client.BearerToken = "T0k_en-1";
        client.Accept = "application/json";
        // The token takes the place of Basic credentials.
        client.Get(server.Url("/client/v4/zones/z1/dns_records/r1"), "user", "pw");
        ASSERT_EQ(1, client.Status) << client.ErrorText;
        ASSERT_TRUE(server.WaitForServed(1, kPatientTimeoutMs));
        // Expected order: request line, Accept, the four fixed lines, User-Agent, Host,
        // Authorization, then Content-Type and Content-Length before the blank line. 22 is the
        // byte count of the JSON body.
        EXPECT_EQ("PATCH /client/v4/zones/z1/dns_records/r1 HTTP/1.0\r\n"
                  "Accept: application/json\r\n"
                  "Accept-Language: en\r\n"
                  "Accept-Encoding: identity\r\n"
                  "Cache-Control: no-cache\r\n"
                  "Proxy-Connection: Keep-Alive\r\n"
                  "User-Agent: Agent\r\n" +
                      host + PortText(server.Port()) + "\r\n" +
                      "Authorization: Bearer T0k_en-1\r\n"
                      "Content-Type: application/json\r\n"
                      "Content-Length: 22\r\n"
                      "\r\n"
                      "{\"content\":\"10.1.2.3\"}",
                  server.Received());
    }
    {
        // A GET with a token: no body, no Content-Type.
        CLoopbackServer server({kOkReply});
        CHttpTextClient client;
        client.BearerToken = "T0k";
        client.Accept = "application/json";
        client.Get(server.Url("/client/v4/zones?name=example%2Ecom"), "", "");
        ASSERT_EQ(1, client.Status) << client.ErrorText;
        ASSERT_TRUE(server.WaitForServed(1, kPatientTimeoutMs));
        const std::string request = server.Received();
        EXPECT_EQ("GET /client/v4/zones?name=example%2Ecom HTTP/1.0", CFakeProvider::RequestLine(request));
        EXPECT_EQ("Authorization: Bearer T0k", CFakeProvider::HeaderLine(request, "Authorization"));
        EXPECT_EQ("", CFakeProvider::HeaderLine(request, "Content-Type"));
        // The blank line that ends the head is the last four bytes of the request, so nothing
        // follows it: a GET carries no body.
        EXPECT_EQ(request.size() - 4, request.find("\r\n\r\n"));
    }
    // A token that would end its line, or hold a blank, is refused before any socket.
    for (const char* token : {"T0k\r\nHost: evil.example", "a b", "tab\t", "del\x7f"}) {
        // A CreateTcp count of zero shows that the token check runs before any socket is made.
        CFaultySockets sockets;
        CHttpTextClient client(sockets);
        client.BearerToken = token;
        // Port 9 is never reached; any socket call would show up in the counts.
        client.Get("http://127.0.0.1:9/", "", "");
        EXPECT_EQ(-1, client.Status) << token;
        EXPECT_EQ("Bad token. (0)", client.ErrorText) << token;
        EXPECT_EQ(0, sockets.Calls(ESocketCall::CreateTcp)) << token;
    }
}

// URLs naming a host: the routed socket layer sends every name to the server, whatever port the
// URL asks for, and records the name and port asked.
struct CScanCase {
    const char* Url;
    const char* RequestLine;
    const char* HostLine;
    const char* Connection;  // name:port connected to
};

TEST(HttpClient, UrlScanGivesTargetHostLineAndPort) {
    // Port 80 is left off the Host line, whether written as 80 or 080. Any other port stays on the
    // Host line as written, while the connection uses the number parsed from it (8080x connects to
    // 8080).
    const CScanCase cases[] = {
        {"http://h.test/a/b?c=d", "GET /a/b?c=d HTTP/1.0", "Host: h.test", "h.test:80"},
        {"http://h.test", "GET / HTTP/1.0", "Host: h.test", "h.test:80"},
        {"http://h.test/", "GET / HTTP/1.0", "Host: h.test", "h.test:80"},
        {"http://h.test:8080/a", "GET /a HTTP/1.0", "Host: h.test:8080", "h.test:8080"},
        {"http://h.test:080/a", "GET /a HTTP/1.0", "Host: h.test", "h.test:80"},
        {"http://h.test:80/a", "GET /a HTTP/1.0", "Host: h.test", "h.test:80"},
        {"h.test:8080", "GET / HTTP/1.0", "Host: h.test:8080", "h.test:8080"},
        {"h.test/x", "GET /x HTTP/1.0", "Host: h.test", "h.test:80"},
        // A second ':' cuts the port text; what follows it up to the '/' is lost.
        {"http://h.test:81:99/p", "GET /p HTTP/1.0", "Host: h.test:81", "h.test:81"},
        // The port text goes on the Host line as written.
        {"http://h.test:8080x/p", "GET /p HTTP/1.0", "Host: h.test:8080x", "h.test:8080"},
    };
    for (const CScanCase& c : cases) {
        CLoopbackServer server({kOkReply});
        CRoutedSockets sockets;
        sockets.RouteOthers(server.Port());
        CHttpTextClient client(sockets);
        client.Get(c.Url, "", "");
        ASSERT_EQ(1, client.Status) << c.Url << ": " << client.ErrorText;
        ASSERT_TRUE(server.WaitForServed(1, kPatientTimeoutMs)) << c.Url;
        const std::string request = server.Received();
        EXPECT_EQ(c.RequestLine, CFakeProvider::RequestLine(request)) << c.Url;
        EXPECT_EQ(c.HostLine, CFakeProvider::HeaderLine(request, "Host")) << c.Url;
        // Comparing with a one-element vector also fails if the client connected twice or retried.
        EXPECT_EQ(std::vector<std::string>{c.Connection}, sockets.Connections()) << c.Url;
    }
}

struct CUrlErrorCase {
    std::string Url;
    const char* ErrorText;
};

TEST(HttpClient, UrlChecksFailBeforeAnySocket) {
    // 255 characters is one more than HostOf254CharactersIsFetched uses, so the two tests fix the
    // limit between them.
    const std::string host255(255, 'h');
    const CUrlErrorCase cases[] = {
        {"", "No URL. (0)"},
        {"http://h.test/" + std::string(1025 - 14, 'a'), "URL is too long. (0)"},
        // 1024 characters pass the length check; the request then cannot fit its area.
        {"http://h.test/" + std::string(1024 - 14, 'a'), "Request is too long. (0)"},
        {"http:/h.test/", "Proto parse failed. (0)"},
        {"http://h.test:/p", "Proto parse failed. (0)"},
        {"h.test:/p", "Proto parse failed. (0)"},
        {":80/p", "Bad host name in URL. (0)"},
        {"/p", "Bad host name in URL. (0)"},
        {"http://", "Bad host name in URL. (0)"},
        {"http://h.test:99999/", "Bad port number in URL. (0)"},
        {"http://h.test:-1/", "Bad port number in URL. (0)"},
        {"http://h.test:", "Bad port number in URL. (0)"},
        {"http://" + host255 + "/", "Host name is too long. (0)"},
    };
    for (const CUrlErrorCase& c : cases) {
        CRoutedSockets names;  // should a case get as far as a lookup, no resolver is asked
        // The CreateTcp count on sockets shows whether a case got as far as making a socket.
        CFaultySockets sockets(names);
        CRecordingClient client(sockets);
        client.Get(c.Url, "", "");
        EXPECT_EQ(-1, client.Status) << c.Url;
        EXPECT_EQ(c.ErrorText, client.ErrorText) << c.Url;
        // Every URL failure reports through OnError exactly once and never through OnComplete.
        EXPECT_EQ(1, client.Errors) << c.Url;
        EXPECT_EQ(0, client.Completions) << c.Url;
        EXPECT_EQ(0, sockets.Calls(ESocketCall::CreateTcp)) << c.Url;
    }
}

// 254 characters is the longest host accepted, and the whole name appears on the Host line.
TEST(HttpClient, HostOf254CharactersIsFetched) {
    CLoopbackServer server({kOkReply});
    CRoutedSockets sockets;
    sockets.RouteOthers(server.Port());
    CHttpTextClient client(sockets);
    const std::string host(254, 'h');
    client.Get("http://" + host + "/", "", "");
    ASSERT_EQ(1, client.Status) << client.ErrorText;
    ASSERT_TRUE(server.WaitForServed(1, kPatientTimeoutMs));
    EXPECT_EQ("Host: " + host, CFakeProvider::HeaderLine(server.Received(), "Host"));
}

// UseProxy with a port but no SetProxyHost fails before any socket is made.
TEST(HttpClient, ProxyModeWithoutProxyHost) {
    CFaultySockets sockets;
    CHttpTextClient client(sockets);
    client.UseProxy = true;
    client.Port = 8080;
    client.Get("http://h.test/", "", "");
    EXPECT_EQ("Proxy not specified. (0)", client.ErrorText);
    EXPECT_EQ(0, sockets.Calls(ESocketCall::CreateTcp));
}

// Nothing listens on the port UnusedLoopbackPort gives, so the connect is refused and the message
// carries the platform's refusal number.
TEST(HttpClient, RefusedPort) {
    const uint16_t port = UnusedLoopbackPort();
    ASSERT_NE(0, port);
    CHttpTextClient client;
    client.Get("http://127.0.0.1:" + PortText(port) + "/", "", "");
    EXPECT_EQ(-1, client.Status);
    EXPECT_EQ("Unable to connect. (" + std::to_string(kRefused) + ")", client.ErrorText);
}

// Port text without digits is not refused by the URL scan. The connect then fails with a number
// that depends on the platform, so only the start of the message is checked.
TEST(HttpClient, PortTextWithoutDigitsConnectsToPortZero) {
    CHttpTextClient client;
    client.Get("http://127.0.0.1:abc/", "", "");
    EXPECT_EQ(-1, client.Status);
    EXPECT_EQ(0u, client.ErrorText.find("Unable to connect. (")) << client.ErrorText;
}

// NeverAnswers keeps the connection silent, so the 300 ms receive time-out ends the fetch. The
// code must be one that IsTimeoutError accepts, and ErrorText repeats it in parentheses.
TEST(HttpClient, ReceiveTimeOut) {
    CMisbehavingServer server(EMisbehaviour::NeverAnswers);
    CHttpTextClient client;
    client.ReceiveTimeout = client.SendTimeout = kShortTimeoutMs;
    client.Get(server.Url("/"), "", "");
    EXPECT_EQ(-1, client.Status);
    EXPECT_TRUE(plat::IsTimeoutError(static_cast<int>(client.ErrorCode))) << client.ErrorText;
    EXPECT_EQ("Unable to recieve. (" + std::to_string(client.ErrorCode) + ")", client.ErrorText);
    EXPECT_TRUE(client.ReplyText.empty());
}

TEST(HttpClient, ProxyDrippingItsTunnelAnswerIsCutOffAfterFourTimeOuts) {
    // The answer to CONNECT never ends: one byte every 50 ms keeps each 300 ms receive alive, and
    // the 8192-byte bound of the answer would take minutes. The proxy closes only after its own
    // 10 s limit, which would end the fetch with a refused tunnel instead.
    CMisbehavingServer proxy(EMisbehaviour::DripsHead, 0, 50);
    CProxiedClient proxied(proxy.Port(), kShortTimeoutMs);
    CHttpTextClient& client = proxied.Client;
    client.Get("https://secure.test/nic/update", "user", "pw");
    EXPECT_EQ(-1, client.Status);
    EXPECT_EQ("Unable to recieve. (" + std::to_string(plat::TimeoutErrorNumber()) + ")", client.ErrorText);
    // Leaving while bytes were still coming, after more than four of them, shows the client
    // stopped on its own deadline and not on the proxy's close.
    EXPECT_TRUE(proxy.ClientLeftWhileDripping()) << "the proxy's answer was read past the deadline";
    EXPECT_GT(proxy.BodyBytesSent(), 4u);
    // The proxy saw CONNECT to port 443, the https default, so the endless answer is the tunnel's
    // and not an origin's reply.
    EXPECT_EQ(0u, proxy.Received().find("CONNECT secure.test:443 HTTP/1.0\r\n")) << proxy.Received();
}

TEST(HttpClient, DrippingServerIsCutOffAfterFourTimeOuts) {
    // One byte every 50 ms never lets a 300 ms receive time-out run out; the server gives up by
    // itself only after its own 10 s limit, which would make the fetch succeed.
    CMisbehavingServer server(EMisbehaviour::Drips, 0, 50);
    CHttpTextClient client;
    client.ReceiveTimeout = client.SendTimeout = kShortTimeoutMs;
    client.Get(server.Url("/"), "", "");
    EXPECT_EQ(-1, client.Status) << client.ReplyText.size() << " bytes";
    EXPECT_EQ("Unable to recieve. (" + std::to_string(plat::TimeoutErrorNumber()) + ")", client.ErrorText);
    // As with the proxy, the client must leave while bytes still arrive, and more than four bytes
    // must have been sent first.
    EXPECT_TRUE(server.ClientLeftWhileDripping()) << "the reply was read past the deadline";
    EXPECT_GT(server.BodyBytesSent(), 4u);
}

// A close before any byte counts as a completed fetch with an empty reply, not an error, and
// OnComplete still runs once.
TEST(HttpClient, ServerClosingWithoutAByteGivesAnEmptyReply) {
    CMisbehavingServer server(EMisbehaviour::ClosesWithoutByte);
    CRecordingClient client;
    client.Get(server.Url("/"), "", "");
    EXPECT_EQ(1, client.Status) << client.ErrorText;
    EXPECT_EQ("", client.ReplyText);
    EXPECT_EQ(1, client.Completions);
}

// ReplyText stops at the NUL, while RawReply keeps all 31 bytes: 19 of head, 6 of "before", the
// NUL and 5 of "after".
TEST(HttpClient, NulByteCutsTheTextButNotTheBytes) {
    CMisbehavingServer server(EMisbehaviour::SendsNulByte);
    CRecordingClient client;
    client.Get(server.Url("/"), "", "");
    ASSERT_EQ(1, client.Status) << client.ErrorText;
    EXPECT_EQ("HTTP/1.0 200 OK\r\n\r\nbefore", client.ReplyText);
    EXPECT_EQ(std::string("HTTP/1.0 200 OK\r\n\r\nbefore\0after", 31), client.RawReply);
}

// A reset after the reply turns the whole fetch into an error: the received bytes are dropped and
// OnComplete never runs.
TEST(HttpClient, ResetAfterTheReplyDropsIt) {
    if (kUnderWine)
        GTEST_SKIP() << "Wine reports a reset that arrives before the read as an orderly close, so it "
                        "cannot be told from a close there";
    CMisbehavingServer server(EMisbehaviour::ResetsAfterSending);
    CRecordingClient client;
    client.Get(server.Url("/"), "", "");
    EXPECT_EQ(-1, client.Status) << client.ReplyText;
    EXPECT_EQ("Unable to recieve. (" + std::to_string(ECONNRESET) + ")", client.ErrorText);
    EXPECT_EQ("", client.ReplyText);
    EXPECT_EQ(0, client.Completions);
}

// All 50,000,000 body bytes must arrive. The head is measured off at its blank line, so only the
// body size is compared.
TEST(HttpClient, FiftyMegabytesArriveWhole) {
    const size_t body = 50000000;
    CMisbehavingServer server(EMisbehaviour::SendsBulk, body);
    CRecordingClient client;
    client.ReceiveTimeout = client.SendTimeout = kPatientTimeoutMs;
    client.Get(server.Url("/"), "", "");
    ASSERT_EQ(1, client.Status) << client.ErrorText;
    const size_t headerEnd = client.RawReply.find("\r\n\r\n") + 4;
    EXPECT_EQ(body, client.RawReply.size() - headerEnd);
    // Equal text and raw copies also show that no NUL byte cut the text.
    EXPECT_EQ(client.RawReply, client.ReplyText);
    EXPECT_EQ("0123456789", client.RawReply.substr(headerEnd, 10));
}

// kMaxReply + 4096 bytes go past the client's bound. The fetch fails with ENOMEM's number,
// OnComplete never runs and Reply is null afterwards.
TEST(HttpClient, EndlessReplyStopsAtTheBound) {
    CMisbehavingServer server(EMisbehaviour::SendsBulk, CHttpClient::kMaxReply + 4096);
    CRecordingClient client;
    client.ReceiveTimeout = client.SendTimeout = kPatientTimeoutMs;
    client.Get(server.Url("/"), "", "");
    EXPECT_EQ(-1, client.Status);
    EXPECT_EQ("Unable to allocate memory. (" + std::to_string(ENOMEM) + ")", client.ErrorText);
    EXPECT_EQ(0, client.Completions);
    EXPECT_EQ(nullptr, client.Reply());
}

struct CLengthCase {
    const char* Name;
    std::string Reply;
};

TEST(HttpClient, ContentLengthCompletesAReplyOnAConnectionKeptOpen) {
    // These cases cover a header name matched in any case with blanks around the value, a
    // zero-length body, a 100000-byte body, and lines ended by a bare LF.
    const CLengthCase cases[] = {
        {"plain", "HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nhello"},
        {"lower case, blanks", "HTTP/1.1 200 OK\r\ncontent-length:   5  \r\nX: y\r\n\r\nhello"},
        {"empty body", "HTTP/1.0 204 No Content\r\nContent-Length: 0\r\n\r\n"},
        {"large body", "HTTP/1.0 200 OK\r\nContent-Length: 100000\r\n\r\n" + std::string(100000, 'b')},
        {"bare LF", "HTTP/1.0 200 OK\nContent-Length: 3\n\nabc"},
    };
    for (const CLengthCase& c : cases) {
        // KeepOpen leaves the connection up after the reply, so only the Content-Length can end
        // the read before kBelowHoldTimeoutMs.
        CLoopbackServer server({c.Reply}, EAfterReply::KeepOpen);
        CHttpTextClient client;
        // Without the Content-Length rule this fetch could only end in the time-out.
        client.ReceiveTimeout = client.SendTimeout = kBelowHoldTimeoutMs;
        client.Get(server.Url("/"), "", "");
        ASSERT_EQ(1, client.Status) << c.Name << ": " << client.ErrorText;
        EXPECT_EQ(c.Reply, client.ReplyText) << c.Name;
    }
}

// The counterpart of the test above: a kept-open server with no Content-Length, so the read ends
// only in the time-out and the fetch fails.
TEST(HttpClient, WithoutContentLengthAConnectionKeptOpenEndsInTheTimeOut) {
    CLoopbackServer server({"HTTP/1.0 200 OK\r\n\r\nhello"}, EAfterReply::KeepOpen);
    CHttpTextClient client;
    client.ReceiveTimeout = client.SendTimeout = kShortTimeoutMs;
    client.Get(server.Url("/"), "", "");
    EXPECT_EQ(-1, client.Status);
    EXPECT_EQ(0u, client.ErrorText.find("Unable to recieve. (")) << client.ErrorText;
}

// "5x" is not taken as a length. The client reads on until the server closes and keeps everything
// past the first five body bytes.
TEST(HttpClient, ContentLengthThatIsNoNumberWaitsForTheClose) {
    const std::string reply = "HTTP/1.0 200 OK\r\nContent-Length: 5x\r\n\r\nhello and more";
    CLoopbackServer server({reply});
    CHttpTextClient client;
    client.Get(server.Url("/"), "", "");
    ASSERT_EQ(1, client.Status) << client.ErrorText;
    EXPECT_EQ(reply, client.ReplyText);
}

struct CProxyCase {
    bool WithScheme;
    bool KeepOpen;
};

TEST(HttpClient, ProxyModeSendsTheAbsoluteTargetToTheProxy) {
    const CProxyCase cases[] = {{true, false}, {false, false}, {true, true}};
    for (const CProxyCase& c : cases) {
        // The origin names its length, so a proxy that keeps the client's connection still ends the fetch.
        CLoopbackServer origin({"HTTP/1.0 200 OK\r\nContent-Length: 4\r\n\r\ngood"});
        CLoopbackProxy proxy(c.KeepOpen);
        CProxiedClient proxied(proxy.Port(), kBelowHoldTimeoutMs);
        CRoutedSockets& sockets = proxied.Sockets;
        CHttpTextClient& client = proxied.Client;
        const std::string hostPort = "127.0.0.1:" + PortText(origin.Port());
        const std::string url = (c.WithScheme ? "http://" : "") + hostPort + "/nic/update?ip=1.2.3.4";
        client.Get(url, "user", "pw");
        ASSERT_EQ(1, client.Status) << url << ": " << client.ErrorText;
        EXPECT_EQ("HTTP/1.0 200 OK\r\nContent-Length: 4\r\n\r\ngood", client.ReplyText);
        // The client makes only one connection, to the proxy's name and port; the origin is
        // reached through the proxy.
        EXPECT_EQ(std::vector<std::string>{"proxy.test:3128"}, sockets.Connections());
        const std::vector<std::string> got = proxy.Received();
        ASSERT_EQ(1u, got.size());
        EXPECT_EQ(ExpectedGetRequest("http://" + hostPort + "/nic/update?ip=1.2.3.4", hostPort,
                             "Authorization: Basic dXNlcjpwdw==\r\n"),
                  got[0]);
        ASSERT_TRUE(origin.WaitForServed(1, kPatientTimeoutMs));
        // The origin sees only the path, so the proxy passed the request on in origin form.
        EXPECT_EQ("GET /nic/update?ip=1.2.3.4 HTTP/1.0", CFakeProvider::RequestLine(origin.Received()));
    }
}

struct CFaultCase {
    ESocketCall Call;
    const char* Message;
};

// Each row makes one socket call fail with 4242. The message names the failing step and ends with
// that code in parentheses.
TEST(HttpClient, SocketFailuresCarryTheirMessageAndError) {
    const int error = 4242;
    const CFaultCase cases[] = {
        {ESocketCall::SetLingerZero, "Unable to set socket opt(LINGER)."},
        {ESocketCall::SetReceiveTimeout, "Unable to set socket opt(RCVTIME)."},
        {ESocketCall::SetSendTimeout, "Unable to set socket opt(SNDTIMEO)."},
        {ESocketCall::BindAny, "Unable to bind socket."},
        {ESocketCall::PollReadable, "Unable to select."},
        {ESocketCall::Connect, "Unable to connect."},
        {ESocketCall::Send, "Error when send."},
        {ESocketCall::Receive, "Unable to recieve."},
    };
    for (const CFaultCase& c : cases) {
        CLoopbackServer server({kOkReply});
        CFaultySockets sockets;
        sockets.Fail(c.Call, error);
        CRecordingClient client(sockets);
        client.Get(server.Url("/"), "", "");
        EXPECT_EQ(-1, client.Status) << c.Message;
        EXPECT_EQ(std::string(c.Message) + " (4242)", client.ErrorText);
        EXPECT_EQ(1, client.Errors) << c.Message;
        EXPECT_EQ(0, client.Completions) << c.Message;
    }
}

// A failed socket creation reports -1 and not the code given to Fail, so ErrorText ends in (-1).
TEST(HttpClient, NoSocketGivesCodeMinusOne) {
    CFaultySockets sockets;
    sockets.Fail(ESocketCall::CreateTcp, 4242);
    CHttpTextClient client(sockets);
    client.Get("http://127.0.0.1:1/", "", "");
    EXPECT_EQ("Unable to create socket. (-1)", client.ErrorText);
}

// Even though the name lookup fails, the fetch succeeds by reading the host as a dotted quad, and
// ParseAddress is called once.
TEST(HttpClient, FailedLookupFallsBackToTheDottedQuad) {
    CLoopbackServer server({kOkReply});
    CFaultySockets sockets;
    sockets.Fail(ESocketCall::ResolveHost, 11001);
    CHttpTextClient client(sockets);
    client.Get(server.Url("/"), "", "");
    EXPECT_EQ(1, client.Status) << client.ErrorText;
    EXPECT_EQ(1, sockets.Calls(ESocketCall::ParseAddress));
}

TEST(HttpClient, UnresolvableNameCarriesTheLookupError) {
    CRoutedSockets sockets;  // nothing routed: every name fails its lookup
    // The error set here is the one that must appear in parentheses after the quoted name.
    sockets.SetLookupError(11001);
    CHttpTextClient client(sockets);
    client.Get("http://no-such-host.test/", "", "");
    EXPECT_EQ("Unable to resolve host \"no-such-host.test\". (11001)", client.ErrorText);

    // In proxy mode only the lookup of the proxy's name counts.
    CHttpTextClient viaProxy(sockets);
    viaProxy.UseProxy = true;
    viaProxy.SetProxyHost("127.0.0.1x");
    viaProxy.Port = 3128;
    viaProxy.Get("http://127.0.0.1/", "", "");
    EXPECT_EQ("Unable to resolve host \"127.0.0.1x\". (11001)", viaProxy.ErrorText);
}

// Run by tests/e2e/dns_netns.sh inside a network namespace whose resolver is a stub on its own
// loopback that answers NXDOMAIN to everything; skipped elsewhere, so the machine's resolver is
// never asked.
TEST(HttpClientDns, UnresolvableNameThroughTheSystemResolver) {
    // Read before the skip check. When the script sets it, the reported code must match it
    // exactly; otherwise any nonzero code passes.
    const char* expected = std::getenv("ULMETA_DNS_NETNS_ERROR");
    if (std::getenv("ULMETA_DNS_NETNS") == nullptr)
        GTEST_SKIP() << "needs the network namespace of tests/e2e/dns_netns.sh";
    CHttpTextClient client;
    client.ReceiveTimeout = client.SendTimeout = kPatientTimeoutMs;
    client.Get("http://no-such-host.ulmeta.test/", "", "");
    EXPECT_EQ(-1, client.Status);
    EXPECT_NE(0, client.ErrorCode);
    const std::string message = "Unable to resolve host \"no-such-host.ulmeta.test\".";
    // Whatever the code is, the message keeps the same shape: the quoted name, then the code in
    // parentheses.
    EXPECT_EQ(message + " (" + std::to_string(client.ErrorCode) + ")", client.ErrorText);
    if (expected != nullptr) {
        EXPECT_EQ(expected, std::to_string(client.ErrorCode));
    }
}

// The second Get must keep nothing from the first, so ReplyText holds only the second reply.
TEST(HttpClient, SecondGetOnTheSameObjectStartsAfresh) {
    // A single server answers both requests, in order.
    CLoopbackServer server({"HTTP/1.0 200 OK\r\n\r\nfirst", "HTTP/1.0 200 OK\r\n\r\nsecond"});
    CHttpTextClient client;
    client.Get(server.Url("/1"), "", "");
    ASSERT_EQ(1, client.Status) << client.ErrorText;
    client.Get(server.Url("/2"), "", "");
    ASSERT_EQ(1, client.Status) << client.ErrorText;
    EXPECT_EQ("HTTP/1.0 200 OK\r\n\r\nsecond", client.ReplyText);
}

}  // namespace
