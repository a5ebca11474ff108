// tests/engine/UpdateCycleTest.cpp — whole check passes on a worker-free call and on a worker
// thread: the 25-day rule with a manual clock, "Update Now", the partial and full passes, the
// offline pass, cancelling, the message order, the error mail and the tray outcome, against a fake
// provider and fake maker pages on loopback.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/IpText.h"
#include "engine/UpdateCycle.h"
#include "support/FakeProvider.h"
#include "support/LoopbackServer.h"
#include "support/PassRig.h"
#include "support/ServerLoop.h"
#include "support/TestSocket.h"

namespace {

using Lines = std::vector<std::string>;
using Kind = CFakePassHost::CCall::EKind;

const char kGoodReply[] = "HTTP/1.0 200 OK\r\n\r\ngood 10.0.0.9";
const int64_t kDay = 86400;

// A rig whose provider names (and every other name) lead to one fake provider.
struct CProviderRig : CPassRig {
    CFakeProvider Provider;
    CProviderRig() {
        Provider.Answer("/nic/update", kGoodReply);
        Sockets.RouteOthers(Provider.Port());
    }
    std::vector<int32_t> Statuses() {
        std::lock_guard<std::mutex> lock(State.Mutex);
        std::vector<int32_t> statuses;
        for (const CAccount& a : State.Accounts) statuses.push_back(a.StatusCode);
        return statuses;
    }
};

// The calls of the pass without the account messages (their texts carry time stamps).
Lines PassTrace(const CFakePassHost& host) {
    Lines lines;
    for (const auto& call : host.Calls())
        if (call.Kind != Kind::RowText && call.Kind != Kind::RowIcon && call.Kind != Kind::Outcome)
            lines.push_back(call.ToString());
    return lines;
}

TEST(CheckInterval, IsKeptWithinItsBounds) {
    // A typed number may lie beyond 32 bits: it is bounded before it is narrowed, never wrapped.
    const std::pair<int64_t, int32_t> cases[] = {
        {-7, 5}, {0, 5}, {4, 5}, {5, 5}, {10, 10}, {999999, 999999}, {1000000, 999999}, {INT32_MAX, 999999}, {INT32_MIN, 5},
        {4294967301LL, 999999}, {-4294967286LL, 5}, {INT64_MAX, 999999}, {INT64_MIN, 5},
    };
    for (const auto& c : cases) EXPECT_EQ(c.second, ClampCheckInterval(c.first)) << "interval " << c.first;
}

struct ForceCase {
    const char* Name;
    int64_t LastUpdateAge;  // now - "LastUpdate"; "LastUpdate" 0 when absent
    bool Absent;
    bool Forced;
};

// An unchanged address with one confirmed account: it is sent only when the pass is forced.
TEST(UpdateCycle, TwentyFiveDayRule) {
    const ForceCase cases[] = {
        {"24 days 23 hours", 25 * kDay - 3600, false, false},
        {"25 days", 25 * kDay, false, true},
        {"a year", 365 * kDay, false, true},
        {"in the future", -30 * kDay, false, false},
        {"never", 0, true, true},
    };
    for (const ForceCase& c : cases) {
        CProviderRig rig;
        rig.UseProvidedIp(0x0A000009, 0x0A000009);
        rig.State.Accounts = {CPassRig::DynDnsAccount("home", kStatusUpToDate)};
        const int64_t now = rig.Clock.Now();
        rig.Host.SetLastUpdate(c.Absent ? 0 : now - c.LastUpdateAge);

        EXPECT_EQ(0, RunCheckPass(rig.Context));

        EXPECT_EQ(c.Forced ? 1u : 0u, rig.Provider.RequestCount()) << c.Name;
        const Lines forcedPart = {"UpdateDisplay: 0", "Summary: 1 of 1, IP 10.0.0.9",
                                  "WriteLog: 1 out of 1 accounts are up to date.", "WriteLastUpdate: " + std::to_string(now)};
        Lines expected = {"BeginEnd: 1", "WriteLog: Using provided IP 10.0.0.9", "ReadLastUpdate"};
        if (c.Forced) expected.push_back("WriteLog: Forcing 25 days update ...");
        expected.push_back("UpdateDisplay: 1");
        if (c.Forced) {
            expected.insert(expected.end(), forcedPart.begin(), forcedPart.end());
        } else {
            expected.push_back("Summary: 1 of 1, IP 10.0.0.9");
            expected.push_back("WriteLog: 1 out of 1 accounts are up to date.");
        }
        expected.push_back("BeginEnd: 0");
        EXPECT_EQ(expected, PassTrace(rig.Host)) << c.Name;
    }
}

TEST(UpdateCycle, AddressChangeSendsEveryActiveAccountInOrder) {
    CProviderRig rig;
    rig.UseProvidedIp(0x0A000009, 0x0A000001);
    rig.State.Accounts = {CPassRig::DynDnsAccount("one", kStatusUpToDate), CPassRig::DynDnsAccount("two", kStatusUnknown),
                          CPassRig::DynDnsAccount("off", kStatusInactive, 0), CPassRig::DynDnsAccount("three", kStatusNotConfirmed)};
    rig.Host.SetLastUpdate(rig.Clock.Now());

    RunCheckPass(rig.Context);

    const auto requests = rig.Provider.Requests();
    ASSERT_EQ(3u, requests.size());
    const char* hosts[] = {"one", "two", "three"};
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ("GET /nic/update?hostname=" + std::string(hosts[i]) + ".dyndns.org&myip=10.0.0.9&wildcard=NOCHG HTTP/1.0",
                  CFakeProvider::RequestLine(requests[i]));
    EXPECT_EQ((std::vector<int32_t>{0, 0, 3, 0}), rig.Statuses());
    // No "LastUpdate" read after a change; the row messages come in list order between the refreshes
    // and the outcome.
    Lines kinds;
    for (const auto& call : rig.Host.Calls()) {
        if (call.Kind == Kind::RowText) kinds.push_back("text " + std::to_string(call.Number));
        if (call.Kind == Kind::RowIcon) kinds.push_back("icon " + std::to_string(call.Number) + " " + std::to_string(call.Value));
    }
    EXPECT_EQ((Lines{"text 0", "icon 0 0", "text 0", "text 1", "icon 1 0", "text 1", "text 3", "icon 3 0", "text 3"}), kinds);
    EXPECT_EQ((Lines{"BeginEnd: 1", "WriteLog: Using provided IP 10.0.0.9", "UpdateDisplay: 1", "UpdateDisplay: 0",
                     "Summary: 4 of 4, IP 10.0.0.9", "WriteLog: 4 out of 4 accounts are up to date.",
                     "WriteLastUpdate: " + std::to_string(rig.Clock.Now()), "BeginEnd: 0"}),
              PassTrace(rig.Host));
}

TEST(UpdateCycle, FailedDetectionKeepsUpdateNowForTheNextPass) {
    CProviderRig rig;
    rig.UseProvidedIp(0, 0x0A000009);  // nothing typed: detection fails
    rig.State.Accounts = {CPassRig::DynDnsAccount("home", kStatusNotConfirmed)};
    rig.State.ManualRequested = true;
    rig.Store().UseGuard = 1;
    rig.Store().GuardURL = rig.Provider.Url("/guard");  // answered 404: the guard runs anyway

    rig.State.DetectionOk = true;  // from an earlier pass
    RunCheckPass(rig.Context);

    EXPECT_TRUE(rig.State.ManualRequested.load());
    EXPECT_FALSE(rig.State.DetectionOk.load());
    ASSERT_EQ(1u, rig.Provider.RequestCount());  // the guard's request only
    EXPECT_EQ("/guard", CFakeProvider::TargetPath(CFakeProvider::RequestLine(rig.Provider.Requests()[0])));
    EXPECT_EQ((Lines{"BeginEnd: 1", "WriteLog: Unable to use provided IP: no address was entered.", "UpdateDisplay: 1",
                     "WriteLog: Unable to access " + rig.Provider.Url("/guard") +
                         " (). Web server reported: HTTP/1.0 404 NOT FOUND.",
                     "BeginEnd: 0"}),
              PassTrace(rig.Host));

    // The next pass with a good address honours the waiting "Update Now" and clears it.
    rig.Host.Clear();
    rig.Record().ProvidedIP = 0x0A000009;
    rig.Store().UseGuard = 0;
    rig.Host.SetLastUpdate(rig.Clock.Now());
    rig.State.Accounts[0].StatusCode = kStatusUpToDate;
    RunCheckPass(rig.Context);
    EXPECT_FALSE(rig.State.ManualRequested.load());
    EXPECT_TRUE(rig.State.DetectionOk.load());
    EXPECT_EQ(2u, rig.Provider.RequestCount());
}

TEST(UpdateCycle, PartialPassCountsSkippedAccountsAndMailsTheErrors) {
    CProviderRig rig;
    rig.UseProvidedIp(0x0A000009, 0x0A000009);
    rig.Host.SetLastUpdate(rig.Clock.Now() - kDay);
    rig.Store().NotifyError = 1;
    CAccount failing = CPassRig::DynDnsAccount("bad", kStatusNotConfirmed);
    failing.ServiceId = 1;  // Kestrel.net: "/bin/dyndns.fcgi" answers 404 without its marker
    rig.State.Accounts = {CPassRig::DynDnsAccount("off", kStatusInactive, 0), CPassRig::DynDnsAccount("done", kStatusUpToDate),
                          failing};

    RunCheckPass(rig.Context);

    ASSERT_EQ(1u, rig.Provider.RequestCount());
    EXPECT_EQ((std::vector<int32_t>{3, 0, 1}), rig.Statuses());
    const Lines logs = rig.Host.LogLines();
    EXPECT_EQ("2 out of 3 accounts are up to date.", logs.back());
    EXPECT_EQ(Lines{"Summary: 2 of 3, IP 10.0.0.9"}, rig.Host.Trace(Kind::Summary));
    EXPECT_EQ((Lines{"Outcome 0: skipped: inactive", "Outcome 1: no change", "Outcome 2: unconfirmed"}),
              rig.Host.Trace(Kind::Outcome));
    const std::string digest = "bad.kestrel.net:  Failure. Unable to confirm update.\n";
    int mails = 0;
    for (const auto& call : rig.Host.Calls()) {
        if (call.Kind != Kind::Mail) continue;
        ++mails;
        EXPECT_EQ("Error(s) while updating services.", call.Text);
        EXPECT_EQ("Following error(s) were detected at " +
                      plat::FormatLocalTime("%I:%M %p %Z on %d %B %Y", rig.Clock.Now()) + ":\n\n" + digest + "\n",
                  call.Body);
    }
    EXPECT_EQ(1, mails);
    EXPECT_TRUE(rig.Host.Trace(Kind::WriteLastUpdate).empty());
}

TEST(UpdateCycle, EmptyListAndQuickMode) {
    CProviderRig rig;
    rig.UseProvidedIp(0x0A000009, 0x0A000009);
    rig.Host.SetLastUpdate(rig.Clock.Now());
    RunCheckPass(rig.Context);
    EXPECT_EQ(Lines{"Summary: 0 of 0, IP 10.0.0.9"}, rig.Host.Trace(Kind::Summary));
    EXPECT_EQ("0 out of 0 accounts are up to date.", rig.Host.LogLines().back());

    // A quick run reports the same (its window, which has no tray icon, leaves the tray alone).
    rig.Host.Clear();
    rig.State.QuickMode = true;
    RunCheckPass(rig.Context);
    EXPECT_EQ(Lines{"Summary: 0 of 0, IP 10.0.0.9"}, rig.Host.Trace(Kind::Summary));
    EXPECT_EQ("0 out of 0 accounts are up to date.", rig.Host.LogLines().back());
}

TEST(UpdateCycle, OfflinePassSendsTheOfflineAddressToEveryActiveAccount) {
    CProviderRig rig;
    rig.UseProvidedIp(0, 0x0A000009);  // detection would fail: it must not run
    rig.Record().OfflineIP = ParseDottedQuad("1.1.1.1");
    rig.State.Offline = true;
    rig.State.Accounts = {CPassRig::DynDnsAccount("a", kStatusUpToDate), CPassRig::DynDnsAccount("off", kStatusInactive, 0),
                          CPassRig::DynDnsAccount("b", kStatusNotConfirmed)};

    RunCheckPass(rig.Context);

    const auto requests = rig.Provider.Requests();
    ASSERT_EQ(2u, requests.size());
    for (const std::string& request : requests)
        EXPECT_NE(std::string::npos, CFakeProvider::RequestLine(request).find("&myip=1.1.1.1&")) << request;
    EXPECT_EQ((std::vector<int32_t>{1, 3, 1}), rig.Statuses());  // confirmed offline stays "not confirmed"
    EXPECT_EQ((Lines{"BeginEnd: 1", "Summary: 3 of 3 offline, IP 10.0.0.9", "WriteLog: 3 out of 3 accounts are set offline.",
                     "BeginEnd: 0"}),
              PassTrace(rig.Host));
    EXPECT_EQ((Lines{"RowText 0: Setting offline ...", "RowText 2: Setting offline ..."}),
              [&] {
                  Lines firsts;
                  for (const std::string& line : rig.Host.Trace(Kind::RowText))
                      if (line.find("Setting offline ...") != std::string::npos) firsts.push_back(line);
                  return firsts;
              }());
}

// A provider that raises the cancel flag when the second request arrives, before it answers.
class CCancellingProvider {
public:
    explicit CCancellingProvider(std::atomic<bool>& cancel)
        : Cancel(cancel), Loop([this](CTestConnection& c, int index) { Serve(c, index); }) {}
    uint16_t Port() const { return Loop.Port(); }
    int Requests() const { return Count.load(); }

private:
    void Serve(CTestConnection& connection, int index) {
        std::string request;
        connection.ReadUntil(request, "\r\n\r\n", CServerLoop::kReadLimitMs);
        ++Count;
        if (index == 1) Cancel.store(true);
        connection.SendAll(kGoodReply);
        connection.Close();
    }
    std::atomic<bool>& Cancel;
    std::atomic<int> Count{0};
    CServerLoop Loop;
};

TEST(UpdateCycle, CancelDuringTheSecondOfThreeFinishesItAndStops) {
    CPassRig rig;
    CCancellingProvider provider(rig.State.CancelRequested);
    rig.Sockets.RouteOthers(provider.Port());
    rig.UseProvidedIp(0x0A000009, 0x0A000001);
    rig.State.Accounts = {CPassRig::DynDnsAccount("one", kStatusUnknown), CPassRig::DynDnsAccount("two", kStatusUnknown),
                          CPassRig::DynDnsAccount("three", kStatusUnknown)};

    RunCheckPass(rig.Context);

    EXPECT_EQ(2, provider.Requests());
    {
        std::lock_guard<std::mutex> lock(rig.State.Mutex);
        EXPECT_EQ(kStatusUpToDate, rig.State.Accounts[1].StatusCode);  // the second finished
        EXPECT_EQ(kStatusUnknown, rig.State.Accounts[2].StatusCode);   // the third was not visited
    }
    for (const std::string& line : rig.Host.Trace(Kind::RowText)) EXPECT_NE(0u, line.rfind("RowText 2", 0)) << line;
    EXPECT_EQ("2 out of 3 accounts are up to date.", rig.Host.LogLines().back());
    EXPECT_EQ(Lines{"Summary: 2 of 3 cancelled, IP 10.0.0.9"}, rig.Host.Trace(Kind::Summary));
    EXPECT_EQ((Lines{"Outcome 0: updated", "Outcome 1: updated", "Outcome 2: cancelled"}), rig.Host.Trace(Kind::Outcome));
    EXPECT_EQ("BeginEnd: 0", rig.Host.Trace().back());
    // The next pass starts with the cancel cleared.
    RunCheckPass(rig.Context);
    EXPECT_FALSE(rig.State.CancelRequested.load());
}

// The whole road with the default server names: id page and address page on the maker's fake
// server, the update on the provider's, all names routed to loopback.
TEST(UpdateCycle, WholePassWithExternalDetection) {
    CPassRig rig;
    CFakeProvider maker;
    CFakeProvider second;
    CFakeProvider provider;
    maker.Answer("/ulmeta/getid.asp", "HTTP/1.0 200 OK\r\n\r\n<!--ULMETAID=31337-->");
    maker.Answer("/ip/yourip.asp", "HTTP/1.0 500 Busy\r\n\r\n");
    second.Answer("/ulmeta/youripd.asp", "HTTP/1.0 200 OK\r\n\r\n<!--IPADDR=192.0.2.44-->");
    provider.Answer("/nic/update", kGoodReply);
    const CServerNames names = DefaultServerNames();
    rig.Sockets.Route(names.MakerWebServer.substr(7), maker.Port());
    rig.Sockets.Route(names.MakerSecondServer.substr(7), second.Port());
    rig.Sockets.Route("members.dyndns.org", provider.Port());
    rig.Record().ProgramID = 0;
    rig.Record().DetectionMethod = 2;
    rig.Record().LastIP = 0x0A000001;
    rig.State.Accounts = {CPassRig::DynDnsAccount("home", kStatusUpToDate)};

    RunCheckPass(rig.Context);

    EXPECT_EQ(31337, rig.Record().ProgramID);
    EXPECT_EQ(ParseDottedQuad("192.0.2.44"), rig.Record().LastIP);
    ASSERT_EQ(1u, second.RequestCount());
    EXPECT_EQ("GET /ulmeta/youripd.asp?Ver=1.2.2.1&PID=31337 HTTP/1.0", CFakeProvider::RequestLine(second.Requests()[0]));
    ASSERT_EQ(1u, provider.RequestCount());
    EXPECT_EQ("GET /nic/update?hostname=home.dyndns.org&myip=192.0.2.44&wildcard=NOCHG HTTP/1.0",
              CFakeProvider::RequestLine(provider.Requests()[0]));
    EXPECT_EQ("Authorization: Basic dXNlcjpzZWNyZXQ=", CFakeProvider::HeaderLine(provider.Requests()[0], "Authorization"));
    EXPECT_EQ((Lines{"External IP changed to 192.0.2.44", "1 out of 1 accounts are up to date."}), rig.Host.LogLines());
    {
        std::lock_guard<std::mutex> lock(rig.State.Mutex);
        EXPECT_EQ(kStatusUpToDate, rig.State.Accounts[0].StatusCode);
        EXPECT_NE(std::string::npos, rig.State.Accounts[0].StatusText.find(" Success. "));
    }
}

// The UI thread reads what it draws while the worker runs the pass: under ThreadSanitizer this
// shows any field shared without the lock. The worker is held once the sixth account's outcome is
// stored, so one reading surely falls in the middle of the pass, and what it saw is checked.
TEST(UpdateCycle, UiThreadReadsWhileTheWorkerRuns) {
    constexpr int kAccounts = 12;
    constexpr int kHeldAfterRow = 5;
    CProviderRig rig;
    rig.UseProvidedIp(0x0A000009, 0x0A000001);
    for (int i = 0; i < kAccounts; ++i) {
        CAccount account = CPassRig::DynDnsAccount("h" + std::to_string(i), kStatusUnknown);
        account.StatusText = "before";
        rig.State.Accounts.push_back(account);
    }

    std::mutex gate;
    std::condition_variable changed;
    bool held = false;
    bool released = false;
    rig.Host.OnCall([&](const CFakePassHost::CCall& call) {
        // The first post about the next row ("Updating ...") comes after this row's outcome is stored.
        if (call.Kind != Kind::RowText || call.Number != kHeldAfterRow + 1 || call.Text != "Updating ...") return;
        std::unique_lock<std::mutex> lock(gate);
        held = true;
        changed.notify_all();
        changed.wait(lock, [&] { return released; });
    });

    // What the window draws: the rows and the detection status, read under the lock.
    struct CDrawn {
        std::vector<CAccount> Accounts;
        std::string Status;
    };
    auto read = [&rig] {
        CDrawn drawn;
        std::lock_guard<std::mutex> lock(rig.State.Mutex);
        drawn.Accounts = rig.State.Accounts;
        drawn.Status = rig.State.Settings.Record.DetectionStatus;
        return drawn;
    };

    std::atomic<bool> done{false};
    rig.State.Idle = false;
    std::thread worker([&] {
        RunCheckPass(rig.Context);
        rig.State.Idle = true;
        done = true;
    });
    bool sawTheHold = false;
    {
        std::unique_lock<std::mutex> lock(gate);
        sawTheHold = changed.wait_for(lock, std::chrono::seconds(30), [&] { return held; });
    }
    const CDrawn middle = read();
    {
        std::lock_guard<std::mutex> lock(gate);
        released = true;
    }
    changed.notify_all();
    // Every reading until the pass ends sees each row whole: as it was, or with its new outcome.
    int tornRows = 0;
    while (!done.load()) {
        const CDrawn drawn = read();
        for (const CAccount& account : drawn.Accounts) {
            const bool before = account.StatusCode == kStatusUnknown && account.StatusText == "before";
            const bool after = account.StatusCode == kStatusUpToDate &&
                               account.StatusText.find(" Success. ") != std::string::npos;
            if (!before && !after) ++tornRows;
        }
        std::this_thread::yield();
    }
    worker.join();

    ASSERT_TRUE(sawTheHold) << "the pass never reached row " << kHeldAfterRow;
    ASSERT_EQ(static_cast<size_t>(kAccounts), middle.Accounts.size());
    EXPECT_NE(std::string::npos, middle.Status.find("OK.")) << middle.Status;
    for (int i = 0; i < kAccounts; ++i) {
        const CAccount& account = middle.Accounts[static_cast<size_t>(i)];
        if (i <= kHeldAfterRow) {
            EXPECT_EQ(kStatusUpToDate, account.StatusCode) << "row " << i;
            EXPECT_NE(std::string::npos, account.StatusText.find(" Success. ")) << "row " << i << ": " << account.StatusText;
        } else {
            EXPECT_EQ(kStatusUnknown, account.StatusCode) << "row " << i;
            EXPECT_EQ("before", account.StatusText) << "row " << i;
        }
    }
    EXPECT_EQ(0, tornRows);
    EXPECT_EQ(static_cast<size_t>(kAccounts), rig.Provider.RequestCount());
    EXPECT_EQ(std::vector<int32_t>(kAccounts, kStatusUpToDate), rig.Statuses());
    EXPECT_TRUE(rig.State.Idle.load());
}

}  // namespace
