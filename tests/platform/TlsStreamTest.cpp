// tests/platform/TlsStreamTest.cpp — a TLS stream without a finished handshake (none tried, or a
// failed one) sends and receives nothing: each call fails at once, no byte reaches the peer, and
// the handshake's failure stays the one reported. Against a plain TCP peer on loopback; runs
// natively (OpenSSL) and under Wine (Schannel). Test thread plus the peer's thread.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>

#include "platform/Socket.h"
#include "platform/TlsStream.h"
#include "support/LoopbackServer.h"
#include "support/ServerLoop.h"

namespace {

constexpr uint32_t kPatientTimeoutMs = 10000;
// The failing handshakes need not wait long: a peer that speaks no TLS may leave Schannel waiting
// for the rest of a "record".
constexpr uint32_t kHandshakeWaitMs = 1000;
constexpr uint32_t kLoopback = 0x7F000001;
const char kSecret[] = "GET /secret HTTP/1.0\r\n\r\n";

// A peer that speaks no TLS: sends `answer` once the client has sent anything (or at once when
// told to), then records every byte until the client closes; an empty answer is a close instead.
class CPlainPeer {
public:
    CPlainPeer(std::string answer, bool answerAtOnce)
        : Answer(std::move(answer)), AnswerAtOnce(answerAtOnce),
          Loop([this](CTestConnection& connection, int) { Serve(connection); }) {}
    ~CPlainPeer() { Loop.Stop(); }

    uint16_t Port() const { return Loop.Port(); }
    bool Done() const {
        std::lock_guard<std::mutex> lock(Mutex);
        return Finished;
    }
    std::string Received() const {
        std::lock_guard<std::mutex> lock(Mutex);
        return Received_;
    }

private:
    void Serve(CTestConnection& connection) {
        std::string got;
        if (!AnswerAtOnce) connection.ReadSome(got, CServerLoop::kReadLimitMs);
        if (Answer.empty()) {
            connection.Close();
        } else {
            connection.SendAll(Answer);
            while (connection.ReadSome(got, CServerLoop::kReadLimitMs) > 0) {
            }
        }
        std::lock_guard<std::mutex> lock(Mutex);
        Received_ = got;
        Finished = true;
    }

