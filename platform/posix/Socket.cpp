// platform/posix/Socket.cpp — ISocketApi on POSIX sockets.
#include "platform/Socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstring>

namespace plat {
namespace {

int Fd(SocketHandle s) { return static_cast<int>(s); }

// Splits milliseconds into seconds and microseconds. For example, 2500 becomes 2 s and 500000 µs.
// A value of 0 gives a zero timeval, which for SO_RCVTIMEO and SO_SNDTIMEO means the call never
// times out.
timeval ToTimeval(uint32_t ms) {
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(ms / 1000);
    tv.tv_usec = static_cast<suseconds_t>((ms % 1000) * 1000);
    return tv;
}

// The stream addresses of name in family (AF_INET or AF_INET6), for freeaddrinfo; nullptr when
// there are none, with errno a number a caller can show: the resolver's own code (negated by
// getaddrinfo's convention), or errno itself for EAI_SYSTEM.
addrinfo* LookUp(const std::string& name, int family) {
    // An empty name returns before getaddrinfo runs, so errno is left as it was.
    if (name.empty()) return nullptr;
    addrinfo hints{};
    hints.ai_family = family;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int rc = ::getaddrinfo(name.c_str(), nullptr, &hints, &found);
    if (rc == 0 && found != nullptr) return found;
    // getaddrinfo may hand back a list even when it reports an error or gives no result, so that
    // list is freed before returning.
    if (found != nullptr) ::freeaddrinfo(found);
    // A negative resolver code such as -2 becomes 2, so callers always see a positive number, as
    // they do with errno.
    errno = rc == EAI_SYSTEM ? errno : (rc < 0 ? -rc : rc);
    return nullptr;
}

class CPosixSockets : public ISocketApi {
public:
    // POSIX sockets need no library start or stop, so both calls do nothing and callers can keep
    // the pairing the interface asks for.
    bool Startup() override { return true; }
    void Cleanup() override {}

    SocketHandle CreateTcp() override {
        const int fd = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        return fd < 0 ? kNoSocket : static_cast<SocketHandle>(fd);
    }

    // With linger on and 0 seconds, close resets the connection at once and drops any unsent data
    // instead of ending it with an orderly shutdown.
    bool SetLingerZero(SocketHandle s) override {
        linger value{};
        value.l_onoff = 1;
        value.l_linger = 0;
        return ::setsockopt(Fd(s), SOL_SOCKET, SO_LINGER, &value, sizeof value) == 0;
    }

    // Once this timeout runs out, a receive fails with EAGAIN or EWOULDBLOCK, which IsTimeoutError
    // accepts.
    bool SetReceiveTimeout(SocketHandle s, uint32_t ms) override {
        const timeval tv = ToTimeval(ms);
        return ::setsockopt(Fd(s), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) == 0;
    }

    bool SetSendTimeout(SocketHandle s, uint32_t ms) override {
        const timeval tv = ToTimeval(ms);
        return ::setsockopt(Fd(s), SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv) == 0;
    }

    // Port 0 lets the system pick a free local port, and INADDR_ANY accepts any local interface.
    bool BindAny(SocketHandle s) override {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_ANY);
        local.sin_port = 0;
        return ::bind(Fd(s), reinterpret_cast<sockaddr*>(&local), sizeof local) == 0;
    }

    bool ResolveHost(const std::string& name, uint32_t& address) override {
        addrinfo* found = LookUp(name, AF_INET);
        if (found == nullptr) return false;
        address = ntohl(reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr.s_addr);
        ::freeaddrinfo(found);
        return true;
    }

    bool ParseAddress(const std::string& text, uint32_t& address) override {
        in_addr parsed{};
        // inet_aton also accepts shortened forms. For example, "10.1" reads as 10.0.0.1. It
        // returns 0 for text it cannot read.
        if (text.empty() || ::inet_aton(text.c_str(), &parsed) == 0) return false;
        address = ntohl(parsed.s_addr);
        return true;
    }

    bool PollReadable(SocketHandle s) override {
        if (Fd(s) >= FD_SETSIZE) return true;  // select cannot watch it; the poll matters not
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(Fd(s), &readable);
        timeval zero{};
        // The zero timeout makes select return at once. The result is true whenever select
        // succeeds, whether or not data is waiting, and false only when select itself fails.
        return ::select(Fd(s) + 1, &readable, nullptr, nullptr, &zero) >= 0;
    }

    bool Connect(SocketHandle s, uint32_t address, uint16_t port) override {
        sockaddr_in remote{};
        remote.sin_family = AF_INET;
        remote.sin_addr.s_addr = htonl(address);
        remote.sin_port = htons(port);
        int rc;
        // An interrupted connect is tried again. Any other failure returns false and leaves errno
        // for LastError.
        do {
            rc = ::connect(Fd(s), reinterpret_cast<sockaddr*>(&remote), sizeof remote);
        } while (rc != 0 && errno == EINTR);
        return rc == 0;
    }

