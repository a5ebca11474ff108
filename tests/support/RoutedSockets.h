// tests/support/RoutedSockets.h — CRoutedSockets: an ISocketApi that answers name lookups itself
// and sends the connections for those names to loopback servers, so that code using the real
// provider and server names can be tested without any resolver. Everything else passes to the
// inner layer. Thread-safe.
#pragma once
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Socket.h"

class CRoutedSockets : public plat::ISocketApi {
public:
    explicit CRoutedSockets(plat::ISocketApi& inner = plat::SystemSockets()) : Inner(inner) {}

    // Connections to name (any port) go to 127.0.0.1:loopbackPort.
    void Route(const std::string& name, uint16_t loopbackPort);
    // Connections to every other name go to 127.0.0.1:loopbackPort.
    void RouteOthers(uint16_t loopbackPort);
    // Without RouteOthers, unknown names fail their lookup with this error number.
    void SetLookupError(int error);

    // Every name looked up, and every "name:port" connected to (the port the caller asked for).
    std::vector<std::string> Lookups() const;
    std::vector<std::string> Connections() const;

    bool Startup() override { return Inner.Startup(); }
    void Cleanup() override { Inner.Cleanup(); }
    plat::SocketHandle CreateTcp() override { return Inner.CreateTcp(); }
    bool SetLingerZero(plat::SocketHandle s) override { return Inner.SetLingerZero(s); }
    bool SetReceiveTimeout(plat::SocketHandle s, uint32_t ms) override { return Inner.SetReceiveTimeout(s, ms); }
    bool SetSendTimeout(plat::SocketHandle s, uint32_t ms) override { return Inner.SetSendTimeout(s, ms); }
    bool BindAny(plat::SocketHandle s) override { return Inner.BindAny(s); }
    bool ResolveHost(const std::string& name, uint32_t& address) override;
    bool ParseAddress(const std::string& text, uint32_t& address) override { return Inner.ParseAddress(text, address); }
    bool PollReadable(plat::SocketHandle s) override { return Inner.PollReadable(s); }
    bool Connect(plat::SocketHandle s, uint32_t address, uint16_t port) override;
    int Send(plat::SocketHandle s, const char* data, int length) override { return Inner.Send(s, data, length); }
    int Receive(plat::SocketHandle s, char* buffer, int capacity) override { return Inner.Receive(s, buffer, capacity); }
    void Close(plat::SocketHandle s) override { Inner.Close(s); }
    int LastError() override;
    std::string LocalAddressText(plat::SocketHandle s) override { return Inner.LocalAddressText(s); }
    bool ReverseLookup(uint32_t address, std::string& name) override { return Inner.ReverseLookup(address, name); }

private:
    // Names resolve to addresses of the reserved block 240.0.0.0/4, which no test reaches for
    // real; each stands for one name.
    static constexpr uint32_t kTokenBase = 0xF0000001u;

    plat::ISocketApi& Inner;
    mutable std::mutex Mutex;
    std::map<std::string, uint16_t> Routes;  // guarded by Mutex
    uint16_t OthersPort = 0;                 // guarded by Mutex; 0: unknown names fail
    int LookupError = 11001;                 // guarded by Mutex; WSAHOST_NOT_FOUND's number
    std::vector<std::string> Names;          // guarded by Mutex; index = token - kTokenBase
    std::vector<std::string> Lookups_;       // guarded by Mutex
    std::vector<std::string> Connections_;   // guarded by Mutex
    bool LastLookupFailed = false;           // guarded by Mutex
};
