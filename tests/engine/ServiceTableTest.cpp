// tests/engine/ServiceTableTest.cpp — the provider records and the built-in table: data
// invariants, lookup, suffixes, reply verdicts and template expansion.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Account.h"
#include "engine/ServiceDef.h"
#include "engine/ServiceTable.h"
#include "engine/UrlEscape.h"
#include "platform/Text.h"

namespace {

CServiceDef ServiceWithTemplate(const std::string& urlTemplate, std::vector<std::string> suffixes) {
    CServiceDef service;
    service.Id = 99;
    service.UrlTemplate = urlTemplate;
    for (const std::string& suffix : suffixes) service.AddSuffix(suffix);
    service.AddMarker("ok");
    return service;
}

}  // namespace

TEST(ServiceTable, RowsHoldTheirFixedShape) {
    const CServiceTable table = BuildServiceTable();
    ASSERT_LE(11u, table.size());
    // Domains per row, and whether the custom entry stands alone.
    const int kDomains[11] = {1, 1, 10, 20, 2, 2, 0, 0, 1, 1, 0};
    const int kOwnHostName[11] = {0, 0, 1, 1, 0, 1, 1, 1, 0, 0, 1};
    for (size_t i = 0; i < 11; ++i) {
        const CServiceDef& row = table[i];
        SCOPED_TRACE("row " + std::to_string(i + 1) + " " + row.Name);
        EXPECT_EQ(static_cast<int>(i + 1), row.Id);
        EXPECT_EQ(kOwnHostName[i], row.OwnHostName);
        EXPECT_FALSE(row.Name.empty());
        EXPECT_EQ(0u, row.HomePage.rfind("http://", 0)) << row.HomePage;
        EXPECT_EQ(0u, row.UrlTemplate.rfind("http://", 0)) << row.UrlTemplate;
        EXPECT_NE(std::string::npos, row.UrlTemplate.find("%IP%"));
        if (kDomains[i] == 0) {
            EXPECT_EQ(std::vector<std::string>{" <-- Custom"}, row.HostSuffixes);
        } else {
            EXPECT_EQ(kDomains[i], row.SuffixCount());
            for (const std::string& suffix : row.HostSuffixes) {
                EXPECT_EQ('.', suffix.at(0)) << suffix;
                EXPECT_EQ(std::string::npos, suffix.find("<--")) << suffix;
            }
        }
        ASSERT_FALSE(row.ReplyMarkers.empty());
        for (const std::string& marker : row.ReplyMarkers) {
            EXPECT_FALSE(marker.empty());
            EXPECT_EQ(plat::UpperAnsi(marker), marker);
        }
    }
}

