// platform/InterfaceAddresses.h — the machine's own IPv6 addresses with what the system knows of
// each (prefix length, temporary, deprecated, tentative, interface), for choosing the address to
// publish. One implementation per system: netlink on Linux, GetAdaptersAddresses on Windows.
// Callable from any thread.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/IpAddress.h"

namespace plat {

struct CInterfaceAddress {
    IPv6Bytes Address{};
    unsigned PrefixLength = 0;
    bool Temporary = false;   // a privacy address, made up anew from time to time
    bool Deprecated = false;  // still valid, but no longer to be used for new connections
    bool Tentative = false;   // not yet usable: duplicate address detection running or failed
    uint32_t InterfaceIndex = 0;
    std::string Interface;    // the interface's name as the system shows it
};

class IInterfaceAddresses {
public:
    virtual ~IInterfaceAddresses() = default;
    // Every IPv6 unicast address of every interface, in the system's order (which is no order
    // of preference). False, with error set to the system's error number, when the system could
    // not be asked; addresses is then empty.
    virtual bool ListIPv6(std::vector<CInterfaceAddress>& addresses, int& error) = 0;
};

IInterfaceAddresses& SystemInterfaceAddresses();

}  // namespace plat
