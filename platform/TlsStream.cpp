// platform/TlsStream.cpp — the socket side of the TLS streams, the same on every system.
#include "platform/TlsStream.h"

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

bool IsVerifiableHost(const std::string& host) {
    if (IsDottedQuad(host)) return true;
    return !host.empty() && host[0] != '.' && !IsNumericHost(host);
}

}  // namespace plat
