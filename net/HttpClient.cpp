// net/HttpClient.cpp — the HTTP/1.0 GET: URL scan, request, receive loop (RFC 1945). Used by the
// thread that owns the object.
#include "net/HttpClient.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <new>
#include <cstring>

#include "net/Encoders.h"
#include "platform/IpAddress.h"
#include "platform/PlainText.h"
#include "platform/TlsStream.h"

namespace {

// Every message the client reports, in one place.
const char kNoUrl[] = "No URL.";
const char kUrlTooLong[] = "URL is too long.";
const char kProtoParseFailed[] = "Proto parse failed.";
const char kBadHost[] = "Bad host name in URL.";
const char kBadPort[] = "Bad port number in URL.";
const char kNoProxy[] = "Proxy not specified.";
const char kHostTooLong[] = "Host name is too long.";
const char kRequestTooLong[] = "Request is too long.";
const char kBadToken[] = "Bad token.";
const char kNoSocket[] = "Unable to create socket.";
const char kNoLinger[] = "Unable to set socket opt(LINGER).";
const char kNoReceiveTimeout[] = "Unable to set socket opt(RCVTIME).";
const char kNoSendTimeout[] = "Unable to set socket opt(SNDTIMEO).";
const char kNoBind[] = "Unable to bind socket.";
const char kNoResolve[] = "Unable to resolve host";
const char kNoSelect[] = "Unable to select.";
const char kNoConnect[] = "Unable to connect.";
const char kNoSend[] = "Error when send.";
const char kNoReceive[] = "Unable to recieve.";
const char kNoMemory[] = "Unable to allocate memory.";
// https:// only: the tunnel through the proxy and the TLS failures, in plain words.
const char kTunnelRefused[] = "Proxy refused the tunnel.";
const char kTlsUnavailable[] = "Secure connections are not available.";
const char kTlsHandshake[] = "Secure connection failed (TLS handshake).";
const char kTlsNotTrusted[] = "Server certificate is not trusted.";
const char kTlsNameMismatch[] = "Server certificate does not match the host name.";
const char kTlsExpired[] = "Server certificate has expired.";
const char kTlsNotYetValid[] = "Server certificate is not valid yet.";
const char kTlsTimedOut[] = "Secure connection timed out (TLS handshake).";
const char kTlsCutShort[] = "Secure connection was cut off inside a record.";

const char* TlsMessage(plat::ETlsFailure failure) {
    switch (failure) {
    case plat::ETlsFailure::kUnavailable: return kTlsUnavailable;
    case plat::ETlsFailure::kNotTrusted: return kTlsNotTrusted;
    case plat::ETlsFailure::kNameMismatch: return kTlsNameMismatch;
    case plat::ETlsFailure::kExpired: return kTlsExpired;
    case plat::ETlsFailure::kNotYetValid: return kTlsNotYetValid;
    case plat::ETlsFailure::kTimedOut: return kTlsTimedOut;
    case plat::ETlsFailure::kCutShort: return kTlsCutShort;
    case plat::ETlsFailure::kReceiveFailed: return kNoReceive;
    case plat::ETlsFailure::kSendFailed: return kNoSend;
    default: return kTlsHandshake;
    }
}

// The kind a TLS stream's failure is reported as: a failed socket call under TLS is the plain
// failure it is over a bare socket.
EFetchFailure TlsKind(plat::ETlsFailure failure) {
    switch (failure) {
    case plat::ETlsFailure::kUnavailable: return EFetchFailure::kTlsUnavailable;
    case plat::ETlsFailure::kNotTrusted: return EFetchFailure::kTlsNotTrusted;
    case plat::ETlsFailure::kNameMismatch: return EFetchFailure::kTlsNameMismatch;
    case plat::ETlsFailure::kExpired: return EFetchFailure::kTlsExpired;
    case plat::ETlsFailure::kNotYetValid: return EFetchFailure::kTlsNotYetValid;
    case plat::ETlsFailure::kTimedOut: return EFetchFailure::kTlsTimedOut;
    case plat::ETlsFailure::kCutShort: return EFetchFailure::kTlsCutShort;
    case plat::ETlsFailure::kReceiveFailed:
    case plat::ETlsFailure::kSendFailed: return EFetchFailure::kOther;
    default: return EFetchFailure::kTlsHandshake;
    }
}

// The proxy's answer to CONNECT may not be longer than this.
constexpr size_t kMaxTunnelReply = 8192;

// ReportError keeps at most this many characters of a message.
constexpr size_t kMaxErrorMessage = 255;
// The Base64 text of the credentials must fit this room (with its string end).
constexpr size_t kCredentialRoom = 1024;
// A dotted quad has at most 15 characters, so only such a text is worth reading as one.
constexpr size_t kMaxDottedQuad = 15;
// The first reply block; it doubles from there.
constexpr size_t kFirstReplyBlock = 4096;

// The pieces of a URL as the scan below finds them.
struct CUrlScan {
    bool Bracketed = false;  // the host is an IPv6 literal written in brackets
    bool HasScheme = false;
    std::string Scheme;
    bool HasHost = false;
    bool HasPortText = false;
    std::string Host;
    std::string PortText;
    std::string Path;
};

// One left-to-right scan over a working copy in which every separator becomes a string end; a
// token is read from its start up to the first string end, so a second ':' after the host cuts
// the port text there and what follows it up to the next '/' is lost.
bool ScanUrl(const std::string& url, CUrlScan& scan) {
    std::string work = url;
    const size_t n = work.size();
    auto token = [&work](size_t start) { return start < work.size() ? std::string(work.c_str() + start) : std::string(); };
    size_t tokenStart = 0;
    size_t i = 0;
    while (i < n) {
        const char c = work[i];
        if (c == ':') {
            if (i + 1 < n && work[i + 1] == '/') {
                if (i + 2 >= n || work[i + 2] != '/') return false;
                work[i] = '\0';
                scan.HasScheme = true;
                scan.Scheme = token(tokenStart);
                tokenStart = i + 3;
                i = i + 4;  // the character after "://" is taken without being examined
                continue;
            }
            work[i] = '\0';
            if (!scan.HasHost) {
                scan.Host = token(tokenStart);
                scan.HasHost = true;
                tokenStart = i + 1;
            }
            i += 2;  // the character after the ':' is taken without being examined
            continue;
        }
        if (c == '/') {
            work[i] = '\0';
            if (scan.HasHost) {
                scan.PortText = token(tokenStart);
                scan.HasPortText = true;
            } else {
                scan.Host = token(tokenStart);
                scan.HasHost = true;
            }
            scan.Path = url.substr(i + 1);
            return true;
        }
        ++i;
    }
    if (!scan.HasHost) {
        scan.Host = token(tokenStart);
        scan.HasHost = true;
    } else {
        scan.PortText = token(tokenStart);
        scan.HasPortText = true;
    }
    return true;
}

// The authority of a URL whose host is an IPv6 literal, "[" address "]" with an optional ":port":
// the scan above would cut it at its first ':'. Answers false (the URL is not of that form) when
// the authority does not begin with '['; sets ok to false when it does but is malformed.
bool ScanBracketedUrl(const std::string& url, CUrlScan& scan, bool& ok) {
    ok = false;
    const size_t separator = url.find("://");
    const size_t start = separator == std::string::npos ? 0 : separator + 3;
    if (start >= url.size() || url[start] != '[') return false;
    if (separator != std::string::npos) {
        scan.HasScheme = true;
        scan.Scheme = url.substr(0, separator);
    }
    const size_t close = url.find(']', start);
    if (close == std::string::npos) return true;
    scan.Bracketed = true;
    scan.HasHost = true;
    scan.Host = url.substr(start + 1, close - start - 1);
    size_t at = close + 1;
    if (at < url.size() && url[at] == ':') {
        const size_t slash = url.find('/', at + 1);
        scan.HasPortText = true;
        scan.PortText = url.substr(at + 1, slash == std::string::npos ? std::string::npos : slash - at - 1);
        at = slash == std::string::npos ? url.size() : slash;
    }
    if (at < url.size()) {
        if (url[at] != '/') return true;
        scan.Path = url.substr(at + 1);
    }
    ok = true;
    return true;
}

// The host as it stands in a Host line or a CONNECT authority: an IPv6 literal in brackets.
std::string AuthorityHost(const CUrlScan& scan) {
    return scan.Bracketed ? "[" + scan.Host + "]" : scan.Host;
}

// Only the digits of a port are taken: "[::1]:80x" is no port.
bool IsPlainPort(const std::string& text) {
    if (text.empty()) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

bool EqualsNoCase(const std::string& text, const char* word) {
    const size_t length = std::strlen(word);
    if (text.size() != length) return false;
    for (size_t i = 0; i < length; ++i) {
        char a = text[i];
        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
        if (a != word[i]) return false;
    }
    return true;
}

bool StartsWithNoCase(const char* text, size_t length, const char* prefix) {
    const size_t prefixLength = std::strlen(prefix);
    if (length < prefixLength) return false;
    for (size_t i = 0; i < prefixLength; ++i) {
        char a = text[i];
        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
        if (a != prefix[i]) return false;
    }
    return true;
}

// The end of the header block (the position after the empty line), or 0 while it has not arrived.
// Both CR LF and bare LF line ends count. Searching starts a few bytes before `from`, so an empty
// line cut between two receives is still found.
size_t FindHeaderEnd(const char* data, size_t size, size_t from) {
    size_t i = from > 3 ? from - 3 : 0;
    for (; i < size; ++i) {
        if (data[i] != '\n') continue;
        size_t j = i + 1;
        if (j < size && data[j] == '\r') ++j;
        if (j < size && data[j] == '\n') return j + 1;
    }
    return 0;
}

// The value of the first Content-Length header among the headers; false when there is none or it
// is not a plain decimal number (then the reply ends at the close, as HTTP/1.0 has it).
bool FindContentLength(const char* data, size_t headerEnd, size_t& length) {
    size_t lineStart = 0;
    while (lineStart < headerEnd) {
        const char* lineEndPointer = static_cast<const char*>(std::memchr(data + lineStart, '\n', headerEnd - lineStart));
        const size_t lineEnd = lineEndPointer ? static_cast<size_t>(lineEndPointer - data) : headerEnd;
        const char* line = data + lineStart;
        const size_t lineLength = lineEnd - lineStart;
        static const char kName[] = "content-length:";
        if (lineStart > 0 && StartsWithNoCase(line, lineLength, kName)) {
            size_t k = sizeof kName - 1;
            while (k < lineLength && (line[k] == ' ' || line[k] == '\t')) ++k;
            size_t value = 0;
            size_t digits = 0;
            while (k < lineLength && line[k] >= '0' && line[k] <= '9') {
                // Any value beyond the reply bound is as good as infinite.
                value = std::min(value * 10 + static_cast<size_t>(line[k] - '0'), CHttpClient::kMaxReply + 1);
                ++k;
                ++digits;
            }
            while (k < lineLength && (line[k] == ' ' || line[k] == '\t' || line[k] == '\r')) ++k;
            if (digits == 0 || k != lineLength) return false;
            length = value;
            return true;
        }
        lineStart = lineEnd + 1;
    }
    return false;
}

}  // namespace

CHttpClient::CHttpClient(plat::ISocketApi& sockets) : Sockets(sockets) {
    Started = Sockets.Startup();
    OnInit();
}

CHttpClient::~CHttpClient() {
    CloseSocket();
    if (Started) Sockets.Cleanup();
}

void CHttpClient::SetProxyHost(const std::string& name) {
    HostName = name;
}

void CHttpClient::CloseSocket() {
    Tls.reset();
    if (Socket != plat::kNoSocket) {
        Sockets.Close(Socket);
        Socket = plat::kNoSocket;
    }
}

void CHttpClient::ReleaseReply() {
    std::string().swap(ReplyBytes);
    HaveReply = false;
}

std::string CHttpClient::TakeReply() {
    std::string taken;
    taken.swap(ReplyBytes);
    HaveReply = false;
    return taken;
}

void CHttpClient::ReportError(long code, const std::string& message, EFetchFailure kind) {
    ErrorCode = code;
    ErrorMessage = message.substr(0, kMaxErrorMessage);
    Failure = kind;
    OnError();
}

void CHttpClient::OnError() {
    ReleaseReply();
}

void CHttpClient::OnComplete() {
    ReleaseReply();
}

bool CHttpClient::SendText(const std::string& text) {
    // One send call: the request is small enough to go in one piece on any stream socket.
    const int sent = Tls ? Tls->Send(text.data(), static_cast<int>(text.size()))
                         : Sockets.Send(Socket, text.data(), static_cast<int>(text.size()));
    if (sent < 0 || static_cast<size_t>(sent) != text.size()) {
        const int error = sent < 0 ? (Tls ? static_cast<int>(Tls->FailureCode()) : Sockets.LastError()) : 0;
        CloseSocket();
        ReportError(error, kNoSend);
        return false;
    }
    return true;
}

void CHttpClient::Get(const std::string& url, const std::string& user, const std::string& password) {
    ReleaseReply();
    CloseSocket();
    Failure = EFetchFailure::kNone;

    if (url.empty()) return ReportError(0, kNoUrl);
    if (url.size() > kMaxUrl) return ReportError(0, kUrlTooLong);
    CUrlScan scan;
    bool bracketedOk = false;
    if (ScanBracketedUrl(url, scan, bracketedOk)) {
        // Only a literal the system reads as an IPv6 address goes on, and only with a plain port.
        plat::IPv6Bytes literal{};
        if (!bracketedOk || !plat::ParseIPv6(scan.Host, literal)) return ReportError(0, kBadHost);
        if (scan.HasPortText && !IsPlainPort(scan.PortText)) return ReportError(0, kBadPort);
    } else if (!ScanUrl(url, scan)) {
        return ReportError(0, kProtoParseFailed);
    }
    if (!scan.HasHost || scan.Host.empty()) return ReportError(0, kBadHost);
    // https:// goes over TLS, to port 443 unless the URL names one; every other scheme is HTTP.
    const bool secure = scan.HasScheme && EqualsNoCase(scan.Scheme, "https");
    // A host the resolver reads as an address must be one the certificate check reads the same
    // way: only a plain dotted quad ("0177.0.0.1" would connect to 127.0.0.1 and be checked as
    // 177.0.0.1). Plain http:// keeps the resolver's reading, as it always did.
    if (secure && !plat::IsVerifiableHost(scan.Host)) return ReportError(0, kBadHost);
    const long long defaultPort = secure ? 443 : 80;
    long long portNumber = defaultPort;
    if (scan.HasPortText) {
        portNumber = plat::AtoiPrefix(scan.PortText);
        if (scan.PortText.empty() || portNumber < 0 || portNumber > 65535) return ReportError(0, kBadPort);
    }

    if (!UseProxy || secure) {
        // Through a proxy an https:// request travels inside a CONNECT tunnel, in origin form.
        RequestTarget = "/" + scan.Path;
    }
    if (!UseProxy) {
        HostName = scan.Host;
        HostAddressText = scan.Host.size() <= kMaxDottedQuad ? scan.Host : std::string();
        Port = static_cast<int32_t>(portNumber);
    } else {
        if (HostName.empty()) return ReportError(0, kNoProxy);
        if (!secure) RequestTarget = scan.HasScheme ? url : "http://" + url;
        HostAddressText.clear();
    }
    // The name lives in a fixed field elsewhere on the wire and in the resolver: refuse rather
    // than cut it and reach a different host.
    if (HostName.size() > kMaxHostName || scan.Host.size() > kMaxHostName) return ReportError(0, kHostTooLong);

    // The request is built before any socket exists, so one that cannot fit its area is refused
    // without touching the network.
    std::string request;
    request.reserve(kRequestArea);
    // A token is one line's word: a line end in it would add header lines of its own.
    for (const char c : BearerToken) {
        if (static_cast<unsigned char>(c) <= ' ' || c == '\x7f') return ReportError(0, kBadToken);
    }
    const bool post = !PostContentType.empty();
    if (post && PostBody.size() > kMaxPostBody) return ReportError(0, kRequestTooLong);
    const std::string method = !post ? "GET" : Method.empty() ? "POST" : Method;
    request += method + " " + RequestTarget + " HTTP/1.0\r\n";
    if (!Accept.empty())
        request += "Accept: " + Accept + "\r\n";
    else if (post)
        request += "Accept: */*\r\n";
    else
        request += "Accept: image/gif, image/x-bitmap, image/jpeg, image/pjpeg, application/vnd.ms-powerpoint, "
                   "application/vnd.ms-excel, application/msword, application/x-comet, */*\r\n";
    request += "Accept-Language: en\r\n";
    request += Accept.empty() ? "Accept-Encoding: gzip, deflate\r\n" : "Accept-Encoding: identity\r\n";
    request += "Cache-Control: no-cache\r\n";
    // Sent in direct mode too; a proxy may keep the connection open because of it, which the
    // receive loop copes with through Content-Length.
    request += "Proxy-Connection: Keep-Alive\r\n";
    const std::string userAgentLine = UserAgent.empty() ? std::string() : "User-Agent: " + UserAgent + "\r\n";
    request += userAgentLine;
    request += "Host: " + AuthorityHost(scan);
    if (portNumber != defaultPort) request += ":" + scan.PortText;
    request += "\r\n";
    if (!BearerToken.empty()) {
        request += "Authorization: Bearer " + BearerToken + "\r\n";
    } else if (!user.empty()) {
        const std::string credentials = user + ":" + password;
        char encoded[kCredentialRoom];
        // Credentials whose encoding does not fit are left out without a report.
        if (Base64Encode(reinterpret_cast<const unsigned char*>(credentials.data()), credentials.size(), encoded,
                         sizeof encoded, nullptr) == 0) {
            const size_t needed = 4 * ((credentials.size() + 2) / 3);
            request += "Authorization: Basic " + std::string(encoded, needed) + "\r\n";
        }
    }
    if (post)
        request += "Content-Type: " + PostContentType + "\r\nContent-Length: " + std::to_string(PostBody.size()) + "\r\n";
    request += "\r\n";
    if (request.size() >= kRequestArea) return ReportError(0, kRequestTooLong);
    // The body follows the header block in the same send.
    if (post) request += PostBody;

    auto fail = [this](const char* message) {
        const int error = Sockets.LastError();
        CloseSocket();
        ReportError(error, message);
    };
    // IPv4 comes first, as it always did: a server that reads the caller's address (an update
    // without one in it) keeps seeing the IPv4 one. IPv6 is used for a literal, and for a name
    // that has no IPv4 address at all.
    std::vector<plat::IPv6Bytes> addresses6;
    plat::IPv6Bytes literal6{};
    if (HostName.find(':') != std::string::npos && plat::ParseIPv6(HostName, literal6)) {
        addresses6.push_back(literal6);
    } else if (IPv6Only) {
        if (!Sockets.ResolveHost6(HostName, addresses6) || addresses6.empty()) {
            return ReportError(Sockets.LastError(), std::string(kNoResolve) + " \"" + HostName + "\".");
        }
    } else {
        Socket = Sockets.CreateTcp();
        if (Socket == plat::kNoSocket) return ReportError(-1, kNoSocket);
        if (!Sockets.SetLingerZero(Socket)) return fail(kNoLinger);
        if (!Sockets.SetReceiveTimeout(Socket, ReceiveTimeout)) return fail(kNoReceiveTimeout);
        if (!Sockets.SetSendTimeout(Socket, SendTimeout)) return fail(kNoSendTimeout);
        if (!Sockets.BindAny(Socket)) return fail(kNoBind);

        if (!Sockets.ResolveHost(HostName, RemoteAddress)) {
            const int lookupError = Sockets.LastError();
            if (!Sockets.ParseAddress(HostAddressText, RemoteAddress)) {
                CloseSocket();
                // A name without IPv4 is still one with IPv6; the report stays that of IPv4.
                if (!Sockets.ResolveHost6(HostName, addresses6) || addresses6.empty()) {
                    return ReportError(lookupError, std::string(kNoResolve) + " \"" + HostName + "\".");
                }
            }
        }
    }
    if (!addresses6.empty()) {
        if (!ConnectIPv6(addresses6)) return;
    } else {
        if (!Sockets.PollReadable(Socket)) return fail(kNoSelect);
        if (!Sockets.Connect(Socket, RemoteAddress, static_cast<uint16_t>(Port))) return fail(kNoConnect);
    }
    if (secure) {
        // From the first byte to the server on, tunnel, handshake and reply share one deadline:
        // an https:// fetch ends within the bound of a plain one, whatever the peer does.
        Deadline = ReceiveDeadline();
        const uint16_t originPort = static_cast<uint16_t>(portNumber);
        if (UseProxy && !OpenTunnel(AuthorityHost(scan) + ":" + std::to_string(originPort), userAgentLine)) return;
        // Nothing of the request leaves before the server has proved who it is.
        if (!StartTls(scan.Host, originPort)) return;
    }
    if (!SendText(request)) return;
    ReceiveReply();
}

bool CHttpClient::ConnectIPv6(const std::vector<plat::IPv6Bytes>& addresses) {
    // Each address in the resolver's order, until one answers; no further one is tried once the
    // bound of the request has passed.
    const SteadyClock::time_point deadline = ReceiveDeadline();
    int lastError = 0;
    for (size_t i = 0; i < addresses.size(); ++i) {
        if (i > 0 && ReceiveTimeout != 0 && SteadyClock::now() >= deadline) break;
        Socket = Sockets.CreateTcp6();
        if (Socket == plat::kNoSocket) {
            ReportError(-1, kNoSocket);
            return false;
        }
        const char* failed = nullptr;
        if (!Sockets.SetLingerZero(Socket)) failed = kNoLinger;
        else if (!Sockets.SetReceiveTimeout(Socket, ReceiveTimeout)) failed = kNoReceiveTimeout;
        else if (!Sockets.SetSendTimeout(Socket, SendTimeout)) failed = kNoSendTimeout;
        else if (!Sockets.PollReadable(Socket)) failed = kNoSelect;
        if (failed != nullptr) {
            const int error = Sockets.LastError();
            CloseSocket();
            ReportError(error, failed);
            return false;
        }
        if (Sockets.Connect6(Socket, addresses[i], static_cast<uint16_t>(Port))) return true;
        lastError = Sockets.LastError();
        CloseSocket();
    }
    ReportError(lastError, kNoConnect);
    return false;
}

// CONNECT authority HTTP/1.0 to the proxy, then its answer up to the empty line, read byte by
// byte so that nothing of the TLS stream behind it is taken. Any 2xx opens the tunnel.
bool CHttpClient::OpenTunnel(const std::string& authority, const std::string& userAgentLine) {
    const std::string connect =
        "CONNECT " + authority + " HTTP/1.0\r\n" + "Host: " + authority + "\r\n" + userAgentLine + "\r\n";
    if (!SendText(connect)) return false;
    // A proxy that drips its answer is cut off like a dripping server (see ReceiveReply).
    const SteadyClock::time_point deadline = Deadline;
    uint32_t socketTimeout = ReceiveTimeout;
    std::string answer;
    while (answer.size() < kMaxTunnelReply && answer.find("\r\n\r\n") == std::string::npos &&
           answer.find("\n\n") == std::string::npos) {
        if (!WithinDeadline(deadline, socketTimeout)) return false;
        char c = 0;
        const int n = Sockets.Receive(Socket, &c, 1);
        if (n < 0) {
            const int error = Sockets.LastError();
            CloseSocket();
            ReportError(error, kNoReceive);
            return false;
        }
        if (n == 0) break;
        answer += c;
    }
    // "HTTP/1.x NNN reason": the status is the second token.
    long status = 0;
    const size_t blank = answer.find(' ');
    if (answer.compare(0, 5, "HTTP/") == 0 && blank != std::string::npos) status = plat::AtoiPrefix(answer.substr(blank + 1));
    // An answer cut short (a close, or no end within the bound) opens nothing either.
    const bool whole = answer.find("\r\n\r\n") != std::string::npos || answer.find("\n\n") != std::string::npos;
    if (status < 200 || status > 299 || !whole) {
        CloseSocket();
        ReportError(status, kTunnelRefused, EFetchFailure::kTunnelRefused);
        return false;
    }
    // The wait may have been shortened near the deadline.
    if (socketTimeout != ReceiveTimeout) (void)Sockets.SetReceiveTimeout(Socket, ReceiveTimeout);
    return true;
}

CHttpClient::SteadyClock::time_point CHttpClient::ReceiveDeadline() const {
    return SteadyClock::now() + std::chrono::milliseconds(static_cast<uint64_t>(ReceiveTimeout) * kReceiveDeadlineFactor);
}

uint32_t CHttpClient::DeadlineLeftMs() const {
    if (ReceiveTimeout == 0) return 0;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - SteadyClock::now()).count();
    // At least 1: 0 would mean no bound at all.
    return static_cast<uint32_t>(std::min<long long>(std::max<long long>(left, 1), UINT32_MAX));
}