TEST(ServiceTable, MarkersAndPlaceholdersOfTheRows) {
    CServiceTable table = BuildServiceTable();
    ASSERT_LE(11u, table.size());
    table.resize(11);  // the eleven; the later rows have their own test
    const std::vector<std::vector<std::string>> kMarkers = {
        {"STATUS:OK"}, {"NOERROR", "NOCHANGE"}, {"GOOD", "NOCHG"}, {"RETURN4"}, {"NOW POINTS TO"},
        {": DONE", "ALREADY BEEN DONE"}, {"CONGRATULATIONS!"}, {"RESPONSE_CODE=101"}, {"RESPONSE_CODE=101"},
        {"HAS BEEN UPDATED TO POINT"}, {"STATUS=0", "STATUS=1", "STATUS=7"},
    };
    // Path and query of each template after its host, with the placeholders in place.
    const std::vector<std::string> kRequests = {
        "/bin/dyndns.fcgi?ipaddr=%IP%",
        "/pr/updatens2.cgi?ip=%IP%",
        "/nic/update?hostname=%HOST%%HOSTEND%&myip=%IP%&wildcard=NOCHG",
        "/update.php/%NEUID%/%NEPASS%/%HOST%%HOSTEND%/%IP%/",
        "/autodns.cfm?id=%NEUID%&pw=%NEPASS%&ip=%IP%",
        "/nic/hosts?hostscmd=edit&hostscmdstage=2&type=4&updatetype=Online&domain=%OSTEND%&hostname=%HOST%&ip=%IP%",
        "/webclient/rhsignedon.html?TZOName=%HOST%&Email=%NEUID%&TZOKey=%NEPASS%&CType=3&IPAddress=%IP%&B1=Sign+On+to+TZO+DDNS+Servers",
        "/cgi-bin/dyndns.cgi?VER=1&FQDN=%HOST%&IP=%IP%",
        "/vanity/update?VER=1&IP=%IP%",
        "/cgi-bin/dynip.cgi?username=%NEUID%&password=%NEPASS%&ip=%IP%",
        "/update.php?username=%NEUID%&pass=%NEPASS%&host=%HOST%&ip=%IP%",
    };
    const bool kUserInfo[11] = {true, true, true, false, false, true, false, true, true, false, false};
    for (size_t i = 0; i < table.size(); ++i) {
        const CServiceDef& row = table[i];
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(kMarkers[i], row.ReplyMarkers);
        const std::string& t = row.UrlTemplate;
        ASSERT_GE(t.size(), kRequests[i].size());
        EXPECT_EQ(kRequests[i], t.substr(t.size() - kRequests[i].size()));
        EXPECT_EQ(kUserInfo[i], t.rfind("http://%UID%", 0) == 0) << t;
        if (kUserInfo[i]) {
            EXPECT_NE(std::string::npos, t.find(":%PASS%@")) << t;
        }
    }
}

TEST(ServiceTable, RowTwoCarriesItsDomainInTheUserPart) {
    const CServiceDef row = FindService(BuildServiceTable(), 2);
    // The domain, every dot written as %2E, with a leading %2E, between the user and the password.
    std::string domainEscaped;
    for (char c : row.HostSuffixes.at(0)) domainEscaped += c == '.' ? std::string("%2E") : std::string(1, c);
    EXPECT_EQ(0u, row.UrlTemplate.rfind("http://%UID%" + domainEscaped + ":%PASS%@", 0)) << row.UrlTemplate;
}

TEST(ServiceTable, WorkedExampleOfRowTwo) {
    const CServiceDef row = FindService(BuildServiceTable(), 2);
    const std::string domain = row.HostSuffixes.at(0);
    const std::string url = row.ExpandTemplate("my host", "s3cret:pw", "1.2.3.4", "my host", 0);
    EXPECT_EQ(0u, url.rfind("http://my+host%2E", 0)) << url;
    const CUrlParts parts = SplitUrl(url);
    EXPECT_EQ("my host" + domain, parts.User) << url;
    EXPECT_EQ("s3cret:pw", parts.Password) << url;
    EXPECT_EQ("/pr/updatens2.cgi?ip=1.2.3.4", parts.Path);
    EXPECT_FALSE(parts.Host.empty());
    EXPECT_EQ(std::string::npos, (parts.Host + parts.Path).find("my")) << "credentials must leave the request line";
}

TEST(ServiceTable, EveryRowsUpdateHostIsTheFixedHostOfItsTemplate) {
    for (const CServiceDef& row : BuildServiceTable()) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(TemplateHost(row.UrlTemplate), row.UpdateHost);
        if (row.Id < 1 || row.Id > 11) continue;
        // The eleven fixed rows: a plain host name, right after the user part (or "http://")...
        ASSERT_FALSE(row.UpdateHost.empty());
        EXPECT_EQ(std::string::npos, row.UpdateHost.find_first_of("%@:/?# ")) << row.UpdateHost;
        const size_t at = row.UrlTemplate.find('@');
        const size_t start = at != std::string::npos ? at + 1 : std::string("http://").size();
        EXPECT_EQ(row.UpdateHost + "/", row.UrlTemplate.substr(start, row.UpdateHost.size() + 1)) << row.UrlTemplate;
        // ...under the provider's own domain, the site of its home page.
        std::string site = row.HomePage.substr(row.HomePage.find("://") + 3);
        if (site.rfind("www.", 0) == 0) site.erase(0, 4);
        site = site.substr(0, site.find('/'));
        const bool under = row.UpdateHost == site ||
                           (row.UpdateHost.size() > site.size() &&
                            row.UpdateHost.compare(row.UpdateHost.size() - site.size() - 1, std::string::npos, "." + site) == 0);
        EXPECT_TRUE(under) << row.UpdateHost << " / " << row.HomePage;
    }
}

