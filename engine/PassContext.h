// engine/PassContext.h — everything a check pass works with, handed to the worker by the one
// place that builds the program's pieces. Tests build it from fakes and loopback servers.
#pragma once
#include <cstdint>
#include <string>

#include "engine/EngineState.h"
#include "engine/PageFetch.h"
#include "engine/PassHost.h"
#include "engine/ServerNames.h"
#include "platform/Clock.h"
#include "platform/InterfaceAddresses.h"
#include "platform/Socket.h"

struct CPassContext {
    CEngineState& State;
    IPassHost& Host;
    const plat::IClock& Clock;
    plat::ISocketApi& Sockets;
    CServerNames Servers = DefaultServerNames();
    uint32_t TimeoutCapMs = 0;  // tests shorten every network time-out with it; 0 keeps them
    std::string VersionString{};  // the product version, four dotted numbers; set by whoever builds it
    plat::IInterfaceAddresses* Interfaces = nullptr;  // the machine's IPv6 addresses; null: the system's

    // The proxy settings of the moment (read under the state's lock), the sockets and the cap.
    CFetchSettings FetchSettings() const {
        CFetchSettings fetch;
        {
            std::lock_guard<std::mutex> lock(State.Mutex);
            fetch.UseProxy = State.Settings.Record.UseProxy != 0;
            fetch.ProxyServer = State.Settings.Record.ProxyServer;
            fetch.ProxyPort = State.Settings.Record.ProxyPort;
        }
        fetch.Sockets = &Sockets;
        fetch.TimeoutCapMs = TimeoutCapMs;
        return fetch;
    }
};