bool CHttpClient::WithinDeadline(SteadyClock::time_point deadline, uint32_t& socketTimeout) {
    if (ReceiveTimeout == 0) return true;  // no time-out: no deadline either
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
    if (left <= 0) {
        CloseSocket();
        ReportError(plat::TimeoutErrorNumber(), kNoReceive);
        return false;
    }
    // Near the deadline the last receive may wait only for what is left of it.
    if (static_cast<uint64_t>(left) < socketTimeout) {
        socketTimeout = static_cast<uint32_t>(left);
        (void)Sockets.SetReceiveTimeout(Socket, socketTimeout);
    }
    return true;
}

bool CHttpClient::StartTls(const std::string& host, uint16_t port) {
    Tls = plat::OpenTlsStream(Sockets, Socket);
    // The handshake gets what is left of the request's deadline.
    if (!Tls->Handshake(host, port, ReceiveTimeout, DeadlineLeftMs())) {
        const plat::ETlsFailure failure = Tls->Failure();
        const long code = Tls->FailureCode();
        CloseSocket();
        ReportError(code, TlsMessage(failure), TlsKind(failure));
        return false;
    }
    // The handshake may have shortened the socket's wait near its deadline.
    (void)Sockets.SetReceiveTimeout(Socket, ReceiveTimeout);
    return true;
}

