// tests/engine/LocalIPv6Test.cpp — the choice of the machine's IPv6 address to publish, over
// made-up address lists: only a stable, preferred, usable global address is ever chosen, and
// the choice does not follow the order of the list.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/LocalIPv6.h"
#include "platform/InterfaceAddresses.h"
#include "platform/IpAddress.h"

#ifdef __linux__
#include <sched.h>

#include <cstdlib>
#include <thread>
#endif

namespace {

enum EKind { kStable, kTemporary, kDeprecated, kTentative };

struct CEntry {
    const char* Address;
    EKind Kind;
    uint32_t Interface;
};

plat::CInterfaceAddress Make(const CEntry& e) {
    plat::CInterfaceAddress entry;
    EXPECT_TRUE(plat::ParseIPv6(e.Address, entry.Address)) << e.Address;
    entry.PrefixLength = 64;
    entry.Temporary = e.Kind == kTemporary;
    entry.Deprecated = e.Kind == kDeprecated;
    entry.Tentative = e.Kind == kTentative;
    entry.InterfaceIndex = e.Interface;
    entry.Interface = "if" + std::to_string(e.Interface);
    return entry;
}

struct CChoiceCase {
    const char* Name;
    std::vector<CEntry> Entries;
    const char* Chosen;  // nullptr: none qualifies
};

TEST(LocalIPv6, ChoosesTheStableGlobalAddress) {
    const CChoiceCase cases[] = {
        {"empty list", {}, nullptr},
        {"stable beats a newer temporary listed first",
         {{"2001:db8:1:0:4c17:972d:d2db:2108", kTemporary, 2}, {"2001:db8:1::7", kStable, 2}},
         "2001:db8:1::7"},
        {"only a temporary", {{"2001:db8:1:0:4c17:972d:d2db:2108", kTemporary, 2}}, nullptr},
        {"deprecated is passed over even when lowest",
         {{"2001:db8:1::dead", kDeprecated, 2}, {"2001:db8:9::5", kStable, 2}},
         "2001:db8:9::5"},
        {"only deprecated", {{"2001:db8:1::dead", kDeprecated, 2}}, nullptr},
        {"tentative is not usable yet", {{"2001:db8::1", kTentative, 2}, {"2001:db8:5::1", kStable, 2}},
         "2001:db8:5::1"},
        {"unique-local never", {{"fd00::5", kStable, 2}, {"fc00::1", kStable, 2}}, nullptr},
        {"link-local never", {{"fe80::dcc6:6bff:fe74:b9da", kStable, 2}}, nullptr},
        {"loopback, unspecified, multicast, mapped never",
         {{"::1", kStable, 1}, {"::", kStable, 2}, {"ff02::1", kStable, 2}, {"::ffff:192.0.2.5", kStable, 2}},
         nullptr},
        {"site-local and other reserved space never", {{"fec0::1", kStable, 2}, {"4000::1", kStable, 2}, {"1fff::1", kStable, 2}},
         nullptr},
        {"global among all the others",
         {{"fe80::1", kStable, 2},
          {"fd00::5", kStable, 2},
          {"::1", kStable, 1},
          {"2001:db8:2:0:aaaa::1", kTemporary, 2},
          {"2001:db8:1::dead", kDeprecated, 2},
          {"2a01:4f8::42", kStable, 2}},
         "2a01:4f8::42"},
        {"edges of 2000::/3", {{"3fff:ffff::1", kStable, 2}}, "3fff:ffff::1"},
        {"several prefixes on one interface: the lowest address",
         {{"2001:db8:b::1", kStable, 2}, {"2001:db8:a::1", kStable, 2}, {"2001:db8:c::1", kStable, 2}},
         "2001:db8:a::1"},
        {"several interfaces: the lowest index",
         {{"2001:db8:1::1", kStable, 7}, {"2001:db8:9::1", kStable, 3}},
         "2001:db8:9::1"},
        {"a native address before a Teredo one",
         {{"2001:0:4136:e378:8000:63bf:3fff:fdd2", kStable, 1}, {"2a00:1450::1", kStable, 9}},
         "2a00:1450::1"},
        {"Teredo alone still counts", {{"2001:0:4136:e378:8000:63bf:3fff:fdd2", kStable, 1}},
         "2001:0:4136:e378:8000:63bf:3fff:fdd2"},
    };
    for (const CChoiceCase& c : cases) {
        std::vector<plat::CInterfaceAddress> list;
        for (const CEntry& e : c.Entries) list.push_back(Make(e));
        // Every order of the list gives the same answer.
        std::vector<size_t> order(list.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = i;
        do {
            std::vector<plat::CInterfaceAddress> shuffled;
            for (size_t i : order) shuffled.push_back(list[i]);
            plat::IPv6Bytes chosen{};
            const bool found = ChooseLocalIPv6(shuffled, chosen);
            ASSERT_EQ(c.Chosen != nullptr, found) << c.Name;
            if (found) {
                EXPECT_EQ(c.Chosen, plat::IPv6Text(chosen)) << c.Name;
            }
        } while (std::next_permutation(order.begin(), order.end()));
    }
}

TEST(LocalIPv6, GlobalUnicastIsExactly2000Slash3) {
    const struct {
        const char* Address;
        bool Global;
    } cases[] = {
        {"2000::", true},      {"3fff:ffff:ffff:ffff:ffff:ffff:ffff:ffff", true},
        {"2001:db8::1", true}, {"1fff:ffff:ffff:ffff:ffff:ffff:ffff:ffff", false},
        {"4000::", false},     {"fc00::", false},
        {"fe80::1", false},    {"::1", false},
    };
    for (const auto& c : cases) {
        plat::IPv6Bytes address{};
        ASSERT_TRUE(plat::ParseIPv6(c.Address, address)) << c.Address;
        EXPECT_EQ(c.Global, IsGlobalUnicastIPv6(address)) << c.Address;
    }
}

#ifdef __linux__
// The system's own list, read in a network namespace of this test's thread: a veth pair with a
// stable, a temporary (made by the kernel), a deprecated, a unique-local and a link-local
// address. The reader must see each flag, and the choice must land on the stable address (the
// kernel lists the temporary one first, and the deprecated one is the lowest).
TEST(LocalIPv6, SystemListInANamespaceChoosesTheStableAddress) {
    std::string skip;
    bool listed = false;
    int error = 0;
    std::vector<plat::CInterfaceAddress> list;
    // The namespace belongs to this thread alone and goes away with it, veth pair included.
    std::thread inside([&] {
        if (::unshare(CLONE_NEWNET) != 0) {
            skip = "cannot make a network namespace (needs CAP_SYS_ADMIN)";
            return;
        }
        const char* const commands[] = {
            "ip link set lo up",
            "ip link add v0 type veth peer name v1",
            "sysctl -qw net.ipv6.conf.v0.accept_dad=0 net.ipv6.conf.v0.use_tempaddr=2",
            "ip link set v0 up",
            "ip link set v1 up",
            "ip -6 addr add 2001:db8:1::dead/64 dev v0 nodad preferred_lft 0",
            "ip -6 addr add fd00::5/64 dev v0 nodad",
            "ip -6 addr add 2001:db8:2::7/64 dev v0 nodad mngtmpaddr",
        };
        for (const char* command : commands) {
            if (std::system((std::string(command) + " >/dev/null 2>&1").c_str()) != 0) {
                skip = std::string("cannot set up the namespace: ") + command;
                return;
            }
        }
        listed = plat::SystemInterfaceAddresses().ListIPv6(list, error);
    });
    inside.join();
    if (!skip.empty()) GTEST_SKIP() << skip;
    ASSERT_TRUE(listed) << error;

    auto find = [&list](const std::string& text) -> const plat::CInterfaceAddress* {
        for (const plat::CInterfaceAddress& a : list) {
            if (plat::IPv6Text(a.Address) == text) return &a;
        }
        return nullptr;
    };
    const plat::CInterfaceAddress* stable = find("2001:db8:2::7");
    const plat::CInterfaceAddress* deprecated = find("2001:db8:1::dead");
    const plat::CInterfaceAddress* ula = find("fd00::5");
    const plat::CInterfaceAddress* loopback = find("::1");
    ASSERT_NE(nullptr, stable);
    ASSERT_NE(nullptr, deprecated);
    ASSERT_NE(nullptr, ula);
    ASSERT_NE(nullptr, loopback);
    EXPECT_FALSE(stable->Temporary || stable->Deprecated || stable->Tentative);
    EXPECT_EQ(64u, stable->PrefixLength);
    EXPECT_EQ("v0", stable->Interface);
    EXPECT_EQ("lo", loopback->Interface);
    EXPECT_EQ(128u, loopback->PrefixLength);
    EXPECT_TRUE(deprecated->Deprecated);
    EXPECT_FALSE(deprecated->Temporary);
    EXPECT_FALSE(ula->Temporary || ula->Deprecated);

    int temporaries = 0;
    int linkLocal = 0;
    for (const plat::CInterfaceAddress& a : list) {
        const std::string text = plat::IPv6Text(a.Address);
        if (a.Temporary) {
            ++temporaries;
            EXPECT_EQ(0, text.rfind("2001:db8:2:0:", 0)) << text;  // made from the stable one's prefix
            EXPECT_EQ(stable->InterfaceIndex, a.InterfaceIndex);
        }
        if (text.rfind("fe80:", 0) == 0) ++linkLocal;
    }
    EXPECT_EQ(1, temporaries);
    EXPECT_GE(linkLocal, 1);

    plat::IPv6Bytes chosen{};
    ASSERT_TRUE(ChooseLocalIPv6(list, chosen));
    EXPECT_EQ("2001:db8:2::7", plat::IPv6Text(chosen));
}
#endif

}  // namespace
