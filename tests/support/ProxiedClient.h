// tests/support/ProxiedClient.h — CProxiedClient: a text client set to fetch through the proxy
// "proxy.test:3128", whose connections go to a proxy (or a stand-in for one) on a loopback port.
// The sockets record every connection the client made. Test thread only.
#pragma once
#include <cstdint>

#include "net/HttpClient.h"
#include "support/RoutedSockets.h"

struct CProxiedClient {
    CProxiedClient(uint16_t proxyPort, uint32_t timeoutMs) : Client(Sockets) {
        Sockets.Route("proxy.test", proxyPort);
        Client.UseProxy = true;
        Client.SetProxyHost("proxy.test");
        Client.Port = 3128;
        Client.ReceiveTimeout = Client.SendTimeout = timeoutMs;
    }

    CRoutedSockets Sockets;  // before Client, which keeps a reference to it
    CHttpTextClient Client;
};
