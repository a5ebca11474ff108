// tests/ui/SetupCommandsTest.cpp — the native setup commands over the dialogs' presenters: what
// each command accepts, what it refuses with which message, and that a refusal changes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "engine/IpText.h"
#include "support/FakeSmtpServer.h"
#include "support/LoopbackServer.h"
#include "ui/AccountDialog.h"
#include "ui/Notifier.h"
#include "ui/OptionsServices.h"
#include "ui/SetupCommands.h"

namespace {

std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

CAccount Stored(const std::string& host, int serviceId = 3) {
    CAccount account;
    account.ServiceId = serviceId;
    account.UserName = "user-" + host;
    account.Password = "pw";
    account.HostName = host;
    account.SuffixIndex = 0;
    account.StatusText = "Dec 01, 2026 10:00 AM: OK";
    account.StatusCode = kStatusUpToDate;
    return account;
}

// No network: the fetch fails, the mail is not sent.
class COfflineServices : public IOptionsServices {
public:
    void FetchTestPage(const std::string&, std::string& page, std::string& errorText) override {
        page.clear();
        errorText = "Unable to connect.";
    }
    std::vector<std::string> ScanPageAddresses(const std::string&) override { return {}; }
    CSendResult SendTestMessage(const std::string& server, const std::string&) override {
        return CSendResult::Failure(ESendFailure::kFailed, "Unable to connect to " + server + ". refused");
    }
};

}  // namespace

TEST(SetupCommands, AccountCommands) {
    struct CCase {
        const char* Line;
        bool Accepted;
        std::vector<std::string> WantHosts;  // host names after the command
        const char* WantError;               // a refused command's message
    };
    const CCase cases[] = {
        {"add service=DynDNS.org user=alice password=s3cret host=home suffix=1", true, {"one", "two", "home"}, ""},
        {"add service=3 user=alice password=s3cret host=home", true, {"one", "two", "home"}, ""},
        {"add service=kestrel.net user=carol password=pw", true, {"one", "two", "carol"}, ""},
        {"add service=DynDNS.org user=alice password=a<b host=h", false, {"one", "two"}, kPasswordCharText},
        {"add service=DynDNS.org user=alice password=pw", false, {"one", "two"}, kBlankHostNameText},
        {"add service=DynDNS.org user=alice password=pw host=bob@example.com", false, {"one", "two"}, kHostNameCharText},
        {"add service=No-IP.com user=alice password=pw host=evil.example/x", false, {"one", "two"}, kHostNameCharText},
        {"edit 2 host=a#b", false, {"one", "two"}, kHostNameCharText},
        {"add service=DynDNS.org user=a:b password=pw host=h", false, {"one", "two"}, kUserNameColonText},
        {"add service=TZO.com user=bob@example.com password=a/b?c#d host=box.tzo.com", true, {"one", "two", "box.tzo.com"}, ""},
        {"add service=DynDNS.org password=pw host=h", false, {"one", "two"}, kBlankUserNameText},
        {"add service=Nowhere user=a password=b", false, {"one", "two"}, "unknown service \"Nowhere\""},
        {"add service=DynDNS.org user=a password=b host=h suffix=99", false, {"one", "two"}, "unknown suffix \"99\""},
        {"add user=a password=b colour=red", false, {"one", "two"}, "unknown field \"colour\""},
        {"add user=a password=b active=yes", false, {"one", "two"}, "active must be 0 or 1"},
        {"edit 2 host=renamed", true, {"one", "renamed"}, ""},
        {"edit 3 host=renamed", false, {"one", "two"}, "Select an account from the list and try again."},
        {"edit 0 host=renamed", false, {"one", "two"}, "Select an account from the list and try again."},
        {"edit 1 password=", false, {"one", "two"}, kBlankPasswordText},
        {"delete 1", true, {"two"}, ""},
        {"delete 2 extra", false, {"one", "two"}, "usage: ulmeta account delete ROW"},
        {"remove 1", false, {"one", "two"}, "usage: ulmeta account"},
    };
    const CServiceTable table = BuildServiceTable();
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.Line);
        std::vector<CAccount> accounts = {Stored("one"), Stored("two")};
        const CSetupOutcome outcome = RunAccountCommand(Words(c.Line), table, accounts);
        EXPECT_EQ(c.Accepted, outcome.Ok());
        EXPECT_EQ(c.Accepted, outcome.Changed);
        std::vector<std::string> hosts;
        for (const CAccount& account : accounts) hosts.push_back(account.HostName);
        EXPECT_EQ(c.WantHosts, hosts);
        if (c.Accepted) {
            EXPECT_TRUE(outcome.Errors.empty());
        } else {
            ASSERT_FALSE(outcome.Errors.empty());
            EXPECT_EQ(0u, outcome.Errors[0].rfind(c.WantError, 0)) << outcome.Errors[0];
            EXPECT_EQ("pw", accounts[0].Password) << "a refusal changes nothing";
        }
    }
}

