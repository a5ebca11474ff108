// tests/support/TestSocket.h — the server side of loopback tests: a listener on 127.0.0.1 port 0
// and accepted connections, with bounded waits. Used by the servers' own threads.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

// One accepted (or outgoing) TCP connection. Every wait is bounded and gives up early when the
// stop flag is raised.
class CTestConnection {
public:
    CTestConnection(std::intptr_t handle, const std::atomic<bool>& stop);
    ~CTestConnection();
    CTestConnection(const CTestConnection&) = delete;
    CTestConnection& operator=(const CTestConnection&) = delete;

    // Opens a connection to 127.0.0.1:port (used by the proxy); Valid() tells whether it worked.
    static CTestConnection* ConnectLoopback(uint16_t port, const std::atomic<bool>& stop);
    bool Valid() const { return Handle != -1; }
    // The owner of the connection asked its servers to stop.
    bool Stopping() const { return Stop.load(); }
    const std::atomic<bool>& StopFlag() const { return Stop; }

    // Appends what arrives within waitMs to `into`. >0 bytes read, 0 peer closed, -1 error,
    // -2 nothing arrived in time (or stop was raised).
    int ReadSome(std::string& into, int waitMs);
    // Reads until `into` contains `terminator` (from position `from`), the peer closes, or
    // totalMs pass. True when the terminator was seen.
    bool ReadUntil(std::string& into, const std::string& terminator, int totalMs, size_t from = 0);
    // Sends all bytes; false when the peer went away.
    bool SendAll(const char* data, size_t length);
    bool SendAll(const std::string& data) { return SendAll(data.data(), data.size()); }
    // Waits until the peer closes (or totalMs pass, or stop), discarding what arrives.
    void WaitForPeerClose(int totalMs);
    // An orderly close (FIN).
    void Close();
    // A reset: SO_LINGER with time 0, then close.
    void Reset();

private:
    std::intptr_t Handle;
    const std::atomic<bool>& Stop;
};

// A listening socket on 127.0.0.1 (or on ::1 only, for IPv6), port chosen by the system.
class CTestListener {
public:
    explicit CTestListener(bool ipv6 = false);
    ~CTestListener();
    CTestListener(const CTestListener&) = delete;
    CTestListener& operator=(const CTestListener&) = delete;

    bool Valid() const { return Handle != -1; }
    uint16_t Port() const { return BoundPort; }
    // An accepted handle, or -1 when none came within waitMs.
    std::intptr_t Accept(int waitMs);

private:
    std::intptr_t Handle = -1;
    uint16_t BoundPort = 0;
};

// Binds 127.0.0.1 port 0, reads the port and closes: a port on which nothing listens.
uint16_t UnusedLoopbackPort();
