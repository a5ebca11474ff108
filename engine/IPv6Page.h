// engine/IPv6Page.h — the machine's IPv6 address as an external page sees it: the page is
// fetched over IPv6 and the first IPv6 address in its body is taken. Any thread; the fetch
// blocks for at most the client's time-outs.
#pragma once
#include <cstdint>
#include <string>

#include "engine/PageFetch.h"
#include "platform/IpAddress.h"

// The first IPv6 address in the body of a reply (what follows the header block; the whole text
// when it has none): the first run of hexadecimal digits, ':' and '.' that the system reads as
// an IPv6 address, with dots that end a sentence taken off. False when there is none.
bool FirstIPv6InPage(const std::string& reply, plat::IPv6Bytes& address);

// Fetches url over IPv6 only (settings.IPv6Only is set here) and takes the first IPv6 address of
// its body. On failure errorText says why: the client's error text, or "No IPv6 address in the
// page." when the page was read but holds none.
bool FetchIPv6FromPage(CFetchSettings settings, const std::string& url, plat::IPv6Bytes& address,
                       std::string& errorText, uint32_t timeoutMs);
