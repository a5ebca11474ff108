// tests/support/FaultySockets.h — CFaultySockets: an ISocketApi that passes every call to another
// one, except a chosen call, which fails with a chosen error number. For the failures a real
// socket will not produce on demand (no socket, refused options, bind, select). Thread-safe.
#pragma once
#include <map>
#include <mutex>

#include "platform/Socket.h"

enum class ESocketCall {
    Startup, CreateTcp, SetLingerZero, SetReceiveTimeout, SetSendTimeout, BindAny, ResolveHost,
    ParseAddress, PollReadable, Connect, Send, Receive,
};

class CFaultySockets : public plat::ISocketApi {
public:
    explicit CFaultySockets(plat::ISocketApi& inner = plat::SystemSockets()) : Inner(inner) {}

    // The nth call (from 1) of that kind, and every later one when `sticky`, fails; LastError
    // then reports error.
    void Fail(ESocketCall call, int error, int nth = 1, bool sticky = true);
    // How often a call of that kind was made.
    int Calls(ESocketCall call) const;

    bool Startup() override;
    void Cleanup() override { Inner.Cleanup(); }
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
    void Close(plat::SocketHandle s) override { Inner.Close(s); }
    int LastError() override;
    std::string LocalAddressText(plat::SocketHandle s) override { return Inner.LocalAddressText(s); }
    bool ReverseLookup(uint32_t address, std::string& name) override { return Inner.ReverseLookup(address, name); }

private:
    struct CFault {
        int Error = 0;
        int Nth = 1;
        bool Sticky = true;
    };
    // Counts the call; true when it is to fail (its error is then what LastError says).
    bool Injected(ESocketCall call);

    plat::ISocketApi& Inner;
    mutable std::mutex Mutex;
    std::map<ESocketCall, CFault> Faults;  // guarded by Mutex
    std::map<ESocketCall, int> Counts;     // guarded by Mutex
    bool LastInjected = false;             // guarded by Mutex
    int LastInjectedError = 0;             // guarded by Mutex
};
