// tests/platform/IpAddressTest.cpp — IPv6 text read and written by the system: every accepted
// form comes back in its one canonical form, and what is no address is refused.
#include <gtest/gtest.h>

#include <string>

#include "platform/IpAddress.h"

namespace {

struct CIPv6TextCase {
    const char* Text;
    const char* Canonical;  // nullptr: not an IPv6 address
};

TEST(IpAddress, IPv6TextIsReadAndWrittenCanonically) {
    const CIPv6TextCase cases[] = {
        {"::1", "::1"},
        {"0:0:0:0:0:0:0:1", "::1"},
        {"2001:DB8::0:1", "2001:db8::1"},
        {"2001:0db8:0000:0000:0000:0000:0000:0001", "2001:db8::1"},
        {"2001:db8:0:0:1:0:0:1", "2001:db8::1:0:0:1"},
        {"fe80::", "fe80::"},
        {"::", "::"},
        {"2001:db8:1:2:3:4:5:6", "2001:db8:1:2:3:4:5:6"},
        {"::ffff:192.0.2.5", "::ffff:192.0.2.5"},
        {"", nullptr},
        {"[::1]", nullptr},
        {"192.0.2.5", nullptr},
        {"2001:db8::1::2", nullptr},
        {"2001:db8:1:2:3:4:5:6:7", nullptr},
        {"12345::1", nullptr},
        {"2001:db8::1 ", nullptr},
        {"fe80::1%1", nullptr},
    };
    for (const CIPv6TextCase& c : cases) {
        plat::IPv6Bytes address{};
        const bool parsed = plat::ParseIPv6(c.Text, address);
        EXPECT_EQ(c.Canonical != nullptr, parsed) << c.Text;
        if (parsed && c.Canonical != nullptr) {
            EXPECT_EQ(c.Canonical, plat::IPv6Text(address)) << c.Text;
        }
    }
}

TEST(IpAddress, BytesAreInNetworkOrder) {
    plat::IPv6Bytes address{};
    ASSERT_TRUE(plat::ParseIPv6("2001:db8::a:1", address));
    const plat::IPv6Bytes expected = {0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x0a, 0, 0x01};
    EXPECT_EQ(expected, address);
    EXPECT_EQ("2001:db8::a:1", plat::IPv6Text(expected));
}

}  // namespace
