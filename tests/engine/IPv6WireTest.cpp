// tests/engine/IPv6WireTest.cpp — each row's request for an account that keeps its AAAA record (sent
// by UpdateAccount, as a pass sends it for a new prefix), as a server on loopback receives it: the HTTPS-only rows through the TLS test server (routed as
// their update hosts), DynDNS.org's through a plain fake provider. The request names the IPv6
// address where the service documents it (with the IPv4 one where one request carries both),
// still goes only to the row's update host, and a row without AAAA records is left as it was.
// Test thread plus the servers.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/AccountUpdate.h"
#include "engine/IPv6Rows.h"
#include "engine/PageFetch.h"
#include "engine/UrlEscape.h"
#include "support/FakeProvider.h"
#include "support/PassRig.h"
#include "support/TlsTestSuite.h"

namespace {

constexpr uint32_t kPatientTimeoutMs = 10000;
const char kIPv4[] = "10.1.2.3";
const char kIPv6[] = "2001:db8:2::7";

class IPv6Wire : public CTlsTestSuite<IPv6Wire> {};

CAccount RowAccount(int serviceId) {
    CAccount account;
    account.ServiceId = serviceId;
    account.Password = "t0k-en";
    account.HostName = serviceId == 12 ? "home" : "home.example.net";
    account.UserName = serviceId == 16 || serviceId == 3 ? "alice" : account.HostName;
    account.IPv6 = 1;
    if (serviceId == 20) {
        account.UrlTemplate = "https://secure.test/dyn?h=%HOST%&v4=%IP%&v6=%IP6%&k=%NEPASS%";
        account.Markers = "good";
    }
    return account;
}

// The URL an IPv6-enabled account's update goes to, as the pass builds it.
std::string IPv6Url(const CServiceTable& table, const CAccount& account, const std::string& ipv6) {
    const CServiceDef service = ServiceWithIPv6(ServiceForAccount(table, account), ipv6);
    return service.ExpandTemplate(account.UserName, account.Password, kIPv4, account.HostName, account.SuffixIndex);
}

// One update of one IPv6-enabled account whose AAAA record is due and whose IPv4 update is not:
// the request the pass sends for a new prefix.
struct CIPv6Run : CPassRig {
    CPassTotals Totals;
    std::optional<CAccountOutcome> Outcome;
    CIPv6Run(const CAccount& account, uint16_t port) {
        Record().LastIP = 0x0A010203;
        State.Accounts.push_back(account);
        Sockets.Route(ServiceForAccount(State.ServiceTable, account).UpdateHost, port);
        Context.TimeoutCapMs = kPatientTimeoutMs;
        CIPv6Pass ipv6;
        ipv6.Address = kIPv6;
        ipv6.Due = true;
        Outcome = UpdateAccount(Context, 0, Totals, ipv6, false);
    }
};

TEST_F(IPv6Wire, EachRowsRequestNamesTheIPv6AddressAsTheServiceDocumentsIt) {
    const struct {
        int Id;
        EIPv6Form Form;
        const char* RequestLine;
    } cases[] = {
        {12, EIPv6Form::kWithIPv4, "GET /update?domains=home&token=t0k%2Den&ip=10.1.2.3&ipv6=2001:db8:2::7 HTTP/1.0"},
        {14, EIPv6Form::kWithIPv4, "GET /?hostname=home.example.net&myipv4=10.1.2.3&myipv6=2001:db8:2::7 HTTP/1.0"},
        {15, EIPv6Form::kWithIPv4,
         "GET /api/update?zone=home.example.net&token=t0k%2Den&ipv4=10.1.2.3&ipv6=2001:db8:2::7 HTTP/1.0"},
        {16, EIPv6Form::kWithIPv4, "GET /nic/update?hostname=home.example.net&myip=10.1.2.3&myipv6=2001:db8:2::7 HTTP/1.0"},
        {17, EIPv6Form::kOwnRequest, "GET /nic/update?hostname=home.example.net&myip=2001:db8:2::7 HTTP/1.0"},
        {18, EIPv6Form::kOwnRequest, "GET /dynamic/update.php?t0k-en&address=2001:db8:2::7 HTTP/1.0"},
        {20, EIPv6Form::kWithIPv4, "GET /dyn?h=home.example.net&v4=10.1.2.3&v6=2001:db8:2::7&k=t0k-en HTTP/1.0"},
    };
    // One reply every row takes as done: DuckDNS's "OK" first line, FreeDNS's "Updated" line, "good".
    ASSERT_TRUE(Server->SetReply("HTTP/1.0 200 OK\r\n\r\nOK\nUpdated good\n"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Id);
        const CAccount account = RowAccount(c.Id);
        EXPECT_EQ(c.Form, IPv6FormOf(c.Id));
        CIPv6Run run(account, Server->Port("good"));
        const CServiceDef row = ServiceForAccount(run.State.ServiceTable, account);
        EXPECT_EQ(1, row.SupportsIPv6);
        // One connection, to the row's own host, over TLS.
        EXPECT_EQ(std::vector<std::string>{row.UpdateHost + ":443"}, run.Sockets.Connections());
        const std::vector<CTlsConnectionRecord> seen = NewConnections(1);
        ASSERT_EQ(1u, seen.size());
        EXPECT_EQ(c.RequestLine, CFakeProvider::RequestLine(seen[0].App));
        EXPECT_EQ("Host: " + row.UpdateHost, CFakeProvider::HeaderLine(seen[0].App, "Host"));
        ASSERT_TRUE(run.Outcome.has_value());
        EXPECT_EQ(EAccountOutcome::kUpdated, run.Outcome->Kind) << OutcomeName(*run.Outcome);
        EXPECT_EQ(kIPv6, run.Outcome->Address.IPv6);
        // A request of its own names no IPv4 address.
        EXPECT_EQ(c.Form == EIPv6Form::kWithIPv4 ? 0x0A010203u : 0u, run.Outcome->Address.IPv4);
        EXPECT_EQ(kStatusUpToDate, run.State.Accounts[0].StatusCode);
    }
}

// DynDNS.org takes both families in "myip", comma-joined, on /v3/update. Plain here, to the fake
// provider (with "UseHTTPS" the same request goes over TLS as the IPv4 one does).
TEST(IPv6WirePlain, DynDnsNamesBothAddressesInMyip) {
    CFakeProvider provider;
    provider.AnswerOthers("HTTP/1.0 200 OK\r\n\r\ngood 10.1.2.3,2001:db8:2::7");
    CAccount account = RowAccount(3);
    account.HostName = "home";
    account.SuffixIndex = 1;  // .dyndns.biz
    CIPv6Run run(account, provider.Port());
    ASSERT_EQ(1u, provider.RequestCount());
    const std::string request = provider.Requests()[0];
    EXPECT_EQ("GET /v3/update?hostname=home.dyndns.biz&myip=10.1.2.3,2001:db8:2::7&wildcard=NOCHG HTTP/1.0",
              CFakeProvider::RequestLine(request));
    EXPECT_EQ("Authorization: Basic YWxpY2U6dDBrLWVu", CFakeProvider::HeaderLine(request, "Authorization"));
    ASSERT_TRUE(run.Outcome.has_value());
    EXPECT_EQ(EAccountOutcome::kUpdated, run.Outcome->Kind);
}

// Rows that keep no AAAA record, and any row without an address to send, keep their IPv4
// template exactly; a Custom template's %IP6% is emptied then.
TEST(IPv6Rows, WithoutAnAddressOrWithoutAAAARecordsTheTemplateStays) {
    const CServiceTable table = BuildServiceTable();
    for (const CServiceDef& row : table) {
        SCOPED_TRACE(row.Name);
        const bool supports = row.Id == 3 || (row.Id >= 12 && row.Id <= 18) || row.Id == 20;
        EXPECT_EQ(supports ? 1 : 0, row.SupportsIPv6);
        EXPECT_EQ(row.UrlTemplate, ServiceWithIPv6(row, "").UrlTemplate);
        if (!supports) {
            EXPECT_EQ(row.UrlTemplate, ServiceWithIPv6(row, kIPv6).UrlTemplate);
        }
        // Never another host: the credentials go where the IPv4 request sends them.
        if (!row.UrlTemplate.empty()) {
            EXPECT_EQ(TemplateHost(row.UrlTemplate), TemplateHost(ServiceWithIPv6(row, kIPv6).UrlTemplate));
        }
    }
    CAccount custom = RowAccount(20);
    const CServiceDef plain = ServiceWithIPv6(ServiceForAccount(table, custom), "");
    EXPECT_EQ("https://secure.test/dyn?h=%HOST%&v4=%IP%&v6=&k=%NEPASS%", plain.UrlTemplate);
    EXPECT_TRUE(TemplateTakesIPv6(custom.UrlTemplate));
    EXPECT_FALSE(TemplateTakesIPv6("https://secure.test/dyn?ip=%IP%"));
}

// A typed value cannot bring the placeholder along: it is filled before the typed values go in.
TEST(IPv6Rows, ATypedPlaceholderIsNotFilled) {
    const CServiceTable table = BuildServiceTable();
    CAccount account = RowAccount(12);
    account.HostName = "%IP6%";
    EXPECT_EQ("https://www.duckdns.org/update?domains=%25IP6%25&token=t0k%2Den&ip=10.1.2.3&ipv6=2001:db8:2::7",
              IPv6Url(table, account, kIPv6));
}

}  // namespace

