// platform/win32/AdapterAddresses.h — reading GetAdaptersAddresses' list into interface
// addresses: apart from the call, so that a made-up list can show every case.
#pragma once
#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>

#include <vector>

#include "platform/InterfaceAddresses.h"

namespace plat {

// Appends every IPv6 unicast address of the adapters from first on, in their order. A random
// suffix on a prefix learnt from a router advertisement is a temporary address; the address's
// DAD state tells deprecated (or a preferred lifetime of 0) and tentative (still being checked,
// or found duplicate or invalid: not usable either way).
void ReadAdapterAddresses(const IP_ADAPTER_ADDRESSES* first, std::vector<CInterfaceAddress>& addresses);

}  // namespace plat
