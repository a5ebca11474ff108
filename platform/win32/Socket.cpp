// platform/win32/Socket.cpp — ISocketApi on Winsock 2.
#include "platform/Socket.h"

#include <winsock2.h>
#include <ws2tcpip.h>

namespace plat {
namespace {

// The SocketHandle value is the Winsock SOCKET, converted back without any change.
SOCKET Sock(SocketHandle s) { return static_cast<SOCKET>(s); }

// The stream addresses of name in family (AF_INET or AF_INET6), for freeaddrinfo; nullptr when
// there are none, with the resolver's code as the last socket error.
addrinfo* LookUp(const std::string& name, int family) {
    // An empty name never reaches the resolver; it fails with WSAHOST_NOT_FOUND.
    if (name.empty()) {
        WSASetLastError(WSAHOST_NOT_FOUND);
        return nullptr;
    }
    addrinfo hints{};
    hints.ai_family = family;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // No service name is given, so every result has port 0; Connect and Connect6 set the port
    // themselves.
    const int rc = ::getaddrinfo(name.c_str(), nullptr, &hints, &found);
    if (rc == 0 && found != nullptr) return found;
    if (found != nullptr) ::freeaddrinfo(found);
    // getaddrinfo returns a Winsock error code, which is stored so that LastError reports why the
    // lookup failed.
    WSASetLastError(rc != 0 ? rc : WSAHOST_NOT_FOUND);
    return nullptr;
}

class CWinsockSockets : public ISocketApi {
public:
    bool Startup() override {
        // Ask for 2.0, then 1.1, then 1.0; every refused attempt is matched by a cleanup.
        const WORD versions[] = {MAKEWORD(2, 0), MAKEWORD(1, 1), MAKEWORD(1, 0)};
        for (WORD version : versions) {
            WSADATA data;
            if (WSAStartup(version, &data) == 0) return true;
            WSACleanup();
        }
        return false;
    }

    void Cleanup() override { WSACleanup(); }

    SocketHandle CreateTcp() override {
        const SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        // An IPv4 TCP socket, or kNoSocket on failure, with the reason left in LastError.
        return s == INVALID_SOCKET ? kNoSocket : static_cast<SocketHandle>(s);
    }

    bool SetLingerZero(SocketHandle s) override {
        linger value{};
        value.l_onoff = 1;
        // A linger time of 0 makes closesocket reset the connection at once instead of closing it
        // gracefully.
        value.l_linger = 0;
        return ::setsockopt(Sock(s), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&value), sizeof value) == 0;
    }

    bool SetReceiveTimeout(SocketHandle s, uint32_t ms) override {
        // With this set, recv fails with WSAETIMEDOUT once ms pass with no data.
        const DWORD value = ms;  // Winsock takes a DWORD of milliseconds
        return ::setsockopt(Sock(s), SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&value), sizeof value) == 0;
    }