TEST(SetupCommands, AddedAndEditedAccountsCarryTheDialogsValues) {
    const CServiceTable table = BuildServiceTable();
    std::vector<CAccount> accounts = {Stored("one")};
    ASSERT_TRUE(RunAccountCommand(Words("add service=Kestrel.net user=carol password=pw host=ignored active=0"),
                                  table, accounts).Ok());
    ASSERT_EQ(2u, accounts.size());
    EXPECT_EQ(1, accounts[1].ServiceId);
    EXPECT_EQ("carol", accounts[1].HostName) << "no own host names: the user name";
    EXPECT_EQ("Inactive", accounts[1].StatusText);
    EXPECT_EQ(kStatusInactive, accounts[1].StatusCode);

    ASSERT_TRUE(RunAccountCommand(Words("edit 1 suffix=2"), table, accounts).Ok());
    EXPECT_EQ(2, accounts[0].SuffixIndex);
    EXPECT_EQ("Unknown", accounts[0].StatusText) << "an edit resets the status";
    EXPECT_EQ(kStatusUnknown, accounts[0].StatusCode);
    EXPECT_EQ("user-one", accounts[0].UserName);

    const CSetupOutcome list = RunAccountCommand({"list"}, table, accounts);
    ASSERT_EQ(2u, list.Output.size());
    EXPECT_EQ("1\tDynDNS.org\tone" + table[2].SuffixAt(2, true) + "\tuser-one\tactive\tUnknown", list.Output[0]);
}

TEST(SetupCommands, OptionCommands) {
    struct CCase {
        std::string Line;
        bool Accepted;
        const char* WantError;
    };
    const CCase cases[] = {
        {"CheckInterval=15 LogToFile=0", true, ""},
        {"CheckInterval=4", false, "Minutes should be between 5 and 999999"},
        {"ProxyPort=70000", false, "Please enter an integer between 0 and 32767."},
        {"ProxyPort=-3", false, "Please enter a positive integer."},
        {"UseProxy=1 ProxyServer=p.example ProxyPort=3128", true, ""},
        {"OfflineIP=192.0.2", false, kOfflineIpText},
        {"OfflineIP=192.0.2.9 GoOfflineOnExit=1", true, ""},
        {"DetectionMethod=3 ProvidedIP=junk", false, kProvidedIpText},
        {"DetectionMethod=3 ProvidedIP=198.51.100.2", true, ""},
        {"DetectionMethod=5", false, "DetectionMethod must be"},
        {"NotifyIP=2", false, "NotifyIP must be 0 or 1"},
        {"Colour=red", false, "unknown option \"Colour\""},
        {"CustomURLPosition=1", false, "CustomURLPosition is chosen among"},
        {"CustomURL=http://127.0.0.1:9/", false, "Unable to connect."},
        {"SMTPServer=mail.example Email=me@example.org NotifyError=1", true, ""},
        {"ProxyServer=" + std::string(256, 'p'), false, "ProxyServer is too long: at most 255 characters"},
        {"DetectIPv6=1", true, ""},
        {"DetectIPv6=3", false, "DetectIPv6 must be 0 (off), 1 (this machine's address) or 2"},
        {"DetectIPv6=2", false, kIPv6UrlText},
        {"DetectIPv6=2 IPv6URL=ip6.example", false, kIPv6UrlText},
        {"IPv6URL=http://[::1]:8080/ DetectIPv6=2", true, ""},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.Line);
        CSettings settings;
        const CSettings before = settings;
        COfflineServices services;
        const CSetupOutcome outcome = RunOptionCommand(Words(c.Line), settings, services);
        EXPECT_EQ(c.Accepted, outcome.Ok());
        if (c.Accepted) continue;
        ASSERT_FALSE(outcome.Errors.empty());
        EXPECT_EQ(0u, outcome.Errors[0].rfind(c.WantError, 0)) << outcome.Errors[0];
        // A refusal changes nothing.
        EXPECT_EQ(before.Record.CheckInterval, settings.Record.CheckInterval);
        EXPECT_EQ(before.Record.ProxyPort, settings.Record.ProxyPort);
        EXPECT_EQ(before.Record.OfflineIP, settings.Record.OfflineIP);
        EXPECT_EQ(before.Record.DetectionMethod, settings.Record.DetectionMethod);
        EXPECT_EQ(before.Store.CustomURL, settings.Store.CustomURL);
        EXPECT_EQ(before.Store.DetectIPv6, settings.Store.DetectIPv6);
        EXPECT_EQ(before.Store.IPv6URL, settings.Store.IPv6URL);
    }
}

