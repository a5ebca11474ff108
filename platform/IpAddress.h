// platform/IpAddress.h — IPv6 addresses as bytes, read from and written to text by the system's
// own inet_pton and inet_ntop, so that every address we show or send is in canonical form.
// Callable from any thread.
#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace plat {

// An IPv6 address in network byte order.
using IPv6Bytes = std::array<uint8_t, 16>;

// The system's reading of text as an IPv6 address (inet_pton, AF_INET6): no brackets, no zone.
// False when text is no such address.
bool ParseIPv6(const std::string& text, IPv6Bytes& address);
// The canonical text of an address (inet_ntop, AF_INET6): lowercase, zeros compressed.
std::string IPv6Text(const IPv6Bytes& address);

}  // namespace plat
