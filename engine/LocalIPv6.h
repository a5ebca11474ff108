// engine/LocalIPv6.h — which of the machine's own IPv6 addresses to publish. Pure functions; any
// thread.
#pragma once
#include <string>
#include <vector>

#include "platform/InterfaceAddresses.h"

// True for a global unicast address, 2000::/3 (the documentation prefix 2001:db8::/32 included).
// Link-local (fe80::/10), unique-local (fc00::/7), loopback, multicast and the unspecified address
// all lie outside it.
bool IsGlobalUnicastIPv6(const plat::IPv6Bytes& address);

// The address to publish: a global unicast one that is stable (no temporary privacy address),
// preferred (not deprecated) and usable (not tentative). Among several, the choice does not
// depend on the order the system lists them in: a native address before a Teredo tunnel's
// (2001::/32), then the interface with the lowest index, then the lowest address. False when no
// address qualifies.
bool ChooseLocalIPv6(const std::vector<plat::CInterfaceAddress>& addresses, plat::IPv6Bytes& chosen);
