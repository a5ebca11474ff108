// tests/platform/AdapterAddressesTest.cpp — GetAdaptersAddresses' list read into interface
// addresses, over a made-up list of adapters: which address is temporary, deprecated or
// tentative, prefix lengths, interface names, and entries that are not IPv6. Windows only.
#ifdef _WIN32
#include <gtest/gtest.h>

#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>

#include <deque>
#include <string>
#include <vector>

#include "engine/LocalIPv6.h"
#include "platform/IpAddress.h"
#include "platform/win32/AdapterAddresses.h"

namespace {

// One unicast entry of the made-up list; Add copies its origins, DAD state, preferred lifetime and
// prefix length unchanged into an IP_ADAPTER_UNICAST_ADDRESS.
struct CUnicastCase {
    const char* Address;  // nullptr: an IPv4 entry (192.0.2.5)
    IP_PREFIX_ORIGIN Prefix;
    IP_SUFFIX_ORIGIN Suffix;
    IP_DAD_STATE Dad;
    ULONG Preferred;
    UINT8 PrefixLength;
};

// What the reader should yield for one IPv6 entry, checked field by field; Interface is narrow
// text, while the fake adapter's FriendlyName is wide.
struct CExpected {
    const char* Address;
    unsigned PrefixLength;
    bool Temporary;
    bool Deprecated;
    bool Tentative;
    uint32_t Index;
    const char* Interface;
};

// Holds the made-up list; every pointer in it stays valid as long as the object lives.
class CFakeAdapters {
public:
    // Appends one adapter whose unicast chain follows the vector's order, then links it after the
    // adapter added before it, so the call order is the list order. A case whose text ParseIPv6
    // rejects fails the test but is still added, with all-zero address bytes.
    void Add(const wchar_t* name, ULONG index, const std::vector<CUnicastCase>& unicasts) {
        // emplace_back() value-initializes, so Next, FirstUnicastAddress and every field not set
        // below start as zero or null, and that null Next ends each chain.
        Adapters.emplace_back();
        IP_ADAPTER_ADDRESSES& adapter = Adapters.back();
        adapter.Length = sizeof adapter;
        adapter.Ipv6IfIndex = index;
        // FriendlyName is a non-const pointer; it points at the caller's string, which must
        // outlive this object.
        adapter.FriendlyName = const_cast<wchar_t*>(name);
        IP_ADAPTER_UNICAST_ADDRESS* previous = nullptr;
        for (const CUnicastCase& c : unicasts) {
            Unicasts.emplace_back();
            IP_ADAPTER_UNICAST_ADDRESS& unicast = Unicasts.back();
            unicast.Length = sizeof unicast;
            if (c.Address != nullptr) {
                Addresses6.emplace_back();
                sockaddr_in6& address = Addresses6.back();
                address.sin6_family = AF_INET6;
                plat::IPv6Bytes bytes{};
                EXPECT_TRUE(plat::ParseIPv6(c.Address, bytes)) << c.Address;
                // The parsed bytes go one by one into the address union's byte array, in the order
                // ParseIPv6 gave them.
                for (size_t i = 0; i < bytes.size(); ++i) address.sin6_addr.u.Byte[i] = bytes[i];
                unicast.Address.lpSockaddr = reinterpret_cast<sockaddr*>(&address);
                unicast.Address.iSockaddrLength = sizeof address;
            } else {
                Addresses4.emplace_back();
                sockaddr_in& address = Addresses4.back();
                address.sin_family = AF_INET;
                // htonl puts the constant into network byte order, the order sin_addr holds it in.
                address.sin_addr.s_addr = htonl(0xC0000205u);
                unicast.Address.lpSockaddr = reinterpret_cast<sockaddr*>(&address);
                unicast.Address.iSockaddrLength = sizeof address;
            }
            unicast.PrefixOrigin = c.Prefix;
            unicast.SuffixOrigin = c.Suffix;
            unicast.DadState = c.Dad;
            unicast.PreferredLifetime = c.Preferred;
            // The valid lifetime is the same for every entry, so only PreferredLifetime differs; a
            // preferred lifetime of 0 is what the "deprecated by its lifetime alone" cases rest
            // on.
            unicast.ValidLifetime = 0xFFFFFFFFu;
            unicast.OnLinkPrefixLength = c.PrefixLength;
            // The first entry becomes the head of the adapter's chain; each later one hangs from
            // the one before.
            if (previous != nullptr) previous->Next = &unicast;
            else adapter.FirstUnicastAddress = &unicast;
            previous = &unicast;
        }
        // The first adapter has no predecessor and is reached through First(); each later one is
        // hung from the adapter just before it.
        if (Adapters.size() > 1) Adapters[Adapters.size() - 2].Next = &adapter;
    }
    // With no adapter added this gives nullptr, the same input EmptyListGivesNothing passes
    // directly.
    const IP_ADAPTER_ADDRESSES* First() const { return Adapters.empty() ? nullptr : &Adapters.front(); }

private:
    // Deques: growing them moves nothing already in them.
    std::deque<IP_ADAPTER_ADDRESSES> Adapters;
    // Kept apart from the sockaddr deques, so the Address.lpSockaddr pointers in these entries
    // point into Addresses6 or Addresses4.
    std::deque<IP_ADAPTER_UNICAST_ADDRESS> Unicasts;
    std::deque<sockaddr_in6> Addresses6;
    std::deque<sockaddr_in> Addresses4;
};

// All-ones is the Windows value for an infinite lifetime.
constexpr ULONG kForever = 0xFFFFFFFFu;

// The result keeps the input order, drops the IPv4 entry, and gets nothing from the adapter
// without unicasts. A random suffix counts as temporary only on a router-advertised prefix. A
// deprecated DAD state or a preferred lifetime of 0 gives Deprecated, and both the tentative and
// duplicate DAD states give Tentative. Addresses come back in IPv6Text's form: "2001:db8:1::21a:…"
// is written "2001:db8:1:0:21a:…", a single zero group as 0 rather than ::.
TEST(AdapterAddresses, FlagsComeFromOriginsAndDadState) {
    CFakeAdapters fake;
    fake.Add(L"Ethernet", 4,
             {
                 // SLAAC from a router advertisement: stable (EUI-64 / link-layer suffix) and temporary.
                 {"2001:db8:1::21a:2bff:fe3c:4d5e", IpPrefixOriginRouterAdvertisement, IpSuffixOriginLinkLayerAddress,
                  IpDadStatePreferred, 86400, 64},
                 {"2001:db8:1:0:4c17:972d:d2db:2108", IpPrefixOriginRouterAdvertisement, IpSuffixOriginRandom,
                  IpDadStatePreferred, 3600, 64},
                 // A random suffix that is not a privacy address: Windows' stable random identifier
                 // on a manually set prefix.
                 {"2001:db8:2::8d3a:1f2b:77c1:9e20", IpPrefixOriginManual, IpSuffixOriginRandom, IpDadStatePreferred,
                  kForever, 64},
                 {"2001:db8:3::dead", IpPrefixOriginManual, IpSuffixOriginManual, IpDadStateDeprecated, 0, 64},
                 // Deprecated by its lifetime alone.
                 {"2001:db8:4::1", IpPrefixOriginDhcp, IpSuffixOriginDhcp, IpDadStatePreferred, 0, 128},
                 {"2001:db8:5::1", IpPrefixOriginManual, IpSuffixOriginManual, IpDadStateTentative, kForever, 48},
                 {"2001:db8:6::1", IpPrefixOriginManual, IpSuffixOriginManual, IpDadStateDuplicate, kForever, 64},
                 {nullptr, IpPrefixOriginDhcp, IpSuffixOriginDhcp, IpDadStatePreferred, kForever, 24},
                 {"fe80::21a:2bff:fe3c:4d5e", IpPrefixOriginWellKnown, IpSuffixOriginLinkLayerAddress,
                  IpDadStatePreferred, kForever, 64},
             });
    // The loopback adapter's index 1 must reach InterfaceIndex for its entry, apart from
    // Ethernet's 4.
    fake.Add(L"Loopback Pseudo-Interface 1", 1,
             {{"::1", IpPrefixOriginWellKnown, IpSuffixOriginWellKnown, IpDadStatePreferred, kForever, 128}});
    // FirstUnicastAddress stays null here, so this adapter must add no entry and must not end the
    // walk of the list.
    fake.Add(L"Wi-Fi", 9, {});

    std::vector<plat::CInterfaceAddress> got;
    plat::ReadAdapterAddresses(fake.First(), got);

    const CExpected expected[] = {
        {"2001:db8:1:0:21a:2bff:fe3c:4d5e", 64, false, false, false, 4, "Ethernet"},
        {"2001:db8:1:0:4c17:972d:d2db:2108", 64, true, false, false, 4, "Ethernet"},
        {"2001:db8:2:0:8d3a:1f2b:77c1:9e20", 64, false, false, false, 4, "Ethernet"},
        {"2001:db8:3::dead", 64, false, true, false, 4, "Ethernet"},
        {"2001:db8:4::1", 128, false, true, false, 4, "Ethernet"},
        {"2001:db8:5::1", 48, false, false, true, 4, "Ethernet"},
        {"2001:db8:6::1", 64, false, false, true, 4, "Ethernet"},
        {"fe80::21a:2bff:fe3c:4d5e", 64, false, false, false, 4, "Ethernet"},
        {"::1", 128, false, false, false, 1, "Loopback Pseudo-Interface 1"},
    };
    // ASSERT rather than EXPECT: when the counts differ the loop would read past the end of
    // expected.
    ASSERT_EQ(sizeof expected / sizeof expected[0], got.size());
    for (size_t i = 0; i < got.size(); ++i) {
        const CExpected& e = expected[i];
        // Tagged with the index, not the address, because the address is what may be wrong.
        EXPECT_EQ(e.Address, plat::IPv6Text(got[i].Address)) << i;
        EXPECT_EQ(e.PrefixLength, got[i].PrefixLength) << e.Address;
        EXPECT_EQ(e.Temporary, got[i].Temporary) << e.Address;
        EXPECT_EQ(e.Deprecated, got[i].Deprecated) << e.Address;
        EXPECT_EQ(e.Tentative, got[i].Tentative) << e.Address;
        EXPECT_EQ(e.Index, got[i].InterfaceIndex) << e.Address;
        EXPECT_EQ(e.Interface, got[i].Interface) << e.Address;
    }
}

// The address to publish, chosen from what the reader made of a made-up adapter list: the stable
// global address wins over a newer temporary one, a deprecated one (by its state or by its
// lifetime alone), a tentative or duplicate one, a unique-local and a link-local one; among several
// stable prefixes the lowest interface index, then the lowest address.
TEST(AdapterAddresses, TheChoiceOverAFakeAdapterList) {
    // Arguments for one CFakeAdapters::Add call.
    struct CAdapter {
        const wchar_t* Name;
        ULONG Index;
        std::vector<CUnicastCase> Unicasts;
    };
    // temporary comes before stable in the cases that hold both, so list order alone cannot pick
    // the stable one.
    const CUnicastCase temporary = {"2001:db8:1::4c17:972d:d2db:2108", IpPrefixOriginRouterAdvertisement,
                                    IpSuffixOriginRandom, IpDadStatePreferred, 3600, 64};
    const CUnicastCase stable = {"2001:db8:1::21a:2bff:fe3c:4d5e", IpPrefixOriginRouterAdvertisement,
                                 IpSuffixOriginLinkLayerAddress, IpDadStatePreferred, 86400, 64};
    const CUnicastCase deprecated = {"2001:db8::dead", IpPrefixOriginManual, IpSuffixOriginManual,
                                     IpDadStateDeprecated, 0, 64};
    // Its DAD state is preferred; only the preferred lifetime of 0 makes it unusable.
    const CUnicastCase expired = {"2001:db8::1", IpPrefixOriginDhcp, IpSuffixOriginDhcp, IpDadStatePreferred, 0, 128};
    const CUnicastCase tentative = {"2001:db8::2", IpPrefixOriginManual, IpSuffixOriginManual, IpDadStateTentative,
                                    kForever, 64};
    const CUnicastCase duplicate = {"2001:db8::3", IpPrefixOriginManual, IpSuffixOriginManual, IpDadStateDuplicate,
                                    kForever, 64};
    const CUnicastCase ula = {"fd00::5", IpPrefixOriginManual, IpSuffixOriginManual, IpDadStatePreferred, kForever, 64};
    const CUnicastCase linkLocal = {"fe80::21a:2bff:fe3c:4d5e", IpPrefixOriginWellKnown,
                                    IpSuffixOriginLinkLayerAddress, IpDadStatePreferred, kForever, 64};
    const CUnicastCase ipv4 = {nullptr, IpPrefixOriginDhcp, IpSuffixOriginDhcp, IpDadStatePreferred, kForever, 24};
    const CUnicastCase otherPrefix = {"2001:db8:9::21a:2bff:fe3c:4d5e", IpPrefixOriginRouterAdvertisement,
                                      IpSuffixOriginLinkLayerAddress, IpDadStatePreferred, 86400, 64};
    // 2001:db8:0:1:: is lower bytewise than both 2001:db8:1:: and 2001:db8:9::, so the lowest
    // address picks it among prefixes on one adapter.
    const CUnicastCase lowerPrefix = {"2001:db8:0:1:21a:2bff:fe3c:4d5e", IpPrefixOriginRouterAdvertisement,
                                      IpSuffixOriginLinkLayerAddress, IpDadStatePreferred, 86400, 64};
    // In the last case Wi-Fi (index 9) holds the lower address and Ethernet (index 4) the higher
    // one. Index 4 wins over the lower address. Empty (index 2) has the lowest index but no
    // address, so it cannot be chosen.
    const struct {
        const char* Name;
        std::vector<CAdapter> Adapters;
        const char* Chosen;  // nullptr: none
    } cases[] = {
        {"stable and temporary", {{L"Ethernet", 4, {temporary, stable}}}, "2001:db8:1:0:21a:2bff:fe3c:4d5e"},
        {"temporary alone", {{L"Ethernet", 4, {temporary, ipv4}}}, nullptr},
        {"deprecated, expired, tentative, duplicate",
         {{L"Ethernet", 4, {deprecated, expired, tentative, duplicate, stable}}},
         "2001:db8:1:0:21a:2bff:fe3c:4d5e"},
        {"only unusable ones", {{L"Ethernet", 4, {deprecated, expired, tentative, duplicate, temporary}}}, nullptr},
        {"unique-local and link-local", {{L"Ethernet", 4, {ula, linkLocal, ipv4}}}, nullptr},
        {"several prefixes on one adapter: the lowest address",
         {{L"Ethernet", 4, {otherPrefix, temporary, lowerPrefix, stable}}},
         "2001:db8:0:1:21a:2bff:fe3c:4d5e"},
        {"several adapters: the lowest index",
         {{L"Wi-Fi", 9, {lowerPrefix}}, {L"Ethernet", 4, {otherPrefix}}, {L"Empty", 2, {}}},
         "2001:db8:9:0:21a:2bff:fe3c:4d5e"},
    };
    // A new fake list for each case, so no pointer from one case is left in the next one's list.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        CFakeAdapters fake;
        for (const CAdapter& adapter : c.Adapters) fake.Add(adapter.Name, adapter.Index, adapter.Unicasts);
        std::vector<plat::CInterfaceAddress> got;
        plat::ReadAdapterAddresses(fake.First(), got);
        plat::IPv6Bytes chosen{};
        // Runs on what ReadAdapterAddresses made of the fake list, so the reader's flags and the
        // choice are checked together.
        const bool found = ChooseLocalIPv6(got, chosen);
        // A found/none mismatch ends the test, and chosen is compared only when something was
        // found.
        ASSERT_EQ(c.Chosen != nullptr, found);
        if (found) EXPECT_EQ(c.Chosen, plat::IPv6Text(chosen));
    }
}

TEST(AdapterAddresses, EmptyListGivesNothing) {
    std::vector<plat::CInterfaceAddress> got;
    // The null head is what First() gives for an empty fake list; the reader must add nothing.
    plat::ReadAdapterAddresses(nullptr, got);
    EXPECT_TRUE(got.empty());
}

// The system's own list under Wine: the call works and loopback is among the addresses.
TEST(AdapterAddresses, SystemListHasLoopback) {
    std::vector<plat::CInterfaceAddress> got;
    int error = -1;
    // On failure the assertion message shows error.
    ASSERT_TRUE(plat::SystemInterfaceAddresses().ListIPv6(got, error)) << error;
    bool loopback = false;
    // Loopback counts as found when any entry's text is "::1".
    for (const plat::CInterfaceAddress& a : got) loopback = loopback || plat::IPv6Text(a.Address) == "::1";
    EXPECT_TRUE(loopback);
}

}  // namespace
#endif
