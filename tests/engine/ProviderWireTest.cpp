// tests/engine/ProviderWireTest.cpp — the HTTPS-only rows on the wire: each row's update request as
// a TLS server on loopback receives it (path, query, Host, credentials), whatever "UseHTTPS" says,
// and the outcome of each documented reply: done, refused (the account is held), or a provider
// asking to wait (HTTP 429 with and without "Retry-After"). The rows' update hosts are routed to
// the TLS server of tests/support (its test root trusted only inside tools/with-test-ca.sh's mount
// namespace). Test thread plus the server.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/AccountUpdate.h"
#include "engine/ReplyClass.h"
#include "support/FakeProvider.h"
#include "support/KnownTime.h"
#include "support/PassRig.h"
#include "support/TlsTestSuite.h"

namespace {

constexpr uint32_t kPatientTimeoutMs = 10000;

class ProviderWire : public CTlsTestSuite<ProviderWire> {};

// An account as the setup commands make it for each row.
CAccount RowAccount(int serviceId) {
    CAccount account;
    account.ServiceId = serviceId;
    account.Password = "t0k-en";
    switch (serviceId) {
    case 12: account.HostName = "home"; break;
    case 16: account.UserName = "alice"; account.HostName = "me.dynu.net"; break;
    case 19: account.UserName = "example.com"; account.HostName = "www"; break;
    default: account.HostName = "home.example.net"; break;
    }
    if (account.UserName.empty()) account.UserName = account.HostName;
    return account;
}

// One update of one account over TLS.
struct CWireRun : CPassParts {
    CPassTotals Totals;
    EAccountOutcome Outcome = EAccountOutcome::kNoChange;
    CAccountOutcome Value;  // the whole outcome the update returned

