// engine/IPv6Page.cpp — the IPv6 address from an external page.
#include "engine/IPv6Page.h"

namespace {

const char kNoAddress[] = "No IPv6 address in the page.";

bool IsAddressCharacter(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':' || c == '.';
}

bool IsLetterOrDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Where the body begins: after the first empty line (CR LF or bare LF) when the reply starts
// with a status line, else at 0.
size_t BodyStart(const std::string& reply) {
    if (reply.compare(0, 5, "HTTP/") != 0) return 0;
    for (size_t i = 0; i < reply.size(); ++i) {
        if (reply[i] != '\n') continue;
        size_t j = i + 1;
        if (j < reply.size() && reply[j] == '\r') ++j;
        if (j < reply.size() && reply[j] == '\n') return j + 1;
    }
    return reply.size();
}

}  // namespace

bool FirstIPv6InPage(const std::string& reply, plat::IPv6Bytes& address) {
    size_t i = BodyStart(reply);
    while (i < reply.size()) {
        if (!IsAddressCharacter(reply[i])) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < reply.size() && IsAddressCharacter(reply[end])) ++end;
        // A run glued to letters beyond hexadecimal ("face:b00c:g") is part of a word.
        const bool gluedBefore = i > 0 && IsLetterOrDigit(reply[i - 1]);
        const bool gluedAfter = end < reply.size() && IsLetterOrDigit(reply[end]);
        std::string run = reply.substr(i, end - i);
        while (!run.empty() && run.back() == '.') run.pop_back();
        if (!gluedBefore && !gluedAfter && run.find(':') != std::string::npos && plat::ParseIPv6(run, address)) {
            return true;
        }
        i = end;
    }
    return false;
}

bool FetchIPv6FromPage(CFetchSettings settings, const std::string& url, plat::IPv6Bytes& address,
                       std::string& errorText, uint32_t timeoutMs) {
    settings.IPv6Only = true;
    std::string reply;
    const CFetchResult fetched = FetchPage(settings, url, reply, timeoutMs, EUserAgent::kProgram, EReplyCase::kAsSent);
    if (!fetched.Ok()) {
        errorText = fetched.Text;
        return false;
    }
    if (!FirstIPv6InPage(reply, address)) {
        errorText = kNoAddress;
        return false;
    }
    return true;
}
