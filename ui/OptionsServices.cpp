// ui/OptionsServices.cpp — the option pages' roads to the network.
#include "ui/OptionsServices.h"

#include "engine/PageFetch.h"
#include "engine/PageScan.h"

void COptionsServices::FetchTestPage(const std::string& url, std::string& page, std::string& errorText) {
    CFetchSettings fetch;
    {
        // The lock covers only the copy of the three proxy fields, so the blocking fetch below
        // runs without holding State.Mutex.
        std::lock_guard<std::mutex> lock(State.Mutex);
        fetch.UseProxy = State.Settings.Record.UseProxy != 0;
        fetch.ProxyServer = State.Settings.Record.ProxyServer;
        fetch.ProxyPort = State.Settings.Record.ProxyPort;
    }
    fetch.Sockets = Sockets;
    fetch.TimeoutCapMs = TimeoutCapMs;
    // Both outputs start empty, so a caller that reuses the strings sees only this fetch's reply
    // and error text.
    page.clear();
    errorText.clear();
    // Browser user agent and an upper-cased reply: the page is read exactly as detection reads it.
    errorText = FetchPage(fetch, url, page, kCustomTestTimeoutMs, EUserAgent::kBrowser).Text;
}

std::vector<std::string> COptionsServices::ScanPageAddresses(const std::string& page) {
    ::ScanPageAddresses(State, page);
    std::lock_guard<std::mutex> lock(State.Mutex);
    return State.FoundAddresses;
}

CSendResult COptionsServices::SendTestMessage(const std::string& server, const std::string& address) {
    return ::SendTestMessage(server, address, Mail);
}

CSendResult COptionsServices::SendTestMail(const StoreValues& typed) {
    // Unlike SendTestMessage, this sends with everything typed on the page, turned into mail
    // settings by MailSettingsOf.
    return ::SendTestMessage(MailSettingsOf(typed), Mail);
}

CSendResult COptionsServices::TestWebhook(const std::string& url) {
    return ::TestWebhook(url, Mail);
}
