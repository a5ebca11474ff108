// net/HttpClient.h — CHttpClient and CHttpTextClient: one HTTP/1.0 GET (or a request with a body)
// per object, straight to the URL's host or through a proxy, with Basic credentials or a bearer
// token. An object is used by one thread; objects
// on different threads share nothing.
#pragma once
#include <cstddef>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Socket.h"

namespace plat {
class ITlsStream;
enum class ETlsFailure;
}

// Why a request failed. The kinds that only https:// requests have (the refused tunnel and the
// TLS failures) are told to the user in plain words (SecureFailureText); every other failure is
// kOther, its details in the error text.
enum class EFetchFailure {
    kNone,            // no failure
    kOther,
    kTunnelRefused,   // the proxy refused the CONNECT tunnel
    kTlsUnavailable,
    kTlsHandshake,
    kTlsNotTrusted,
    kTlsNameMismatch,
    kTlsExpired,
    kTlsNotYetValid,
    kTlsTimedOut,
    kTlsCutShort,
};

class CHttpClient {
public:
    // Sets the defaults and starts the socket library; ends by running OnInit. A failed start still
    // builds the object; the GET then fails at its first socket call.
    explicit CHttpClient(plat::ISocketApi& sockets = plat::SystemSockets());
    virtual ~CHttpClient();
    CHttpClient(const CHttpClient&) = delete;
    CHttpClient& operator=(const CHttpClient&) = delete;

    // The proxy's host name, used when UseProxy is on. A name over kMaxHostName characters makes
    // the next Get fail with "Host name is too long.".
    void SetProxyHost(const std::string& name);

    // Fetches url (absolute, without user information) and ends by calling exactly one of
    // OnComplete or OnError. An https:// url is fetched over TLS (port 443 unless it names one),
    // the server's certificate verified against the system's trust store and the URL's host
    // before any byte of the request goes out; through a proxy it travels in a CONNECT tunnel. An empty user sends no Authorization line.
    // The host may be an IPv6 literal in brackets ("http://[2001:db8::1]:8080/"), verified as an
    // address on https://; a name is reached over IPv4 when it has an IPv4 address, else over
    // IPv6, each of its addresses in turn until one answers. Blocks the calling thread
    // for at most the socket time-outs: the whole receive of a plain reply, and everything of an
    // https:// one from its first byte out (the proxy's tunnel answer, the TLS handshake, every
    // read inside a TLS record and the reply), for at most 4 x ReceiveTimeout;
    // connecting and the name lookup have no time-out of their own.
    void Get(const std::string& url, const std::string& user, const std::string& password);

    // Stores code, message (cut to 255 characters) and the failure's kind and calls OnError.
    void ReportError(long code, const std::string& message, EFetchFailure kind = EFetchFailure::kOther);
    // One send call of text's bytes; on failure closes the socket and reports "Error when send.".
    bool SendText(const std::string& text);
    // Frees the reply block, if any; safe to call again.
    void ReleaseReply();

    // The received bytes: valid from OnComplete until ReleaseReply; nullptr when none are held.
    const char* Reply() const { return HaveReply ? ReplyBytes.data() : nullptr; }
    size_t ReplyLength() const { return HaveReply ? ReplyBytes.size() : 0; }

    // Set by the owner before Get.
    uint32_t ReceiveTimeout = kDefaultTimeoutMs;  // milliseconds, the socket's receive time-out
    uint32_t SendTimeout = kDefaultTimeoutMs;     // milliseconds, the socket's send time-out
    int32_t Port = 80;             // proxy port in proxy mode; overwritten by Get in direct mode
    bool UseProxy = false;
    // Reach the host over IPv6 only (a name's IPv6 addresses, an IPv6 literal), for a page that
    // is to see this machine's IPv6 address; a host with only IPv4 then fails its lookup.
    // Through a proxy it applies to reaching the proxy.
    bool IPv6Only = false;
    std::string UserAgent;         // the User-Agent line's text; empty sends no such line
    // Set: the request is a POST of PostBody with this Content-Type (and its Content-Length), with
    // "Accept: */*" in place of the GET's list; empty: a GET, as always.
    std::string PostContentType;
    std::string PostBody;
    // Set: the method of a request with a body ("PATCH"), sent as a POST is; empty: POST or GET.
    std::string Method;
    // Set: "Authorization: Bearer <token>" in place of Basic credentials (an API's token).
    std::string BearerToken;
    // Set: the Accept line's text in place of the default list, and the reply asked for without
    // compression ("Accept-Encoding: identity"): for an API whose replies are read as data, since
    // the client does not inflate what it receives.
    std::string Accept;
    // The longest body a POST sends.
    static constexpr size_t kMaxPostBody = 16384;

