// platform/win32/IpAddress.cpp — IPv6 text through Winsock (inet_pton and inet_ntop need no
// started socket library).
#include "platform/IpAddress.h"

#include <winsock2.h>
#include <ws2tcpip.h>

namespace plat {

bool ParseIPv6(const std::string& text, IPv6Bytes& address) {
    IN6_ADDR parsed{};
    if (text.empty() || ::inet_pton(AF_INET6, text.c_str(), &parsed) != 1) return false;
    for (size_t i = 0; i < address.size(); ++i) address[i] = parsed.u.Byte[i];
    return true;
}

std::string IPv6Text(const IPv6Bytes& address) {
    IN6_ADDR raw{};
    for (size_t i = 0; i < address.size(); ++i) raw.u.Byte[i] = address[i];
    char text[INET6_ADDRSTRLEN] = {};
    if (::inet_ntop(AF_INET6, &raw, text, sizeof text) == nullptr) return std::string();
    return text;
}

}  // namespace plat