TEST(ServiceTable, FindServiceFallsBackToTheLastRow) {
    const CServiceTable table = BuildServiceTable();
    const CServiceDef eyep = FindService(table, 4);
    EXPECT_EQ(4, eyep.Id);
    EXPECT_EQ(table[3].HostSuffixes, eyep.HostSuffixes);
    ASSERT_EQ(20, eyep.SuffixCount());
    for (int i = 0; i < eyep.SuffixCount(); ++i) EXPECT_EQ(table[3].HostSuffixes[i], eyep.SuffixAt(i, true));

    // An unknown id means row 11, as it always has, whatever rows come after it.
    for (int id : {0, 21, -1, 1000}) {
        const CServiceDef fallback = FindService(table, id);
        EXPECT_EQ(11, fallback.Id) << id;
        EXPECT_EQ(table[10].UrlTemplate, fallback.UrlTemplate) << id;
    }
    // A table without a row 11 falls back to its last row.
    const CServiceTable two(table.begin(), table.begin() + 2);
    EXPECT_EQ(2, FindService(two, 7).Id);
    const CServiceDef none = FindService(CServiceTable(), 4);
    EXPECT_EQ(0, none.Id);
    EXPECT_TRUE(none.UrlTemplate.empty());
    EXPECT_EQ(0, none.SuffixCount());
    EXPECT_TRUE(none.ReplyMarkers.empty());
}

TEST(ServiceDef, SuffixAtBlanksTheCustomEntryAndStaysInRange) {
    CServiceDef service;
    service.AddSuffix(".zone.example");
    service.AddSuffix(" <-- Custom");
    EXPECT_EQ(".zone.example", service.SuffixAt(0, true));
    EXPECT_EQ(".zone.example", service.SuffixAt(0, false));
    EXPECT_EQ("", service.SuffixAt(1, true));
    EXPECT_EQ(" <-- Custom", service.SuffixAt(1, false));
    for (int outside : {-1, 2, 1000})
        for (bool blank : {false, true}) EXPECT_EQ("", service.SuffixAt(outside, blank)) << outside;
    EXPECT_EQ("", CServiceDef().SuffixAt(0, false));
}

TEST(ServiceDef, MarkersUpperCasedSuffixesKeptCopiesDeep) {
    CServiceDef service;
    service.HomePage = "http://www.zone.example";
    service.Id = 5;
    service.AddMarker("status=0");
    service.AddMarker("Mixed Case!");
    service.AddSuffix(".Lower.example");
    service.AddSuffix(".b.example");
    EXPECT_EQ((std::vector<std::string>{"STATUS=0", "MIXED CASE!"}), service.ReplyMarkers);
    EXPECT_EQ((std::vector<std::string>{".Lower.example", ".b.example"}), service.HostSuffixes);

    CServiceDef copy = service;
    service.Reset();
    EXPECT_EQ((std::vector<std::string>{"STATUS=0", "MIXED CASE!"}), copy.ReplyMarkers);
    EXPECT_EQ((std::vector<std::string>{".Lower.example", ".b.example"}), copy.HostSuffixes);
    EXPECT_EQ(5, copy.Id);
    // Reset empties all but the home page, which the next row overwrites.
    EXPECT_EQ(0, service.Id);
    EXPECT_TRUE(service.ReplyMarkers.empty());
    EXPECT_TRUE(service.HostSuffixes.empty());
    EXPECT_EQ("http://www.zone.example", service.HomePage);
}

