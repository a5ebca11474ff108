// tests/support/TestSocket.cpp — loopback server sockets for tests, on Winsock or POSIX sockets.
#include "support/TestSocket.h"

#include <chrono>

#include "platform/Socket.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
using NativeSocket = SOCKET;
using SockLen = int;
// Winsock raises no signal when sending to a closed peer.
constexpr int kSendFlags = 0;
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>
using NativeSocket = int;
using SockLen = socklen_t;
// MSG_NOSIGNAL turns a send to a closed peer into an error return instead of SIGPIPE, so SendAll
// just returns false.
constexpr int kSendFlags = MSG_NOSIGNAL;
#endif

namespace {

// Waits are cut into slices so that a raised stop flag is noticed promptly.
constexpr int kSliceMs = 50;

// Handles travel as intptr_t so that a Winsock SOCKET and a POSIX int both fit, with -1 meaning
// none.
NativeSocket Native(std::intptr_t handle) { return static_cast<NativeSocket>(handle); }

void CloseNative(std::intptr_t handle) {
#ifdef _WIN32
    ::closesocket(Native(handle));
#else
    ::close(Native(handle));
#endif
}

// 1 readable, 0 not within waitMs, -1 error.
int WaitReadable(std::intptr_t handle, int waitMs) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(Native(handle), &readable);
    timeval tv{};
    // The wait is split into seconds and microseconds, e.g. 1250 ms gives 1 s and 250000 µs.
    tv.tv_sec = waitMs / 1000;
    tv.tv_usec = (waitMs % 1000) * 1000;
    // POSIX wants the highest descriptor plus one as the first argument; Winsock ignores it.
    const int rc = ::select(static_cast<int>(Native(handle)) + 1, &readable, nullptr, nullptr, &tv);
    return rc < 0 ? -1 : (rc > 0 ? 1 : 0);
}

using Clock = std::chrono::steady_clock;

int MsLeft(Clock::time_point deadline) {
    // This turns negative once the deadline has passed, and callers treat anything up to 0 as
    // expired.
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
}

}  // namespace

CTestConnection::CTestConnection(std::intptr_t handle, const std::atomic<bool>& stop) : Handle(handle), Stop(stop) {}

CTestConnection::~CTestConnection() {
    Close();
}

// Always returns a new object that the caller owns. A failed socket or connect gives an object
// whose handle is -1.
CTestConnection* CTestConnection::ConnectLoopback(uint16_t port, const std::atomic<bool>& stop) {
    const NativeSocket s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    std::intptr_t handle = static_cast<std::intptr_t>(s);
#ifdef _WIN32
    // On Windows INVALID_SOCKET is an unsigned value, so it is mapped to -1 explicitly.
    if (s == INVALID_SOCKET) handle = -1;
#endif
    if (handle != -1) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(port);
        if (::connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
            CloseNative(handle);
            handle = -1;
        }
    }
    return new CTestConnection(handle, stop);
}

int CTestConnection::ReadSome(std::string& into, int waitMs) {
    if (Handle == -1) return -1;
    // The deadline is fixed once. Each wait lasts at most one slice, e.g. waitMs 120 gives waits
    // of 50, 50 and 20 ms unless data comes first.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        if (Stop.load()) return -2;
        const int left = MsLeft(deadline);
        if (left <= 0) return -2;
        const int ready = WaitReadable(Handle, left < kSliceMs ? left : kSliceMs);
        if (ready < 0) return -1;
        // A slice passed quietly, so the loop checks the stop flag and the deadline again.
        if (ready == 0) continue;
        char buffer[16384];
        // One recv after readiness, which may return fewer bytes than the peer sent.
        const int n = static_cast<int>(::recv(Native(Handle), buffer, sizeof buffer, 0));
        if (n > 0) into.append(buffer, static_cast<size_t>(n));
        // A recv of 0 is an orderly close and is passed on as 0.
        return n < 0 ? -1 : n;
    }
}

bool CTestConnection::ReadUntil(std::string& into, const std::string& terminator, int totalMs, size_t from) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(totalMs);
    for (;;) {
        // This is checked before any read, so a terminator already in `into` returns at once.
        // `from` skips text that an earlier exchange left there.
        if (into.find(terminator, from) != std::string::npos) return true;
        const int left = MsLeft(deadline);
        if (left <= 0) return false;
        // A close, an error, the stop flag or the deadline ends the wait.
        if (ReadSome(into, left) <= 0) return into.find(terminator, from) != std::string::npos;
    }
}

