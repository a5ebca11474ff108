// tests/support/ServerLoop.cpp — the accept loop of the loopback servers.
#include "support/ServerLoop.h"

namespace {

// How often the accept loop looks at the stop flag.
constexpr int kAcceptSliceMs = 50;

}  // namespace

CServerLoop::CServerLoop(Handler handler, bool ipv6) : Serve(std::move(handler)), Listener(ipv6) {
    Thread = std::thread([this] { Run(); });
}

CServerLoop::~CServerLoop() {
    Stop();
}

void CServerLoop::Stop() {
    StopRequested.store(true);
    if (Thread.joinable()) Thread.join();
}

void CServerLoop::Run() {
    int index = 0;
    while (!StopRequested.load()) {
        const std::intptr_t handle = Listener.Accept(kAcceptSliceMs);
        if (handle == -1) continue;
        CTestConnection connection(handle, StopRequested);
        AcceptedCount.fetch_add(1);
        Serve(connection, index++);
    }
}
