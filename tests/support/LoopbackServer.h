// tests/support/LoopbackServer.h — CLoopbackServer: an HTTP peer on 127.0.0.1 with a reply per
// connection that records the exact bytes it receives. Built and read by the test thread; serves on its own thread.
#pragma once
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "support/ServerLoop.h"

// What the server does with a connection once it has replied.
enum class EAfterReply {
    Close,     // orderly close
    Reset,     // SO_LINGER 0 close: the peer sees a reset
    KeepOpen,  // hold it until the peer closes (bounded), recording what still arrives
};

class CLoopbackServer {
public:
    // HTTP: connection k reads one request (up to its empty line) and gets replies[k] (the last
    // reply again for later connections), then `after`.
    // ipv6: listens on ::1 only (and Url names "[::1]") instead of 127.0.0.1.
    explicit CLoopbackServer(std::vector<std::string> replies, EAfterReply after = EAfterReply::Close,
                             bool ipv6 = false);
    ~CLoopbackServer();

    uint16_t Port() const { return Loop->Port(); }
    // "http://127.0.0.1:<port>" + path ("http://[::1]:<port>" for IPv6).
    std::string Url(const std::string& path = "/") const;
    // Every byte received, all connections in order.
    std::string Received() const;
    // The bytes received on each connection.
    std::vector<std::string> Requests() const;
    int Connections() const { return Loop->Accepted(); }
    // Polls until count connections have been served completely, or timeoutMs pass.
    bool WaitForServed(int count, int timeoutMs) const;

private:
    void Serve(CTestConnection& connection, int index);

    std::vector<std::string> Replies;
    EAfterReply After;
    bool IPv6;
    mutable std::mutex Mutex;
    std::vector<std::string> Received_;  // guarded by Mutex
    int Served = 0;                      // guarded by Mutex
    std::unique_ptr<CServerLoop> Loop;   // last: stops before the rest goes
};

// Polls a condition against a deadline (no sleeping for synchronisation beyond a short yield).
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs);