namespace {

// Which requests an account's update sends: the IPv6 address's own "no change, no request" rule
// beside the IPv4 one, per form of row.
TEST(IPv6Rows, PlanOfAnAccountsRequests) {
    const struct {
        const char* Name;
        int Service;
        int32_t Flag;
        bool SendIPv4;
        const char* Address;
        bool Due;
        bool IPv4, Carries, Alone;
    } cases[] = {
        {"no flag: as before", 12, 0, true, "2001:db8::7", true, true, false, false},
        {"no flag, nothing due", 12, 0, false, "2001:db8::7", true, false, false, false},
        {"no address known", 12, 1, true, "", true, true, false, false},
        {"no address, nothing to send", 17, 1, false, "", true, false, false, false},
        {"row without AAAA", 19, 1, true, "2001:db8::7", true, true, false, false},
        {"both: IPv4 due names both", 12, 1, true, "2001:db8::7", false, true, true, false},
        {"both: IPv6 due alone sends the one request", 14, 1, false, "2001:db8::7", true, true, true, false},
        {"both: nothing changed", 3, 1, false, "2001:db8::7", false, false, false, false},
        {"own: IPv4 due alone", 17, 1, true, "2001:db8::7", false, true, false, false},
        {"own: IPv6 due alone", 18, 1, false, "2001:db8::7", true, false, false, true},
        {"own: both due", 17, 1, true, "2001:db8::7", true, true, false, true},
        {"own: nothing changed", 17, 1, false, "2001:db8::7", false, false, false, false},
        {"custom names both", 20, 1, false, "2001:db8::7", true, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const CAccountRequests plan = PlanRequests(c.Service, c.Flag, c.SendIPv4, c.Address, c.Due);
        EXPECT_EQ(c.IPv4, plan.IPv4);
        EXPECT_EQ(c.Carries, plan.CarriesIPv6);
        EXPECT_EQ(c.Alone, plan.IPv6Alone);
        EXPECT_EQ(c.IPv4 || c.Alone, plan.Any());
    }
}

}  // namespace