// "option DetectIPv6=... IPv6URL=...": what is stored and listed; the IPv4 detection stays.
TEST(SetupCommands, IPv6DetectionOptions) {
    CSettings settings;
    COfflineServices services;
    ASSERT_TRUE(RunOptionCommand(Words("DetectIPv6=2 IPv6URL=http://[2001:db8::1]/ip"), settings, services).Ok());
    EXPECT_EQ(2, settings.Store.DetectIPv6);
    EXPECT_EQ("http://[2001:db8::1]/ip", settings.Store.IPv6URL);
    EXPECT_EQ(2, settings.Record.DetectionMethod);
    ASSERT_TRUE(RunOptionCommand(Words("DetectIPv6=1"), settings, services).Ok());
    EXPECT_EQ(1, settings.Store.DetectIPv6);
    EXPECT_EQ("http://[2001:db8::1]/ip", settings.Store.IPv6URL) << "kept for a later choice";
    settings.Store.IPv6URL = "http://me:secret@ip6.example/";
    const std::vector<std::string> listed = ListOptions(settings);
    EXPECT_NE(listed.end(), std::find(listed.begin(), listed.end(), "DetectIPv6=1"));
    EXPECT_NE(listed.end(), std::find(listed.begin(), listed.end(), "IPv6URL=http://me:***@ip6.example/"));
}

