// engine/LocalIPv6.cpp — the choice of the machine's IPv6 address to publish.
#include "engine/LocalIPv6.h"

#include <tuple>

namespace {

// The prefix 2001::/32 (bytes 20 01 00 00) is Teredo's, so such an address ranks after any native
// one.
bool IsTeredo(const plat::IPv6Bytes& address) {
    return address[0] == 0x20 && address[1] == 0x01 && address[2] == 0x00 && address[3] == 0x00;
}

// All four tests must hold, so a temporary, deprecated or tentative address is never chosen, even
// when it is the only global one.
bool Qualifies(const plat::CInterfaceAddress& entry) {
    return IsGlobalUnicastIPv6(entry.Address) && !entry.Temporary && !entry.Deprecated && !entry.Tentative;
}

// Smaller is better.
std::tuple<bool, uint32_t, const plat::IPv6Bytes&> Rank(const plat::CInterfaceAddress& entry) {
    // Tuples compare element by element: false (native) before true (Teredo), then the lower
    // interface index, then the lower address. The reference points at entry.Address, which
    // outlives each comparison.
    return std::tuple<bool, uint32_t, const plat::IPv6Bytes&>(IsTeredo(entry.Address), entry.InterfaceIndex,
                                                              entry.Address);
}

}  // namespace

// The top three bits 001 mark 2000::/3. For example, 0x2a & 0xE0 gives 0x20 and qualifies, while
// 0xfe (link-local) gives 0xE0 and does not.
bool IsGlobalUnicastIPv6(const plat::IPv6Bytes& address) {
    return (address[0] & 0xE0) == 0x20;
}

bool ChooseLocalIPv6(const std::vector<plat::CInterfaceAddress>& addresses, plat::IPv6Bytes& chosen) {
    const plat::CInterfaceAddress* best = nullptr;
    for (const plat::CInterfaceAddress& entry : addresses) {
        if (!Qualifies(entry)) continue;
        // The strict < keeps the earlier of two entries that rank alike. best points into
        // addresses, which must stay unchanged until the address is copied.
        if (best == nullptr || Rank(entry) < Rank(*best)) best = &entry;
    }
    // chosen is left untouched when nothing qualifies.
    if (best == nullptr) return false;
    chosen = best->Address;
    return true;
}
