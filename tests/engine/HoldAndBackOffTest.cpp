// tests/engine/HoldAndBackOffTest.cpp — sequences of check passes through the manual clock: a
// refusal for good holds the account (no request until it is edited or "Update Now" tries it),
// a provider in trouble gets no automatic request for 30 minutes, and an unchanged address
// confirmed already is never sent again. Against a fake provider on loopback.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ReplyClass.h"
#include "engine/UpdateCycle.h"
#include "support/FakeProvider.h"
#include "support/PassRig.h"

namespace {

using Lines = std::vector<std::string>;
using Kind = CFakePassHost::CCall::EKind;

const char kBadAuth[] = "HTTP/1.0 200 OK\r\n\r\nbadauth";
const char kTrouble[] = "HTTP/1.0 200 OK\r\n\r\n911";
const char kGood[] = "HTTP/1.0 200 OK\r\n\r\ngood 10.0.0.9";
const char kKestrelPath[] = "/bin/dyndns.fcgi";
const char kDynDnsPath[] = "/nic/update";
constexpr int64_t kMinute = 60;
constexpr uint32_t kAddress = 0x0A000009;  // 10.0.0.9

// An installation with a typed, unchanged address whose last full update was just now: ordinary
// checks send only the accounts not confirmed.
struct CSequenceRig : CPassRig {
    CFakeProvider Provider;
    CSequenceRig() {
        Sockets.RouteOthers(Provider.Port());
        UseProvidedIp(kAddress, kAddress);
        Host.SetLastUpdate(Clock.Now());
        Store().NotifyError = 1;
    }
    // Requests to one path so far.
    size_t Sent(const std::string& path) const {
        size_t count = 0;
        for (const std::string& request : Provider.Requests())
            if (CFakeProvider::TargetPath(CFakeProvider::RequestLine(request)) == path) ++count;
        return count;
    }
    CAccount Account(size_t row) {
        std::lock_guard<std::mutex> lock(State.Mutex);
        return State.Accounts.at(row);
    }
    // One automatic check this many minutes after the previous one.
    void CheckAfter(int64_t minutes) {
        Clock.Advance(minutes * kMinute);
        RunCheckPass(Context);
    }
    size_t CountLog(const std::string& line) const {
        size_t count = 0;
        for (const std::string& logged : Host.LogLines()) count += logged == line;
        return count;
    }
    std::string Stamp() const { return plat::FormatLocalTime("%b %d, %Y %I:%M %p:", Clock.Now()); }
};

const char kHeldNotice[] =
    "home.dyndns.org: Left out of automatic updates: the provider refused it for good. Edit the account or use "
    "\"Update Now\" to try again.";

TEST(HoldSequence, BadAuthOnceThenSilenceUntilTheAccountIsEdited) {
    CSequenceRig rig;
    rig.Provider.Answer(kDynDnsPath, kBadAuth);
    rig.State.Accounts = {CPassRig::DynDnsAccount("home", kStatusUnknown)};

    // Pass 1 behaves as it always has: one request, the same log lines and one error mail.
    RunCheckPass(rig.Context);
    EXPECT_EQ(1u, rig.Sent(kDynDnsPath));
    Lines expected = {"BeginEnd: 1", "WriteLog: Using provided IP 10.0.0.9", "ReadLastUpdate", "UpdateDisplay: 1",
                      "RowText 0: Updating ...", "WriteLog: home.dyndns.org:  Failure. Unable to confirm update.",
                      "Outcome 0: refused", "RowIcon 0: 1",
                      "RowText 0: " + rig.Stamp() +
                          " Stopped: the provider refused the user name or password (badauth). Edit the account to "
                          "try again.",
                      "Mail: Error(s) while updating services.", "Summary: 0 of 1, IP 10.0.0.9",
                      "WriteLog: 0 out of 1 accounts are up to date.", "BeginEnd: 0"};
    EXPECT_EQ(expected, rig.Host.Trace());
    CAccount account = rig.Account(0);
    EXPECT_TRUE(account.IsHeld());
    EXPECT_EQ(kStatusNotConfirmed, account.StatusCode);
    ASSERT_EQ(1u, rig.Host.Outcomes().size());
    EXPECT_EQ(EReplyReason::kBadAuth, rig.Host.Outcomes()[0].Verdict.Reason);

    // Passes 2 to 5: no request, no mail, the leaving-out logged once, the account still not up to date.
    for (int pass = 2; pass <= 5; ++pass) {
        rig.CheckAfter(5);
        EXPECT_EQ(1u, rig.Sent(kDynDnsPath)) << "pass " << pass;
        EXPECT_EQ("0 out of 1 accounts are up to date.", rig.Host.LogLines().back()) << "pass " << pass;
    }
    EXPECT_EQ(1u, rig.CountLog(kHeldNotice));
    EXPECT_EQ(1u, rig.Host.Trace(Kind::Mail).size());
    EXPECT_EQ(5u, rig.Host.Trace(Kind::Summary).size());
    EXPECT_EQ("Summary: 0 of 1, IP 10.0.0.9", rig.Host.Trace(Kind::Summary).back());
    // Each later pass reports the account as left out for its hold, the first of them saying so.
    const std::vector<CAccountOutcome> outcomes = rig.Host.Outcomes();
    ASSERT_EQ(5u, outcomes.size());
    for (size_t pass = 1; pass < outcomes.size(); ++pass) {
        EXPECT_EQ(EAccountOutcome::kSkipped, outcomes[pass].Kind) << pass;
        EXPECT_EQ(ESkipReason::kHeld, outcomes[pass].Skip) << pass;
        EXPECT_EQ(pass == 1, outcomes[pass].FirstNotice) << pass;
    }

    // The user edits the account: the next automatic check sends it again.
    {
        std::lock_guard<std::mutex> lock(rig.State.Mutex);
        CAccount& edited = rig.State.Accounts[0];
        edited.Password = "right";
        edited.StatusCode = kStatusUnknown;
        edited.StatusText = "Unknown";
        edited.ReleaseHold();
    }
    rig.Provider.Answer(kDynDnsPath, kGood);
    rig.CheckAfter(5);
    EXPECT_EQ(2u, rig.Sent(kDynDnsPath));
    account = rig.Account(0);
    EXPECT_FALSE(account.Held);
    EXPECT_EQ(kStatusUpToDate, account.StatusCode);
}

// An edit that only changes the status (as the account dialog does) ends the hold even if the
// copy it came from still carried it.
TEST(HoldSequence, AnAccountTheUserChangedIsNeverHeld) {
    const struct {
        int32_t Status;
        int32_t Active;
        size_t Requests;
    } cases[] = {{kStatusUnknown, 1, 1}, {kStatusInactive, 0, 0}, {kStatusNotConfirmed, 1, 0}};
    for (const auto& c : cases) {
        CSequenceRig rig;
        rig.Provider.Answer(kDynDnsPath, kGood);
        CAccount account = CPassRig::DynDnsAccount("home", c.Status, c.Active);
        account.Held = true;
        rig.State.Accounts = {account};
        RunCheckPass(rig.Context);
        EXPECT_EQ(c.Requests, rig.Sent(kDynDnsPath)) << "status " << c.Status;
    }
}

TEST(HoldSequence, UpdateNowTriesAHeldAccountOnce) {
    CSequenceRig rig;
    rig.Provider.Answer(kDynDnsPath, kBadAuth);
    rig.State.Accounts = {CPassRig::DynDnsAccount("home", kStatusNotConfirmed)};
    RunCheckPass(rig.Context);
    ASSERT_TRUE(rig.Account(0).IsHeld());

    // "Update Now": one try; refused again, it is held again.
    rig.State.ManualRequested = true;
    rig.CheckAfter(1);
    EXPECT_EQ(2u, rig.Sent(kDynDnsPath));
    EXPECT_TRUE(rig.Account(0).IsHeld());
    EXPECT_EQ(2u, rig.Host.Trace(Kind::Mail).size()) << "a refusal the user asked for is mailed again";
    rig.CheckAfter(5);
    rig.CheckAfter(5);
    EXPECT_EQ(2u, rig.Sent(kDynDnsPath));

    // "Update Now" after the user fixed it at the provider: confirmed, and no longer held.
    rig.Provider.Answer(kDynDnsPath, kGood);
    rig.State.ManualRequested = true;
    rig.CheckAfter(1);
    EXPECT_EQ(3u, rig.Sent(kDynDnsPath));
    EXPECT_FALSE(rig.Account(0).Held);
    EXPECT_EQ(kStatusUpToDate, rig.Account(0).StatusCode);
    EXPECT_EQ(1u, rig.CountLog(kHeldNotice)) << "a refusal repeated by \"Update Now\" is the same hold";

    // A later refusal is a new hold, and its first leaving-out is logged again.
    rig.Provider.Answer(kDynDnsPath, kBadAuth);
    rig.State.ManualRequested = true;
    rig.CheckAfter(1);
    rig.CheckAfter(5);
    EXPECT_EQ(4u, rig.Sent(kDynDnsPath));
    EXPECT_EQ(2u, rig.CountLog(kHeldNotice));
}

// Any other failure after a hold (here the provider's HTTP status says nothing) ends the hold. The
// status text stays the one an earlier version reads as a hold exactly while there is one, so that
// a file opened by that version holds the same accounts.
TEST(HoldSequence, HeldExactlyAfterARefusal) {
    const struct {
        const char* Reply;
        bool Held;
    } cases[] = {
        {kBadAuth, true},
        {"HTTP/1.0 401 Unauthorized\r\n\r\n", true},
        {"HTTP/1.0 404 Not Found\r\n\r\n", false},
        {kTrouble, false},
        {kGood, false},
    };
    for (const auto& c : cases) {
        CSequenceRig rig;
        rig.Provider.Answer(kDynDnsPath, c.Reply);
        CAccount account = CPassRig::DynDnsAccount("home", kStatusNotConfirmed);
        account.Held = true;
        rig.State.Accounts = {account};
        rig.State.ManualRequested = true;
        RunCheckPass(rig.Context);
        const CAccount after = rig.Account(0);
        EXPECT_EQ(c.Held, after.Held) << c.Reply;
        ASSERT_EQ(1u, rig.Host.Outcomes().size());
        EXPECT_EQ(c.Held, rig.Host.Outcomes()[0].Kind == EAccountOutcome::kRefused) << c.Reply;
        EXPECT_EQ(c.Held, HeldByEarlierVersion(after.StatusText)) << c.Reply << " -> " << after.StatusText;
    }
}

TEST(BackOffSequence, TroubleThenSilenceForThirtyMinutesThenARequest) {
    CSequenceRig rig;
    rig.Provider.Answer(kDynDnsPath, kTrouble);
    rig.Provider.Answer(kKestrelPath, "HTTP/1.0 200 OK\r\n\r\nstatus:ok");
    CAccount kestrel = CPassRig::DynDnsAccount("k", kStatusNotConfirmed);
    kestrel.ServiceId = 1;
    rig.State.Accounts = {CPassRig::DynDnsAccount("home", kStatusNotConfirmed),
                          CPassRig::DynDnsAccount("work", kStatusNotConfirmed), kestrel};
    const int64_t start = rig.Clock.Now();
    const std::string notice = "DynDNS.org: Left out of automatic updates until " +
                               plat::FormatLocalTime("%I:%M %p", start + 30 * kMinute) +
                               ": the provider asked clients to wait.";

    // The first row meets the trouble; the second row of that provider is not sent in the same
    // pass; the other provider is.
    RunCheckPass(rig.Context);
    EXPECT_EQ(1u, rig.Sent(kDynDnsPath));
    EXPECT_EQ(1u, rig.Sent(kKestrelPath));
    EXPECT_EQ(rig.Stamp() + " Failure. The provider asked clients to wait (911). Automatic updates resume in 30 minutes.",
              rig.Account(0).StatusText);
    ASSERT_FALSE(rig.Host.Outcomes().empty());
    EXPECT_EQ(EAccountOutcome::kProviderTrouble, rig.Host.Outcomes()[0].Kind);
    EXPECT_EQ(30 * kMinute, rig.Host.Outcomes()[0].Verdict.WaitSeconds);
    EXPECT_FALSE(rig.Account(0).Held);
    EXPECT_EQ(kStatusUpToDate, rig.Account(2).StatusCode);
    EXPECT_EQ("1 out of 3 accounts are up to date.", rig.Host.LogLines().back());

    // Checks within the 30 minutes leave the provider alone.
    rig.CheckAfter(5);
    rig.CheckAfter(10);
    rig.CheckAfter(14);
    EXPECT_EQ(1u, rig.Sent(kDynDnsPath));
    rig.Clock.Advance(59);  // 29:59 after the trouble
    RunCheckPass(rig.Context);
    EXPECT_EQ(1u, rig.Sent(kDynDnsPath));
    EXPECT_EQ(1u, rig.CountLog(notice));
    EXPECT_EQ(1u, rig.Sent(kKestrelPath)) << "the confirmed account of the other provider is not sent again";

    // 30 minutes after it: both rows are sent.
    rig.Provider.Answer(kDynDnsPath, kGood);
    rig.CheckAfter(0);
    rig.Clock.Advance(1);
    RunCheckPass(rig.Context);
    EXPECT_EQ(3u, rig.Sent(kDynDnsPath));
    EXPECT_EQ(kStatusUpToDate, rig.Account(0).StatusCode);
    EXPECT_EQ(kStatusUpToDate, rig.Account(1).StatusCode);
    std::lock_guard<std::mutex> lock(rig.State.Mutex);
    EXPECT_TRUE(rig.State.BackOffs.empty());
}

TEST(BackOffSequence, HttpServerErrorAndUpdateNowDuringTheBackOff) {
    CSequenceRig rig;
    rig.Provider.Answer(kDynDnsPath, "HTTP/1.0 503 Service Unavailable\r\n\r\n");
    rig.State.Accounts = {CPassRig::DynDnsAccount("home", kStatusNotConfirmed)};
    RunCheckPass(rig.Context);
    rig.CheckAfter(5);
    EXPECT_EQ(1u, rig.Sent(kDynDnsPath));

    // "Update Now" still tries; a new trouble starts the 30 minutes again.
    rig.State.ManualRequested = true;
    rig.CheckAfter(5);
    EXPECT_EQ(2u, rig.Sent(kDynDnsPath));
    rig.CheckAfter(25);  // 35 minutes after the first trouble, 25 after the second
    EXPECT_EQ(2u, rig.Sent(kDynDnsPath));
    rig.CheckAfter(5);
    EXPECT_EQ(3u, rig.Sent(kDynDnsPath));
}

// The rate-limit reply: the provider's "Retry-After" sets the wait, shorter or longer than the
// 30 minutes that hold without it.
TEST(BackOffSequence, TooManyRequestsWaitsAsLongAsTheProviderAsks) {
    const struct {
        const char* Reply;
        int64_t WaitMinutes;
        const char* Resume;
    } cases[] = {
        {"HTTP/1.1 429 Too Many Requests\r\nRetry-After: 600\r\n\r\nslow down", 10, "10 minutes"},
        {"HTTP/1.1 429 Too Many Requests\r\nRetry-After: 7200\r\n\r\n", 120, "120 minutes"},
        {"HTTP/1.1 429 Too Many Requests\r\n\r\n", 30, "30 minutes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Reply);
        CSequenceRig rig;
        rig.Provider.Answer(kDynDnsPath, c.Reply);
        rig.State.Accounts = {CPassRig::DynDnsAccount("home", kStatusNotConfirmed)};
        RunCheckPass(rig.Context);
        ASSERT_EQ(1u, rig.Sent(kDynDnsPath));
        EXPECT_EQ(rig.Stamp() + " Failure. The provider asked clients to wait (HTTP 429). Automatic updates resume in " +
                      c.Resume + ".",
                  rig.Account(0).StatusText);
        EXPECT_FALSE(rig.Account(0).Held);
        rig.Provider.Answer(kDynDnsPath, kGood);
        rig.Clock.Advance(c.WaitMinutes * kMinute - 1);
        RunCheckPass(rig.Context);
        EXPECT_EQ(1u, rig.Sent(kDynDnsPath)) << "one second before the wait ends";
        rig.Clock.Advance(1);
        RunCheckPass(rig.Context);
        EXPECT_EQ(2u, rig.Sent(kDynDnsPath));
        EXPECT_EQ(kStatusUpToDate, rig.Account(0).StatusCode);
    }
}

// A provider may ask for up to a day ("Retry-After"); a back-off further ahead (a clock set back, a
// hand-edited store) does not hold.
TEST(BackOffSequence, ABackOffBeyondADayFromNowDoesNotHold) {
    const struct {
        int64_t Ahead;  // until - now
        size_t Requests;
    } cases[] = {{-1, 1},          {0, 1},         {1, 0},         {30 * kMinute, 0},
                 {30 * kMinute + 1, 0}, {86400, 0}, {86400 + 1, 1}, {400 * 86400, 1}};
    for (const auto& c : cases) {
        CSequenceRig rig;
        rig.Provider.Answer(kDynDnsPath, kGood);
        rig.State.Accounts = {CPassRig::DynDnsAccount("home", kStatusNotConfirmed)};
        rig.State.BackOffs[3] = rig.Clock.Now() + c.Ahead;
        RunCheckPass(rig.Context);
        EXPECT_EQ(c.Requests, rig.Sent(kDynDnsPath)) << "ahead " << c.Ahead;
    }
}

// An address change during a back-off: the provider's confirmed accounts are not sent, but they
// are marked not confirmed, so the first check after the back-off sends the new address.
TEST(BackOffSequence, AnAddressChangeDuringTheBackOffIsSentAfterIt) {
    CSequenceRig rig;
    rig.Provider.Answer(kDynDnsPath, kTrouble);
    rig.State.Accounts = {CPassRig::DynDnsAccount("home", kStatusNotConfirmed),
                          CPassRig::DynDnsAccount("done", kStatusUpToDate)};
    RunCheckPass(rig.Context);
    ASSERT_EQ(1u, rig.Sent(kDynDnsPath));

    rig.Record().ProvidedIP = 0x0A00000A;  // a new address: a full, automatic pass
    rig.Host.Clear();
    rig.CheckAfter(5);
    EXPECT_EQ(1u, rig.Sent(kDynDnsPath));
    const CAccount waiting = rig.Account(1);
    EXPECT_EQ(kStatusNotConfirmed, waiting.StatusCode);
    const std::string waitingText = rig.Stamp() + " Waiting: the provider asked clients to wait. Next try after " +
                                    plat::FormatLocalTime("%I:%M %p", rig.Clock.Now() + 25 * kMinute) + ".";
    EXPECT_EQ(waitingText, waiting.StatusText);
    EXPECT_EQ((Lines{"RowIcon 1: 1", "RowText 1: " + waitingText}),
              [&] {
                  Lines rows;
                  for (const auto& call : rig.Host.Calls())
                      if (call.Kind == Kind::RowIcon || call.Kind == Kind::RowText) rows.push_back(call.ToString());
                  return rows;
              }());

    rig.Provider.Answer(kDynDnsPath, kGood);
    rig.CheckAfter(25);
    ASSERT_EQ(3u, rig.Sent(kDynDnsPath));
    for (const std::string& request : rig.Provider.Requests()) {
        if (request.find("hostname=done.") != std::string::npos) {
            EXPECT_NE(std::string::npos, CFakeProvider::RequestLine(request).find("&myip=10.0.0.10&"));
        }
    }
    EXPECT_EQ(kStatusUpToDate, rig.Account(1).StatusCode);
}

// No change, no request: an address the provider confirmed is not sent again by ordinary checks,
// only by the 25-day rule and "Update Now".
TEST(NoChangeNoRequest, ConfirmedAccountsAreSentOnlyWhenForced) {
    CSequenceRig rig;
    rig.Provider.Answer(kDynDnsPath, kGood);
    rig.State.Accounts = {CPassRig::DynDnsAccount("home", kStatusUnknown)};
    RunCheckPass(rig.Context);
    ASSERT_EQ(1u, rig.Sent(kDynDnsPath));
    for (int pass = 0; pass < 6; ++pass) rig.CheckAfter(5 * 24 * 60 / 2);  // 15 days in all
    EXPECT_EQ(1u, rig.Sent(kDynDnsPath));
    rig.State.ManualRequested = true;
    rig.CheckAfter(5);
    EXPECT_EQ(2u, rig.Sent(kDynDnsPath));
    rig.CheckAfter(24 * 60 * 25 - 10);  // just short of 25 days after "Update Now"
    EXPECT_EQ(2u, rig.Sent(kDynDnsPath));
    rig.CheckAfter(10);
    EXPECT_EQ(3u, rig.Sent(kDynDnsPath));
}

}  // namespace
