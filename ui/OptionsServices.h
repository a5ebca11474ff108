// ui/OptionsServices.h — COptionsServices: the program's IOptionsServices. The test fetch goes
// through FetchPage with the live proxy settings, as custom detection does; the scan keeps its
// list as the state's FoundAddresses; the test message goes through the notifier. UI thread (the
// Win32 sheet runs FetchTestPage and SendTestMessage on a helper thread while it keeps painting;
// both only read the state under its lock).
#pragma once
#include <cstdint>

#include "engine/EngineState.h"
#include "ui/Notifier.h"
#include "ui/OptionsSheet.h"

namespace plat {
class ISocketApi;
}

// The custom-URL test waits as long as custom detection does.
constexpr uint32_t kCustomTestTimeoutMs = 20000;

class COptionsServices : public IOptionsServices {
public:
    // sockets: null for the system's. timeoutCapMs: tests shorten the fetch with it (0 keeps it).
    explicit COptionsServices(CEngineState& state, plat::ISocketApi* sockets = nullptr,
                              CMailOptions mail = CMailOptions(), uint32_t timeoutCapMs = 0)
        : State(state), Sockets(sockets), Mail(mail), TimeoutCapMs(timeoutCapMs) {}

    void FetchTestPage(const std::string& url, std::string& page, std::string& errorText) override;
    std::vector<std::string> ScanPageAddresses(const std::string& page) override;
    CSendResult SendTestMessage(const std::string& server, const std::string& address) override;
    CSendResult SendTestMail(const StoreValues& typed) override;
    CSendResult TestWebhook(const std::string& url) override;

private:
    CEngineState& State;
    plat::ISocketApi* Sockets;
    CMailOptions Mail;
    uint32_t TimeoutCapMs;
};