// Gathers the reply into one block that doubles when full, so a reply of n bytes costs O(n) copying.
// Ends at the orderly close, or as soon as the headers' Content-Length has arrived in full.
bool CHttpClient::ReceiveReply() {
    // A plain request's deadline starts now; an https:// one runs since the first byte went out.
    if (!Tls) Deadline = ReceiveDeadline();
    const SteadyClock::time_point deadline = Deadline;
    // SSL_read and the Schannel record loop read the socket as often as a record needs: each of
    // those reads keeps to the deadline too, so a server that drips a record byte by byte, just
    // inside each time-out, is cut off at the deadline like a plain one.
    if (Tls) Tls->SetDeadline(ReceiveTimeout, DeadlineLeftMs());
    uint32_t socketTimeout = ReceiveTimeout;
    size_t headerEnd = 0;
    bool haveLength = false;
    size_t expected = 0;
    char chunk[kReceiveChunk];

    for (;;) {
        if (!WithinDeadline(deadline, socketTimeout)) return false;
        const int n = Tls ? Tls->Receive(chunk, kReceiveChunk) : Sockets.Receive(Socket, chunk, kReceiveChunk);
        if (n < 0) {
            const long error = Tls ? Tls->FailureCode() : Sockets.LastError();
            const char* message = Tls ? TlsMessage(Tls->Failure()) : kNoReceive;
            const EFetchFailure kind = Tls ? TlsKind(Tls->Failure()) : EFetchFailure::kOther;
            CloseSocket();
            ReportError(error, message, kind);
            return false;
        }
        if (n == 0) break;

        const size_t size = static_cast<size_t>(n);
        const size_t before = ReplyBytes.size();
        if (before + size > kMaxReply) {
            CloseSocket();
            ReportError(ENOMEM, kNoMemory);
            return false;
        }
        if (before + size > ReplyBytes.capacity()) {
            // Doubling keeps the copying linear in the reply's size; the bound caps the last step.
            const size_t capacity = std::min(std::max({ReplyBytes.capacity() * 2, kFirstReplyBlock, before + size}), kMaxReply);
            try {
                ReplyBytes.reserve(capacity);
            } catch (const std::bad_alloc&) {
                CloseSocket();
                ReportError(ENOMEM, kNoMemory);
                return false;
            }
        }
        ReplyBytes.append(chunk, size);
        HaveReply = true;
        const char* data = ReplyBytes.data();
        const size_t total = ReplyBytes.size();

        if (headerEnd == 0) {
            headerEnd = FindHeaderEnd(data, total, before);
            if (headerEnd != 0) haveLength = FindContentLength(data, headerEnd, expected);
            // A reply that names its length gets its block at once: no regrowth, no copying.
            if (haveLength && headerEnd + expected > ReplyBytes.capacity()) {
                try {
                    ReplyBytes.reserve(std::min(headerEnd + expected, kMaxReply));
                } catch (const std::bad_alloc&) {
                    CloseSocket();
                    ReportError(ENOMEM, kNoMemory);
                    return false;
                }
            }
        }
        if (haveLength && total - headerEnd >= expected) break;
    }
    CloseSocket();
    HaveReply = true;  // an empty reply is a reply too
    OnComplete();
    return true;
}