// "account add|edit ... ipv6=1": taken by the rows that keep an AAAA record, refused by the
// others in words that say why; a Custom template must name %IP6%; an edit that moves the
// account to a row without AAAA records turns the flag off and says so.
TEST(SetupCommands, AccountIPv6Flag) {
    const struct {
        const char* Line;
        bool Accepted;
        int32_t Want;           // the flag of the last account afterwards (a refused add: the flagged one's)
        const char* Message;    // the error, or a line of the output ("" none expected)
    } cases[] = {
        {"add service=duckdns.org password=tok host=home ipv6=1", true, 1, ""},
        {"add service=duckdns.org password=tok host=home", true, 0, ""},
        {"add service=DynDNS.org user=a password=b host=h ipv6=1", true, 1, ""},
        {"add service=dns.he.net password=key host=h.example.net ipv6=1", true, 1, ""},
        {"add service=namecheap.com user=example.com password=pw host=www ipv6=1", false, 1,
         "ipv6=1 cannot be set: namecheap.com keeps no AAAA record (see: ulmeta providers)"},
        {"add service=Kestrel.net user=a password=b ipv6=1", false, 1,
         "ipv6=1 cannot be set: Kestrel.net keeps no AAAA record"},
        {"add service=duckdns.org password=tok host=home ipv6=yes", false, 1, "ipv6 must be 0 or 1"},
        {"add service=Custom url=https://r.test/u?h=%HOST%&a=%IP%&b=%IP6% markers=good host=h ipv6=1", true, 1, ""},
        {"add service=Custom url=https://r.test/u?h=%HOST%&a=%IP% markers=good host=h ipv6=1", false, 1,
         "ipv6=1 cannot be set: the update URL names no %IP6% for the IPv6 address"},
        {"edit 1 ipv6=0", true, 0, ""},
        {"edit 1 host=renamed", true, 1, ""},
        {"edit 1 service=namecheap.com user=example.com password=pw host=www", true, 0,
         "note: namecheap.com keeps no AAAA record; ipv6 is now 0"},
        {"edit 1 service=namecheap.com user=example.com password=pw host=www ipv6=1", false, 1,
         "ipv6=1 cannot be set: namecheap.com keeps no AAAA record"},
    };
    const CServiceTable table = BuildServiceTable();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Line);
        CAccount flagged = Stored("flagged", 12);
        flagged.IPv6 = 1;
        std::vector<CAccount> accounts = {flagged};
        const CSetupOutcome outcome = RunAccountCommand(Words(c.Line), table, accounts);
        EXPECT_EQ(c.Accepted, outcome.Ok());
        const bool edit = std::string(c.Line).rfind("edit", 0) == 0;
        ASSERT_EQ(c.Accepted && !edit ? 2u : 1u, accounts.size());
        EXPECT_EQ(c.Want, accounts.back().IPv6);
        if (!c.Accepted) {
            ASSERT_FALSE(outcome.Errors.empty());
            EXPECT_EQ(0u, outcome.Errors[0].rfind(c.Message, 0)) << outcome.Errors[0];
        } else if (*c.Message) {
            EXPECT_NE(outcome.Output.end(), std::find(outcome.Output.begin(), outcome.Output.end(), c.Message));
        }
    }
}

TEST(SetupCommands, AcceptedOptionsReachTheSettingsAndOthersStay) {
    CSettings settings;
    settings.Store.GuardURL = "http://guard.example/";
    COfflineServices services;
    ASSERT_TRUE(RunOptionCommand(Words("UseProxy=1 ProxyServer=p.example ProxyPort=3128 OfflineIP=192.0.2.9 "
                                       "SMTPServer=mail.example UseHTTPS=1"),
                                 settings, services).Ok());
    EXPECT_EQ(1, settings.Record.UseProxy);
    EXPECT_EQ("p.example", settings.Record.ProxyServer);
    EXPECT_EQ(3128, settings.Record.ProxyPort);
    EXPECT_EQ("192.0.2.9", IpToText(settings.Record.OfflineIP));
    EXPECT_EQ("mail.example", settings.Store.SMTPServer);
    EXPECT_EQ(1, settings.Store.UseHTTPS);
    EXPECT_EQ(10, settings.Record.CheckInterval);
    EXPECT_EQ("http://guard.example/", settings.Store.GuardURL);
    const std::vector<std::string> listed = ListOptions(settings);
    EXPECT_NE(listed.end(), std::find(listed.begin(), listed.end(), "ProxyPort=3128"));
    EXPECT_NE(listed.end(), std::find(listed.begin(), listed.end(), "OfflineIP=192.0.2.9"));
    EXPECT_EQ(29u, listed.size());
}

TEST(SetupCommands, TheListingShowsNoPasswordOfAStoredAddress) {
    CSettings settings;
    settings.Store.GuardURL = "http://watch:guardpw@guard.example/home";
    settings.Store.CustomURL = "http://me:custompw@ip.example/where";
    const std::vector<std::string> listed = ListOptions(settings);
    EXPECT_NE(listed.end(), std::find(listed.begin(), listed.end(), "GuardURL=http://watch:***@guard.example/home"));
    EXPECT_NE(listed.end(), std::find(listed.begin(), listed.end(), "CustomURL=http://me:***@ip.example/where"));
    for (const std::string& line : listed) EXPECT_EQ(std::string::npos, line.find("pw@")) << line;
    // What is stored is left as it is.
    EXPECT_EQ("http://watch:guardpw@guard.example/home", settings.Store.GuardURL);
}

