// tests/fuzz/url_text_fuzz.cpp — libFuzzer target for the URL and address text helpers: no crash,
// no out-of-bounds read, and the round trips hold whatever the input. Single-threaded.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/IpText.h"
#include "engine/ServiceDef.h"
#include "engine/UrlEscape.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

bool IsHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

void CheckOneText(const std::string& text) {
    // Escaping gives only letters, digits, "+" and "%XX", and unescaping brings the text back.
    const std::string escaped = UrlEscape(text);
    for (size_t i = 0; i < escaped.size(); ++i) {
        const char c = escaped[i];
        if (c == '%') {
            Check(i + 2 < escaped.size() && IsHex(escaped[i + 1]) && IsHex(escaped[i + 2]));
            i += 2;
        } else {
            Check(c == '+' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'));
        }
    }
    Check(UrlUnescape(escaped) == text);
    // Unescaping never makes a text longer.
    Check(UrlUnescape(text).size() <= text.size());

    // Any address found prints and parses back to itself.
    const uint32_t address = ParseDottedQuad(text);
    if (address != 0) Check(ParseDottedQuad(IpToText(address)) == address);

    // The split only ever moves pieces of the URL around.
    const CUrlParts parts = SplitUrl(text);
    const size_t at = text.find('@');
    const bool userPart = at != std::string::npos && !(text.find('?') < at);
    if (!userPart) {
        Check(parts.User.empty() && parts.Password.empty());
        if (text.size() >= 7)
            Check(text.substr(0, 7) + parts.Host + parts.Path == text);
        else
            Check(parts.Host.empty() && parts.Path.empty());
    } else {
        Check(parts.Host + parts.Path == text.substr(at + 1));
    }
    Check(parts.Host.find('/') == std::string::npos);
    Check(parts.Path.empty() || parts.Host.empty() || parts.Path[0] == '/');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider provider(data, size);
    const std::string first = provider.ConsumeRandomLengthString();
    const std::string second = provider.ConsumeRandomLengthString();
    const std::string rest = provider.ConsumeRemainingBytesAsString();

    CheckOneText(first);
    CheckOneText(second);
    CheckOneText(rest);

    // The cut lies right behind the first start marker and right before an end marker.
    const std::string between = TextBetween(rest, first, second);
    if (!between.empty()) {
        const size_t start = rest.find(first);
        Check(start != std::string::npos);
        const size_t from = start + first.size();
        Check(rest.compare(from, between.size(), between) == 0);
        Check(rest.compare(from + between.size(), second.size(), second) == 0);
    }

    // Addresses made of any four bytes print and parse back.
    if (first.size() >= 4) {
        const uint32_t address = (uint32_t(uint8_t(first[0])) << 24) | (uint32_t(uint8_t(first[1])) << 16) |
                                 (uint32_t(uint8_t(first[2])) << 8) | uint32_t(uint8_t(first[3]));
        Check(ParseDottedQuad(IpToText(address)) == address);
    }

    // A template of fuzzed text expands without running away; one without "%" stays as it is.
    // Values that hold placeholders multiply at each later step, as the expansion order allows,
    // so the sizes are kept to what the account dialog and the table could produce.
    const std::string urlTemplate = rest.substr(0, 512);
    const std::string user = first.substr(0, 64);
    const std::string other = second.substr(0, 64);
    CServiceDef service;
    service.UrlTemplate = urlTemplate;
    service.AddSuffix(other);
    service.AddSuffix(" <-- Custom");
    const std::string url = service.ExpandTemplate(user, other, "1.2.3.4", user, static_cast<int>(size % 4) - 1);
    if (urlTemplate.find('%') == std::string::npos) Check(url == urlTemplate);
    return 0;
}
