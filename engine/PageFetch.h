// engine/PageFetch.h — FetchPage, the single road to the web: one GET through a fresh
// CHttpTextClient. Blocks the calling thread for at most the client's time-outs; any thread.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "net/HttpClient.h"
#include "platform/Result.h"

namespace plat {
class ISocketApi;
}

// How a fetch went: Kind kNone on success; otherwise why it failed, with the client's error text
// ("message (code)") as Text.
using CFetchResult = CResult<EFetchFailure>;

// The User-Agent a fetch sends.
enum class EUserAgent {
    kProgram,  // the program's own, with its contact address
    kBrowser,  // a common browser's: for pages that answer browsers only
};
// The letter case of the reply a fetch hands back.
enum class EReplyCase {
    kUpper,   // upper-cased: the markers and codes are matched in capitals
    kAsSent,
};

struct CFetchSettings {
    bool UseProxy = false;
    std::string ProxyServer;
    int ProxyPort = 0;
    plat::ISocketApi* Sockets = nullptr;  // nullptr: the system's sockets
    uint32_t TimeoutCapMs = 0;            // tests shorten every time-out with it; 0 keeps them
    bool IPv6Only = false;                // reach the host over IPv6 only (see CHttpClient)
};

// Fetches url (user information, if any, is taken out and sent as Basic credentials). On success:
// reply = the whole reply as received (cut at a NUL byte), in the letter case asked for. On
// failure: reply empty, and the result says why.
CFetchResult FetchPage(const CFetchSettings& settings, const std::string& url, std::string& reply,
                       uint32_t timeoutMs, EUserAgent agent = EUserAgent::kProgram,
                       EReplyCase replyCase = EReplyCase::kUpper);
// One call of a JSON API: a GET, or a request with a JSON body (PATCH and alike), with the API's
// token as "Authorization: Bearer", asking for JSON uncompressed.
struct CApiCall {
    std::string Method = "GET";
    std::string Url;          // https:// and the API's host
    std::string BearerToken;
    std::string Body;         // sent as application/json by any method other than GET
};
// Makes the call as FetchPage fetches a page (proxy, time-outs, the program's user agent); the
// reply is kept as received. Results as FetchPage's.
CFetchResult FetchApi(const CFetchSettings& settings, const CApiCall& call, std::string& reply, uint32_t timeoutMs);
// The host FetchPage sends url's request to (and names in its "Host:" line), found the way
// FetchPage finds it: after the user information is taken out. Empty when the client would refuse
// the URL.
std::string RequestHost(const std::string& url);
// True when url begins with "https://" (any letter case): it is fetched over verified TLS.
bool IsHttpsUrl(const std::string& url);
constexpr size_t kHttpsPrefixLength = 8;
// The same URL over TLS: "http://" at its start becomes "https://"; anything else is kept.
std::string SecureTwin(const std::string& url);
// The User-Agent text FetchPage sends.
std::string UserAgentFor(EUserAgent agent);
// What a failed fetch is called in the log and the account's status: "Unable to read web page.".
extern const char* const kFetchFailedText;