    bool SetSendTimeout(SocketHandle s, uint32_t ms) override {
        const DWORD value = ms;
        return ::setsockopt(Sock(s), SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&value), sizeof value) == 0;
    }

    bool BindAny(SocketHandle s) override {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_ANY);
        // Port 0 with INADDR_ANY lets the system pick the local port and interface.
        local.sin_port = 0;
        return ::bind(Sock(s), reinterpret_cast<sockaddr*>(&local), sizeof local) == 0;
    }

    bool ResolveHost(const std::string& name, uint32_t& address) override {
        addrinfo* found = LookUp(name, AF_INET);
        if (found == nullptr) return false;
        // Only the first result is used. The address is converted to host byte order, which
        // Connect expects.
        address = ntohl(reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr.s_addr);
        ::freeaddrinfo(found);
        return true;
    }

    bool ParseAddress(const std::string& text, uint32_t& address) override {
        if (text.empty()) return false;
        const unsigned long parsed = ::inet_addr(text.c_str());
        if (parsed == INADDR_NONE) return false;
        // Host byte order, matching the results of ResolveHost.
        address = ntohl(parsed);
        return true;
    }

    bool PollReadable(SocketHandle s) override {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(Sock(s), &readable);
        // A zeroed timeval makes select return at once instead of waiting.
        timeval zero{};
        return ::select(0, &readable, nullptr, nullptr, &zero) != SOCKET_ERROR;
    }

    bool Connect(SocketHandle s, uint32_t address, uint16_t port) override {
        sockaddr_in remote{};
        remote.sin_family = AF_INET;
        remote.sin_addr.s_addr = htonl(address);
        remote.sin_port = htons(port);
        // A blocking connect, limited only by the system's own connection timeout.
        return ::connect(Sock(s), reinterpret_cast<sockaddr*>(&remote), sizeof remote) == 0;
    }

    int Send(SocketHandle s, const char* data, int length) override {
        const int n = ::send(Sock(s), data, length, 0);
        // The number of bytes accepted, which may be fewer than length, or -1 with the reason in
        // LastError.
        return n == SOCKET_ERROR ? -1 : n;
    }

    int Receive(SocketHandle s, char* buffer, int capacity) override {
        const int n = ::recv(Sock(s), buffer, capacity, 0);
        // 0 means the peer closed the connection; -1 is an error, including a receive timeout.
        return n == SOCKET_ERROR ? -1 : n;
    }

    void Close(SocketHandle s) override {
        // kNoSocket is ignored, so Close is safe to call on a socket that was never created.
        if (s != kNoSocket) ::closesocket(Sock(s));
    }

    int LastError() override { return WSAGetLastError(); }

    std::string LocalAddressText(SocketHandle s) override {
        sockaddr_in local{};
        int length = sizeof local;
        if (::getsockname(Sock(s), reinterpret_cast<sockaddr*>(&local), &length) != 0) return std::string();
        // inet_ntoa returns a buffer shared by the thread, so its text is copied into the string
        // at once.
        const char* text = ::inet_ntoa(local.sin_addr);
        return text ? std::string(text) : std::string();
    }

    SocketHandle CreateTcp6() override {
        const SOCKET s = ::socket(AF_INET6, SOCK_STREAM, IPPROTO_TCP);
        return s == INVALID_SOCKET ? kNoSocket : static_cast<SocketHandle>(s);
    }

    // Collects the distinct IPv6 addresses in the resolver's order; a repeated address keeps only
    // its first position.
    bool ResolveHost6(const std::string& name, std::vector<IPv6Bytes>& addresses) override {
        addresses.clear();
        addrinfo* found = LookUp(name, AF_INET6);
        if (found == nullptr) return false;
        for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
            // Entries that are not IPv6, or are too short for sockaddr_in6, are skipped.
            if (a->ai_family != AF_INET6 || a->ai_addrlen < sizeof(sockaddr_in6)) continue;
            const IN6_ADDR& raw = reinterpret_cast<const sockaddr_in6*>(a->ai_addr)->sin6_addr;
            IPv6Bytes address{};
            for (size_t i = 0; i < address.size(); ++i) address[i] = raw.u.Byte[i];
            bool seen = false;
            for (const IPv6Bytes& known : addresses) seen = seen || known == address;
            if (!seen) addresses.push_back(address);
        }
        ::freeaddrinfo(found);
        // When every entry was skipped, the call fails with the same error as an unknown host.
        if (addresses.empty()) WSASetLastError(WSAHOST_NOT_FOUND);
        return !addresses.empty();
    }

    bool Connect6(SocketHandle s, const IPv6Bytes& address, uint16_t port) override {
        sockaddr_in6 remote{};
        remote.sin6_family = AF_INET6;
        // The flow information and scope id stay zero, so only the address and the port are set.
        for (size_t i = 0; i < address.size(); ++i) remote.sin6_addr.u.Byte[i] = address[i];
        remote.sin6_port = htons(port);
        return ::connect(Sock(s), reinterpret_cast<sockaddr*>(&remote), sizeof remote) == 0;
    }

    bool ReverseLookup(uint32_t address, std::string& name) override {
        const u_long netAddress = htonl(address);
        // The address goes in as its 4 bytes in network order.
        const hostent* entry = ::gethostbyaddr(reinterpret_cast<const char*>(&netAddress), 4, AF_INET);
        if (entry == nullptr || entry->h_name == nullptr) return false;
        name = entry->h_name;
        return true;
    }
};

}  // namespace

ISocketApi& SystemSockets() {
    // One shared instance, built on first use and returned by reference.
    static CWinsockSockets sockets;
    return sockets;
}

bool IsTimeoutError(int error) {
    // WSAETIMEDOUT is what a receive or send timeout set above reports.
    return error == WSAETIMEDOUT;
}

int TimeoutErrorNumber() {
    return WSAETIMEDOUT;
}

}  // namespace plat
