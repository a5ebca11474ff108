// tests/support/LoopbackProxy.cpp — the forwarding proxy of the proxy-mode tests.
#include "support/LoopbackProxy.h"

#include <chrono>
#include <cstdlib>

namespace {

// This goes to the client when the request cannot be parsed, or the upstream cannot be reached or
// written.
const char kBadGateway[] = "HTTP/1.0 502 Bad Gateway\r\n\r\n";

}  // namespace

CLoopbackProxy::CLoopbackProxy(bool keepClientOpen) : KeepClientOpen(keepClientOpen) {
    // The connection index is ignored, so every client is handled by Serve the same way.
    Loop = std::make_unique<CServerLoop>([this](CTestConnection& c, int) { Serve(c); });
}

CLoopbackProxy::~CLoopbackProxy() {
    // Stop runs before any member is destroyed, so Serve and Tunnel never touch the recorded lists
    // while they are torn down.
    Loop->Stop();
}

std::vector<std::string> CLoopbackProxy::Received() const {
    std::lock_guard<std::mutex> lock(Mutex);
    return Received_;
}

std::vector<std::string> CLoopbackProxy::Forwarded() const {
    std::lock_guard<std::mutex> lock(Mutex);
    return Forwarded_;
}

void CLoopbackProxy::RouteTunnel(const std::string& authority, uint16_t loopbackPort) {
    std::lock_guard<std::mutex> lock(Mutex);
    // The authority is the CONNECT target exactly as written, such as "example.test:443". A later
    // route replaces an earlier one.
    Tunnels[authority] = loopbackPort;
}

std::string CLoopbackProxy::TunnelledFromClients() const {
    std::lock_guard<std::mutex> lock(Mutex);
    return FromClients;
}

void CLoopbackProxy::Tunnel(CTestConnection& client, const std::string& authority) {
    uint16_t port = 0;
    {
        std::lock_guard<std::mutex> lock(Mutex);
        const auto found = Tunnels.find(authority);
        if (found != Tunnels.end()) port = found->second;
    }
    // Port 0 means no route. The client gets a 403, and nothing is connected.
    if (port == 0) {
        client.SendAll("HTTP/1.0 403 Forbidden\r\n\r\n");
        return;
    }
    // The client's stop flag is passed on, so stopping the loop also ends the upstream's waits.
    std::unique_ptr<CTestConnection> upstream(CTestConnection::ConnectLoopback(port, client.StopFlag()));
    // A 502 is also sent when the 200 cannot be delivered. The upstream connection goes away with
    // the unique_ptr on return.
    if (!upstream->Valid() || !client.SendAll("HTTP/1.0 200 Connection established\r\n\r\n")) {
        client.SendAll(kBadGateway);
        return;
    }
    // Both directions in turns with short waits, until either side closes or all is quiet.
    const auto quietLimit = std::chrono::steady_clock::now() + std::chrono::milliseconds(CServerLoop::kReadLimitMs);
    // Any byte in either direction pushes quietUntil forward, so the tunnel closes after
    // kReadLimitMs of silence on both sides.
    auto quietUntil = quietLimit;
    while (std::chrono::steady_clock::now() < quietUntil) {
        std::string piece;
        // Each side gets only 5 ms, so a silent side does not hold up the other. A result below
        // zero other than -1 (a wait with nothing read) lets the turn pass.
        const int fromClient = client.ReadSome(piece, 5);
        if (fromClient == 0 || fromClient == -1) break;
        if (fromClient > 0) {
            {
                std::lock_guard<std::mutex> lock(Mutex);
                // This is recorded before forwarding, so TunnelledFromClients holds the client's
                // bytes even when the upstream write fails.
                FromClients += piece;
            }
            if (!upstream->SendAll(piece)) break;
        }
        piece.clear();
        const int fromServer = upstream->ReadSome(piece, 5);
        if (fromServer == 0 || fromServer == -1) break;
        if (fromServer > 0 && !client.SendAll(piece)) break;
        if (fromClient > 0 || fromServer > 0)
            quietUntil = std::chrono::steady_clock::now() + std::chrono::milliseconds(CServerLoop::kReadLimitMs);
    }
}

