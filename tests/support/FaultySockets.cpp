// tests/support/FaultySockets.cpp — the fault-injecting socket layer.
#include "support/FaultySockets.h"

void CFaultySockets::Fail(ESocketCall call, int error, int nth, bool sticky) {
    std::lock_guard<std::mutex> lock(Mutex);
    Faults[call] = CFault{error, nth, sticky};
}

int CFaultySockets::Calls(ESocketCall call) const {
    std::lock_guard<std::mutex> lock(Mutex);
    const auto found = Counts.find(call);
    return found == Counts.end() ? 0 : found->second;
}

bool CFaultySockets::Injected(ESocketCall call) {
    std::lock_guard<std::mutex> lock(Mutex);
    const int count = ++Counts[call];
    const auto found = Faults.find(call);
    const bool fails = found != Faults.end() &&
                       (count == found->second.Nth || (found->second.Sticky && count > found->second.Nth));
    LastInjected = fails;
    if (fails) LastInjectedError = found->second.Error;
    return fails;
}

int CFaultySockets::LastError() {
    {
        std::lock_guard<std::mutex> lock(Mutex);
        if (LastInjected) return LastInjectedError;
    }
    return Inner.LastError();
}

bool CFaultySockets::Startup() {
    if (Injected(ESocketCall::Startup)) return false;
    return Inner.Startup();
}

plat::SocketHandle CFaultySockets::CreateTcp() {
    if (Injected(ESocketCall::CreateTcp)) return plat::kNoSocket;
    return Inner.CreateTcp();
}

bool CFaultySockets::SetLingerZero(plat::SocketHandle s) {
    if (Injected(ESocketCall::SetLingerZero)) return false;
    return Inner.SetLingerZero(s);
}

bool CFaultySockets::SetReceiveTimeout(plat::SocketHandle s, uint32_t ms) {
    if (Injected(ESocketCall::SetReceiveTimeout)) return false;
    return Inner.SetReceiveTimeout(s, ms);
}

bool CFaultySockets::SetSendTimeout(plat::SocketHandle s, uint32_t ms) {
    if (Injected(ESocketCall::SetSendTimeout)) return false;
    return Inner.SetSendTimeout(s, ms);
}

bool CFaultySockets::BindAny(plat::SocketHandle s) {
    if (Injected(ESocketCall::BindAny)) return false;
    return Inner.BindAny(s);
}

bool CFaultySockets::ResolveHost(const std::string& name, uint32_t& address) {
    if (Injected(ESocketCall::ResolveHost)) return false;
    return Inner.ResolveHost(name, address);
}

bool CFaultySockets::ParseAddress(const std::string& text, uint32_t& address) {
    if (Injected(ESocketCall::ParseAddress)) return false;
    return Inner.ParseAddress(text, address);
}

bool CFaultySockets::PollReadable(plat::SocketHandle s) {
    if (Injected(ESocketCall::PollReadable)) return false;
    return Inner.PollReadable(s);
}

bool CFaultySockets::Connect(plat::SocketHandle s, uint32_t address, uint16_t port) {
    if (Injected(ESocketCall::Connect)) return false;
    return Inner.Connect(s, address, port);
}

int CFaultySockets::Send(plat::SocketHandle s, const char* data, int length) {
    if (Injected(ESocketCall::Send)) return -1;
    return Inner.Send(s, data, length);
}

int CFaultySockets::Receive(plat::SocketHandle s, char* buffer, int capacity) {
    if (Injected(ESocketCall::Receive)) return -1;
    return Inner.Receive(s, buffer, capacity);
}