    std::string Answer;
    bool AnswerAtOnce;
    mutable std::mutex Mutex;
    std::string Received_;  // guarded by Mutex
    bool Finished = false;  // guarded by Mutex
    CServerLoop Loop;
};

struct CNoSessionCase {
    const char* Name;
    bool TryHandshake;
    const char* PeerAnswer;  // what the plain peer says
};

TEST(TlsStream, WithoutAFinishedHandshakeNothingIsSentOrReceived) {
    const CNoSessionCase cases[] = {
        {"no handshake tried", false, "HTTP/1.0 200 OK\r\n\r\nplain text"},
        {"handshake with a peer that speaks no TLS", true, "HTTP/1.0 400 Bad Request\r\n\r\n"},
        {"handshake with a peer that closes", true, ""},
    };
    plat::ISocketApi& sockets = plat::SystemSockets();
    ASSERT_TRUE(sockets.Startup());
    for (const CNoSessionCase& c : cases) {
        CPlainPeer peer(c.PeerAnswer, !c.TryHandshake);
        const plat::SocketHandle s = sockets.CreateTcp();
        ASSERT_NE(plat::kNoSocket, s) << c.Name;
        // A receive that reached the socket would still end: the test cannot hang on it.
        ASSERT_TRUE(sockets.SetReceiveTimeout(s, kPatientTimeoutMs)) << c.Name;
        ASSERT_TRUE(sockets.Connect(s, kLoopback, peer.Port())) << c.Name;
        std::unique_ptr<plat::ITlsStream> tls = plat::OpenTlsStream(sockets, s);
        plat::ETlsFailure handshakeFailure = plat::ETlsFailure::kNone;
        if (c.TryHandshake) {
            ASSERT_FALSE(tls->Handshake("secure.test", 443, kHandshakeWaitMs, kHandshakeWaitMs)) << c.Name;
            handshakeFailure = tls->Failure();
            EXPECT_NE(plat::ETlsFailure::kNone, handshakeFailure) << c.Name;
        }

        EXPECT_EQ(-1, tls->Send(kSecret, static_cast<int>(sizeof kSecret - 1))) << c.Name;
        EXPECT_EQ(c.TryHandshake ? handshakeFailure : plat::ETlsFailure::kSendFailed, tls->Failure()) << c.Name;
        char buffer[256];
        EXPECT_EQ(-1, tls->Receive(buffer, sizeof buffer)) << c.Name;
        EXPECT_EQ(c.TryHandshake ? handshakeFailure : plat::ETlsFailure::kSendFailed, tls->Failure())
            << c.Name << ": the first failure stays the one reported";

        tls.reset();
        sockets.Close(s);
        ASSERT_TRUE(WaitUntil([&] { return peer.Done(); }, static_cast<int>(kPatientTimeoutMs))) << c.Name;
        EXPECT_EQ(std::string::npos, peer.Received().find("secret")) << c.Name << ": the request went out";
        if (!c.TryHandshake) {
            EXPECT_EQ("", peer.Received()) << c.Name;
        }
    }
    sockets.Cleanup();
}

// A receive alone, on a fresh stream, is refused with its own reason.
TEST(TlsStream, ReceiveWithoutAHandshakeIsRefused) {
    plat::ISocketApi& sockets = plat::SystemSockets();
    ASSERT_TRUE(sockets.Startup());
    CPlainPeer peer("HTTP/1.0 200 OK\r\n\r\nplain text", true);
    const plat::SocketHandle s = sockets.CreateTcp();
    ASSERT_NE(plat::kNoSocket, s);
    ASSERT_TRUE(sockets.SetReceiveTimeout(s, kPatientTimeoutMs));
    ASSERT_TRUE(sockets.Connect(s, kLoopback, peer.Port()));
    std::unique_ptr<plat::ITlsStream> tls = plat::OpenTlsStream(sockets, s);
    char buffer[256];
    EXPECT_EQ(-1, tls->Receive(buffer, sizeof buffer));
    EXPECT_EQ(plat::ETlsFailure::kReceiveFailed, tls->Failure());
    tls.reset();
    sockets.Close(s);
    sockets.Cleanup();
}

// The stream itself refuses a host it cannot verify as what the resolver reached (a number that is
// no dotted quad), or a name with an empty first label, before its hello: the peer gets no byte.
TEST(TlsStream, HandshakeForAHostItCannotVerifySendsNothing) {
    plat::ISocketApi& sockets = plat::SystemSockets();
    ASSERT_TRUE(sockets.Startup());
    for (const char* host : {"0177.0.0.1", "127.1", ".secure.test"}) {
        CPlainPeer peer("HTTP/1.0 400 Bad Request\r\n\r\n", true);
        const plat::SocketHandle s = sockets.CreateTcp();
        ASSERT_NE(plat::kNoSocket, s) << host;
        ASSERT_TRUE(sockets.SetReceiveTimeout(s, kPatientTimeoutMs)) << host;
        ASSERT_TRUE(sockets.Connect(s, kLoopback, peer.Port())) << host;
        std::unique_ptr<plat::ITlsStream> tls = plat::OpenTlsStream(sockets, s);
        EXPECT_FALSE(tls->Handshake(host, 443, kHandshakeWaitMs, kHandshakeWaitMs)) << host;
        EXPECT_EQ(plat::ETlsFailure::kHandshake, tls->Failure()) << host;
        tls.reset();
        sockets.Close(s);
        ASSERT_TRUE(WaitUntil([&] { return peer.Done(); }, static_cast<int>(kPatientTimeoutMs))) << host;
        EXPECT_EQ("", peer.Received()) << host << ": a hello went out";
    }
    sockets.Cleanup();
}

struct CHostFormCase {
    const char* Text;
    bool DottedQuad;  // verified as an address
    bool Numeric;     // a resolver takes it for an address
};

// Only one reading of an address text is ever used: the one the resolver and the certificate
// check agree on. Leading zeros (octal to a resolver) and the short or hexadecimal forms are
// numeric but no dotted quad, so an https:// host of that form is refused.
TEST(TlsStream, AddressTextsHaveOneReading) {
    const CHostFormCase cases[] = {
        {"127.0.0.1", true, true},
        {"0.0.0.0", true, true},
        {"10.0.0.255", true, true},
        {"255.255.255.255", true, true},
        {"0177.0.0.1", false, true},
        {"017.0.0.1", false, true},
        {"127.000.000.001", false, true},
        {"127.0.0.01", false, true},
        {"00.0.0.0", false, true},
        {"127.1", false, true},
        {"2130706433", false, true},
        {"0x7f.0.0.1", false, true},
        {"127.0.0.0x1", false, true},
        {"127.0.0.1.", false, true},
        {"256.0.0.1", false, true},
        {"1.2.3.4.5", false, true},
        {"secure.test", false, false},
        {"1.2.3.test", false, false},
        {"127.0.0.1x", false, false},
        {"0x", false, true},
        {"0xg1", false, false},
        {"", false, false},
        {"1..2.3", false, true},
    };
    for (const CHostFormCase& c : cases) {
        EXPECT_EQ(c.DottedQuad, plat::IsDottedQuad(c.Text)) << c.Text;
        EXPECT_EQ(c.Numeric, plat::IsNumericHost(c.Text)) << c.Text;
        EXPECT_EQ(c.DottedQuad || (!c.Numeric && c.Text[0] != '\0'), plat::IsVerifiableHost(c.Text)) << c.Text;
    }
}

struct CIPv6HostCase {
    const char* Text;
    bool IPv6;  // the system reads it as an IPv6 address, so it is verified as one
};

// An IPv6 host (brackets already taken off) is verified as an address; any other text with a
// ':' is neither an address nor a name a certificate could cover, and is refused.
TEST(TlsStream, IPv6HostsAreVerifiedAsAddresses) {
    const CIPv6HostCase cases[] = {
        {"::1", true},
        {"2001:db8::1", true},
        {"2001:DB8:0:0:0:0:0:1", true},
        {"::ffff:127.0.0.1", true},
        {"[::1]", false},
        {"2001:db8::1::2", false},
        {"2001:db8::g", false},
        {"fe80::1%eth0", false},
        {"secure.test:443", false},
        {":", false},
    };
    for (const CIPv6HostCase& c : cases) {
        EXPECT_EQ(c.IPv6, plat::IsIPv6Host(c.Text)) << c.Text;
        EXPECT_EQ(c.IPv6, plat::IsVerifiableHost(c.Text)) << c.Text;
        EXPECT_FALSE(plat::IsDottedQuad(c.Text)) << c.Text;
    }
}

}  // namespace