namespace {

// Splits "http://127.x.y.z[:port]/path" into port and path; false for anything else.
bool ParseLoopbackTarget(const std::string& target, uint16_t& port, std::string& path) {
    static const char kScheme[] = "http://";
    if (target.compare(0, sizeof kScheme - 1, kScheme) != 0) return false;
    const size_t hostStart = sizeof kScheme - 1;
    const size_t slash = target.find('/', hostStart);
    const std::string authority = target.substr(hostStart, slash == std::string::npos ? std::string::npos : slash - hostStart);
    path = slash == std::string::npos ? "/" : target.substr(slash);
    const size_t colon = authority.find(':');
    const std::string host = authority.substr(0, colon);
    // Any host not starting with "127." gives false, and Serve answers with a 502.
    if (host.compare(0, 4, "127.") != 0) return false;
    // Port 80 is used when there is no colon. strtol stops at the first non-digit, so ":abc" gives
    // 0 and ":70000" is out of range; both give false.
    port = 80;
    if (colon != std::string::npos) {
        const long value = std::strtol(authority.c_str() + colon + 1, nullptr, 10);
        if (value <= 0 || value > 65535) return false;
        port = static_cast<uint16_t>(value);
    }
    return true;
}

}  // namespace

void CLoopbackProxy::Serve(CTestConnection& client) {
    std::string request;
    client.ReadUntil(request, "\r\n\r\n", CServerLoop::kReadLimitMs);
    {
        std::lock_guard<std::mutex> lock(Mutex);
        Received_.push_back(request);
    }
    const size_t lineEnd = request.find("\r\n");
    const std::string line = request.substr(0, lineEnd);
    const size_t first = line.find(' ');
    const size_t last = line.rfind(' ');
    // A CONNECT line with two spaces or more hands its middle word to Tunnel.
    if (line.compare(0, 8, "CONNECT ") == 0 && last > first) return Tunnel(client, line.substr(first + 1, last - first - 1));
    uint16_t port = 0;
    std::string path;
    // A lineEnd of npos means no complete request line arrived.
    if (lineEnd == std::string::npos || first == std::string::npos || last <= first ||
        !ParseLoopbackTarget(line.substr(first + 1, last - first - 1), port, path)) {
        client.SendAll(kBadGateway);
        return;
    }
    // Forward in origin form and drop the hop-by-hop line meant for us.
    std::string forwarded = line.substr(0, first) + " " + path + line.substr(last) + "\r\n";
    size_t at = lineEnd + 2;
    // Each CR LF-ended line is copied with its CR LF, including the blank line that ends the
    // headers.
    while (at < request.size()) {
        const size_t end = request.find("\r\n", at);
        if (end == std::string::npos) break;
        const std::string header = request.substr(at, end - at + 2);
        // The check is a case-sensitive prefix match. Other headers, such as Host and
        // Authorization, pass unchanged.
        if (header.compare(0, 17, "Proxy-Connection:") != 0) forwarded += header;
        at = end + 2;
    }
    {
        std::lock_guard<std::mutex> lock(Mutex);
        // This is recorded before connecting, so Forwarded holds the rewrite even when the
        // upstream fails.
        Forwarded_.push_back(forwarded);
    }
    std::unique_ptr<CTestConnection> upstream(CTestConnection::ConnectLoopback(port, client.StopFlag()));
    if (!upstream->Valid() || !upstream->SendAll(forwarded)) {
        client.SendAll(kBadGateway);
        return;
    }
    for (;;) {
        std::string piece;
        const int n = upstream->ReadSome(piece, CServerLoop::kReadLimitMs);
        // Relaying stops when the upstream closes, fails or stays silent for kReadLimitMs.
        if (n <= 0) break;
        if (!client.SendAll(piece)) return;
    }
    // With KeepClientOpen, the client's connection is held until the client closes it or
    // kReadLimitMs passes, instead of returning at once.
    if (KeepClientOpen) client.WaitForPeerClose(CServerLoop::kReadLimitMs);
}
