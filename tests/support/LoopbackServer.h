// tests/support/LoopbackServer.h — CLoopbackServer: a scripted peer on 127.0.0.1 that records the
// exact bytes it receives. Built and read by the test thread; serves on its own thread.
#pragma once
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "support/ServerLoop.h"

// One step of a dialogue: read until the bytes received since the previous step hold Terminator
// (nothing is read when it is empty), then send Reply (nothing when empty).
struct CScriptStep {
    std::string Terminator;
    std::string Reply;
};

// What the server does with a connection once its script is done.
enum class EAfterReply {
    Close,     // orderly close
    Reset,     // SO_LINGER 0 close: the peer sees a reset
    KeepOpen,  // hold it until the peer closes (bounded), recording what still arrives
};

class CLoopbackServer {
public:
    // HTTP: connection k reads one request (up to its empty line) and gets replies[k] (the last
    // reply again for later connections), then `after`.
    explicit CLoopbackServer(std::vector<std::string> replies, EAfterReply after = EAfterReply::Close);
    // A dialogue (SMTP and the like): every connection runs all steps, then `after`.
    static std::unique_ptr<CLoopbackServer> Dialogue(std::vector<CScriptStep> steps,
                                                     EAfterReply after = EAfterReply::Close);
    ~CLoopbackServer();

    uint16_t Port() const { return Loop->Port(); }
    // "http://127.0.0.1:<port>" + path.
    std::string Url(const std::string& path = "/") const;
    // Every byte received, all connections in order.
    std::string Received() const;
    // The bytes received on each connection.
    std::vector<std::string> Requests() const;
    int Connections() const { return Loop->Accepted(); }
    // Polls until count connections have been served completely, or timeoutMs pass.
    bool WaitForServed(int count, int timeoutMs) const;

private:
    CLoopbackServer(std::vector<std::vector<CScriptStep>> scripts, EAfterReply after);
    void Serve(CTestConnection& connection, int index);

    std::vector<std::vector<CScriptStep>> Scripts;
    EAfterReply After;
    mutable std::mutex Mutex;
    std::vector<std::string> Received_;  // guarded by Mutex
    int Served = 0;                      // guarded by Mutex
    std::unique_ptr<CServerLoop> Loop;   // last: stops before the rest goes
};

// Polls a condition against a deadline (no sleeping for synchronisation beyond a short yield).
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs);