TEST(SetupCommands, CustomUrlIsTestedAgainstTheLoopbackPageAndThePositionChosen) {
    CLoopbackServer server({"HTTP/1.0 200 OK\r\n\r\nA 10.0.0.1 B 203.0.113.8 C 198.51.100.9"});
    CEngineState state;
    COptionsServices services(state, nullptr, CMailOptions(), 5000);
    struct CCase {
        std::string Position;  // empty: not given
        bool Accepted;
        int WantPosition;
    };
    const CCase cases[] = {{"", true, 0}, {"2", true, 2}, {"3", false, 7}, {"x", false, 7}};
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.Position);
        CSettings settings;
        settings.Store.CustomURLPosition = 7;
        std::vector<std::string> line = {"DetectionMethod=4", "CustomURL=" + server.Url("/ip")};
        if (!c.Position.empty()) line.push_back("CustomURLPosition=" + c.Position);
        const CSetupOutcome outcome = RunOptionCommand(line, settings, services);
        EXPECT_EQ(c.Accepted, outcome.Ok());
        EXPECT_EQ(c.WantPosition, settings.Store.CustomURLPosition);
        EXPECT_EQ(c.Accepted ? server.Url("/ip") : std::string(kDefaultCustomUrl), settings.Store.CustomURL);
        if (c.Accepted) {
            EXPECT_EQ(3u, outcome.Output.size());
            EXPECT_EQ(4, settings.Record.DetectionMethod);
        }
    }
}

TEST(SetupCommands, TestMailReportsTheOutcomeAndSavesNothing) {
    CSettings settings;
    settings.Store.SMTPServer = "stored.example";
    settings.Store.Email = "me@example.org";
    COfflineServices services;
    const CSetupOutcome stored = RunTestMailCommand({}, settings, services);
    EXPECT_EQ(ESetupFailure::kNotSent, stored.Kind);
    EXPECT_FALSE(stored.Changed);
    EXPECT_EQ(std::vector<std::string>{"Unable to connect to stored.example. refused"}, stored.Errors);
    const CSetupOutcome given = RunTestMailCommand({"SMTPServer=given.example"}, settings, services);
    EXPECT_EQ(std::vector<std::string>{"Unable to connect to given.example. refused"}, given.Errors);
    EXPECT_EQ("stored.example", settings.Store.SMTPServer);
}

