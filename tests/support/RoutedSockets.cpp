// tests/support/RoutedSockets.cpp — name lookups answered by the test, connections routed to loopback.
#include "support/RoutedSockets.h"

namespace {

constexpr uint32_t kLoopback = 0x7F000001u;  // 127.0.0.1

}  // namespace

// A second route for the same name replaces its port.
void CRoutedSockets::Route(const std::string& name, uint16_t loopbackPort) {
    std::lock_guard<std::mutex> lock(Mutex);
    Routes[name] = loopbackPort;
}

// Zero means no fallback, and then only routed names and dotted quads resolve.
void CRoutedSockets::RouteOthers(uint16_t loopbackPort) {
    std::lock_guard<std::mutex> lock(Mutex);
    OthersPort = loopbackPort;
}

// LastError reports this value after a failed lookup.
void CRoutedSockets::SetLookupError(int error) {
    std::lock_guard<std::mutex> lock(Mutex);
    LookupError = error;
}

std::vector<std::string> CRoutedSockets::Lookups() const {
    std::lock_guard<std::mutex> lock(Mutex);
    return Lookups_;
}

std::vector<std::string> CRoutedSockets::Connections() const {
    std::lock_guard<std::mutex> lock(Mutex);
    return Connections_;
}

bool CRoutedSockets::ResolveHost(const std::string& name, uint32_t& address) {
    // A dotted quad needs no resolver: it stays what it says.
    uint32_t numeric = 0;
    // Parsed before the lock is taken; every name, numeric or not, is then recorded in Lookups_.
    const bool isNumeric = Inner.ParseAddress(name, numeric);
    std::lock_guard<std::mutex> lock(Mutex);
    Lookups_.push_back(name);
    if (isNumeric) {
        LastLookupFailed = false;
        address = numeric;
        return true;
    }
    // A name with no route resolves only when a fallback port is set.
    if (Routes.count(name) == 0 && OthersPort == 0) {
        LastLookupFailed = true;
        return false;
    }
    LastLookupFailed = false;
    // Each name gets a token address, kTokenBase plus its place in Names, reused on later lookups:
    // the first name gets kTokenBase, the next kTokenBase + 1.
    for (size_t i = 0; i < Names.size(); ++i) {
        if (Names[i] == name) {
            address = kTokenBase + static_cast<uint32_t>(i);
            return true;
        }
    }
    Names.push_back(name);
    address = kTokenBase + static_cast<uint32_t>(Names.size() - 1);
    return true;
}

// Every IPv6 lookup fails, and LastError then reports LookupError.
bool CRoutedSockets::ResolveHost6(const std::string&, std::vector<plat::IPv6Bytes>& addresses) {
    addresses.clear();
    std::lock_guard<std::mutex> lock(Mutex);
    LastLookupFailed = true;
    return false;
}

bool CRoutedSockets::Connect(plat::SocketHandle s, uint32_t address, uint16_t port) {
    uint32_t target = address;
    uint16_t targetPort = port;
    {
        std::lock_guard<std::mutex> lock(Mutex);
        // Cleared so that a failed connect reports the inner socket's error, not an earlier lookup
        // failure.
        LastLookupFailed = false;
        // The size check keeps addresses above the base that were never handed out from being read
        // as tokens.
        if (address >= kTokenBase && address - kTokenBase < Names.size()) {
            const std::string& name = Names[address - kTokenBase];
            Connections_.push_back(name + ":" + std::to_string(port));
            const auto route = Routes.find(name);
            target = kLoopback;
            targetPort = route != Routes.end() ? route->second : OthersPort;
        } else {
            Connections_.push_back(std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 255) + "." +
                                   std::to_string((address >> 8) & 255) + "." + std::to_string(address & 255) + ":" +
                                   std::to_string(port));
        }
    }
    return Inner.Connect(s, target, targetPort);
}

int CRoutedSockets::LastError() {
    {
        std::lock_guard<std::mutex> lock(Mutex);
        if (LastLookupFailed) return LookupError;
    }
    return Inner.LastError();
}
