// tests/engine/IPv6PageTest.cpp — the IPv6 address from an external page: the first address in
// the body (headers skipped, words and times passed over), and the fetch itself going over IPv6
// only, against servers on loopback where the IPv4 one answers differently. Test thread plus the
// servers' threads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/IPv6Page.h"
#include "platform/IpAddress.h"
#include "support/ForwardingSockets.h"
#include "support/LoopbackServer.h"

namespace {

constexpr uint32_t kPatientTimeoutMs = 10000;
constexpr int kLookupError = 11001;

struct CScanCase {
    const char* Reply;
    const char* Address;  // nullptr: none found
};

TEST(IPv6Page, FirstAddressOfTheBody) {
    const CScanCase cases[] = {
        {"HTTP/1.0 200 OK\r\nDate: Sun, 13 Dec 2026 07:53:00 GMT\r\n\r\n2001:DB8::0:1\n", "2001:db8::1"},
        // An address in a header is not the page's.
        {"HTTP/1.0 200 OK\r\nX-Served-By: 2001:db8::9\r\n\r\nYour address: 2001:db8::5.", "2001:db8::5"},
        {"HTTP/1.0 200 OK\n\n<p>Current IP Address: 2a01:4f8:c17:b8f::2</p>", "2a01:4f8:c17:b8f::2"},
        {"2001:db8:0:0:1:0:0:1", "2001:db8::1:0:0:1"},
        {"first 2001:db8::a then 2001:db8::b", "2001:db8::a"},
        // Times, IPv4 and words of hexadecimal letters are no addresses.
        {"HTTP/1.0 200 OK\r\n\r\nat 12:34:56 from 192.0.2.5, cafe:babe", nullptr},
        {"HTTP/1.0 200 OK\r\n\r\nid face:b00c::1x here", nullptr},
        {"HTTP/1.0 200 OK\r\n\r\n2001:db8::1::2 and then 2001:db8::3", "2001:db8::3"},
        {"HTTP/1.0 200 OK\r\nX-Addr: 2001:db8::9\r\n\r\n", nullptr},
        {"", nullptr},
    };
    for (const CScanCase& c : cases) {
        plat::IPv6Bytes address{};
        const bool found = FirstIPv6InPage(c.Reply, address);
        EXPECT_EQ(c.Address != nullptr, found) << c.Reply;
        if (found && c.Address != nullptr) {
            EXPECT_EQ(c.Address, plat::IPv6Text(address)) << c.Reply;
        }
    }
}

// One name with an IPv4 and an IPv6 address, answered here; the system's resolver is never asked.
class CDualStackName : public CForwardingSockets {
public:
    std::string Name;
    bool HasIPv4 = true;
    std::vector<plat::IPv6Bytes> IPv6;
    int Lookups4 = 0;

    bool ResolveHost(const std::string& name, uint32_t& address) override {
        ++Lookups4;
        Failed = name != Name || !HasIPv4;
        if (!Failed) address = 0x7F000001u;
        return !Failed;
    }
    bool ResolveHost6(const std::string& name, std::vector<plat::IPv6Bytes>& addresses) override {
        addresses.clear();
        Failed = name != Name || IPv6.empty();
        if (!Failed) addresses = IPv6;
        return !Failed;
    }
    int LastError() override { return Failed ? kLookupError : CForwardingSockets::LastError(); }

private:
    bool Failed = false;
};

std::string Page(const std::string& body) {
    return "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n" + body;
}

TEST(IPv6Page, PageIsFetchedOverIPv6Only) {
    CLoopbackServer server6({Page("<b>2001:db8::6</b>")}, EAfterReply::Close, true);
    ASSERT_NE(0, server6.Port());
    const std::string port = std::to_string(server6.Port());

    CDualStackName sockets;
    sockets.Name = "ip6.test";
    plat::IPv6Bytes loopback{};
    ASSERT_TRUE(plat::ParseIPv6("::1", loopback));
    sockets.IPv6 = {loopback};
    CFetchSettings settings;
    settings.Sockets = &sockets;

    plat::IPv6Bytes address{};
    std::string error;
    ASSERT_TRUE(FetchIPv6FromPage(settings, "http://ip6.test:" + port + "/", address, error, kPatientTimeoutMs)) << error;
    EXPECT_EQ("2001:db8::6", plat::IPv6Text(address));
    EXPECT_EQ(0, sockets.Lookups4);  // the name's IPv4 address is never looked up
    ASSERT_TRUE(server6.WaitForServed(1, kPatientTimeoutMs));
    EXPECT_NE(std::string::npos, server6.Received().find("Host: ip6.test:" + port + "\r\n"));

    // A literal needs no lookup at all.
    ASSERT_TRUE(FetchIPv6FromPage(settings, "http://[::1]:" + port + "/ip", address, error, kPatientTimeoutMs)) << error;
    EXPECT_EQ("2001:db8::6", plat::IPv6Text(address));
}

TEST(IPv6Page, FailuresSayWhy) {
    CLoopbackServer server4({Page("2001:db8::4")});
    CLoopbackServer plain6({Page("your address is 192.0.2.5")}, EAfterReply::Close, true);
    ASSERT_NE(0, server4.Port());
    ASSERT_NE(0, plain6.Port());

    // A name with only IPv4 fails its lookup rather than reach the IPv4 server.
    CDualStackName v4only;
    v4only.Name = "ip4.test";
    CFetchSettings settings;
    settings.Sockets = &v4only;
    plat::IPv6Bytes address{};
    std::string error;
    EXPECT_FALSE(FetchIPv6FromPage(settings, "http://ip4.test:" + std::to_string(server4.Port()) + "/", address, error,
                                   kPatientTimeoutMs));
    EXPECT_EQ("Unable to resolve host \"ip4.test\". (11001)", error);
    EXPECT_EQ(0, server4.Connections());

    // A page that holds no IPv6 address.
    EXPECT_FALSE(FetchIPv6FromPage(settings, "http://[::1]:" + std::to_string(plain6.Port()) + "/", address, error,
                                   kPatientTimeoutMs));
    EXPECT_EQ("No IPv6 address in the page.", error);
}

}  // namespace