namespace {

// test-mail with the submission values given on the line: they reach the client (a server that
// offers no STARTTLS gets nothing after EHLO when STARTTLS is asked for), nothing is saved, and
// names of other options are refused.
TEST(SetupCommands, TestMailTakesTheSubmissionValues) {
    CFakeSmtpServer server({{"220 plain.test ESMTP\r\n"}, {"250-plain.test\r\n250 AUTH PLAIN\r\n"}});
    CEngineState state;
    COptionsServices services(state, nullptr, CMailOptions(), 5000);
    CSettings settings;
    settings.Store.SMTPServer = "stored.example";
    settings.Store.Email = "me@example.org";
    const CSetupOutcome outcome = RunTestMailCommand(
        {"SMTPServer=127.0.0.1", "SMTPPort=" + std::to_string(server.Port()), "SMTPSecurity=1", "SMTPUser=me",
         "SMTPPassword=pw"},
        settings, services);
    EXPECT_FALSE(outcome.Ok());
    EXPECT_EQ(std::vector<std::string>{"Unable to connect to 127.0.0.1. The mail server does not offer STARTTLS."},
              outcome.Errors);
    ASSERT_TRUE(server.WaitForClientClose(10000));
    ASSERT_EQ(1u, server.Commands().size());
    EXPECT_EQ(0u, server.Commands()[0].find("EHLO "));
    EXPECT_EQ("stored.example", settings.Store.SMTPServer);
    EXPECT_EQ("", settings.Store.SMTPPassword);

    for (const char* wrong : {"NotifyIP=1", "WebhookURL=http://x.test/", "SMTPSecurity=3", "Bogus=1"}) {
        const CSetupOutcome refused = RunTestMailCommand({wrong}, settings, services);
        EXPECT_FALSE(refused.Ok()) << wrong;
        EXPECT_FALSE(refused.Errors.empty()) << wrong;
    }
}

// test-webhook: accepted on a 2xx answer only; the stored URL or the given one; nothing saved.
TEST(SetupCommands, TestWebhookIsAcceptedOnATwoHundredAnswerOnly) {
    CLoopbackServer accepting({"HTTP/1.0 204 No Content\r\n\r\n"});
    CLoopbackServer failing({"HTTP/1.0 404 Not Found\r\n\r\n"});
    CEngineState state;
    COptionsServices services(state, nullptr, CMailOptions(), 5000);
    CSettings settings;
    settings.Store.WebhookURL = accepting.Url("/stored");
    const CSetupOutcome stored = RunTestWebhookCommand({}, settings, services);
    EXPECT_TRUE(stored.Ok()) << (stored.Errors.empty() ? "" : stored.Errors[0]);
    EXPECT_EQ(std::vector<std::string>{std::string(kWebhookSentText) + " (HTTP/1.0 204 No Content)."}, stored.Output);
    ASSERT_EQ(1u, accepting.Requests().size());
    EXPECT_EQ(0u, accepting.Requests()[0].find("POST /stored HTTP/1.0\r\n")) << accepting.Requests()[0];

    const CSetupOutcome given = RunTestWebhookCommand({"WebhookURL=" + failing.Url("/given")}, settings, services);
    EXPECT_EQ(ESetupFailure::kNotSent, given.Kind) << "the server answered, but not 2xx";
    ASSERT_EQ(1u, given.Errors.size());
    EXPECT_NE(std::string::npos, given.Errors[0].find("failed. HTTP/1.0 404 Not Found")) << given.Errors[0];
    EXPECT_EQ(accepting.Url("/stored"), settings.Store.WebhookURL);

    CSettings none;
    EXPECT_EQ(ESetupFailure::kRefused, RunTestWebhookCommand({}, none, services).Kind) << "no URL: nothing tried";
    EXPECT_FALSE(RunTestWebhookCommand({"SMTPServer=x"}, settings, services).Ok());
    EXPECT_FALSE(RunTestWebhookCommand({"WebhookURL=ftp://x.test/"}, settings, services).Ok());
}

}  // namespace

// ---- the rows after the eleven

TEST(SetupCommands, ProvidersListsEveryRowWithTheFieldsItTakes) {
    const CServiceTable table = BuildServiceTable();
    const std::vector<std::string> lines = ProviderLines(table);
    ASSERT_EQ(table.size(), lines.size());
    for (size_t i = 0; i < table.size(); ++i)
        EXPECT_EQ(0u, lines[i].rfind(std::to_string(table[i].Id) + "\t" + table[i].Name + "\t", 0)) << lines[i];
    const std::vector<std::pair<int, const char*>> want = {
        {3, "3\tDynDNS.org\tuser=username password=password host=name suffix=0-9 ipv6=0|1"},
        {1, "1\tKestrel.net\tuser=username password=password"},
        {5, "5\tDtDNS.com\tuser=username password=password suffix=0-1"},
        {7, "7\tTZO.com\tuser=username password=password host=full-name"},
        {12, "12\tduckdns.org\tpassword=token host=name(.duckdns.org) ipv6=0|1"},
        {14, "14\tdesec.io\tpassword=token host=full-name ipv6=0|1"},
        {16, "16\tdynu.com\tuser=username password=password host=full-name ipv6=0|1"},
        {17, "17\tdns.he.net\tpassword=key host=full-name ipv6=0|1"},
        {19, "19\tnamecheap.com\tuser=domain password=password host=name-in-domain(@-for-the-domain)"},
        {13, "13\tcloudflare.com\tpassword=token host=full-name zone=zone(optional) ipv6=0|1"},
    };
    for (const auto& w : want) {
        const auto found = std::find_if(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.rfind(std::to_string(w.first) + "\t", 0) == 0;
        });
        ASSERT_NE(lines.end(), found) << w.first;
        EXPECT_EQ(w.second, *found);
    }
}

