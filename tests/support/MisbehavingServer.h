// tests/support/MisbehavingServer.h — CMisbehavingServer: an HTTP peer on 127.0.0.1 that breaks
// the rules in one chosen way, for every connection. Built and read by the test thread.
#pragma once
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "support/ServerLoop.h"

enum class EMisbehaviour {
    NeverAnswers,        // reads the request, then stays silent until the client gives up
    ResetsAfterSending,  // sends a reply without Content-Length, then resets the connection
    ClosesWithoutByte,   // reads the request and closes without sending anything
    SendsNulByte,        // a reply whose body holds a NUL byte: "HTTP/1.0 200 OK\r\n\r\nbefore\0after"
    SendsBulk,           // a header and BulkBytes of body without Content-Length, then closes
    Drips,               // a header, then one byte every DripIntervalMs until the client closes
                         // (or the read limit passes: then it closes)
    DripsHead,           // a status line, then the rest of the head one byte every DripIntervalMs,
                         // never ending it, until the client closes (or the read limit passes)
};

class CMisbehavingServer {
public:
    explicit CMisbehavingServer(EMisbehaviour kind, size_t bulkBytes = 50000000, int dripIntervalMs = 100);
    ~CMisbehavingServer();

    uint16_t Port() const { return Loop->Port(); }
    std::string Url(const std::string& path = "/") const;
    // What the clients sent, all connections in order.
    std::string Received() const;
    // Body bytes sent so far (Drips and SendsBulk; DripsHead: the bytes after the status line).
    size_t BodyBytesSent() const;
    // Drips and DripsHead: waits (at most the read limit and a little) until a drip has ended and
    // tells whether the client went away while bytes were still coming, rather than the server
    // giving up at its read limit or being stopped.
    bool ClientLeftWhileDripping() const;

    // The reply ResetsAfterSending sends before its reset.
    static const char kResetReply[];

private:
    void Serve(CTestConnection& connection);

    EMisbehaviour Kind;
    size_t BulkBytes;
    int DripIntervalMs;
    mutable std::mutex Mutex;
    mutable std::condition_variable DripChanged;
    std::string Received_;   // guarded by Mutex
    size_t BodySent = 0;     // guarded by Mutex
    bool DripEnded = false;  // guarded by Mutex
    bool ClientLeft = false; // guarded by Mutex
    std::unique_ptr<CServerLoop> Loop;
};
