// tests/support/RoutedSockets.h — CRoutedSockets: a forwarding socket layer that answers name
// lookups itself and sends the connections for those names to loopback servers, so that code using
// the real provider and server names can be tested without any resolver. Everything else passes
// to the inner layer. Thread-safe.
#pragma once
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "support/ForwardingSockets.h"

class CRoutedSockets : public CForwardingSockets {
public:
    explicit CRoutedSockets(plat::ISocketApi& inner = plat::SystemSockets()) : CForwardingSockets(inner) {}

    // Connections to name (any port) go to 127.0.0.1:loopbackPort.
    void Route(const std::string& name, uint16_t loopbackPort);
    // Connections to every other name go to 127.0.0.1:loopbackPort.
    void RouteOthers(uint16_t loopbackPort);
    // Without RouteOthers, unknown names fail their lookup with this error number.
    void SetLookupError(int error);

    // Every name looked up, and every "name:port" connected to (the port the caller asked for).
    std::vector<std::string> Lookups() const;
    std::vector<std::string> Connections() const;

    bool ResolveHost(const std::string& name, uint32_t& address) override;
    bool Connect(plat::SocketHandle s, uint32_t address, uint16_t port) override;
    // Routed names are reached over IPv4; no name has an IPv6 address here, and the system's
    // resolver is never asked (the lookup fails with the lookup error).
    bool ResolveHost6(const std::string& name, std::vector<plat::IPv6Bytes>& addresses) override;
    int LastError() override;

private:
    // Names resolve to addresses of the reserved block 240.0.0.0/4, which no test reaches for
    // real; each stands for one name.
    static constexpr uint32_t kTokenBase = 0xF0000001u;

    mutable std::mutex Mutex;
    std::map<std::string, uint16_t> Routes;  // guarded by Mutex
    uint16_t OthersPort = 0;                 // guarded by Mutex; 0: unknown names fail
    int LookupError = 11001;                 // guarded by Mutex; WSAHOST_NOT_FOUND's number
    std::vector<std::string> Names;          // guarded by Mutex; index = token - kTokenBase
    std::vector<std::string> Lookups_;       // guarded by Mutex
    std::vector<std::string> Connections_;   // guarded by Mutex
    bool LastLookupFailed = false;           // guarded by Mutex
};