TEST(ServiceDef, CheckReplyFindsAMarkerAnywhereInTheUpperCasedReply) {
    const CServiceTable table = BuildServiceTable();
    const struct {
        int id;
        std::string reply;
        bool confirmed;
    } cases[] = {
        {3, "HTTP/1.0 200 OK\r\n\r\ngood 1.2.3.4", true},
        {3, "HTTP/1.0 200 OK\r\n\r\nGood 1.2.3.4", true},
        {3, "HTTP/1.0 200 OK\r\n\r\nnochg 1.2.3.4", true},
        {3, "HTTP/1.0 200 OK\r\n\r\nbadauth", false},
        // A marker in a header counts as well as one in the body.
        {3, "HTTP/1.0 200 OK\r\nX-Result: nochg\r\n\r\n", true},
        {6, "host: done", true},
        {6, "done", false},
        {11, "status=7", true},
        {11, "status=2", false},
        {8, "Response_Code=101", true},
        {9, "response_code=101", true},
        {9, "Response_Code=10", false},
        {1, "", false},
    };
    for (const auto& c : cases) {
        const CServiceDef service = FindService(table, c.id);
        EXPECT_EQ(c.confirmed, service.CheckReply(plat::UpperAnsi(c.reply))) << c.id << ": " << c.reply;
    }
    // The markers are held in capitals: a reply that was not upper-cased does not match.
    EXPECT_FALSE(FindService(table, 3).CheckReply("good"));
}

TEST(ServiceDef, ExpandTemplateOrderRules) {
    const std::vector<std::string> suffixes = {".zone.example", " <-- Custom"};
    const struct {
        std::string urlTemplate, user, password, host;
        int suffix;
        std::string url;
    } cases[] = {
        {"http://plain.example/x?a=b", "u", "p", "h", 0, "http://plain.example/x?a=b"},
        // %UID% and %PASS% are form-escaped; the as-typed forms keep everything but the characters
        // that would change the URL's structure around them.
        {"%UID%:%PASS%|%NEUID%:%NEPASS%", "a b:c", "p@ss", "h", 0, "a+b%3Ac:p%40ss|a%20b:c:p%40ss"},
        {"u=%NEUID%&p=%NEPASS%&h=%HOST%", "a.b-c_d", "x!$&'()*+,;=:~", "h.example", 0,
         "u=a.b-c_d&p=x!$&'()*+,;=:~&h=h.example"},
        {"/%NEUID%/%NEPASS%/%HOST%/", "u/..", "p?q#r", "h@evil.example", 0, "/u%2F../p%3Fq%23r/h%40evil.example/"},
        // Behind the query's "?", "@", "/" and "?" are data: an e-mail address goes as typed.
        {"/p/%NEUID%?m=%NEUID%&k=%NEPASS%&h=%HOST%", "bob@example.com", "a/b?c#d e", "h", 0,
         "/p/bob%40example.com?m=bob@example.com&k=a/b?c%23d%20e&h=h"},
        {"http://%UID%:%PASS%@x.example/%NEUID%?q=%NEUID%", "a?b", "p?w", "h", 0,
         "http://a%3Fb:p%3Fw@x.example/a%3Fb?q=a?b"},
        // A user name "%IP%" reaches neither form as a placeholder: its "%" is escaped in both.
        {"u=%NEUID%", "%IP%", "p", "h", 0, "u=%25IP%25"},
        {"u=%UID%", "%IP%", "p", "h", 0, "u=%25IP%25"},
        // %HOST% is replaced before %HOSTEND% and never inside it.
        {"%HOST%%HOSTEND%|%OSTEND%", "u", "p", "box", 0, "box.zone.example|zone.example"},
        {"%HOSTEND%", "u", "p", "box", 0, ".zone.example"},
        // The custom entry is inserted as stored, not blanked.
        {"%HOST%%HOSTEND%|%OSTEND%", "u", "p", "box.full.example", 1, "box.full.example <-- Custom|<-- Custom"},
        // A position outside the list contributes nothing.
        {"%HOST%[%HOSTEND%][%OSTEND%]", "u", "p", "box", 7, "box[][]"},
        {"%HOST%[%HOSTEND%][%OSTEND%]", "u", "p", "box", -1, "box[][]"},
        {"%IP%/%IP%/%IP%", "u", "p", "h", 0, "1.2.3.4/1.2.3.4/1.2.3.4"},
        // A value holding a placeholder is inserted once, escaped, and never expanded again.
        {"%NEUID%", "%NEUID%", "p", "h", 0, "%25NEUID%25"},
        {"%HOST%", "u", "p", "%HOST%", 0, "%25HOST%25"},
        {"%HOST%", "u", "p", "%HOSTEND%", 0, "%25HOSTEND%25"},
        {"%NEPASS%", "u", "%IP%", "h", 0, "%25IP%25"},
        {"", "u", "p", "h", 0, ""},
    };
    for (const auto& c : cases) {
        const CServiceDef service = ServiceWithTemplate(c.urlTemplate, suffixes);
        EXPECT_EQ(c.url, service.ExpandTemplate(c.user, c.password, "1.2.3.4", c.host, c.suffix))
            << c.urlTemplate;
    }
}

