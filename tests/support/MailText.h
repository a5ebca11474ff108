// tests/support/MailText.h — reading a message as it arrived at the fake SMTP server: the
// quoted-printable decoding and the body of a single-part message.
#pragma once
#include <string>

// Decodes quoted-printable (RFC 2045 6.7): a soft break ("=" CR LF) vanishes, =XX becomes the
// byte, everything else (CR LF line ends included) stays as it is.
std::string DecodeQuotedPrintable(const std::string& text);

// The body of a single-part message as the server got it, decoded: what follows the header's
// empty line, without the two line ends that close the part.
std::string DecodedBody(const std::string& data);

// The offset of the first CR not followed by LF or LF not preceded by CR in data; npos when every
// line break is CR LF.
size_t FirstBareLineBreak(const std::string& data);
