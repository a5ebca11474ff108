// platform/posix/IpAddress.cpp — IPv6 text through the C library.
#include "platform/IpAddress.h"

#include <arpa/inet.h>
#include <netinet/in.h>

namespace plat {

// inet_pton returns 1 only for well-formed IPv6 text, and empty text is refused before the call,
// so on failure address keeps its old bytes.
bool ParseIPv6(const std::string& text, IPv6Bytes& address) {
    in6_addr parsed{};
    if (text.empty() || ::inet_pton(AF_INET6, text.c_str(), &parsed) != 1) return false;
    for (size_t i = 0; i < address.size(); ++i) address[i] = parsed.s6_addr[i];
    return true;
}

std::string IPv6Text(const IPv6Bytes& address) {
    in6_addr raw{};
    for (size_t i = 0; i < address.size(); ++i) raw.s6_addr[i] = address[i];
    char text[INET6_ADDRSTRLEN] = {};
    // inet_ntop writes the shortest form, so fifteen zero bytes followed by 1 come out as "::1". A
    // failed conversion gives an empty string.
    if (::inet_ntop(AF_INET6, &raw, text, sizeof text) == nullptr) return std::string();
    return text;
}

}  // namespace plat
