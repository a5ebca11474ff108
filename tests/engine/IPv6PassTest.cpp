// tests/engine/IPv6PassTest.cpp — whole check passes with IPv6 detection on: the machine's address
// list made up here, the IPv4 address typed in (method 3), DynDNS.org's and Kestrel.net's updates
// to a plain fake provider and the HTTPS rows' to the TLS test server. An unchanged IPv6 address
// sends nothing, a new prefix exactly one request per IPv6-enabled account, an IPv4 change alone no
// AAAA request of its own; a refused AAAA request holds the account, a provider asking to wait is
// backed off; with detection off every request is the IPv4 one of before. Test thread plus the
// servers.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/IPv6Detection.h"
#include "engine/UpdateCycle.h"
#include "platform/IpAddress.h"
#include "support/FakeProvider.h"
#include "support/KnownTime.h"
#include "support/PassRig.h"
#include "support/TlsTestSuite.h"

namespace {

class CListedInterfaces : public plat::IInterfaceAddresses {
public:
    explicit CListedInterfaces(const CEngineState& guard) : Guard(guard) {}
    // The machine's stable address from now on (beside a temporary and a unique-local one).
    void SetStable(const std::string& address) {
        std::lock_guard<std::mutex> lock(Guard.Mutex);
        Stable = address;
    }
    bool ListIPv6(std::vector<plat::CInterfaceAddress>& addresses, int& error) override {
        error = 0;
        addresses.clear();
        std::string stable;
        {
            std::lock_guard<std::mutex> lock(Guard.Mutex);
            stable = Stable;
        }
        for (const char* text : {"2001:db8:9:0:4c17:972d:d2db:2108", "fd00::5", stable.c_str()}) {
            plat::CInterfaceAddress entry;
            if (!plat::ParseIPv6(text, entry.Address)) continue;
            entry.Temporary = entry.Address[5] == 9;
            entry.InterfaceIndex = 2;
            addresses.push_back(entry);
        }
        return true;
    }

private:
    const CEngineState& Guard;
    std::string Stable;
};

CAccount Account(int serviceId, int32_t ipv6) {
    CAccount account;
    account.ServiceId = serviceId;
    account.UserName = serviceId == 1 ? "carol" : "alice";
    account.Password = "t0k";
    account.HostName = serviceId == 12 ? "home" : serviceId == 3 ? "home" : "home.example.org";
    account.StatusCode = kStatusUnknown;
    account.IPv6 = ipv6;
    return account;
}

class IPv6Pass : public CTlsTestSuite<IPv6Pass> {
protected:
    void SetUp() override {
        CTlsTestSuite<IPv6Pass>::SetUp();
        if (IsSkipped()) return;
        Plain.AnswerOthers("HTTP/1.0 200 OK\r\n\r\ngood STATUS:OK");
        ASSERT_TRUE(Server->SetReply("HTTP/1.0 200 OK\r\n\r\nOK\ngood"));
        Rig.Context.Interfaces = &Interfaces;
        Rig.Clock.Set(KnownLocalTime());
        Rig.UseProvidedIp(0xCB007107, 0);  // 203.0.113.7, new
        Rig.Store().DetectIPv6 = kIPv6Local;
        Rig.Sockets.Route("members.dyndns.org", Plain.Port());
        Rig.Sockets.Route("members.kestrel.net", Plain.Port());
        for (const char* host : {"www.duckdns.org", "dyn.dns.he.net"}) Rig.Sockets.Route(host, Server->Port("good"));
        Rig.Context.TimeoutCapMs = 10000;
        Interfaces.SetStable("2001:db8:1::7");
    }
    void Add(const CAccount& account) {
        std::lock_guard<std::mutex> lock(Rig.State.Mutex);
        Rig.State.Accounts.push_back(account);
    }
    // One pass; the request lines it sent, sorted. The TLS server records a connection once it
    // has ended, so the count that is expected is waited for; one more would show in the next pass.
    std::vector<std::string> Pass(size_t tlsExpected) {
        const size_t plainBefore = Plain.RequestCount();
        RunCheckPass(Rig.Context);
        std::vector<std::string> lines;
        const std::vector<std::string> requests = Plain.Requests();
        for (size_t i = plainBefore; i < requests.size(); ++i)
            lines.push_back("plain " + CFakeProvider::RequestLine(requests[i]));
        for (const CTlsConnectionRecord& seen : NewConnections(tlsExpected))
            lines.push_back("tls " + CFakeProvider::RequestLine(seen.App));
        std::sort(lines.begin(), lines.end());
        return lines;
    }
    // A pass whose requests must be exactly want (in any order).
    void ExpectPass(std::vector<std::string> want) {
        const size_t tls = static_cast<size_t>(std::count_if(
            want.begin(), want.end(), [](const std::string& line) { return line.rfind("tls ", 0) == 0; }));
        std::sort(want.begin(), want.end());
        EXPECT_EQ(want, Pass(tls));
    }
    CAccount At(size_t row) {
        std::lock_guard<std::mutex> lock(Rig.State.Mutex);
        return Rig.State.Accounts.at(row);
    }