bool CTestConnection::SendAll(const char* data, size_t length) {
    if (Handle == -1) return false;
    while (length > 0) {
        if (Stop.load()) return false;
        // Chunks are capped at 1 MiB so each length fits the int that send takes.
        const int chunk = length > (1u << 20) ? (1 << 20) : static_cast<int>(length);
        const int n = static_cast<int>(::send(Native(Handle), data, chunk, kSendFlags));
        // A partial send only advances the pointer; 0 or an error ends the send.
        if (n <= 0) return false;
        data += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

void CTestConnection::WaitForPeerClose(int totalMs) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(totalMs);
    std::string discard;
    for (;;) {
        const int left = MsLeft(deadline);
        if (left <= 0) return;
        const int n = ReadSome(discard, left);
        // A -2 from a quiet wait loops on until the deadline; a close, an error or stop returns.
        if (n == 0 || n == -1 || Stop.load()) return;
        discard.clear();
    }
}

void CTestConnection::Close() {
    if (Handle == -1) return;
    CloseNative(Handle);
    Handle = -1;
}

void CTestConnection::Reset() {
    if (Handle == -1) return;
    // l_onoff 1 with l_linger 0 makes the close send RST instead of FIN.
    linger value{};
    value.l_onoff = 1;
    value.l_linger = 0;
    ::setsockopt(Native(Handle), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&value), sizeof value);
    Close();
}

CTestListener::CTestListener(bool ipv6) {
    // Startup pairs with the Cleanup in the destructor, which also runs when creating the socket
    // fails.
    plat::SystemSockets().Startup();
    const NativeSocket s = ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM, IPPROTO_TCP);
#ifdef _WIN32
    if (s == INVALID_SOCKET) return;
#else
    if (s < 0) return;
#endif
    // sockaddr_storage holds either address family. Its port stays 0, so the system picks one.
    sockaddr_storage local{};
    SockLen length = 0;
    if (ipv6) {
        // ::1 and nothing else: a client that falls back to IPv4 finds no one here.
        const int only = 1;
        ::setsockopt(s, IPPROTO_IPV6, IPV6_V6ONLY, reinterpret_cast<const char*>(&only), sizeof only);
        auto* local6 = reinterpret_cast<sockaddr_in6*>(&local);
        local6->sin6_family = AF_INET6;
        local6->sin6_addr = in6addr_loopback;
        length = sizeof(sockaddr_in6);
    } else {
        auto* local4 = reinterpret_cast<sockaddr_in*>(&local);
        local4->sin_family = AF_INET;
        local4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        length = sizeof(sockaddr_in);
    }
    // getsockname reads back the port the system chose. On any failure the socket is closed,
    // Handle stays -1 and Port() stays 0.
    if (::bind(s, reinterpret_cast<sockaddr*>(&local), length) != 0 || ::listen(s, 16) != 0 ||
        ::getsockname(s, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
        CloseNative(static_cast<std::intptr_t>(s));
        return;
    }
    Handle = static_cast<std::intptr_t>(s);
    BoundPort = ipv6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&local)->sin6_port)
                     : ntohs(reinterpret_cast<sockaddr_in*>(&local)->sin_port);
}

CTestListener::~CTestListener() {
    if (Handle != -1) CloseNative(Handle);
    plat::SystemSockets().Cleanup();
}

std::intptr_t CTestListener::Accept(int waitMs) {
    // Waiting first keeps accept from blocking, so the server loop can check its stop flag after
    // each slice.
    if (Handle == -1 || WaitReadable(Handle, waitMs) <= 0) return -1;
    const NativeSocket s = ::accept(Native(Handle), nullptr, nullptr);
#ifdef _WIN32
    if (s == INVALID_SOCKET) return -1;
#else
    if (s < 0) return -1;
#endif
    return static_cast<std::intptr_t>(s);
}

uint16_t UnusedLoopbackPort() {
    // The listener is destroyed on return, so nothing listens on the port it reports.
    CTestListener listener;
    return listener.Port();
}
