// engine/IpText.cpp — dotted quads and marker cuts.
#include "engine/IpText.h"

#include "platform/PlainText.h"

std::string IpToText(uint32_t address) {
    return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 255) + "." +
           std::to_string((address >> 8) & 255) + "." + std::to_string(address & 255);
}

uint32_t ParseDottedQuad(const std::string& text) {
    const std::string s = plat::TrimBlanks(text);
    if (s.empty()) return 0;

    size_t dots[3];
    size_t from = 0;
    for (size_t& dot : dots) {
        dot = s.find('.', from);
        if (dot == std::string::npos) return 0;
        from = dot + 1;
    }
    const std::string fields[4] = {s.substr(0, dots[0]), s.substr(dots[0] + 1, dots[1] - dots[0] - 1),
                                   s.substr(dots[1] + 1, dots[2] - dots[1] - 1), s.substr(dots[2] + 1)};
    uint32_t address = 0;
    for (const std::string& field : fields) {
        const long long value = plat::AtoiPrefix(field);
        // A negative field is no octet ("-1" would otherwise wrap to 255).
        if (value < 0 || value >= 256) return 0;
        address = (address << 8) | static_cast<uint32_t>(value);
    }
    return address;
}

bool IsDecimalDottedQuad(const std::string& text) {
    const std::string s = plat::TrimBlanks(text);
    int fields = 0;
    size_t at = 0;
    for (;;) {
        size_t digits = 0;
        int value = 0;
        while (at < s.size() && s[at] >= '0' && s[at] <= '9' && digits < 4) {
            value = value * 10 + (s[at] - '0');
            ++at;
            ++digits;
        }
        if (digits == 0 || digits > 3 || value > 255) return false;
        if (++fields == 4) return at == s.size();
        if (at >= s.size() || s[at] != '.') return false;
        ++at;
    }
}

std::string TextBetween(const std::string& text, const std::string& startMarker,
                        const std::string& endMarker) {
    if (text.empty()) return std::string();
    const size_t start = text.find(startMarker);
    if (start == std::string::npos) return std::string();
    const size_t end = text.find(endMarker, start + 1);
    if (end == std::string::npos) return std::string();
    const size_t valueStart = start + startMarker.size();
    if (end < valueStart) return std::string();
    return text.substr(valueStart, end - valueStart);
}