CHttpTextClient::~CHttpTextClient() = default;

void CHttpTextClient::OnComplete() {
    // Taken over, not copied: a large reply costs its size once.
    ReplyText = TakeReply();
    const size_t nul = ReplyText.find('\0');
    if (nul != std::string::npos) ReplyText.resize(nul);
    Status = 1;
    CHttpClient::OnComplete();
}

void CHttpTextClient::OnError() {
    ErrorText = ErrorMessage + " (" + std::to_string(ErrorCode) + ")";
    Status = -1;
    CHttpClient::OnError();
}

const char* SecureFailureText(EFetchFailure failure) {
    switch (failure) {
    case EFetchFailure::kNone:
    case EFetchFailure::kOther: return "";
    case EFetchFailure::kTunnelRefused: return kTunnelRefused;
    case EFetchFailure::kTlsUnavailable: return kTlsUnavailable;
    case EFetchFailure::kTlsHandshake: return kTlsHandshake;
    case EFetchFailure::kTlsNotTrusted: return kTlsNotTrusted;
    case EFetchFailure::kTlsNameMismatch: return kTlsNameMismatch;
    case EFetchFailure::kTlsExpired: return kTlsExpired;
    case EFetchFailure::kTlsNotYetValid: return kTlsNotYetValid;
    case EFetchFailure::kTlsTimedOut: return kTlsTimedOut;
    case EFetchFailure::kTlsCutShort: return kTlsCutShort;
    }
    return "";
}

std::string HttpUrlHost(const std::string& url) {
    CUrlScan scan;
    if (url.empty() || url.size() > CHttpClient::kMaxUrl || !ScanUrl(url, scan) || !scan.HasHost) return std::string();
    return scan.Host;
}

const char* TlsFailureText(plat::ETlsFailure failure) {
    return TlsMessage(failure);
}
