// tests/support/LoopbackProxy.h — CLoopbackProxy: a forwarding HTTP proxy on 127.0.0.1 for
// absolute-URI requests ("GET http://127.0.0.1:<port>/path HTTP/1.0"). It only forwards to
// loopback hosts given as dotted quads, and records what it got and what it forwarded. CONNECT
// opens a tunnel to a routed authority ("name:port") and relays bytes both ways unread; any other
// authority is refused with 403.
// Built and read by the test thread; serves on its own thread.
#pragma once
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "support/ServerLoop.h"

class CLoopbackProxy {
public:
    // keepClientOpen: after relaying the reply, keep the client's connection open until the
    // client closes (as a proxy honouring "Proxy-Connection: Keep-Alive" may).
    explicit CLoopbackProxy(bool keepClientOpen = false);
    ~CLoopbackProxy();

    uint16_t Port() const { return Loop->Port(); }
    // Each request as the client sent it, and as forwarded (origin-form request line, no
    // Proxy-Connection line).
    std::vector<std::string> Received() const;
    std::vector<std::string> Forwarded() const;
    // CONNECT authority (as the client writes it, "name:port") is tunnelled to 127.0.0.1:port.
    void RouteTunnel(const std::string& authority, uint16_t loopbackPort);
    // Every byte the clients sent through tunnels, and the tunnels' replies, in order.
    std::string TunnelledFromClients() const;

private:
    void Serve(CTestConnection& client);
    void Tunnel(CTestConnection& client, const std::string& authority);

    bool KeepClientOpen;
    mutable std::mutex Mutex;
    std::vector<std::string> Received_;   // guarded by Mutex
    std::vector<std::string> Forwarded_;  // guarded by Mutex
    std::map<std::string, uint16_t> Tunnels;  // guarded by Mutex
    std::string FromClients;                  // guarded by Mutex
    std::unique_ptr<CServerLoop> Loop;
};