    // The last failure: code (socket or system error number, 0 for URL errors, -1 when no socket
    // could be made) and fixed English message.
    long ErrorCode = 0;
    std::string ErrorMessage;
    EFetchFailure Failure = EFetchFailure::kNone;

    static constexpr uint32_t kDefaultTimeoutMs = 90000;
    // Host names go into a 255-byte field with its string end.
    static constexpr size_t kMaxHostName = 254;
    // The longest URL Get accepts.
    static constexpr size_t kMaxUrl = 1024;
    // The request is composed in a 1024-byte area that also holds its string end.
    static constexpr size_t kRequestArea = 1024;
    // Each receive call asks for at most this many bytes.
    static constexpr int kReceiveChunk = 1023;
    // A reply may not grow beyond this: a server that sends without end must not exhaust memory.
    static constexpr size_t kMaxReply = 64u * 1024u * 1024u;
    // A receive that keeps getting a byte just inside each time-out still ends after this many
    // receive time-outs in all.
    static constexpr uint32_t kReceiveDeadlineFactor = 4;

protected:
    // Run once at the end of construction (the base version, since no derived part exists yet).
    virtual bool OnInit() { return true; }
    // Called when a GET failed, after ErrorCode and ErrorMessage are set.
    virtual void OnError();
    // Called when a GET succeeded, with the reply holding the bytes.
    virtual void OnComplete();
    // Hands the reply over without copying it; the client then holds none.
    std::string TakeReply();

private:
    using SteadyClock = std::chrono::steady_clock;
    bool ReceiveReply();
    // The overall bound of a receive loop that starts now: kReceiveDeadlineFactor x ReceiveTimeout.
    SteadyClock::time_point ReceiveDeadline() const;
    // What is left of Deadline in milliseconds, at least 1; 0 (no bound) when ReceiveTimeout is 0.
    uint32_t DeadlineLeftMs() const;
    // Before each receive of such a loop (none when ReceiveTimeout is 0): once the deadline has
    // passed, closes the socket, reports the time-out and answers false; near it, shortens the
    // socket's time-out (socketTimeout, the one in force) to what is left.
    bool WithinDeadline(SteadyClock::time_point deadline, uint32_t& socketTimeout);
    void CloseSocket();
    // Opens Socket to the first of addresses (IPv6) that accepts a connection on Port; on
    // failure reports and answers false.
    bool ConnectIPv6(const std::vector<plat::IPv6Bytes>& addresses);
    bool OpenTunnel(const std::string& authority, const std::string& userAgentLine);
    bool StartTls(const std::string& host, uint16_t port);

    plat::ISocketApi& Sockets;
    bool Started = false;
    plat::SocketHandle Socket = plat::kNoSocket;
    std::unique_ptr<plat::ITlsStream> Tls;  // while an https:// GET runs
    std::string HostName;         // the URL's host in direct mode, the proxy in proxy mode
    std::string RequestTarget;    // what follows "GET " in the request line
    std::string HostAddressText;  // the URL's host, read as a dotted quad when the lookup fails
    uint32_t RemoteAddress = 0;   // host byte order
    SteadyClock::time_point Deadline{};  // the running request's overall bound (see Get)

    std::string ReplyBytes;  // exactly the bytes received; its capacity grows geometrically
    bool HaveReply = false;
};

// The client the system uses: keeps the outcome as texts.
class CHttpTextClient : public CHttpClient {
public:
    explicit CHttpTextClient(plat::ISocketApi& sockets = plat::SystemSockets()) : CHttpClient(sockets) {}
    ~CHttpTextClient() override;

    int32_t Status = 0;      // 1 after OnComplete, -1 after OnError
    std::string ErrorText;   // "message (code)"
    std::string ReplyText;   // the reply up to its first NUL byte

protected:
    void OnError() override;
    void OnComplete() override;
};

// The plain words of a failure that only https:// requests have (a TLS failure or a refused
// tunnel): the start of the client's error message for it. Empty for kNone and kOther.
const char* SecureFailureText(EFetchFailure failure);

// The host name a GET of url (absolute, without user information) names in its "Host:" line and
// connects to when no proxy is used: the URL's host exactly as Get reads it; empty when Get would
// refuse the URL for its form.
std::string HttpUrlHost(const std::string& url);

// The plain-words text of a TLS stream's failure, the same for every client that uses TLS.
const char* TlsFailureText(plat::ETlsFailure failure);
