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
    ASSERT_EQ(11u, table.size());
    // Domains per row, and whether the custom entry stands alone.
    const int kDomains[11] = {1, 1, 10, 20, 2, 2, 0, 0, 1, 1, 0};
    const int kOwnHostName[11] = {0, 0, 1, 1, 0, 1, 1, 1, 0, 0, 1};
    for (size_t i = 0; i < table.size(); ++i) {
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
    const CServiceTable table = BuildServiceTable();
    ASSERT_EQ(11u, table.size());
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

    for (int id : {0, 12, -1, 1000}) {
        const CServiceDef fallback = FindService(table, id);
        EXPECT_EQ(11, fallback.Id) << id;
        EXPECT_EQ(table.back().UrlTemplate, fallback.UrlTemplate) << id;
    }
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
