// engine/PageFetch.cpp — FetchPage and FetchErrorText; runs on whichever thread calls it.
#include "engine/PageFetch.h"

#include <algorithm>

#include "engine/ServerNames.h"
#include "engine/UrlEscape.h"
#include "net/HttpClient.h"
#include "platform/Text.h"

namespace {

uint32_t CappedTimeout(uint32_t asked, uint32_t cap) {
    return cap != 0 ? std::min(asked, cap) : asked;
}

}  // namespace

int FetchPage(const CFetchSettings& settings, const std::string& url, std::string& reply,
              std::string& errorText, uint32_t timeoutMs, bool browserAgent, bool upperCase) {
    CHttpTextClient client(settings.Sockets != nullptr ? *settings.Sockets : plat::SystemSockets());
    reply.clear();
    if (settings.UseProxy) {
        client.UseProxy = true;
        client.SetProxyHost(settings.ProxyServer);
        client.Port = settings.ProxyPort;
    }
    // The credentials travel in the Authorization line, never in the request line.
    const CUrlParts parts = SplitUrl(url);
    const uint32_t timeout = CappedTimeout(timeoutMs, settings.TimeoutCapMs);
    client.ReceiveTimeout = timeout;
    client.SendTimeout = timeout;
    client.UserAgent = UserAgentFor(browserAgent);
    client.Get("http://" + parts.Host + parts.Path, parts.User, parts.Password);
    if (client.Status > 0) {
        reply = upperCase ? plat::UpperAnsi(std::move(client.ReplyText)) : std::move(client.ReplyText);
        return kFetchOk;
    }
    errorText = client.ErrorText;
    return kFetchFailed;
}

int FetchPage(const CFetchSettings& settings, const std::string& url, std::string& reply, uint32_t timeoutMs) {
    std::string ignored;
    return FetchPage(settings, url, reply, ignored, timeoutMs, false, true);
}

std::string UserAgentFor(bool browserAgent) {
    if (browserAgent) return "Mozilla/4.0 (compatible; MSIE 5.5; Windows 98; CNETHomeBuild03171999)";
    return std::string("Orvex's Ulmeta (") + kContactAddress + ")";
}

std::string FetchErrorText(int code) {
    return code == kFetchOk ? "No error" : "Unable to read web page.";
}