TEST(SetupCommands, AccountsOfTheNewRowsTakeTheirOwnFields) {
    const struct {
        const char* Line;
        bool Accepted;
        int WantService;
        const char* WantUser;
        const char* WantPassword;
        const char* WantHost;
        const char* WantError;
    } cases[] = {
        {"add service=duckdns.org password=tok-en host=home", true, 12, "home", "tok-en", "home", ""},
        {"add service=duckdns.org password=tok-en host=home.duckdns.org", true, 12, "home", "tok-en", "home", ""},
        {"add service=12 password=tok<en host=home", true, 12, "home", "tok<en", "home", ""},
        {"add service=duckdns.org user=me password=t host=home", false, 0, "", "", "",
         "duckdns.org takes no user name"},
        {"add service=duckdns.org host=home", false, 0, "", "", "", "Token cannot be blank."},
        {"add service=dns.he.net password=k", false, 0, "", "", "", "Host name cannot be blank."},
        {"add service=desec.io password=t host=x.dedyn.io", true, 14, "x.dedyn.io", "t", "x.dedyn.io", ""},
        {"add service=namecheap.com user=example.com password=p host=@", true, 19, "example.com", "p", "@", ""},
        {"add service=namecheap.com password=p host=www", false, 0, "", "", "", "Domain cannot be blank."},
        {"add service=dynu.com user=alice password=p host=me.dynu.net", true, 16, "alice", "p", "me.dynu.net", ""},
    };
    const CServiceTable table = BuildServiceTable();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Line);
        std::vector<CAccount> accounts = {Stored("one")};
        const CSetupOutcome outcome = RunAccountCommand(Words(c.Line), table, accounts);
        EXPECT_EQ(c.Accepted, outcome.Ok());
        if (!c.Accepted) {
            ASSERT_FALSE(outcome.Errors.empty());
            EXPECT_EQ(0u, outcome.Errors[0].rfind(c.WantError, 0)) << outcome.Errors[0];
            EXPECT_EQ(1u, accounts.size());
            continue;
        }
        ASSERT_EQ(2u, accounts.size());
        EXPECT_EQ(c.WantService, accounts[1].ServiceId);
        EXPECT_EQ(c.WantUser, accounts[1].UserName);
        EXPECT_EQ(c.WantPassword, accounts[1].Password);
        EXPECT_EQ(c.WantHost, accounts[1].HostName);
        EXPECT_EQ(1, accounts[1].Active);
    }
}

