// net/MailSocket.h — CMailSocket: a small blocking TCP socket for the SMTP client, on
// plat::ISocketApi, with a time-out on every send and receive, and an optional TLS stream over it
// (from the first byte, or after STARTTLS). One thread.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/Socket.h"
#include "platform/TlsStream.h"

class CMailSocket {
public:
    explicit CMailSocket(plat::ISocketApi& sockets);
    ~CMailSocket();  // closes the socket when it is open
    CMailSocket(const CMailSocket&) = delete;
    CMailSocket& operator=(const CMailSocket&) = delete;

    // A TCP stream socket bound to any local port; false when it cannot be created.
    bool Create();
    // Connects to host (dotted quad, or a name to look up) on port.
    bool Connect(const std::string& host, int port);
    // Sends the whole block; false when a send fails or makes no progress within timeoutMs.
    bool SendAll(const char* data, size_t length, uint32_t timeoutMs);
    bool SendAll(const std::string& text, uint32_t timeoutMs) { return SendAll(text.data(), text.size(), timeoutMs); }
    // One receive of at most capacity bytes waiting at most timeoutMs: bytes received, 0 when the
    // peer closed, -1 on error. TimedOut() tells whether the last failure was the time-out.
    int Receive(char* buffer, int capacity, uint32_t timeoutMs);
    bool TimedOut() const { return LastTimedOut; }
    // The local address of the connection as dotted text; empty when unknown.
    std::string LocalAddressText();
    // The TLS client handshake for host (verified against the system's trust store and that name)
    // over the open connection; from then on every send and receive goes through the stream. Each
    // wait lasts at most timeoutMs and so does the whole handshake. False with TlsFailure() set;
    // after a failure nothing more may be sent on the connection.
    bool StartTls(const std::string& host, int port, uint32_t timeoutMs);
    bool IsSecure() const { return Tls != nullptr && TlsUp; }
    plat::ETlsFailure TlsFailure() const { return Tls ? Tls->Failure() : plat::ETlsFailure::kNone; }
    void Close();
    bool IsOpen() const { return Handle != plat::kNoSocket; }
    plat::ISocketApi& Sockets() { return Api; }

private:
    plat::ISocketApi& Api;
    plat::SocketHandle Handle = plat::kNoSocket;
    bool Started = false;
    bool LastTimedOut = false;
    std::unique_ptr<plat::ITlsStream> Tls;
    bool TlsUp = false;
};
