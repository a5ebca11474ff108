// tests/engine/HttpsUpdateTest.cpp — "UseHTTPS" and the provider rows that serve HTTPS, https://
// pages through FetchPage, and how a TLS failure reads in the row, the log and the digest. The
// providers' real names are routed to loopback servers: the TLS server of tests/support (its test
// root trusted only inside this run's mount namespace, tools/with-test-ca.sh) and a plain fake
// provider. Test thread plus the servers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/AccountUpdate.h"
#include "engine/PageFetch.h"
#include "platform/Socket.h"
#include "support/FakePassHost.h"
#include "support/FakeProvider.h"
#include "support/KnownTime.h"
#include "support/ManualClock.h"
#include "support/PassRig.h"
#include "support/RoutedSockets.h"
#include "support/TlsTestSuite.h"

namespace {

constexpr uint32_t kPatientTimeoutMs = 10000;

// The update host of a row: what its template names after "@" or "http://".
std::string UpdateHost(const CServiceDef& service) {
    const std::string& t = service.UrlTemplate;
    const size_t at = t.find('@');
    const size_t start = at != std::string::npos ? at + 1 : t.find("//") + 2;
    return t.substr(start, t.find('/', start) - start);
}

class HttpsUpdate : public CTlsTestSuite<HttpsUpdate> {};

// One account of a row, updated once with "UseHTTPS" as given; the row's update host is routed
// to tlsPort when the update should go over TLS, to the plain provider otherwise.
struct CRowRun : CPassParts {
    CFakeProvider Plain;
    CPassTotals Totals;

