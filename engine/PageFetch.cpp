// engine/PageFetch.cpp — FetchPage; runs on whichever thread calls it.
#include "engine/PageFetch.h"

#include <algorithm>

#include "engine/ServerNames.h"
#include "engine/UrlEscape.h"
#include "net/HttpClient.h"
#include "platform/Text.h"

namespace {

// A cap of 0 means no cap. For example, asked 30000 with cap 500 gives 500, and asked 200 with cap
// 500 gives 200.
uint32_t CappedTimeout(uint32_t asked, uint32_t cap) {
    return cap != 0 ? std::min(asked, cap) : asked;
}

// The URL the client is given for url: its user information taken out into parts. An https://
// URL is split like its http:// twin and stays https://.
std::string RequestUrl(const std::string& url, CUrlParts& parts) {
    const bool secure = IsHttpsUrl(url);
    parts = SplitUrl(secure ? "http://" + url.substr(kHttpsPrefixLength) : url);
    return (secure ? "https://" : "http://") + parts.Host + parts.Path;
}

// The settings' proxy, time-outs and address family, and the user agent, on a fresh client.
void PrepareClient(CHttpTextClient& client, const CFetchSettings& settings, uint32_t timeoutMs, EUserAgent agent) {
    // Without a proxy, the client keeps its own Port and host from the URL.
    if (settings.UseProxy) {
        client.UseProxy = true;
        client.SetProxyHost(settings.ProxyServer);
        client.Port = settings.ProxyPort;
    }
    // One capped value serves both directions.
    const uint32_t timeout = CappedTimeout(timeoutMs, settings.TimeoutCapMs);
    client.ReceiveTimeout = timeout;
    client.SendTimeout = timeout;
    client.UserAgent = UserAgentFor(agent);
    client.IPv6Only = settings.IPv6Only;
}

// The client's outcome as FetchPage reports it.
CFetchResult Outcome(CHttpTextClient& client, std::string& reply, EReplyCase replyCase) {
    // Any positive status counts as a reply. The text is moved out of the client, which is not
    // used afterwards.
    if (client.Status > 0) {
        reply = replyCase == EReplyCase::kUpper ? plat::UpperAnsi(std::move(client.ReplyText))
                                                : std::move(client.ReplyText);
        return CFetchResult::Success();
    }
    // A failure the client left as kNone is reported as kOther, so a failed result never carries
    // the kind that means success.
    return CFetchResult::Failure(client.Failure == EFetchFailure::kNone ? EFetchFailure::kOther : client.Failure,
                                 client.ErrorText);
}

plat::ISocketApi& SocketsOf(const CFetchSettings& settings) {
    // A null Sockets falls back to the system's sockets.
    return settings.Sockets != nullptr ? *settings.Sockets : plat::SystemSockets();
}

}  // namespace

const char* const kFetchFailedText = "Unable to read web page.";

CFetchResult FetchPage(const CFetchSettings& settings, const std::string& url, std::string& reply,
                       uint32_t timeoutMs, EUserAgent agent, EReplyCase replyCase) {
    // A fresh client for each call, so nothing carries over from one fetch to the next.
    CHttpTextClient client(SocketsOf(settings));
    // Cleared first, so reply is empty on every failure path.
    reply.clear();
    PrepareClient(client, settings, timeoutMs, agent);
    // The credentials travel in the Authorization line, never in the request line.
    CUrlParts parts;
    const std::string requestUrl = RequestUrl(url, parts);
    client.Get(requestUrl, parts.User, parts.Password);
    return Outcome(client, reply, replyCase);
}

CFetchResult FetchApi(const CFetchSettings& settings, const CApiCall& call, std::string& reply, uint32_t timeoutMs) {
    CHttpTextClient client(SocketsOf(settings));
    reply.clear();
    PrepareClient(client, settings, timeoutMs, EUserAgent::kProgram);
    client.BearerToken = call.BearerToken;
    client.Accept = "application/json";
    // The comparison is case-sensitive: any Method other than exactly "GET" gets the JSON body.
    // Get still sends the request, with the method set beforehand.
    if (call.Method != "GET") {
        client.Method = call.Method;
        client.PostContentType = "application/json";
        client.PostBody = call.Body;
    }
    // Empty user and password: the bearer token is the only credential.
    client.Get(call.Url, std::string(), std::string());
    return Outcome(client, reply, EReplyCase::kAsSent);
}

// Going through RequestUrl makes the host agree with the one FetchPage contacts, user information
// removed.
std::string RequestHost(const std::string& url) {
    CUrlParts parts;
    return HttpUrlHost(RequestUrl(url, parts));
}

bool IsHttpsUrl(const std::string& url) {
    static const char kPrefix[] = "https://";
    if (url.size() < kHttpsPrefixLength) return false;
    for (size_t i = 0; i < kHttpsPrefixLength; ++i) {
        char c = url[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != kPrefix[i]) return false;
    }
    return true;
}

std::string SecureTwin(const std::string& url) {
    static const char kPlain[] = "http://";
    if (url.compare(0, sizeof kPlain - 1, kPlain) != 0) return url;
    return "https://" + url.substr(sizeof kPlain - 1);
}

// Only kBrowser gets the browser text; every other value gets the program's own, with its contact
// address.
std::string UserAgentFor(EUserAgent agent) {
    if (agent == EUserAgent::kBrowser) return "Mozilla/4.0 (compatible; MSIE 5.5; Windows 98; CNETHomeBuild03171999)";
    return std::string("Orvex's Ulmeta (") + kContactAddress + ")";
}
