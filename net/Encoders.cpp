// net/Encoders.cpp — Base64 (RFC 2045 section 6.8 / RFC 4648 section 4) and quoted-printable
// (RFC 2045 section 6.7) encoders. Pure functions except Base64EncodeFile; any thread.
#include "net/Encoders.h"

#include <limits>

#include "platform/FileShare.h"
#include "platform/PlainText.h"

namespace {

const char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kBase64Pad = '=';

// RFC 2045 section 6.8: encoded lines hold at most 76 characters, i.e. 19 groups of four.
constexpr int kBase64LineLength = 76;

// RFC 2045 section 6.7 rule 5 allows 76 characters per encoded line. A break is taken once a line
// holds 73 or more, so even a three-character escape after 72 characters plus the trailing '='
// of the soft break stays within 76.
constexpr int kQpSoftBreakAt = 73;

void EncodeGroup(const unsigned char* in, char* out) {
    out[0] = kBase64Alphabet[in[0] >> 2];
    out[1] = kBase64Alphabet[((in[0] & 3) << 4) | (in[1] >> 4)];
    out[2] = kBase64Alphabet[((in[1] & 15) << 2) | (in[2] >> 6)];
    out[3] = kBase64Alphabet[in[2] & 63];
}

// The last one or two bytes: the missing bits are zero and '=' fills the group to four.
void EncodeTail(const unsigned char* in, size_t count, char* out) {
    out[0] = kBase64Alphabet[in[0] >> 2];
    if (count == 1) {
        out[1] = kBase64Alphabet[(in[0] & 3) << 4];
        out[2] = kBase64Pad;
    } else {
        out[1] = kBase64Alphabet[((in[0] & 3) << 4) | (in[1] >> 4)];
        out[2] = kBase64Alphabet[(in[1] & 15) << 2];
    }
    out[3] = kBase64Pad;
}

void AppendEscaped(std::string& out, unsigned char c) {
    out += '=';
    out += plat::HexDigit(c >> 4);
    out += plat::HexDigit(c);
}

}  // namespace

int Base64Encode(const unsigned char* data, size_t length, char* out, size_t capacity, size_t* needed) {
    // Counted as whole groups so that a length near the top of size_t cannot wrap the sum; a
    // size whose encoding cannot even be counted can never fit.
    size_t groups = length / 3 + (length % 3 != 0 ? 1 : 0);
    if (groups > std::numeric_limits<size_t>::max() / 4) {
        if (needed) *needed = std::numeric_limits<size_t>::max();
        return kBase64TooSmall;
    }
    size_t need = groups * 4;
    if (needed) *needed = need;
    if (capacity < need) return kBase64TooSmall;

    size_t pos = 0;
    size_t i = 0;
    for (; i + 3 <= length; i += 3, pos += 4) EncodeGroup(data + i, out + pos);
    if (i < length) {
        EncodeTail(data + i, length - i, out + pos);
        pos += 4;
    }
    if (need < capacity) out[pos] = '\0';
    return 0;
}

bool Base64EncodeFile(const std::string& path, std::FILE* output, std::string& errorText) {
    std::FILE* file = plat::OpenReadShared(path);
    if (!file) {
        errorText = "Unable to open file for encoding.";
        return false;
    }
    // Three bytes in, four characters out, straight to the output: neither the attachment nor
    // its encoding is ever held whole. The FILE buffers keep the small reads cheap.
    unsigned char group[3];
    char chars[4];
    int lineCount = 0;
    size_t got;
    while ((got = std::fread(group, 1, 3, file)) == 3) {
        EncodeGroup(group, chars);
        std::fwrite(chars, 1, 4, output);
        lineCount += 4;
        if (lineCount >= kBase64LineLength) {
            std::fputs("\r\n", output);
            lineCount = 0;
        }
    }
    // A read error ends the stream like the end of the file; what was read is still encoded.
    if (got > 0) {
        EncodeTail(group, got, chars);
        std::fwrite(chars, 1, 4, output);
    }
    std::fclose(file);
    return true;
}

std::string QuotedPrintableEncode(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    const size_t n = text.size();
    int count = 0;
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const bool crLfFollows = i + 2 < n && text[i + 1] == '\r' && text[i + 2] == '\n';
        const bool last = i + 1 == n;
        bool skipBreakCheck = false;

        if (c == '\t' || c == ' ') {
            // Trailing white space is removed by transports (RFC 2045 section 6.7 rule 3), so it
            // is escaped where a line or the text ends.
            if (last || crLfFollows) {
                AppendEscaped(out, c);
                count += 3;
            } else {
                out += static_cast<char>(c);
                count += 1;
            }
        } else if (c == '\r') {
            // Only a CR that starts a CR LF pair is a line end; a CR at the very end would meet
            // the CR LF that closes the part and leave a bare CR on the wire.
            const bool lfFollows = !last && text[i + 1] == '\n';
            if (lfFollows) {
                out += '\r';
                count += 1;
                // A soft break must never split the CR LF pair.
                skipBreakCheck = lfFollows;
            } else {
                AppendEscaped(out, c);
                count += 3;
            }
        } else if (c == '\n') {
            // Only the LF of a CR LF pair goes out as itself: mail servers refuse bare line feeds
            // (a first-byte LF would otherwise follow the header's empty line as one).
            if (i > 0 && text[i - 1] == '\r') {
                out += '\n';
                count = 0;
            } else {
                AppendEscaped(out, c);
                count += 3;
            }
        } else if (c >= 0x21 && c <= 0x7E && c != '=' && c != '.') {
            out += static_cast<char>(c);
            count += 1;
        } else {
            // '=' must always be escaped; '.' is escaped so that no line can start with a dot
            // (SMTP would take a lone "." as the end of the message, RFC 5321 section 4.5.2);
            // 0x7F, 8-bit bytes and the other control bytes are not safe on the wire.
            AppendEscaped(out, c);
            count += 3;
        }

        if (!skipBreakCheck && count >= kQpSoftBreakAt) {
            out += "=\r\n";
            count = 0;
        }
    }
    return out;
}
