// net/MimeComposer.h — CMimeComposer: one CMimeMessage written as MIME text (RFC 2045/2046) into a
// temporary file: header block, text parts, attachments streamed as Base64, so a message is never
// held whole. No line of the text begins with '.', so it can go out after DATA unchanged. Used by
// one thread from construction to destruction.
#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "net/MimeMessage.h"
#include "platform/Clock.h"

extern const char* const kMimeTempFile;  // "Unable to open/create Temp File."
// The mailer a composer starts with.
extern const char* const kDefaultMailer;  // "Orvex CMailSMTP Class v.1"

// The value of a Date header: "%a, %d %b %Y %H:%M:%S" of the local time that belongs to utc and
// bias (UTC minus local, in minutes), English names, followed by the zone.
std::string MailDateText(int64_t utc, int bias);
// The zone of a Date header from a bias: " +0530", " -0400", " +0000".
std::string FormatZone(int bias);

class CMimeComposer {
public:
    // The last failure, or the last attachment that could not be read (the message still went).
    std::string ErrorText;
    // X-Mailer and the boundaries; blanks become '_' when composing, here too. Empty: no X-Mailer.
    std::string Mailer = kDefaultMailer;
    // Where the composed file is created; empty: the system's temporary folder.
    std::string TempDirectory;
    // The Date line's sources; tests fix both.
    const plat::IClock* Clock = &plat::SystemClock();
    std::function<int()> ZoneBias;  // empty: the system's zone

    // Creates a unique "smt" file and writes the whole message into it; the file is left open at
    // its end and its path returned. False with "Unable to open/create Temp File." when it cannot
    // be created or written (path is then set when a file was made, for the caller to remove).
    [[nodiscard]] bool ComposeMessage(CMimeMessage& message, std::FILE*& file, std::string& path);
    // The text parts of the body; boundary null: the alternative boundary.
    std::string ComposeTextParts(const CMimeMessage& message, bool topLevel, const std::string* boundary = nullptr);
    // The declared type of a file by its extension; "application/octet-stream" when unknown.
    std::string ContentTypeForFile(const std::string& path);

private:
    bool FailTempFile();
};
