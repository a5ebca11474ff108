// tests/support/ForwardingSockets.cpp — every call passed on, unless the layer refuses it.
#include "support/ForwardingSockets.h"

bool CForwardingSockets::Startup() {
    // Refuses is asked first, and a refused call never reaches Inner. Refuses is asked on every
    // call, even one the inner layer would fail anyway, so counting layers see them all.
    return !Refuses(ESocketCall::Startup) && Inner.Startup();
}

void CForwardingSockets::Cleanup() {
    // Cleanup is not asked about, so it always reaches the inner layer, as do Close, LastError and
    // the address texts below.
    Inner.Cleanup();
}

plat::SocketHandle CForwardingSockets::CreateTcp() {
    // A refused create reports kNoSocket, and no socket is made.
    return Refuses(ESocketCall::CreateTcp) ? plat::kNoSocket : Inner.CreateTcp();
}

bool CForwardingSockets::SetLingerZero(plat::SocketHandle s) {
    return !Refuses(ESocketCall::SetLingerZero) && Inner.SetLingerZero(s);
}

bool CForwardingSockets::SetReceiveTimeout(plat::SocketHandle s, uint32_t ms) {
    return !Refuses(ESocketCall::SetReceiveTimeout) && Inner.SetReceiveTimeout(s, ms);
}

bool CForwardingSockets::SetSendTimeout(plat::SocketHandle s, uint32_t ms) {
    return !Refuses(ESocketCall::SetSendTimeout) && Inner.SetSendTimeout(s, ms);
}

bool CForwardingSockets::BindAny(plat::SocketHandle s) {
    return !Refuses(ESocketCall::BindAny) && Inner.BindAny(s);
}

bool CForwardingSockets::ResolveHost(const std::string& name, uint32_t& address) {
    return !Refuses(ESocketCall::ResolveHost) && Inner.ResolveHost(name, address);
}

bool CForwardingSockets::ParseAddress(const std::string& text, uint32_t& address) {
    return !Refuses(ESocketCall::ParseAddress) && Inner.ParseAddress(text, address);
}

bool CForwardingSockets::PollReadable(plat::SocketHandle s) {
    return !Refuses(ESocketCall::PollReadable) && Inner.PollReadable(s);
}

bool CForwardingSockets::Connect(plat::SocketHandle s, uint32_t address, uint16_t port) {
    return !Refuses(ESocketCall::Connect) && Inner.Connect(s, address, port);
}

int CForwardingSockets::Send(plat::SocketHandle s, const char* data, int length) {
    // Send and Receive report refusal as -1, the same as a failed transfer.
    return Refuses(ESocketCall::Send) ? -1 : Inner.Send(s, data, length);
}

int CForwardingSockets::Receive(plat::SocketHandle s, char* buffer, int capacity) {
    return Refuses(ESocketCall::Receive) ? -1 : Inner.Receive(s, buffer, capacity);
}

void CForwardingSockets::Close(plat::SocketHandle s) {
    Inner.Close(s);
}

int CForwardingSockets::LastError() {
    // Only the inner layer's error is given here. A layer that refuses calls overrides this to
    // report its own error.
    return Inner.LastError();
}

std::string CForwardingSockets::LocalAddressText(plat::SocketHandle s) {
    return Inner.LocalAddressText(s);
}

bool CForwardingSockets::ReverseLookup(uint32_t address, std::string& name) {
    return Inner.ReverseLookup(address, name);
}

plat::SocketHandle CForwardingSockets::CreateTcp6() {
    return Refuses(ESocketCall::CreateTcp6) ? plat::kNoSocket : Inner.CreateTcp6();
}

bool CForwardingSockets::ResolveHost6(const std::string& name, std::vector<plat::IPv6Bytes>& addresses) {
    // The list is cleared on refusal so the caller sees no addresses left from an earlier call.
    if (Refuses(ESocketCall::ResolveHost6)) {
        addresses.clear();
        return false;
    }
    return Inner.ResolveHost6(name, addresses);
}

bool CForwardingSockets::Connect6(plat::SocketHandle s, const plat::IPv6Bytes& address, uint16_t port) {
    return !Refuses(ESocketCall::Connect6) && Inner.Connect6(s, address, port);
}