TEST(SetupCommands, TheCloudflareRowTakesAZoneThatHoldsTheHostName) {
    const struct {
        const char* Line;
        const char* WantZone;  // nullptr: refused
        const char* WantError;
    } cases[] = {
        {"add service=cloudflare.com password=cf-tok host=home.example.com", "", ""},
        {"add service=cloudflare.com password=cf-tok host=home.example.com zone=example.com", "example.com", ""},
        {"add service=cloudflare.com password=cf-tok host=example.com zone=example.com", "example.com", ""},
        {"add service=cloudflare.com password=cf-tok host=home.example.com zone=example.org", nullptr,
         "the host name home.example.com is not in the zone example.org (give the zone that holds it, or none)"},
        {"add service=cloudflare.com password=cf-tok host=home.example.com zone=ple.com", nullptr,
         "the host name home.example.com is not in the zone ple.com"},
        {"add service=cloudflare.com password=cf-tok host=home.example.com zone=exa&mple.com", nullptr,
         "zone \"exa&mple.com\" is not a domain name"},
        {"add service=cloudflare.com host=home.example.com", nullptr, "Token cannot be blank."},
        {"add service=cloudflare.com user=me password=t host=home.example.com", nullptr, "cloudflare.com takes no user name"},
        {"add service=duckdns.org password=t host=home zone=duckdns.org", nullptr,
         "duckdns.org takes no zone= (see: ulmeta providers)"},
    };
    const CServiceTable table = BuildServiceTable();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Line);
        std::vector<CAccount> accounts;
        const CSetupOutcome outcome = RunAccountCommand(Words(c.Line), table, accounts);
        EXPECT_EQ(c.WantZone != nullptr, outcome.Ok());
        if (c.WantZone == nullptr) {
            ASSERT_FALSE(outcome.Errors.empty());
            EXPECT_EQ(0u, outcome.Errors[0].rfind(c.WantError, 0)) << outcome.Errors[0];
            EXPECT_TRUE(accounts.empty());
            continue;
        }
        ASSERT_EQ(1u, accounts.size());
        EXPECT_EQ(13, accounts[0].ServiceId);
        EXPECT_EQ(c.WantZone, accounts[0].Zone);
        EXPECT_EQ("cf-tok", accounts[0].Password);
        EXPECT_EQ(c.Line, "add service=" + FindService(table, 13).Name + " password=cf-tok host=" + accounts[0].HostName +
                              (accounts[0].Zone.empty() ? "" : " zone=" + accounts[0].Zone))
            << "the host name as given";
    }

    // An edit keeps the zone unless it is given; a new host must still lie in it; the zone of a row
    // that takes none is not kept.
    std::vector<CAccount> accounts;
    ASSERT_TRUE(RunAccountCommand(Words("add service=cloudflare.com password=t host=home.example.com zone=example.com"),
                                  table, accounts).Ok());
    ASSERT_TRUE(RunAccountCommand(Words("edit 1 host=nas.example.com"), table, accounts).Ok());
    EXPECT_EQ("example.com", accounts[0].Zone);
    EXPECT_EQ("nas.example.com", accounts[0].HostName);
    const CSetupOutcome outside = RunAccountCommand(Words("edit 1 host=nas.example.org"), table, accounts);
    EXPECT_FALSE(outside.Ok());
    EXPECT_EQ("nas.example.com", accounts[0].HostName);
    ASSERT_TRUE(RunAccountCommand(Words("edit 1 zone="), table, accounts).Ok());
    EXPECT_EQ("", accounts[0].Zone);
    ASSERT_TRUE(RunAccountCommand(Words("edit 1 zone=example.com"), table, accounts).Ok());
    ASSERT_TRUE(RunAccountCommand(Words("edit 1 service=desec.io"), table, accounts).Ok());
    EXPECT_EQ(14, accounts[0].ServiceId);
    EXPECT_EQ("", accounts[0].Zone);
}

TEST(SetupCommands, TheCustomRowTakesUrlAndMarkersAndShowsTheUrlMasked) {
    const CServiceTable table = BuildServiceTable();
    std::vector<CAccount> accounts;
    const CSetupOutcome added = RunAccountCommand(
        Words("add service=Custom user=bob password=s3cret host=box.test "
              "url=https://%UID%:%PASS%@router.test/u?h=%HOST%&ip=%IP% markers=good,nochg"),
        table, accounts);
    ASSERT_TRUE(added.Ok()) << (added.Errors.empty() ? "" : added.Errors[0]);
    ASSERT_EQ(1u, accounts.size());
    EXPECT_EQ(20, accounts[0].ServiceId);
    EXPECT_EQ("https://%UID%:%PASS%@router.test/u?h=%HOST%&ip=%IP%", accounts[0].UrlTemplate);
    EXPECT_EQ("good,nochg", accounts[0].Markers);
    ASSERT_FALSE(added.Output.empty());
    EXPECT_EQ("update URL: https://bob:***@router.test/u?h=box.test&ip=%IP%", added.Output[0]);
    for (const std::string& line : added.Output) EXPECT_EQ(std::string::npos, line.find("s3cret")) << line;

    const CSetupOutcome wrongRow = RunAccountCommand(Words("add service=duckdns.org password=t host=h url=https://x.test/"), table, accounts);
    EXPECT_FALSE(wrongRow.Ok());
    ASSERT_FALSE(wrongRow.Errors.empty());
    EXPECT_EQ("duckdns.org takes no url= (see: ulmeta providers)", wrongRow.Errors[0]);
    const CSetupOutcome noHost = RunAccountCommand(Words("add service=Custom host=h url=https://%HOST%/ markers=ok"), table, accounts);
    EXPECT_FALSE(noHost.Ok());
    ASSERT_FALSE(noHost.Errors.empty());
    EXPECT_EQ(kUrlHostText, noHost.Errors[0]);
    EXPECT_EQ(1u, accounts.size());
}
