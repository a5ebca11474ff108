// engine/UrlEscape.cpp — form escaping and URL splitting.
#include "engine/UrlEscape.h"

#include <algorithm>
#include <cstring>

#include "platform/PlainText.h"

namespace {

// The characters that escaping leaves alone, searched as a text.
const char kPlainCharacters[] = "qwertyuiopasdfghjklzxcvbnmQWERTYUIOPASDFGHJKLZXCVBNM1234567890";

bool IsPlain(char c) {
    return c != '\0' && std::strchr(kPlainCharacters, c) != nullptr;
}

}  // namespace

std::string UrlEscape(const std::string& text) {
    std::string out;
    out.reserve(text.size() * 3);
    for (char c : text) {
        if (IsPlain(c)) {
            out += c;
        } else if (c == ' ') {
            out += '+';
        } else {
            const unsigned char byte = static_cast<unsigned char>(c);
            out += '%';
            out += plat::HexDigit(byte >> 4);
            out += plat::HexDigit(byte);
        }
    }
    return out;
}

std::string EscapeUrlStructure(const std::string& text, bool inQuery) {
    const char* const structural = inQuery ? "#% " : "@/?#% ";
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || (c != '\0' && std::strchr(structural, c) != nullptr)) {
            out += '%';
            out += plat::HexDigit(byte >> 4);
            out += plat::HexDigit(byte);
        } else {
            out += c;
        }
    }
    return out;
}

std::string TemplateHost(const std::string& urlTemplate) {
    const size_t scheme = urlTemplate.find("://");
    const size_t start = scheme == std::string::npos ? 0 : scheme + 3;
    const size_t end = urlTemplate.find_first_of("/?#", start);
    std::string host = urlTemplate.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const size_t at = host.rfind('@');
    if (at != std::string::npos) host.erase(0, at + 1);
    const size_t colon = host.find(':');
    if (colon != std::string::npos) host.erase(colon);
    return host;
}

std::string ShownUrl(const std::string& url) {
    // The scheme only where "://" comes before any other separator.
    const size_t scheme = url.find("://");
    const size_t start =
        scheme != std::string::npos && url.find_first_of("/?#@") >= scheme ? scheme + 3 : 0;
    size_t end = std::string::npos;
    // The fetch's reading: the first "@", unless a "?" comes before it.
    const size_t first = url.find('@', start);
    if (first != std::string::npos && url.find('?', start) > first) end = first;
    // The authority's reading: the last "@" before the first "/" (a "?" or "#" in a password
    // included).
    const size_t slash = url.find('/', start);
    const size_t last = url.rfind('@', slash == std::string::npos ? std::string::npos : slash);
    if (last != std::string::npos && last >= start && (slash == std::string::npos || last < slash) &&
        (end == std::string::npos || last > end))
        end = last;
    if (end == std::string::npos) return url;
    const size_t colon = url.find(':', start);
    if (colon == std::string::npos || colon > end) return url;  // a user name alone
    return url.substr(0, colon + 1) + "***" + url.substr(end);
}

std::string UrlUnescape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (IsPlain(c)) {
            out += c;
            ++i;
        } else if (c == '+') {
            out += ' ';
            ++i;
        } else {
            // The two characters after the escape character are one hex number, leading white
            // space skipped, read up to the first non-hex character (none read gives 0). An escape
            // cut short by the end of the text uses what is there.
            size_t j = i + 1;
            const size_t end = std::min(text.size(), i + 3);
            while (j < end && plat::IsBlank(text[j])) ++j;
            unsigned value = 0;
            while (j < end && plat::HexValue(text[j]) >= 0) value = value * 16 + static_cast<unsigned>(plat::HexValue(text[j++]));
            out += static_cast<char>(value & 0xFF);
            i = end;
        }
    }
    return out;
}

CUrlParts SplitUrl(const std::string& url) {
    CUrlParts parts;
    if (url.empty()) return parts;
    // The first seven characters are the scheme "http://", skipped unexamined.
    const size_t schemeEnd = std::min<size_t>(7, url.size());
    size_t at = url.find('@');
    // An "@" inside the query (a template with an e-mail address in it) is no user information.
    if (at != std::string::npos && url.find('?') < at) at = std::string::npos;

    std::string remainder;
    if (at == std::string::npos) {
        remainder = url.substr(schemeEnd);
    } else {
        const size_t userStart = std::min(schemeEnd, at);
        const size_t colon = url.find(':', userStart);
        if (colon != std::string::npos && colon < at) {
            parts.User = UrlUnescape(url.substr(userStart, colon - userStart));
            parts.Password = UrlUnescape(url.substr(colon + 1, at - colon - 1));
        } else {
            // A user without a password: everything before the "@" is the user.
            parts.User = UrlUnescape(url.substr(userStart, at - userStart));
        }
        remainder = url.substr(at + 1);
    }

    const size_t slash = remainder.find('/');
    if (slash == std::string::npos) {
        parts.Path = remainder;  // the host stays empty: joined again, the URL is unchanged
    } else {
        parts.Host = remainder.substr(0, slash);
        parts.Path = remainder.substr(slash);
    }
    return parts;
}
