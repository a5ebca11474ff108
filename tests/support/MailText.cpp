// tests/support/MailText.cpp — see MailText.h.
#include "support/MailText.h"

std::string DecodeQuotedPrintable(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '=') {
            out += text[i];
        } else if (text.compare(i + 1, 2, "\r\n") == 0) {
            i += 2;
        } else if (i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        }
    }
    return out;
}

std::string DecodedBody(const std::string& data) {
    const size_t start = data.find("\r\n\r\n");
    // The body runs from after the empty line to four bytes before the end: "H\r\n\r\nab\r\n\r\n"
    // yields "ab", and fewer than eight bytes from the empty line's start gives "<no body>".
    if (start == std::string::npos || data.size() < start + 8) return "<no body>";
    return DecodeQuotedPrintable(data.substr(start + 4, data.size() - start - 8));
}

size_t FirstBareLineBreak(const std::string& data) {
    for (size_t i = 0; i < data.size(); ++i) {
        // A CR as the very last byte counts as bare, as does an LF at offset 0.
        if (data[i] == '\r' && (i + 1 == data.size() || data[i + 1] != '\n')) return i;
        if (data[i] == '\n' && (i == 0 || data[i - 1] != '\r')) return i;
    }
    return std::string::npos;
}
