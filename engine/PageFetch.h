// engine/PageFetch.h — FetchPage, the single road to the web: one GET through a fresh
// CHttpTextClient. Blocks the calling thread for at most the client's time-outs; any thread.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace plat {
class ISocketApi;
}

// Result codes of FetchPage.
constexpr int kFetchOk = 0;
constexpr int kFetchFailed = 4;

struct CFetchSettings {
    bool UseProxy = false;
    std::string ProxyServer;
    int ProxyPort = 0;
    plat::ISocketApi* Sockets = nullptr;  // nullptr: the system's sockets
    uint32_t TimeoutCapMs = 0;            // tests shorten every time-out with it; 0 keeps them
    bool IPv6Only = false;                // reach the host over IPv6 only (see CHttpClient)
};

// Fetches url (user information, if any, is taken out and sent as Basic credentials). On success:
// reply = the whole reply as received (cut at a NUL byte), upper-cased when asked; result 0.
// On failure: reply empty, errorText = the client's error text; result 4. errorText is left
// as it was on success.
int FetchPage(const CFetchSettings& settings, const std::string& url, std::string& reply,
              std::string& errorText, uint32_t timeoutMs, bool browserAgent, bool upperCase);
// One call of a JSON API: a GET, or a request with a JSON body (PATCH and alike), with the API's
// token as "Authorization: Bearer", asking for JSON uncompressed.
struct CApiCall {
    std::string Method = "GET";
    std::string Url;          // https:// and the API's host
    std::string BearerToken;
    std::string Body;         // sent as application/json by any method other than GET
};
// Makes the call as FetchPage fetches a page (proxy, time-outs, the system's user agent); the reply
// is kept as received. Results and texts as FetchPage's.
int FetchApi(const CFetchSettings& settings, const CApiCall& call, std::string& reply, std::string& errorText,
             uint32_t timeoutMs);
// The short form: system user agent, upper-cased reply, error text discarded.
int FetchPage(const CFetchSettings& settings, const std::string& url, std::string& reply, uint32_t timeoutMs);
// The host FetchPage sends url's request to (and names in its "Host:" line), found the way
// FetchPage finds it: after the user information is taken out. Empty when the client would refuse
// the URL.
std::string RequestHost(const std::string& url);
// True when url begins with "https://" (any letter case): it is fetched over verified TLS.
bool IsHttpsUrl(const std::string& url);
constexpr size_t kHttpsPrefixLength = 8;
// The same URL over TLS: "http://" at its start becomes "https://"; anything else is kept.
std::string SecureTwin(const std::string& url);
// The User-Agent text FetchPage sends: a common browser's, or the system's own with its contact
// address.
std::string UserAgentFor(bool browserAgent);
// "No error" for 0, "Unable to read web page." for 4 (and for anything else).
std::string FetchErrorText(int code);
