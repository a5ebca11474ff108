// platform/Socket.h — the few blocking TCP calls (IPv4, and IPv6 beside it) the HTTP and SMTP clients make, behind an
// interface so that tests can inject failures that cannot be provoked for real. One
// implementation per system (Winsock, POSIX sockets). Every call may be made from any thread;
// a socket is used by one thread at a time.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/IpAddress.h"

namespace plat {

using SocketHandle = std::intptr_t;
constexpr SocketHandle kNoSocket = -1;

class ISocketApi {
public:
    virtual ~ISocketApi() = default;
    // Starts the socket library (Winsock asks for 2.0, then 1.1, then 1.0); nothing on POSIX.
    // Each successful Startup is matched by one Cleanup.
    virtual bool Startup() = 0;
    virtual void Cleanup() = 0;
    // An IPv4 stream socket; kNoSocket on failure.
    virtual SocketHandle CreateTcp() = 0;
    // Linger on with time 0: closing drops the connection at once.
    virtual bool SetLingerZero(SocketHandle s) = 0;
    // Time-outs of each receive and send call, in milliseconds (0: none).
    virtual bool SetReceiveTimeout(SocketHandle s, uint32_t ms) = 0;
    virtual bool SetSendTimeout(SocketHandle s, uint32_t ms) = 0;
    // Bind to any local address, port 0.
    virtual bool BindAny(SocketHandle s) = 0;
    // Name lookup: the first IPv4 address, host byte order (first octet most significant).
    virtual bool ResolveHost(const std::string& name, uint32_t& address) = 0;
    // The dotted-quad reading of a text (inet_addr); false when it is none.
    virtual bool ParseAddress(const std::string& text, uint32_t& address) = 0;
    // One poll for readability with a zero time-out; false only when the poll itself fails.
    virtual bool PollReadable(SocketHandle s) = 0;
    // Blocking connect to address (host byte order) and port.
    virtual bool Connect(SocketHandle s, uint32_t address, uint16_t port) = 0;
    // One send call: bytes sent, or -1 on error.
    virtual int Send(SocketHandle s, const char* data, int length) = 0;
    // One receive call: bytes received, 0 when the peer closed in order, -1 on error (time-out
    // included).
    virtual int Receive(SocketHandle s, char* buffer, int capacity) = 0;
    virtual void Close(SocketHandle s) = 0;
    // The system's error number of the last failed call on this thread (WSA codes on Windows).
    virtual int LastError() = 0;
    // The local address of a connected socket as dotted text; empty on failure.
    virtual std::string LocalAddressText(SocketHandle s) = 0;
    // Reverse lookup of an address (host byte order): the official host name.
    virtual bool ReverseLookup(uint32_t address, std::string& name) = 0;

    // IPv6 beside the IPv4 calls above: the options and Send, Receive and Close apply to both.
    // An IPv6 stream socket; kNoSocket on failure.
    virtual SocketHandle CreateTcp6() = 0;
    // Name lookup for IPv6 only: every address the resolver gives, in its order (duplicates of
    // one address dropped). False, with LastError set as ResolveHost sets it, when there is none.
    virtual bool ResolveHost6(const std::string& name, std::vector<IPv6Bytes>& addresses) = 0;
    // Blocking connect of an IPv6 socket to address and port.
    virtual bool Connect6(SocketHandle s, const IPv6Bytes& address, uint16_t port) = 0;
};

ISocketApi& SystemSockets();

// True when the error number means a receive or send time-out ran out.
bool IsTimeoutError(int error);
// The error number a receive or send time-out leaves (EAGAIN on POSIX, WSAETIMEDOUT on Windows),
// for callers that end a wait by their own clock.
int TimeoutErrorNumber();

}  // namespace plat