    int Send(SocketHandle s, const char* data, int length) override {
        ssize_t n;
        do {
            // MSG_NOSIGNAL makes a send to a closed peer fail with EPIPE instead of raising
            // SIGPIPE, which would end the process by default. The count returned may be smaller
            // than length.
            n = ::send(Fd(s), data, static_cast<size_t>(length), MSG_NOSIGNAL);
        } while (n < 0 && errno == EINTR);
        return n < 0 ? -1 : static_cast<int>(n);
    }

    int Receive(SocketHandle s, char* buffer, int capacity) override {
        ssize_t n;
        do {
            n = ::recv(Fd(s), buffer, static_cast<size_t>(capacity), 0);
        } while (n < 0 && errno == EINTR);
        // A result of 0 means the peer closed in order. A result of -1 means an error or an
        // expired SO_RCVTIMEO, with the reason in errno.
        return n < 0 ? -1 : static_cast<int>(n);
    }

    void Close(SocketHandle s) override {
        // kNoSocket is never passed to close.
        if (s != kNoSocket) ::close(Fd(s));
    }

    // errno belongs to the calling thread and is overwritten by later failing calls, so this must
    // be read right after the failing call.
    int LastError() override { return errno; }

    std::string LocalAddressText(SocketHandle s) override {
        sockaddr_in local{};
        socklen_t length = sizeof local;
        if (::getsockname(Fd(s), reinterpret_cast<sockaddr*>(&local), &length) != 0) return std::string();
        char text[INET_ADDRSTRLEN] = {};
        if (::inet_ntop(AF_INET, &local.sin_addr, text, sizeof text) == nullptr) return std::string();
        return text;
    }

    SocketHandle CreateTcp6() override {
        const int fd = ::socket(AF_INET6, SOCK_STREAM, IPPROTO_TCP);
        return fd < 0 ? kNoSocket : static_cast<SocketHandle>(fd);
    }

    bool ResolveHost6(const std::string& name, std::vector<IPv6Bytes>& addresses) override {
        // The list is cleared first, so a failed lookup always leaves it empty.
        addresses.clear();
        addrinfo* found = LookUp(name, AF_INET6);
        if (found == nullptr) return false;
        for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
            // Entries of another family, or ones too short to hold a sockaddr_in6, are skipped.
            if (a->ai_family != AF_INET6 || a->ai_addrlen < sizeof(sockaddr_in6)) continue;
            const in6_addr& raw = reinterpret_cast<const sockaddr_in6*>(a->ai_addr)->sin6_addr;
            IPv6Bytes address{};
            std::memcpy(address.data(), raw.s6_addr, address.size());
            bool seen = false;
            // The resolver can list the same address more than once. The linear scan keeps only
            // the first copy and preserves the resolver's order.
            for (const IPv6Bytes& known : addresses) seen = seen || known == address;
            if (!seen) addresses.push_back(address);
        }
        ::freeaddrinfo(found);
        // When every entry was skipped, errno is set to the positive not-found code, following the
        // same rule as LookUp.
        if (addresses.empty()) errno = EAI_NONAME < 0 ? -EAI_NONAME : EAI_NONAME;
        return !addresses.empty();
    }

    bool Connect6(SocketHandle s, const IPv6Bytes& address, uint16_t port) override {
        sockaddr_in6 remote{};
        remote.sin6_family = AF_INET6;
        std::memcpy(remote.sin6_addr.s6_addr, address.data(), address.size());
        remote.sin6_port = htons(port);
        int rc;
        do {
            rc = ::connect(Fd(s), reinterpret_cast<sockaddr*>(&remote), sizeof remote);
        } while (rc != 0 && errno == EINTR);
        return rc == 0;
    }

    bool ReverseLookup(uint32_t address, std::string& name) override {
        sockaddr_in remote{};
        remote.sin_family = AF_INET;
        remote.sin_addr.s_addr = htonl(address);
        char host[NI_MAXHOST] = {};
        // NI_NAMEREQD makes the lookup fail when no name is registered, instead of returning the
        // address as numeric text.
        if (::getnameinfo(reinterpret_cast<sockaddr*>(&remote), sizeof remote, host, sizeof host, nullptr, 0,
                          NI_NAMEREQD) != 0)
            return false;
        name = host;
        return true;
    }
};

}  // namespace

ISocketApi& SystemSockets() {
    // The function-local static is built on the first call, without races under C++11 rules. Every
    // caller shares this one object.
    static CPosixSockets sockets;
    return sockets;
}

bool IsTimeoutError(int error) {
    // An expired SO_RCVTIMEO or SO_SNDTIMEO gives EAGAIN or EWOULDBLOCK, which may be the same
    // number. ETIMEDOUT comes from a connect that gives up.
    return error == EAGAIN || error == EWOULDBLOCK || error == ETIMEDOUT;
}

int TimeoutErrorNumber() {
    return EAGAIN;
}

}  // namespace plat
