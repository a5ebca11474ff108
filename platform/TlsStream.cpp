// platform/TlsStream.cpp — the socket side of the TLS streams, the same on every system.
#include "platform/TlsStream.h"

#include "platform/IpAddress.h"

#include <algorithm>
#include <chrono>

namespace plat {
namespace {

int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

void CTlsTransport::SetDeadline(uint32_t waitMs, uint32_t deadlineMs) {
    WaitMs = waitMs;
    HasDeadline = deadlineMs != 0;
    DeadlineMs = NowMs() + deadlineMs;
}

int CTlsTransport::Receive(char* buffer, int capacity) {
    if (HasDeadline) {
        const int64_t left = DeadlineMs - NowMs();
        if (left <= 0) {
            TimedOut_ = true;
            LastError_ = TimeoutErrorNumber();
            return -1;
        }
        // The last wait may last only for what is left of the whole.
        uint32_t wait = static_cast<uint32_t>(std::min<int64_t>(left, UINT32_MAX));
        if (WaitMs != 0 && WaitMs < wait) wait = WaitMs;
        (void)Sockets.SetReceiveTimeout(Socket, wait);
    }
    const int n = Sockets.Receive(Socket, buffer, capacity);
    if (n < 0) {
        LastError_ = Sockets.LastError();
        TimedOut_ = IsTimeoutError(LastError_);
        return -1;
    }
    if (n == 0) {
        PeerClosed_ = true;
        return 0;
    }
    ReceivedBytes += static_cast<uint64_t>(n);
    Track(reinterpret_cast<const unsigned char*>(buffer), static_cast<size_t>(n));
    return n;
}

bool CTlsTransport::SendAll(const char* data, size_t length) {
    while (length > 0) {
        const int chunk = static_cast<int>(std::min<size_t>(length, 1u << 20));
        const int sent = Sockets.Send(Socket, data, chunk);
        if (sent <= 0) {
            LastError_ = sent < 0 ? Sockets.LastError() : 0;
            TimedOut_ = IsTimeoutError(LastError_);
            return false;
        }
        data += sent;
        length -= static_cast<size_t>(sent);
    }
    return true;
}

void CTlsTransport::Track(const unsigned char* data, size_t length) {
    while (length > 0) {
        if (BodyLeft > 0) {
            const size_t take = std::min(BodyLeft, length);
            BodyLeft -= take;
            data += take;
            length -= take;
            continue;
        }
        Header[HeaderHave++] = *data++;
        --length;
        if (HeaderHave == sizeof Header) {
            BodyLeft = (static_cast<size_t>(Header[3]) << 8) | Header[4];
            HeaderHave = 0;
        }
    }
}

bool IsDottedQuad(const std::string& text) {
    int parts = 0;
    size_t i = 0;
    while (i <= text.size()) {
        const size_t start = i;
        int value = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9' && i - start < 4) {
            value = value * 10 + (text[i] - '0');
            ++i;
        }
        const size_t digits = i - start;
        if (digits == 0 || digits > 3 || value > 255) return false;
        // "010" is 8 to a resolver and 10 to a reader: no reading of it is the safe one.
        if (digits > 1 && text[start] == '0') return false;
        ++parts;
        if (i == text.size()) break;
        if (text[i] != '.' || parts == 4) return false;
        ++i;
    }
    return parts == 4;
}

bool IsNumericHost(const std::string& text) {
    std::string host = text;
    if (!host.empty() && host.back() == '.') host.pop_back();
    const size_t dot = host.rfind('.');
    const std::string last = dot == std::string::npos ? host : host.substr(dot + 1);
    if (last.empty()) return false;
    if (last.size() >= 2 && last[0] == '0' && (last[1] == 'x' || last[1] == 'X')) {
        for (size_t i = 2; i < last.size(); ++i) {
            const char c = last[i];
            if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
        }
        return true;
    }
    for (char c : last) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

bool IsIPv6Host(const std::string& host) {
    IPv6Bytes address{};
    return host.find(':') != std::string::npos && ParseIPv6(host, address);
}

bool IsVerifiableHost(const std::string& host) {
    if (IsDottedQuad(host) || IsIPv6Host(host)) return true;
    // Any other text with a ':' is neither a name nor an address a certificate could cover.
    if (host.find(':') != std::string::npos) return false;
    return !host.empty() && host[0] != '.' && !IsNumericHost(host);
}

namespace {

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsLetterOrDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Byte for byte, ASCII letters in either case; a pattern with a NUL byte matches nothing.
bool EqualNoCase(const char* a, const char* b, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        if (a[i] == '\0' || Lower(a[i]) != Lower(b[i])) return false;
    }
    return true;
}

// True when pattern is a wildcard name: "*." and then at least two labels of letters, digits and
// inner hyphens, without empty labels (a '*' anywhere else makes the name a plain one).
bool IsWildcardName(const std::string& pattern) {
    if (pattern.size() < 2 || pattern[0] != '*' || pattern[1] != '.') return false;
    size_t dots = 0;
    bool labelStart = false;  // the '*' label has begun already
    bool afterHyphen = false;
    for (size_t i = 1; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '.') {
            if (labelStart || afterHyphen) return false;
            labelStart = true;
            ++dots;
        } else if (c == '-') {
            if (labelStart) return false;
            afterHyphen = true;
        } else if (IsLetterOrDigit(c)) {
            labelStart = false;
            afterHyphen = false;
        } else {
            return false;
        }
    }
    return !labelStart && !afterHyphen && dots >= 2;
}

}  // namespace

