// tests/engine/IPv6DetectionTest.cpp — the IPv6 address the AAAA records follow: the machine's own
// list (a made-up one here; the system's in a namespace is LocalIPv6Test's), or a page served on
// [::1] only; "LastIPv6" and its change time, the log line, the change and failure notices, and
// nothing at all while the detection is off. Test thread plus the servers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/IPv6Detection.h"
#include "platform/IpAddress.h"
#include "support/KnownTime.h"
#include "support/LoopbackServer.h"
#include "support/PassRig.h"

namespace {

// Stands in for the machine's address list. A non-zero Error makes ListIPv6 fail with that code,
// and Calls counts every query so a test can prove that none was made.
class CFakeInterfaces : public plat::IInterfaceAddresses {
public:
    std::vector<plat::CInterfaceAddress> List;
    int Error = 0;  // not 0: the system could not be asked
    int Calls = 0;
    bool ListIPv6(std::vector<plat::CInterfaceAddress>& addresses, int& error) override {
        ++Calls;
        // The list is emptied before the error check, so a failed query hands back an empty list,
        // never a stale one.
        addresses.clear();
        error = Error;
        if (Error != 0) return false;
        addresses = List;
        return true;
    }
    // Builds one /64 entry on interface 2 ("v0"). A literal that fails to parse is reported by
    // EXPECT_TRUE rather than aborting. The flags let a test add addresses that detection must
    // pass over.
    void Add(const char* text, bool temporary = false, bool deprecated = false) {
        plat::CInterfaceAddress entry;
        EXPECT_TRUE(plat::ParseIPv6(text, entry.Address)) << text;
        entry.PrefixLength = 64;
        entry.Temporary = temporary;
        entry.Deprecated = deprecated;
        entry.InterfaceIndex = 2;
        entry.Interface = "v0";
        List.push_back(entry);
    }
};

// Fixes the clock at KnownLocalTime and seeds an IPv4 LastIP, so each test can check that IPv6
// detection leaves the IPv4 record alone.
struct CIPv6Rig : CPassRig {
    CFakeInterfaces Interfaces;
    CIPv6Rig() {
        Context.Interfaces = &Interfaces;
        Clock.Set(KnownLocalTime());
        Record().LastIP = 0xCB007107;  // 203.0.113.7
    }
    // The store is shared with the engine, so reads take State.Mutex.
    std::string Last() {
        std::lock_guard<std::mutex> lock(State.Mutex);
        return Store().LastIPv6;
    }
    int64_t LastChange() {
        std::lock_guard<std::mutex> lock(State.Mutex);
        return Store().LastIPv6Change;
    }
};

// The stored text is compared as an address, not as a string. "2001:DB8:1:0:0::7" equals
// 2001:db8:1::7, so the result is unchanged and the text is kept verbatim. "…::7x" does not parse,
// so it counts as no previous address and the result is a change.
TEST(IPv6Detection, TheMachinesStableAddressAndItsChanges) {
    const struct {
        const char* Name;
        const char* Last;                  // "LastIPv6" before
        std::vector<const char*> Stable;   // the list: these stable ...
        EDetectResult Want;
        const char* WantLast;
        const char* WantLog;               // "" none
    } cases[] = {
        {"first address", "", {"2001:db8:1::7"}, kDetectChanged, "2001:db8:1::7", "Local IPv6 changed to 2001:db8:1::7"},
        {"same address", "2001:db8:1::7", {"2001:db8:1::7"}, kDetectUnchanged, "2001:db8:1::7", ""},
        {"the stored text is read as an address", "2001:DB8:1:0:0::7", {"2001:db8:1::7"}, kDetectUnchanged,
         "2001:DB8:1:0:0::7", ""},
        {"a damaged stored text is no address", "2001:db8:1::7x", {"2001:db8:1::7"}, kDetectChanged, "2001:db8:1::7",
         "Local IPv6 changed to 2001:db8:1::7"},
        {"new prefix", "2001:db8:1::7", {"2001:db8:2::7"}, kDetectChanged, "2001:db8:2::7",
         "Local IPv6 changed to 2001:db8:2::7"},
        {"none: the last address stays", "2001:db8:1::7", {}, kDetectFailed, "2001:db8:1::7",
         "Unable to detect IPv6 address. (no stable global IPv6 address on this machine)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        CIPv6Rig rig;
        rig.Store().DetectIPv6 = kIPv6Local;
        rig.Store().LastIPv6 = c.Last;
        rig.Store().LastIPv6Change = 1000;
        // ... beside a temporary, a deprecated, a unique-local and a link-local address.
        rig.Interfaces.Add("2001:db8:1:0:4c17:972d:d2db:2108", true);
        rig.Interfaces.Add("2001:db8::dead", false, true);
        rig.Interfaces.Add("fd00::5");
        rig.Interfaces.Add("fe80::1");
        for (const char* stable : c.Stable) rig.Interfaces.Add(stable);
        EXPECT_EQ(c.Want, DetectIPv6(rig.Context));
        EXPECT_EQ(c.WantLast, rig.Last());
        // The change time moves to the clock only on a change. Otherwise it keeps the seeded 1000,
        // failures included.
        EXPECT_EQ(c.Want == kDetectChanged ? KnownLocalTime() : 1000, rig.LastChange());
        // An empty WantLog means no log line at all is expected.
        EXPECT_EQ(*c.WantLog ? std::vector<std::string>{c.WantLog} : std::vector<std::string>{}, rig.Host.LogLines());
        EXPECT_TRUE(rig.Host.NoticeFacts().empty()) << "NotifyIP and NotifyError are off";
        // The IPv4 side is not touched.
        EXPECT_EQ(0xCB007107u, rig.Record().LastIP);
    }
}

// With both notices on, a change yields one notice. Its Ip comes from the seeded IPv4 LastIP, and
// OldIp stays empty because only the IPv6 address moved.
TEST(IPv6Detection, ChangeAndFailureNotices) {
    CIPv6Rig rig;
    rig.Store().DetectIPv6 = kIPv6Local;
    rig.Store().NotifyIP = 1;
    rig.Store().NotifyError = 1;
    rig.Store().LastIPv6 = "2001:db8:1::7";
    rig.Interfaces.Add("2001:db8:2::7");
    ASSERT_EQ(kDetectChanged, DetectIPv6(rig.Context));
    ASSERT_EQ(1u, rig.Host.NoticeFacts().size());
    const CNoticeFacts facts = rig.Host.NoticeFacts()[0];
    EXPECT_EQ("ip6_change", facts.Event);
    EXPECT_EQ("203.0.113.7", facts.Ip);
    EXPECT_EQ("", facts.OldIp);
    EXPECT_EQ("2001:db8:2::7", facts.Ip6);
    EXPECT_EQ("2001:db8:1::7", facts.OldIp6);
    const std::vector<CFakePassHost::CCall> calls = rig.Host.Calls();
    // The mail is the host's last recorded call.
    const CFakePassHost::CCall& mail = calls.back();
    ASSERT_EQ(CFakePassHost::CCall::Mail, mail.Kind);
    EXPECT_EQ("IPv6 Changed: 2001:db8:2::7", mail.Text);
    EXPECT_EQ("IPv6 address change detected at " + NoticeStamp(KnownLocalTime()) +
                  ".\nNew IPv6: 2001:db8:2::7.\nPrevious IPv6: 2001:db8:1::7.\n",
              mail.Body);

    // The system could not be asked: a failure notice; the last address stays.
    rig.Host.Clear();
    // Any non-zero code makes the list unreadable; 97 then appears in parentheses in the logged
    // reason.
    rig.Interfaces.Error = 97;
    ASSERT_EQ(kDetectFailed, DetectIPv6(rig.Context));
    EXPECT_EQ("2001:db8:2::7", rig.Last());
    EXPECT_EQ(std::vector<std::string>{"Unable to detect IPv6 address. (the system's address list could not be read (97))"},
              rig.Host.LogLines());
    // The change notice from the first half is still index 0, so the failure notice is index 1. It
    // carries no IPv6 address.
    ASSERT_EQ(2u, rig.Host.NoticeFacts().size());  // Clear() leaves the facts
    EXPECT_EQ("detection_failure", rig.Host.NoticeFacts()[1].Event);
    EXPECT_EQ("", rig.Host.NoticeFacts()[1].Ip6);
    EXPECT_EQ("Unable to detect IPv6 address.", rig.Host.Calls().back().Text);
}

TEST(IPv6Detection, OffOrUnknownDoesNothingAtAll) {
    // 0 is off; 3 and -1 are no known way. Each must fail without querying the list, calling the
    // host or opening a socket, even though a URL is set and NotifyError is on.
    for (const int32_t way : {0, 3, -1}) {
        CIPv6Rig rig;
        rig.Store().DetectIPv6 = way;
        rig.Store().NotifyError = 1;
        rig.Store().IPv6URL = "http://[::1]:9/";
        rig.Interfaces.Add("2001:db8:1::7");
        EXPECT_EQ(kDetectFailed, DetectIPv6(rig.Context)) << way;
        EXPECT_EQ(0, rig.Interfaces.Calls) << way;
        EXPECT_TRUE(rig.Host.Calls().empty()) << way;
        EXPECT_EQ("", rig.Last()) << way;
        EXPECT_TRUE(rig.Sockets.Connections().empty()) << way;
    }
}

// The page, served on [::1] only: its first IPv6 address is taken; a page without one, or none
// listening, is a failure that names why.
TEST(IPv6Detection, ThePageOnLoopbackIPv6) {
    // The page's address is written in upper case with zero groups spelled out. It must be stored
    // in its compressed lower-case form, "2001:db8::6".
    CLoopbackServer page({"HTTP/1.0 200 OK\r\n\r\nYour address: 2001:DB8:0:0::6.\n"}, EAfterReply::Close, true);
    ASSERT_NE(0, page.Port());
    CIPv6Rig rig;
    rig.Store().DetectIPv6 = kIPv6Page;
    rig.Store().IPv6URL = page.Url("/ip6");
    ASSERT_EQ(kDetectChanged, DetectIPv6(rig.Context));
    EXPECT_EQ("2001:db8::6", rig.Last());
    EXPECT_EQ(std::vector<std::string>{"IPv6 from the page changed to 2001:db8::6"}, rig.Host.LogLines());
    // The request asks for the URL's path. Its Host header carries the bracketed literal with the
    // port.
    EXPECT_NE(std::string::npos, page.Received().find("GET /ip6 HTTP/1.0\r\n")) << page.Received();
    EXPECT_NE(std::string::npos, page.Received().find("Host: [::1]:" + std::to_string(page.Port()))) << page.Received();
    // In page mode the machine's own list is never asked.
    EXPECT_EQ(0, rig.Interfaces.Calls);

    // A body holding only an IPv4 address is a failure naming the page, and the address from the
    // first page stays.
    CLoopbackServer plain({"HTTP/1.0 200 OK\r\n\r\nYour address: 192.0.2.5"}, EAfterReply::Close, true);
    ASSERT_NE(0, plain.Port());
    rig.Host.Clear();
    rig.Store().IPv6URL = plain.Url("/");
    EXPECT_EQ(kDetectFailed, DetectIPv6(rig.Context));
    EXPECT_EQ(std::vector<std::string>{"Unable to detect IPv6 address. (No IPv6 address in the page.)"},
              rig.Host.LogLines());
    EXPECT_EQ("2001:db8::6", rig.Last());
}

}  // namespace