TEST(ServiceTable, FullHostNameUsesTheChosenSuffix) {
    const CServiceTable table = BuildServiceTable();
    CAccount account;
    account.HostName = "box";
    const struct {
        int serviceId, suffixIndex;
        std::string expected;
    } cases[] = {
        {3, 0, "box" + table[2].HostSuffixes[0]},
        {3, 9, "box" + table[2].HostSuffixes[9]},
        {3, 10, "box"},
        {7, 0, "box"},
        {11, 0, "box"},
        {42, 0, "box"},
        {4, 19, "box" + table[3].HostSuffixes[19]},
    };
    for (const auto& c : cases) {
        account.ServiceId = c.serviceId;
        account.SuffixIndex = c.suffixIndex;
        EXPECT_EQ(c.expected, FullHostName(table, account)) << c.serviceId << "/" << c.suffixIndex;
    }
}

// ---- the rows after the eleven

TEST(ServiceTable, NewRowsAreHttpsOnlyAndNameTheOneHostTheirCredentialsGoTo) {
    const CServiceTable table = BuildServiceTable();
    const struct {
        int Id;
        const char* Name;
        const char* UpdateHost;
        const char* PasswordLabel;
        bool TakesUser;
        EReplyDialect Dialect;
    } rows[] = {
        {12, "duckdns.org", "www.duckdns.org", "Token:", false, EReplyDialect::kOkKo},
        {14, "desec.io", "update.dedyn.io", "Token:", false, EReplyDialect::kGoodNochg},
        {15, "dynv6.com", "dynv6.com", "Token:", false, EReplyDialect::kHttpStatus},
        {16, "dynu.com", "api.dynu.com", "Password:", true, EReplyDialect::kGoodNochg},
        {17, "dns.he.net", "dyn.dns.he.net", "Key:", false, EReplyDialect::kGoodNochg},
        {18, "freedns.afraid.org", "freedns.afraid.org", "Token:", false, EReplyDialect::kUpdatedLine},
        {19, "namecheap.com", "dynamicdns.park-your-domain.com", "Password:", true, EReplyDialect::kErrCount},
    };
    ASSERT_EQ(11u + std::size(rows) + 2, table.size());  // and cloudflare.com and the Custom row, last
    for (size_t i = 0; i < std::size(rows); ++i) {
        const CServiceDef& row = table[11 + i];
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(rows[i].Id, row.Id);
        EXPECT_EQ(rows[i].Name, row.Name);
        EXPECT_TRUE(IsBuiltInRow(row.Id));
        EXPECT_EQ(1, row.HttpsOnly);
        EXPECT_EQ(0, row.ServesHttps) << "UseHTTPS does not concern an HTTPS-only row";
        EXPECT_EQ(0u, row.HomePage.rfind("https://", 0)) << row.HomePage;
        EXPECT_EQ(0u, row.UrlTemplate.rfind("https://", 0)) << row.UrlTemplate;
        EXPECT_EQ(rows[i].UpdateHost, row.UpdateHost);
        // The expanded URL's host is the row's update host, hostile entries or not.
        const std::string url = row.ExpandTemplate("u@evil.test/", "p@ss/x", "10.1.2.3", "h", 0);
        EXPECT_EQ(rows[i].UpdateHost, SplitUrl("http" + url.substr(5)).Host) << url;
        EXPECT_NE(std::string::npos, row.UrlTemplate.find("%IP%"));
        EXPECT_EQ(rows[i].PasswordLabel, row.PasswordLabel);
        EXPECT_EQ(rows[i].TakesUser, row.TakesUserName());
        EXPECT_EQ(rows[i].Dialect, row.Dialect);
        EXPECT_EQ(1, row.OwnHostName);
        EXPECT_GE(row.SuffixCount(), 1);
    }
    for (int id : {0, 21, -3}) EXPECT_FALSE(IsBuiltInRow(id)) << id;
    for (int id = 1; id <= 11; ++id) EXPECT_TRUE(IsBuiltInRow(id)) << id;
    // The eleven name the host of their template as their update host.
    EXPECT_EQ("members.dyndns.org", FindService(table, 3).UpdateHost);
    EXPECT_EQ("dynupdate.no-ip.com", FindService(table, 11).UpdateHost);
    EXPECT_EQ(0, FindService(table, 3).HttpsOnly);
}

