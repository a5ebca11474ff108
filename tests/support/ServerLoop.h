// tests/support/ServerLoop.h — CServerLoop: a listener on 127.0.0.1 port 0 and one thread that
// accepts connections and hands each, one after the other, to a handler. The test thread builds
// and destroys it; the handler runs on the loop's thread.
#pragma once
#include <atomic>
#include <functional>
#include <thread>

#include "support/TestSocket.h"

class CServerLoop {
public:
    // The handler gets each connection and its number (from 0).
    using Handler = std::function<void(CTestConnection& connection, int index)>;

    // ipv6: the listener is on ::1 only instead of 127.0.0.1.
    explicit CServerLoop(Handler handler, bool ipv6 = false);
    // Stops and joins; a handler that is waiting notices the stop within a short slice.
    ~CServerLoop();
    CServerLoop(const CServerLoop&) = delete;
    CServerLoop& operator=(const CServerLoop&) = delete;

    void Stop();
    uint16_t Port() const { return Listener.Port(); }
    int Accepted() const { return AcceptedCount.load(); }
    const std::atomic<bool>& StopFlag() const { return StopRequested; }

    // Every read of a handler gives up after this long: no test can hang on a silent client.
    static constexpr int kReadLimitMs = 10000;

private:
    void Run();

    Handler Serve;
    CTestListener Listener;
    std::atomic<bool> StopRequested{false};
    std::atomic<int> AcceptedCount{0};
    std::thread Thread;
};
