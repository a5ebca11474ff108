// net/Encoders.h — Base64 (RFC 2045 / RFC 4648 alphabet) and quoted-printable encoders.
// Pure functions except Base64EncodeFile, which streams a file; any thread.
#pragma once
#include <cstddef>
#include <cstdio>
#include <string>

constexpr int kBase64TooSmall = -2;

// Encodes length bytes into out (capacity characters) as one unbroken text. needed (optional)
// receives 4 * ((length + 2) / 3). Returns 0, or -2 when out is too small (nothing written).
// A string end follows the text only when there is room for it.
int Base64Encode(const unsigned char* data, size_t length, char* out, size_t capacity, size_t* needed);

// Streams the file at path as Base64 lines of 76 characters ("\r\n" after each full line) into
// output, three bytes at a time, never holding the file. False, with errorText set to
// "Unable to open file for encoding.", when the file cannot be opened.
bool Base64EncodeFile(const std::string& path, std::FILE* output, std::string& errorText);

// Quoted-printable of a text; '.' is always escaped, so no encoded line begins with a dot, and
// only the CR LF pairs of the text stay line ends: any other CR or LF is escaped (=0D, =0A), so
// every line break of the result is CR LF.
std::string QuotedPrintableEncode(const std::string& text);