bool CertificateNameCovers(const std::string& pattern, const std::string& host) {
    if (host.empty()) return false;
    if (!IsWildcardName(pattern)) {
        return pattern.size() == host.size() && EqualNoCase(pattern.c_str(), host.c_str(), host.size());
    }
    // "*.rest": the host's first label stands for the '*', the rest must be equal.
    const size_t restLength = pattern.size() - 1;
    if (host.size() <= restLength) return false;  // the '*' stands for one character at least
    const size_t labelLength = host.size() - restLength;
    if (!EqualNoCase(pattern.c_str() + 1, host.c_str() + labelLength, restLength)) return false;
    // A literal "*" label is allowed; else letters, digits and hyphens of one label only.
    if (labelLength == 1 && host[0] == '*') return true;
    for (size_t i = 0; i < labelLength; ++i) {
        if (!IsLetterOrDigit(host[i]) && host[i] != '-') return false;
    }
    return true;
}

namespace {

// One DER header at der[at]: its tag and its content's length, which must fit before end.
bool ReadHeader(const unsigned char* der, size_t end, size_t& at, unsigned char& tag, size_t& length) {
    if (at >= end || end - at < 2) return false;
    tag = der[at++];
    const unsigned char first = der[at++];
    if (first < 0x80) {
        length = first;
    } else {
        const size_t count = first & 0x7F;
        if (count == 0 || count > 3) return false;  // no extension is that long
        length = 0;
        for (size_t i = 0; i < count; ++i) {
            if (at >= end) return false;
            length = (length << 8) | der[at++];
        }
    }
    return length <= end - at;
}

}  // namespace

bool ReadDnsNames(const unsigned char* der, size_t size, std::vector<std::string>& names) {
    constexpr unsigned char kSequence = 0x30;
    constexpr unsigned char kDnsName = 0x82;  // [2] IMPLICIT IA5String
    size_t at = 0;
    unsigned char tag = 0;
    size_t length = 0;
    if (der == nullptr || !ReadHeader(der, size, at, tag, length) || tag != kSequence || at + length != size) return false;
    while (at < size) {
        if (!ReadHeader(der, size, at, tag, length)) return false;
        if (tag == kDnsName) names.emplace_back(reinterpret_cast<const char*>(der + at), length);
        at += length;
    }
    return true;
}

bool CertificateCovers(const std::vector<std::string>& dnsNames, const std::vector<std::string>& commonNames,
                       const std::string& host) {
    for (const std::string& name : dnsNames) {
        if (!name.empty() && CertificateNameCovers(name, host)) return true;
    }
    if (!dnsNames.empty()) return false;  // DNS names present: the subject is not looked at
    for (const std::string& name : commonNames) {
        if (!name.empty() && CertificateNameCovers(name, host)) return true;
    }
    return false;
}

}  // namespace plat