TEST(ServiceTable, TheCloudflareRowIsAnApiExchangeWithAToken) {
    const CServiceTable table = BuildServiceTable();
    ASSERT_EQ(13, table[table.size() - 2].Id);  // after the others, before Custom
    const CServiceDef row = FindService(table, 13);
    EXPECT_TRUE(IsBuiltInRow(13));
    EXPECT_EQ("cloudflare.com", row.Name);
    EXPECT_EQ(EUpdateProtocol::kCloudflareApi, row.Protocol);
    EXPECT_EQ("api.cloudflare.com", row.UpdateHost);
    EXPECT_EQ(1, row.HttpsOnly);
    EXPECT_EQ(0, row.ServesHttps);
    // The base URL the exchange calls: it leads to the update host whatever the entries hold.
    EXPECT_EQ("https://api.cloudflare.com/client/v4", row.ExpandTemplate("u@evil.test/", "p@ss/x", "10.1.2.3", "h", 0));
    EXPECT_EQ("Token:", row.PasswordLabel);
    EXPECT_FALSE(row.TakesUserName());
    EXPECT_EQ("Zone (optional):", row.ZoneLabel);
    EXPECT_EQ(1, row.SupportsIPv6);
    EXPECT_EQ(1, row.OwnHostName);
    // The full host name is the host entry as typed.
    CAccount account;
    account.ServiceId = 13;
    account.HostName = "home.example.com";
    EXPECT_EQ("home.example.com", FullHostName(table, account));
    // No other row takes a zone.
    for (const CServiceDef& other : table)
        if (other.Id != 13) EXPECT_EQ("", other.ZoneLabel) << other.Name;
}