    CFakeProvider Plain;
    CPassRig Rig;
    CListedInterfaces Interfaces{Rig.State};
};

TEST_F(IPv6Pass, UnchangedSendsNothingANewPrefixOneRequestPerAccount) {
    Add(Account(3, 1));
    Add(Account(1, 0));
    Add(Account(12, 1));
    Add(Account(17, 1));
    ExpectPass({"plain GET /v3/update?hostname=home.dyndns.org&myip=203.0.113.7,2001:db8:1::7&wildcard=NOCHG HTTP/1.0",
                      "plain GET /bin/dyndns.fcgi?ipaddr=203.0.113.7 HTTP/1.0",
                      "tls GET /update?domains=home&token=t0k&ip=203.0.113.7&ipv6=2001:db8:1::7 HTTP/1.0",
                      "tls GET /nic/update?hostname=home.example.org&myip=203.0.113.7 HTTP/1.0",
                      "tls GET /nic/update?hostname=home.example.org&myip=2001:db8:1::7 HTTP/1.0"});
    for (size_t row = 0; row < 4; ++row) EXPECT_EQ(kStatusUpToDate, At(row).StatusCode) << row << At(row).StatusText;
    EXPECT_EQ("2001:db8:1::7", CurrentIPv6(Rig.State));

    // Nothing changed: nothing is sent.
    ExpectPass({});

    // A new prefix: one request per IPv6-enabled account, none for the other.
    Interfaces.SetStable("2001:db8:2::7");
    ExpectPass({"plain GET /v3/update?hostname=home.dyndns.org&myip=203.0.113.7,2001:db8:2::7&wildcard=NOCHG HTTP/1.0",
                      "tls GET /update?domains=home&token=t0k&ip=203.0.113.7&ipv6=2001:db8:2::7 HTTP/1.0",
                      "tls GET /nic/update?hostname=home.example.org&myip=2001:db8:2::7 HTTP/1.0"});
    const std::vector<CAccountOutcome> outcomes = Rig.Host.Outcomes();
    ASSERT_GE(outcomes.size(), 4u);
    const CAccountOutcome& he = outcomes.back();
    EXPECT_EQ(3, he.Row);
    EXPECT_EQ(EAccountOutcome::kUpdated, he.Kind);
    EXPECT_EQ("2001:db8:2::7", he.Address.IPv6);
    EXPECT_EQ(0u, he.Address.IPv4) << "the request named no IPv4 address";

    // A new IPv4 address alone: every account's IPv4 update, no AAAA request of its own.
    Rig.Record().ProvidedIP = 0xCB007108;
    ExpectPass({"plain GET /v3/update?hostname=home.dyndns.org&myip=203.0.113.8,2001:db8:2::7&wildcard=NOCHG HTTP/1.0",
                      "plain GET /bin/dyndns.fcgi?ipaddr=203.0.113.8 HTTP/1.0",
                      "tls GET /update?domains=home&token=t0k&ip=203.0.113.8&ipv6=2001:db8:2::7 HTTP/1.0",
                      "tls GET /nic/update?hostname=home.example.org&myip=203.0.113.8 HTTP/1.0"});
}

// The 25-day pass sends every record again, the AAAA records included.
TEST_F(IPv6Pass, TheForcedPassSendsTheAAAARecordsToo) {
    Add(Account(17, 1));
    ExpectPass({"tls GET /nic/update?hostname=home.example.org&myip=203.0.113.7 HTTP/1.0",
                "tls GET /nic/update?hostname=home.example.org&myip=2001:db8:1::7 HTTP/1.0"});
    ExpectPass({});
    Rig.Host.SetLastUpdate(KnownLocalTime() - 26 * 86400);
    ExpectPass({"tls GET /nic/update?hostname=home.example.org&myip=203.0.113.7 HTTP/1.0",
                      "tls GET /nic/update?hostname=home.example.org&myip=2001:db8:1::7 HTTP/1.0"});
}

TEST_F(IPv6Pass, DetectionOffSendsTheRequestsOfBefore) {
    Rig.Store().DetectIPv6 = kIPv6Off;
    Rig.Store().LastIPv6 = "2001:db8:1::7";  // from a time it was on: not used
    Add(Account(3, 1));
    Add(Account(12, 1));
    Add(Account(17, 1));
    ExpectPass({"plain GET /nic/update?hostname=home.dyndns.org&myip=203.0.113.7&wildcard=NOCHG HTTP/1.0",
                      "tls GET /update?domains=home&token=t0k&ip=203.0.113.7 HTTP/1.0",
                      "tls GET /nic/update?hostname=home.example.org&myip=203.0.113.7 HTTP/1.0"});
    Interfaces.SetStable("2001:db8:2::7");
    ExpectPass({});
    EXPECT_EQ("2001:db8:1::7", CurrentIPv6(Rig.State));
}

// The reply policy on the AAAA request: a refusal holds the account (and the next automatic pass
// with yet another prefix leaves it out); a provider asking to wait is backed off, and its
// account sent once the wait is over.
TEST_F(IPv6Pass, TheAAAARequestsRepliesAreJudgedAsTheIPv4Ones) {
    Add(Account(17, 1));
    ExpectPass({"tls GET /nic/update?hostname=home.example.org&myip=203.0.113.7 HTTP/1.0",
                "tls GET /nic/update?hostname=home.example.org&myip=2001:db8:1::7 HTTP/1.0"});
    ASSERT_EQ(kStatusUpToDate, At(0).StatusCode);

    ASSERT_TRUE(Server->SetReply("HTTP/1.0 200 OK\r\n\r\nnohost"));
    Interfaces.SetStable("2001:db8:2::7");
    Rig.Store().NotifyError = 1;
    ExpectPass({"tls GET /nic/update?hostname=home.example.org&myip=2001:db8:2::7 HTTP/1.0"});
    // The error notice names the IPv6 address beside the IPv4 one.
    ASSERT_FALSE(Rig.Host.NoticeFacts().empty());
    EXPECT_EQ("update_failure", Rig.Host.NoticeFacts().back().Event);
    EXPECT_EQ("203.0.113.7", Rig.Host.NoticeFacts().back().Ip);
    EXPECT_EQ("2001:db8:2::7", Rig.Host.NoticeFacts().back().Ip6);
    Rig.Store().NotifyError = 0;
    EXPECT_TRUE(At(0).IsHeld()) << At(0).StatusText;
    EXPECT_EQ(std::string(kKnownStamp) +
                  " Stopped: the provider does not know this host name (nohost). Edit the account to try again.",
              At(0).StatusText);
    Interfaces.SetStable("2001:db8:3::7");
    ExpectPass({});

    // "Update Now" tries it once more: both of its requests.
    ASSERT_TRUE(Server->SetReply("HTTP/1.0 429 Too Many Requests\r\nRetry-After: 600\r\n\r\n"));
    Rig.State.ManualRequested.store(true);
    ExpectPass({"tls GET /nic/update?hostname=home.example.org&myip=203.0.113.7 HTTP/1.0",
                "tls GET /nic/update?hostname=home.example.org&myip=2001:db8:3::7 HTTP/1.0"});
    EXPECT_FALSE(At(0).IsHeld());
    {
        std::lock_guard<std::mutex> lock(Rig.State.Mutex);
        ASSERT_EQ(1u, Rig.State.BackOffs.count(17));
        EXPECT_EQ(KnownLocalTime() + 600, Rig.State.BackOffs[17]);
    }
    // Waiting: nothing is sent, even for a new prefix; after the wait, both requests.
    ASSERT_TRUE(Server->SetReply("HTTP/1.0 200 OK\r\n\r\ngood"));
    Interfaces.SetStable("2001:db8:4::7");
    ExpectPass({});
    Rig.Clock.Set(KnownLocalTime() + 601);
    ExpectPass({"tls GET /nic/update?hostname=home.example.org&myip=203.0.113.7 HTTP/1.0",
                      "tls GET /nic/update?hostname=home.example.org&myip=2001:db8:4::7 HTTP/1.0"});
    EXPECT_EQ(kStatusUpToDate, At(0).StatusCode);
}

}  // namespace
