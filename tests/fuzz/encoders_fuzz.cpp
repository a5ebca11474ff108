// tests/fuzz/encoders_fuzz.cpp — libFuzzer target for the Base64 and quoted-printable encoders:
// the encodings decode back to the input and keep their line rules. Single-threaded.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "net/Encoders.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// RFC 4648 decoding of a padded text; any malformed text fails the check.
std::string DecodeBase64(const std::string& text) {
    static const std::string kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    Check(text.size() % 4 == 0);
    std::string out;
    for (size_t i = 0; i < text.size(); i += 4) {
        uint32_t bits = 0;
        int pads = 0;
        for (size_t k = 0; k < 4; ++k) {
            const char c = text[i + k];
            if (c == '=') {
                Check(i + 4 == text.size() && k >= 2);
                ++pads;
                bits <<= 6;
                continue;
            }
            Check(pads == 0);
            const size_t value = kAlphabet.find(c);
            Check(value != std::string::npos);
            bits = (bits << 6) | static_cast<uint32_t>(value);
        }
        out += static_cast<char>(bits >> 16);
        if (pads < 2) out += static_cast<char>((bits >> 8) & 255);
        if (pads < 1) out += static_cast<char>(bits & 255);
    }
    return out;
}

// RFC 2045 section 6.7 decoding: "=XX" is a byte, "=" CR LF a soft break, everything else itself.
std::string DecodeQuotedPrintable(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '=') {
            out += text[i];
            continue;
        }
        Check(i + 2 < text.size());
        if (text[i + 1] == '\r') {
            Check(text[i + 2] == '\n');
        } else {
            const int high = HexValue(text[i + 1]);
            const int low = HexValue(text[i + 2]);
            Check(high >= 0 && low >= 0);
            out += static_cast<char>(high * 16 + low);
        }
        i += 2;
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);

    // Base64: exact capacity writes no string end; the text decodes back to the input.
    const size_t need = 4 * ((size + 2) / 3);
    std::vector<char> out(need + 1, '#');
    size_t needed = 0;
    Check(Base64Encode(data, size, out.data(), need, &needed) == 0);
    Check(needed == need && out[need] == '#');
    Check(DecodeBase64(std::string(out.data(), need)) == input);
    if (need > 0) {
        std::vector<char> small(need, '#');
        Check(Base64Encode(data, size, small.data(), need - 1, nullptr) == kBase64TooSmall);
        Check(std::string(small.data(), small.size()) == std::string(need, '#'));
    }

    // Quoted-printable: decodes back; split at CR LF, lines of at most 76 characters, none
    // starting with a dot or ending in white space, only printable ASCII and TAB inside: every
    // CR and LF of the result belongs to a CR LF pair.
    const std::string encoded = QuotedPrintableEncode(input);
    Check(DecodeQuotedPrintable(encoded) == input);
    size_t lineStart = 0;
    while (lineStart <= encoded.size()) {
        size_t lineEnd = encoded.find("\r\n", lineStart);
        if (lineEnd == std::string::npos) lineEnd = encoded.size();
        const std::string line = encoded.substr(lineStart, lineEnd - lineStart);
        Check(line.size() <= 76);
        if (!line.empty()) {
            Check(line[0] != '.');
            Check(line.back() != ' ' && line.back() != '\t');
        }
        for (const char ch : line) {
            const unsigned char c = static_cast<unsigned char>(ch);
            Check((c >= 0x20 && c <= 0x7E) || c == '\t');
        }
        if (lineEnd == encoded.size()) break;
        lineStart = lineEnd + 2;
    }
    return 0;
}