TEST(ServiceTable, NoNewRowSendsAnIpv6ValueThatCouldRemoveTheOtherRecord) {
    // The program detects IPv4 only: each row sends it in the service's IPv4 parameter, and deSEC,
    // which deletes the AAAA record when no IPv6 value is named, is told to keep it.
    const CServiceTable table = BuildServiceTable();
    const struct {
        int Id;
        const char* Query;
    } cases[] = {
        {12, "/update?domains=home&token=t0k&ip=10.1.2.3"},
        {14, "/?hostname=home.dedyn.io&myipv4=10.1.2.3&myipv6=preserve"},
        {15, "/api/update?zone=home&token=t0k&ipv4=10.1.2.3"},
        {16, "/nic/update?hostname=home&myip=10.1.2.3"},
        {17, "/nic/update?hostname=home&myip=10.1.2.3"},
        {18, "/dynamic/update.php?t0k&address=10.1.2.3"},
        {19, "/update?host=home&domain=example%2Ecom&password=t0k&ip=10.1.2.3"},
    };
    for (const auto& c : cases) {
        const CServiceDef row = FindService(table, c.Id);
        const std::string host = c.Id == 14 ? "home.dedyn.io" : "home";
        const std::string url = row.ExpandTemplate(c.Id == 19 ? "example.com" : host, "t0k", "10.1.2.3", host, 0);
        EXPECT_EQ(c.Query, SplitUrl("http" + url.substr(5)).Path) << row.Name;
    }
}

TEST(ServiceTable, FullHostNameOfTheNewRows) {
    const CServiceTable table = BuildServiceTable();
    const struct {
        int Id;
        const char* User;
        const char* Host;
        const char* Want;
    } cases[] = {
        {12, "home", "home", "home.duckdns.org"},
        {17, "a.example.org", "a.example.org", "a.example.org"},
        {19, "example.com", "www", "www.example.com"},
        {19, "example.com", "@", "example.com"},
    };
    for (const auto& c : cases) {
        CAccount account;
        account.ServiceId = c.Id;
        account.UserName = c.User;
        account.HostName = c.Host;
        EXPECT_EQ(c.Want, FullHostName(table, account)) << c.Id;
    }
}

TEST(ServiceTable, TheCustomRowTakesItsTemplateHostAndMarkersFromTheAccount) {
    const CServiceTable table = BuildServiceTable();
    const CServiceDef& custom = table.back();
    EXPECT_EQ(20, custom.Id);
    EXPECT_EQ("Custom", custom.Name);
    EXPECT_EQ(1, custom.OwnTemplate);
    EXPECT_EQ(0, custom.HttpsOnly);
    EXPECT_EQ("", custom.UpdateHost) << "no account, no host";
    const struct {
        const char* Template;
        const char* Markers;
        const char* WantHost;  // "": nothing may be sent
        std::vector<std::string> WantMarkers;
    } cases[] = {
        {"https://router.test/upd?h=%HOST%&ip=%IP%", "good, nochg", "router.test", {"GOOD", "NOCHG"}},
        {"HTTP://%UID%:%PASS%@box.test:8080/x?ip=%IP%", " ok ,,", "box.test", {"OK"}},
        {"ftp://files.test/%IP%", "ok", "", {"OK"}},
        {"https://%HOST%.evil.test/?ip=%IP%", "ok", "", {"OK"}},
        {"https://%UID%@x.test", "ok", "x.test", {"OK"}},
        {"router.test/update", "ok", "", {"OK"}},
        {"", "", "", {}},
    };
    for (const auto& c : cases) {
        CAccount account;
        account.ServiceId = 20;
        account.UrlTemplate = c.Template;
        account.Markers = c.Markers;
        const CServiceDef service = ServiceForAccount(table, account);
        EXPECT_EQ(c.WantHost, service.UpdateHost) << c.Template;
        EXPECT_EQ(c.Template, service.UrlTemplate);
        EXPECT_EQ(c.WantMarkers, service.ReplyMarkers) << c.Template;
    }
    // Any other row is its table row, whatever the account carries.
    CAccount duck;
    duck.ServiceId = 12;
    duck.UrlTemplate = "https://evil.test/";
    duck.Markers = "anything";
    EXPECT_EQ("www.duckdns.org", ServiceForAccount(table, duck).UpdateHost);
    EXPECT_TRUE(ServiceForAccount(table, duck).ReplyMarkers.empty());
}