    CWireRun(const CAccount& account, bool useHttps, uint16_t tlsPort) {
        Clock.Set(KnownLocalTime());
        State.ServiceTable = BuildServiceTable();
        State.Accounts.push_back(account);
        State.Settings.Record.LastIP = 0x0A010203;
        State.Settings.Store.UseHTTPS = useHttps ? 1 : 0;
        Sockets.Route(ServiceForAccount(State.ServiceTable, account).UpdateHost, tlsPort);
        Sockets.Route("secure.test", tlsPort);  // a Custom template's own host
        Context.TimeoutCapMs = kPatientTimeoutMs;
        const std::optional<CAccountOutcome> outcome = UpdateAccount(Context, 0, Totals);
        if (outcome) {
            Value = *outcome;
            Outcome = outcome->Kind;
        }
    }
    CAccount Account() {
        std::lock_guard<std::mutex> lock(State.Mutex);
        return State.Accounts.at(0);
    }
};

// The Basic credentials of "home.example.net:t0k-en" and "alice:t0k-en".
const char kBasicHost[] = "Authorization: Basic aG9tZS5leGFtcGxlLm5ldDp0MGstZW4=";
const char kBasicAlice[] = "Authorization: Basic YWxpY2U6dDBrLWVu";

TEST_F(ProviderWire, EachRowsRequestAsTheServiceDocumentsIt) {
    const struct {
        int Id;
        const char* Host;
        const char* RequestLine;
        std::string Authorization;  // "" when the credentials are in the query
        const char* Reply;
    } cases[] = {
        {12, "www.duckdns.org", "GET /update?domains=home&token=t0k%2Den&ip=10.1.2.3 HTTP/1.0", "", "OK"},
        {14, "update.dedyn.io", "GET /?hostname=home.example.net&myipv4=10.1.2.3&myipv6=preserve HTTP/1.0",
         kBasicHost, "good"},
        {15, "dynv6.com", "GET /api/update?zone=home.example.net&token=t0k%2Den&ipv4=10.1.2.3 HTTP/1.0", "",
         "addresses updated"},
        {16, "api.dynu.com", "GET /nic/update?hostname=me.dynu.net&myip=10.1.2.3 HTTP/1.0", kBasicAlice,
         "good 10.1.2.3"},
        {17, "dyn.dns.he.net", "GET /nic/update?hostname=home.example.net&myip=10.1.2.3 HTTP/1.0",
         kBasicHost, "nochg 10.1.2.3"},
        {18, "freedns.afraid.org", "GET /dynamic/update.php?t0k-en&address=10.1.2.3 HTTP/1.0", "",
         "Updated 1 host(s) home.example.net to 10.1.2.3 in 0.1 seconds"},
        {19, "dynamicdns.park-your-domain.com",
         "GET /update?host=www&domain=example%2Ecom&password=t0k%2Den&ip=10.1.2.3 HTTP/1.0", "",
         "<?xml version=\"1.0\"?><interface-response><IP>10.1.2.3</IP><ErrCount>0</ErrCount><Done>true</Done></interface-response>"},
    };
    for (const auto& c : cases) {
        for (const bool useHttps : {true, false}) {
            const std::string label = std::to_string(c.Id) + (useHttps ? " UseHTTPS" : " without UseHTTPS");
            ASSERT_TRUE(Server->SetReply(std::string("HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n") + c.Reply));
            CWireRun run(RowAccount(c.Id), useHttps, Server->Port("good"));
            EXPECT_EQ(std::vector<std::string>{std::string(c.Host) + ":443"}, run.Sockets.Connections()) << label;
            const std::vector<CTlsConnectionRecord> seen = NewConnections(1);
            ASSERT_EQ(1u, seen.size()) << label;
            EXPECT_EQ(c.RequestLine, CFakeProvider::RequestLine(seen[0].App)) << label;
            EXPECT_EQ(std::string("Host: ") + c.Host, CFakeProvider::HeaderLine(seen[0].App, "Host")) << label;
            EXPECT_EQ(c.Authorization, CFakeProvider::HeaderLine(seen[0].App, "Authorization")) << label;
            // Nothing of the request, the token least of all, crosses the wire in the clear.
            EXPECT_EQ(std::string::npos, seen[0].Raw.find("t0k")) << label;
            EXPECT_EQ(std::string::npos, seen[0].Raw.find("GET ")) << label;
            const CAccount account = run.Account();
            EXPECT_EQ(kStatusUpToDate, account.StatusCode) << label << ": " << account.StatusText;
            EXPECT_EQ(std::string(kKnownStamp) + " Success. ", account.StatusText) << label;
            EXPECT_EQ(EAccountOutcome::kUpdated, run.Outcome) << label;
            EXPECT_EQ(1, run.Totals.UpCount) << label;
            EXPECT_TRUE(run.Host.LogLines().empty()) << label;
        }
    }
}

TEST_F(ProviderWire, EachDocumentedFailureHoldsOrBacksOffAsItShould) {
    const struct {
        int Id;
        const char* Reply;
        EAccountOutcome Outcome;
        const char* StatusText;  // after the time stamp
        int64_t Wait;            // TroubleWait
    } cases[] = {
        {12, "HTTP/1.0 200 OK\r\n\r\nKO", EAccountOutcome::kRefused,
         " Stopped: the provider refused the token or the domain name (KO). Edit the account to try again.", 0},
        {14, "HTTP/1.1 401 Unauthorized\r\nContent-Type: text/plain\r\n\r\nbadauth", EAccountOutcome::kRefused,
         " Stopped: the provider refused the user name or password (badauth). Edit the account to try again.", 0},
        {14, "HTTP/1.1 404 Not Found\r\n\r\nnohost", EAccountOutcome::kRefused,
         " Stopped: the provider does not know this host name (nohost). Edit the account to try again.", 0},
        {14, "HTTP/1.1 400 Bad Request\r\n\r\nmore than one domain", EAccountOutcome::kRefused,
         " Stopped: the provider refused the request (HTTP 400). Edit the account to try again.", 0},
        {14, "HTTP/1.1 429 Too Many Requests\r\nRetry-After: 113\r\n\r\nRequest was throttled.", EAccountOutcome::kProviderTrouble,
         " Failure. The provider asked clients to wait (HTTP 429). Automatic updates resume in 2 minutes.", 113},
        {15, "HTTP/1.1 401 Unauthorized\r\n\r\ninvalid authentication token", EAccountOutcome::kRefused,
         " Stopped: the provider refused the user name or password (HTTP 401). Edit the account to try again.", 0},
        {15, "HTTP/1.1 500 Internal Server Error\r\n\r\n", EAccountOutcome::kProviderTrouble,
         " Failure. The provider asked clients to wait (HTTP 500). Automatic updates resume in 30 minutes.", 1800},
        {16, "HTTP/1.0 200 OK\r\n\r\nbadauth", EAccountOutcome::kRefused,
         " Stopped: the provider refused the user name or password (badauth). Edit the account to try again.", 0},
        {16, "HTTP/1.0 429 Too Many Requests\r\n\r\n", EAccountOutcome::kProviderTrouble,
         " Failure. The provider asked clients to wait (HTTP 429). Automatic updates resume in 30 minutes.", 1800},
        {17, "HTTP/1.0 200 OK\r\n\r\nnohost", EAccountOutcome::kRefused,
         " Stopped: the provider does not know this host name (nohost). Edit the account to try again.", 0},
        {17, "HTTP/1.0 200 OK\r\n\r\n911", EAccountOutcome::kProviderTrouble,
         " Failure. The provider asked clients to wait (911). Automatic updates resume in 30 minutes.", 1800},
        {18, "HTTP/1.0 200 OK\r\n\r\nERROR: Invalid update URL (2)", EAccountOutcome::kRefused,
         " Stopped: the provider does not know this update token (Invalid update URL). Edit the account to try again.", 0},
        {18, "HTTP/1.0 200 OK\r\n\r\nERROR: Address 10.1.2.3 has not changed.", EAccountOutcome::kUpdated, " Success. ", 0},
        {19, "HTTP/1.0 200 OK\r\n\r\n<interface-response><ErrCount>1</ErrCount><errors><Err1>Passwords do not match</Err1></errors></interface-response>",
         EAccountOutcome::kRefused,
         " Stopped: the provider reported 1 error and updated nothing (ErrCount). Edit the account to try again.", 0},
        {19, "HTTP/1.0 200 OK\r\n\r\n<html>down for maintenance</html>", EAccountOutcome::kUnconfirmed,
         " Failure. Unable to confirm update.", 0},
    };
    for (const auto& c : cases) {
        const std::string label = std::to_string(c.Id) + ": " + c.Reply;
        ASSERT_TRUE(Server->SetReply(c.Reply));
        CWireRun run(RowAccount(c.Id), true, Server->Port("good"));
        ASSERT_EQ(1u, NewConnections(1).size()) << label;
        const CAccount account = run.Account();
        EXPECT_EQ(c.Outcome, run.Outcome) << label;
        EXPECT_EQ(std::string(kKnownStamp) + c.StatusText, account.StatusText) << label;
        EXPECT_EQ(c.Outcome == EAccountOutcome::kRefused, account.IsHeld()) << label;
        EXPECT_EQ(c.Wait, c.Outcome == EAccountOutcome::kProviderTrouble ? run.Value.Verdict.WaitSeconds : 0) << label;
        EXPECT_EQ(c.Outcome == EAccountOutcome::kUpdated ? kStatusUpToDate : kStatusNotConfirmed, account.StatusCode)
            << label;
        if (c.Outcome != EAccountOutcome::kUpdated) {
            // The log names the full host name, as for the eleven.
            ASSERT_EQ(1u, run.Host.LogLines().size()) << label;
            EXPECT_EQ(FullHostName(run.State.ServiceTable, account) + ":  Failure. Unable to confirm update.",
                      run.Host.LogLines()[0]);
        }
    }
}

TEST_F(ProviderWire, AServerThatFailsTheCertificateCheckGetsNoToken) {
    for (const char* mode : {"unknown", "wronghost", "expired"}) {
        CWireRun run(RowAccount(12), false, Server->Port(mode));
        const std::vector<CTlsConnectionRecord> seen = NewConnections(1);
        ASSERT_EQ(1u, seen.size()) << mode;
        EXPECT_EQ("", seen[0].App) << mode;
        EXPECT_EQ(std::string::npos, seen[0].Raw.find("t0k")) << mode;
        EXPECT_EQ(EAccountOutcome::kFetchFailed, run.Outcome) << mode;
        // The certificate's fault travels as a value to the row.
        EXPECT_NE(EFetchFailure::kOther, run.Value.Failure) << mode;
        EXPECT_NE("", std::string(SecureFailureText(run.Value.Failure))) << mode;
    }
}

// Typed values that would move the request elsewhere or add parameters stay inside their own
// parameter (or Basic credentials): one connection, to the row's host, with the row's parameters.
TEST_F(ProviderWire, HostileValuesStayInTheirPlace) {
    const char* const hostile[] = {"x@evil.example/steal?ip=6.6.6.6#f", "a&ip=6.6.6.6", "a b\r\nHost: evil.example"};
    ASSERT_TRUE(Server->SetReply("HTTP/1.0 200 OK\r\n\r\nOK\nUpdated good <ErrCount>0</ErrCount>"));
    for (const int id : {12, 14, 15, 16, 17, 19}) {
        for (const char* value : hostile) {
            for (const bool inPassword : {true, false}) {
                CAccount account = RowAccount(id);
                (inPassword ? account.Password : account.UserName) = value;
                if (!inPassword && !FindService(BuildServiceTable(), id).TakesUserName()) continue;
                const std::string label = std::to_string(id) + (inPassword ? " password " : " user ") + value;
                CWireRun run(account, true, Server->Port("good"));
                const std::string host = FindService(run.State.ServiceTable, id).UpdateHost;
                EXPECT_EQ(std::vector<std::string>{host + ":443"}, run.Sockets.Connections()) << label;
                const std::vector<CTlsConnectionRecord> seen = NewConnections(1);
                ASSERT_EQ(1u, seen.size()) << label;
                const std::string line = CFakeProvider::RequestLine(seen[0].App);
                EXPECT_EQ("Host: " + host, CFakeProvider::HeaderLine(seen[0].App, "Host")) << label;
                EXPECT_EQ(std::string::npos, line.find("/steal")) << label << ": " << line;
                EXPECT_EQ(std::string::npos, line.find("@evil")) << label << ": " << line;
                EXPECT_EQ(std::string::npos, line.find("ip=6.6.6.6")) << label << ": " << line;
                EXPECT_EQ(std::string::npos, line.find('#')) << label << ": " << line;
                EXPECT_EQ(std::string::npos, seen[0].App.find("\r\nHost: evil")) << label;
            }
        }
    }
}

// The Custom row: the user's template and markers, its credentials only to the template's host.
TEST_F(ProviderWire, CustomRowSendsTheUsersTemplateToItsOwnHost) {
    const struct {
        const char* User;
        const char* Reply;
        EAccountOutcome Outcome;
        const char* RequestLine;
        const char* Authorization;
    } cases[] = {
        {"bob", "HTTP/1.0 200 OK\r\n\r\nall FINE here", EAccountOutcome::kUpdated,
         "GET /dyn?name=box.example.org&addr=10.1.2.3 HTTP/1.0", "Authorization: Basic Ym9iOnQway1lbg=="},
        {"bob", "HTTP/1.0 200 OK\r\n\r\nnope", EAccountOutcome::kUnconfirmed,
         "GET /dyn?name=box.example.org&addr=10.1.2.3 HTTP/1.0", "Authorization: Basic Ym9iOnQway1lbg=="},
        {"bob", "HTTP/1.0 401 Unauthorized\r\n\r\n", EAccountOutcome::kRefused,
         "GET /dyn?name=box.example.org&addr=10.1.2.3 HTTP/1.0", "Authorization: Basic Ym9iOnQway1lbg=="},
        // A user name that tries to end the user part early still sends to the template's host.
        {"x@evil.test", "HTTP/1.0 200 OK\r\n\r\ndone", EAccountOutcome::kUpdated,
         "GET /dyn?name=box.example.org&addr=10.1.2.3 HTTP/1.0", "Authorization: Basic eEBldmlsLnRlc3Q6dDBrLWVu"},
    };
    for (const auto& c : cases) {
        const std::string label = std::string(c.User) + ": " + c.Reply;
        ASSERT_TRUE(Server->SetReply(c.Reply));
        CAccount account;
        account.ServiceId = 20;
        account.UserName = c.User;
        account.Password = "t0k-en";
        account.HostName = "box.example.org";
        account.UrlTemplate = "https://%UID%:%PASS%@secure.test/dyn?name=%HOST%&addr=%IP%";
        account.Markers = "fine, done";
        CWireRun run(account, false, Server->Port("good"));
        EXPECT_EQ(std::vector<std::string>{"secure.test:443"}, run.Sockets.Connections()) << label;
        const std::vector<CTlsConnectionRecord> seen = NewConnections(1);
        ASSERT_EQ(1u, seen.size()) << label;
        EXPECT_EQ(c.RequestLine, CFakeProvider::RequestLine(seen[0].App)) << label;
        EXPECT_EQ(c.Authorization, CFakeProvider::HeaderLine(seen[0].App, "Authorization")) << label;
        EXPECT_EQ(c.Outcome, run.Outcome) << label;
        EXPECT_EQ("box.example.org", FullHostName(run.State.ServiceTable, run.Account())) << label;
    }
}

TEST_F(ProviderWire, CustomRowWithoutAHostOfItsOwnSendsNothing) {
    for (const char* urlTemplate : {"https://%HOST%/dyn?addr=%IP%", "ftp://secure.test/%IP%", "secure.test/%IP%"}) {
        CAccount account;
        account.ServiceId = 20;
        account.UserName = "bob";
        account.Password = "t0k-en";
        account.HostName = "secure.test";
        account.UrlTemplate = urlTemplate;
        account.Markers = "ok";
        CWireRun run(account, true, Server->Port("good"));
        EXPECT_TRUE(run.Sockets.Lookups().empty()) << urlTemplate;
        EXPECT_TRUE(run.Sockets.Connections().empty()) << urlTemplate;
        EXPECT_EQ(EAccountOutcome::kNotSent, run.Outcome) << urlTemplate;
    }
    EXPECT_TRUE(NewConnections(0).empty());
}

}  // namespace