    CRowRun(int serviceId, bool useHttps, uint16_t tlsPort, uint32_t timeoutCapMs = kPatientTimeoutMs) {
        Clock.Set(KnownLocalTime());
        State.ServiceTable = BuildServiceTable();
        CAccount account;
        account.ServiceId = serviceId;
        account.UserName = "joe";
        account.Password = "pa ss";
        account.HostName = "myhost";
        State.Accounts.push_back(account);
        State.Settings.Record.LastIP = 0x0A010203;
        State.Settings.Store.UseHTTPS = useHttps ? 1 : 0;
        const CServiceDef service = FindService(State.ServiceTable, serviceId);
        Plain.AnswerOthers("HTTP/1.0 200 OK\r\n\r\n" + service.ReplyMarkers.at(0));
        Sockets.Route(UpdateHost(service), useHttps && service.ServesHttps ? tlsPort : Plain.Port());
        Context.TimeoutCapMs = timeoutCapMs;
        UpdateAccount(Context, 0, Totals);
    }
    CAccount Account() {
        std::lock_guard<std::mutex> lock(State.Mutex);
        return State.Accounts.at(0);
    }
};

TEST(ProviderRows, OnlyRowsKnownToServeHttpsAreMarked) {
    const CServiceTable table = BuildServiceTable();
    std::vector<int> marked;
    for (const CServiceDef& row : table)
        if (row.ServesHttps) marked.push_back(row.Id);
    EXPECT_EQ((std::vector<int>{3, 11}), marked);
}

TEST_F(HttpsUpdate, WithUseHttpsTheMarkedRowsGoOverTlsWithTheSamePathAndQuery) {
    for (int id = 1; id <= 11; ++id) {
        for (const bool useHttps : {true, false}) {
            const CServiceDef service = FindService(BuildServiceTable(), id);
            ASSERT_TRUE(Server->SetReply("HTTP/1.0 200 OK\r\n\r\n" + service.ReplyMarkers.at(0)));
            CRowRun run(id, useHttps, Server->Port("good"));
            const std::string label = "row " + std::to_string(id) + (useHttps ? ", UseHTTPS" : ", plain");
            const bool overTls = useHttps && service.ServesHttps;
            EXPECT_EQ(kStatusUpToDate, run.Account().StatusCode) << label << ": " << run.Account().StatusText;
            EXPECT_EQ(std::vector<std::string>{UpdateHost(service) + (overTls ? ":443" : ":80")},
                      run.Sockets.Connections())
                << label;
            // What the plain server got over HTTP is what the TLS server gets inside TLS.
            const std::vector<std::string> plainRequests = run.Plain.Requests();
            const std::vector<CTlsConnectionRecord> tlsRequests = NewConnections(overTls ? 1 : 0);
            ASSERT_EQ(overTls ? 0u : 1u, plainRequests.size()) << label;
            ASSERT_EQ(overTls ? 1u : 0u, tlsRequests.size()) << label;
            const std::string request = overTls ? tlsRequests[0].App : plainRequests[0];
            const std::string expected = service.ExpandTemplate("joe", "pa ss", "10.1.2.3", "myhost", 0);
            const size_t pathStart = expected.find('/', expected.find("//") + 2);
            EXPECT_EQ("GET " + expected.substr(pathStart) + " HTTP/1.0", CFakeProvider::RequestLine(request)) << label;
            EXPECT_EQ("Host: " + UpdateHost(service), CFakeProvider::HeaderLine(request, "Host")) << label;
            if (overTls) {
                EXPECT_EQ(std::string::npos, tlsRequests[0].Raw.find("GET ")) << label;
                EXPECT_EQ(std::string::npos, tlsRequests[0].Raw.find("joe")) << label;
            }
        }
    }
}

struct CFailureCase {
    const char* Mode;
    const char* Reason;
};

TEST_F(HttpsUpdate, ATlsFailureNamesItsReasonInTheRowTheLogAndTheDigest) {
    const CFailureCase cases[] = {
        {"unknown", "Server certificate is not trusted."},
        {"wronghost", "Server certificate does not match the host name."},
        {"expired", "Server certificate has expired."},
        {"plain", "Secure connection failed (TLS handshake)."},
    };
    for (const CFailureCase& c : cases) {
        CRowRun run(3, true, Server->Port(c.Mode));
        const CAccount account = run.Account();
        EXPECT_EQ(std::string(kKnownStamp) + " Failure. Unable to read web page. " + c.Reason, account.StatusText) << c.Mode;
        EXPECT_EQ(kStatusNotConfirmed, account.StatusCode) << c.Mode;
        EXPECT_EQ("", account.LastResponse) << c.Mode;
        EXPECT_EQ(0, run.Totals.UpCount) << c.Mode;
        const std::vector<std::string> log = run.Host.LogLines();
        ASSERT_EQ(1u, log.size()) << c.Mode;
        const std::string prefix = "myhost.dyndns.org:  Failure. Unable to read web page. (" + std::string(c.Reason) + " (";
        EXPECT_EQ(0u, log[0].find(prefix)) << log[0];
        EXPECT_EQ(")).", log[0].substr(log[0].size() - 3)) << log[0];
        EXPECT_EQ(log[0] + "\n", run.Totals.ErrorDigest) << c.Mode;
        const std::vector<CTlsConnectionRecord> seen = NewConnections(1);
        ASSERT_EQ(1u, seen.size()) << c.Mode;
        EXPECT_EQ("", seen[0].App) << c.Mode << ": the refused server got request bytes";
        EXPECT_EQ(std::string::npos, seen[0].Raw.find("joe")) << c.Mode;
    }
}

// A server that drips its reply's record one byte every 50 ms after the handshake keeps every
// 300 ms wait alive; the update still ends at the fetch's deadline, as over plain HTTP, with a
// failed receive in the row and the log, while the server is still dripping.
TEST_F(HttpsUpdate, AServerDrippingItsRecordEndsTheUpdateAtTheDeadline) {
    CRowRun run(3, true, Server->Port("drip"), 300);
    const CAccount account = run.Account();
    EXPECT_EQ(kStatusNotConfirmed, account.StatusCode) << account.StatusText;
    EXPECT_EQ("", account.LastResponse);
    const std::vector<std::string> log = run.Host.LogLines();
    ASSERT_EQ(1u, log.size());
    EXPECT_EQ(0u, log[0].find("myhost.dyndns.org:  Failure. Unable to read web page. (Unable to recieve. (" +
                              std::to_string(plat::TimeoutErrorNumber()) + "))"))
        << log[0];
    const std::vector<CTlsConnectionRecord> seen = NewConnections(1);
    ASSERT_EQ(1u, seen.size());
    EXPECT_EQ("left", seen[0].Note) << "the update waited until the server stopped dripping";
}

struct CPageCase {
    const char* Url;  // "secure.test" is routed to the good TLS server
    const char* RequestLine;
    const char* Authorization;
};

TEST_F(HttpsUpdate, HttpsPagesAreFetchedWithTheirCredentialsInsideTls) {
    const CPageCase cases[] = {
        {"https://secure.test/cgi-bin/check_ip.cgi", "GET /cgi-bin/check_ip.cgi HTTP/1.0", ""},
        {"HTTPS://secure.test/", "GET / HTTP/1.0", ""},
        {"https://us%40er:p%3Aw@secure.test/nic/update?x=1", "GET /nic/update?x=1 HTTP/1.0",
         "Authorization: Basic dXNAZXI6cDp3"},
    };
    ASSERT_TRUE(Server->SetReply("HTTP/1.0 200 OK\r\n\r\nCurrent IP Address: 10.9.8.7"));
    for (const CPageCase& c : cases) {
        CRoutedSockets sockets;
        sockets.Route("secure.test", Server->Port("good"));
        CFetchSettings settings;
        settings.Sockets = &sockets;
        std::string reply;
        const CFetchResult result = FetchPage(settings, c.Url, reply, kPatientTimeoutMs, EUserAgent::kBrowser);
        ASSERT_TRUE(result.Ok()) << result.Text;
        EXPECT_EQ("HTTP/1.0 200 OK\r\n\r\nCURRENT IP ADDRESS: 10.9.8.7", reply) << c.Url;
        const std::vector<CTlsConnectionRecord> seen = NewConnections(1);
        ASSERT_EQ(1u, seen.size()) << c.Url;
        EXPECT_EQ(c.RequestLine, CFakeProvider::RequestLine(seen[0].App)) << c.Url;
        EXPECT_EQ(c.Authorization, CFakeProvider::HeaderLine(seen[0].App, "Authorization")) << c.Url;
    }
}

TEST(SecureTwin, OnlyAPlainHttpStartIsChanged) {
    const std::pair<const char*, const char*> cases[] = {
        {"http://joe:pw@members.dyndns.org/nic/update?a=http://x", "https://joe:pw@members.dyndns.org/nic/update?a=http://x"},
        {"https://h.test/", "https://h.test/"},
        {"ftp://h.test/", "ftp://h.test/"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(c.second, SecureTwin(c.first)) << c.first;
    EXPECT_TRUE(IsHttpsUrl("HtTpS://a/"));
    EXPECT_FALSE(IsHttpsUrl("http://a/"));
    EXPECT_FALSE(IsHttpsUrl("https:/"));
}

}  // namespace
