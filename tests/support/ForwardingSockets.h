// tests/support/ForwardingSockets.h — CForwardingSockets: the one plat::ISocketApi wrapper the test
// layers build on. It passes every call to an inner layer (the system's sockets by default); a
// derived layer overrides only the calls it changes, and may refuse any call through Refuses.
// Thread-safe when the inner layer and the overrides are.
#pragma once
#include <cstdint>
#include <string>

#include "platform/Socket.h"

// The calls a layer can refuse (Cleanup, Close, LastError and the address texts cannot fail).
enum class ESocketCall {
    Startup, CreateTcp, SetLingerZero, SetReceiveTimeout, SetSendTimeout, BindAny, ResolveHost,
    ParseAddress, PollReadable, Connect, Send, Receive, CreateTcp6, ResolveHost6, Connect6,
};

class CForwardingSockets : public plat::ISocketApi {
public:
    explicit CForwardingSockets(plat::ISocketApi& inner = plat::SystemSockets()) : Inner(inner) {}

    bool Startup() override;
    void Cleanup() override;
    plat::SocketHandle CreateTcp() override;
    bool SetLingerZero(plat::SocketHandle s) override;
    bool SetReceiveTimeout(plat::SocketHandle s, uint32_t ms) override;
    bool SetSendTimeout(plat::SocketHandle s, uint32_t ms) override;
    bool BindAny(plat::SocketHandle s) override;
    bool ResolveHost(const std::string& name, uint32_t& address) override;
    bool ParseAddress(const std::string& text, uint32_t& address) override;
    bool PollReadable(plat::SocketHandle s) override;
    bool Connect(plat::SocketHandle s, uint32_t address, uint16_t port) override;
    int Send(plat::SocketHandle s, const char* data, int length) override;
    int Receive(plat::SocketHandle s, char* buffer, int capacity) override;
    void Close(plat::SocketHandle s) override;
    int LastError() override;
    std::string LocalAddressText(plat::SocketHandle s) override;
    bool ReverseLookup(uint32_t address, std::string& name) override;
    plat::SocketHandle CreateTcp6() override;
    bool ResolveHost6(const std::string& name, std::vector<plat::IPv6Bytes>& addresses) override;
    bool Connect6(plat::SocketHandle s, const plat::IPv6Bytes& address, uint16_t port) override;

protected:
    // Asked before each call of the list is passed on; true makes the call fail without reaching
    // the inner layer (false, kNoSocket or -1, as the call reports failure).
    virtual bool Refuses(ESocketCall) { return false; }

    plat::ISocketApi& Inner;
};
