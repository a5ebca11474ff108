// platform/win32/InterfaceAddresses.cpp — the IPv6 addresses from GetAdaptersAddresses.
#include "platform/win32/AdapterAddresses.h"

#include <windows.h>

#include <vector>

namespace plat {
namespace {

std::string Narrow(const wchar_t* text) {
    if (text == nullptr || *text == L'\0') return std::string();
    // The first call asks for the UTF-8 length, including the terminating zero.
    const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    // A length of 0 means conversion failed, and 1 is only the terminator; both give an empty
    // name.
    if (length <= 1) return std::string();
    std::string narrow(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, &narrow[0], length, nullptr, nullptr);
    // Drops the terminating zero that WideCharToMultiByte wrote into the string.
    narrow.resize(static_cast<size_t>(length - 1));
    return narrow;
}

class CWinInterfaceAddresses : public IInterfaceAddresses {
public:
    // Clears the output first. It returns true with an empty list when no adapter has an IPv6
    // address, and false with the system error code when listing fails.
    bool ListIPv6(std::vector<CInterfaceAddress>& addresses, int& error) override {
        addresses.clear();
        error = 0;
        const ULONG flags = GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER;
        // The list may grow between the call that sizes it and the one that fills it: try again.
        ULONG size = 16384;
        for (int attempt = 0; attempt < 4; ++attempt) {
            // The adapter records point into this buffer, so they are copied out by
            // ReadAdapterAddresses before the buffer goes out of scope.
            std::vector<unsigned char> buffer(size);
            auto* first = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data());
            // On ERROR_BUFFER_OVERFLOW the call stores the size it needs in size, so the next
            // attempt allocates exactly that.
            const ULONG rc = GetAdaptersAddresses(AF_INET6, flags, nullptr, first, &size);
            if (rc == ERROR_SUCCESS) {
                ReadAdapterAddresses(first, addresses);
                return true;
            }
            if (rc == ERROR_NO_DATA) return true;  // no adapter has an IPv6 address
            if (rc != ERROR_BUFFER_OVERFLOW) {
                error = static_cast<int>(rc);
                return false;
            }
        }
        // After four overflows in a row the list is given up as still growing.
        error = ERROR_BUFFER_OVERFLOW;
        return false;
    }
};

}  // namespace

// Walks every adapter and every unicast address on it. Entries that are not IPv6, or whose socket
// address is shorter than sockaddr_in6, are skipped.
void ReadAdapterAddresses(const IP_ADAPTER_ADDRESSES* first, std::vector<CInterfaceAddress>& addresses) {
    for (const IP_ADAPTER_ADDRESSES* adapter = first; adapter != nullptr; adapter = adapter->Next) {
        for (const IP_ADAPTER_UNICAST_ADDRESS* unicast = adapter->FirstUnicastAddress; unicast != nullptr;
             unicast = unicast->Next) {
            const SOCKET_ADDRESS& socketAddress = unicast->Address;
            if (socketAddress.lpSockaddr == nullptr || socketAddress.lpSockaddr->sa_family != AF_INET6 ||
                socketAddress.iSockaddrLength < static_cast<INT>(sizeof(sockaddr_in6))) {
                continue;
            }
            const auto* address6 = reinterpret_cast<const sockaddr_in6*>(socketAddress.lpSockaddr);
            CInterfaceAddress entry;
            for (size_t i = 0; i < entry.Address.size(); ++i) entry.Address[i] = address6->sin6_addr.u.Byte[i];
            entry.PrefixLength = unicast->OnLinkPrefixLength;
            // A random suffix on a prefix learned from router advertisement: a temporary privacy
            // address.
            entry.Temporary =
                unicast->SuffixOrigin == IpSuffixOriginRandom && unicast->PrefixOrigin == IpPrefixOriginRouterAdvertisement;
            // A preferred lifetime of 0 marks the address as deprecated even when its DAD state
            // does not.
            entry.Deprecated = unicast->DadState == IpDadStateDeprecated || unicast->PreferredLifetime == 0;
            // Tentative, duplicate and invalid addresses are grouped together as not yet usable.
            entry.Tentative = unicast->DadState == IpDadStateTentative || unicast->DadState == IpDadStateDuplicate ||
                              unicast->DadState == IpDadStateInvalid;
            entry.InterfaceIndex = adapter->Ipv6IfIndex;
            entry.Interface = Narrow(adapter->FriendlyName);
            addresses.push_back(entry);
        }
    }
}

IInterfaceAddresses& SystemInterfaceAddresses() {
    // One shared instance, built on first use and returned by reference.
    static CWinInterfaceAddresses addresses;
    return addresses;
}

}  // namespace plat
