// tests/ui/SetupCommandsTest.cpp — the native setup commands over the dialogs' presenters: what
// each command accepts, what it refuses with which message, and that a refusal changes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "engine/IpText.h"
#include "support/LoopbackServer.h"
#include "ui/AccountDialog.h"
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
    std::string SendTestMessage(const std::string& server, const std::string&) override {
        return "Unable to connect to " + server + ". refused";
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
        EXPECT_EQ(c.Accepted, outcome.Accepted);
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
                                  table, accounts)
                    .Accepted);
    ASSERT_EQ(2u, accounts.size());
    EXPECT_EQ(1, accounts[1].ServiceId);
    EXPECT_EQ("carol", accounts[1].HostName) << "no own host names: the user name";
    EXPECT_EQ("Inactive", accounts[1].StatusText);
    EXPECT_EQ(kStatusInactive, accounts[1].StatusCode);

    ASSERT_TRUE(RunAccountCommand(Words("edit 1 suffix=2"), table, accounts).Accepted);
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
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.Line);
        CSettings settings;
        const CSettings before = settings;
        COfflineServices services;
        const CSetupOutcome outcome = RunOptionCommand(Words(c.Line), settings, services);
        EXPECT_EQ(c.Accepted, outcome.Accepted);
        if (c.Accepted) continue;
        ASSERT_FALSE(outcome.Errors.empty());
        EXPECT_EQ(0u, outcome.Errors[0].rfind(c.WantError, 0)) << outcome.Errors[0];
        // A refusal changes nothing.
        EXPECT_EQ(before.Record.CheckInterval, settings.Record.CheckInterval);
        EXPECT_EQ(before.Record.ProxyPort, settings.Record.ProxyPort);
        EXPECT_EQ(before.Record.OfflineIP, settings.Record.OfflineIP);
        EXPECT_EQ(before.Record.DetectionMethod, settings.Record.DetectionMethod);
        EXPECT_EQ(before.Store.CustomURL, settings.Store.CustomURL);
    }
}

TEST(SetupCommands, AcceptedOptionsReachTheSettingsAndOthersStay) {
    CSettings settings;
    settings.Store.GuardURL = "http://guard.example/";
    COfflineServices services;
    ASSERT_TRUE(RunOptionCommand(Words("UseProxy=1 ProxyServer=p.example ProxyPort=3128 OfflineIP=192.0.2.9 "
                                       "SMTPServer=mail.example UseHTTPS=1"),
                                 settings, services)
                    .Accepted);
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
    EXPECT_EQ(22u, listed.size());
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
        EXPECT_EQ(c.Accepted, outcome.Accepted);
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
    EXPECT_FALSE(stored.Accepted);
    EXPECT_FALSE(stored.Changed);
    EXPECT_EQ(std::vector<std::string>{"Unable to connect to stored.example. refused"}, stored.Errors);
    const CSetupOutcome given = RunTestMailCommand({"SMTPServer=given.example"}, settings, services);
    EXPECT_EQ(std::vector<std::string>{"Unable to connect to given.example. refused"}, given.Errors);
    EXPECT_EQ("stored.example", settings.Store.SMTPServer);
}
