// net/MimeComposer.cpp — CMimeComposer (RFC 2045/2046): header block, text parts, attachments
// streamed as Base64 into a temporary file, so a message is never held whole.
#include "net/MimeComposer.h"

#include "net/Encoders.h"
#include "platform/ContentTypes.h"
#include "platform/PlainText.h"
#include "platform/TempFile.h"
#include "platform/TimeZone.h"

// This is the only text ComposeMessage itself sets on failure; attachment read errors come from
// the encoder instead.
const char* const kMimeTempFile = "Unable to open/create Temp File.";
// Becomes the X-Mailer value and part of every boundary once composing has replaced its blanks
// with '_'.
const char* const kDefaultMailer = "Orvex CMailSMTP Class v.1";

namespace {

// Indexed by weekday with 0 for Sunday, which matches the computation in MailDateText.
const char* const kDayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Divides rounding toward minus infinity: FloorDiv(-14400, 86400) is -1 where plain division gives
// 0, so the seconds of the day stay in 0..86399 before 1970.
int64_t FloorDiv(int64_t a, int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

// Header values are single lines; a line break inside one would start a line of its own choosing.
using plat::OneLine;

std::string CharsetLine(const CMimeMessage& message) {
    // The value starts with blanks so that it continues the Content-Type header line above it; an
    // empty charset adds no line at all.
    return message.Charset.empty() ? std::string() : "     charset=\"" + OneLine(message.Charset) + "\"\r\n";
}

// The name a part is given: the path after its last separator.
std::string FileNameOf(const std::string& path) {
    // Both separators count, so Windows and POSIX paths give the same name; a path without either
    // is its own name.
    const size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void Write(std::FILE* file, const std::string& text) {
    // Empty text is skipped; write errors are not checked here but stay in the stream for the
    // fflush and ferror test at the end of composing.
    if (!text.empty()) std::fwrite(text.data(), 1, text.size(), file);
}

}  // namespace

// bias is UTC minus local, so a positive bias lies west of UTC: 240 gives " -0400"; -330 gives
// 330/60 = 5 and 330 % 60 = 30, so " +0530"; 0 gives " +0000".
std::string FormatZone(int bias) {
    char zone[16];
    if (bias > 0)
        std::snprintf(zone, sizeof zone, " -%02d%02d", bias / 60, bias % 60);
    else
        std::snprintf(zone, sizeof zone, " +%02d%02d", bias / -60, (-bias) % 60);
    return zone;
}

std::string MailDateText(int64_t utc, int bias) {
    // Local wall time and zone come from the same bias, so the two halves always agree.
    const int64_t local = utc - static_cast<int64_t>(bias) * 60;
    // Example: utc 0 with bias 240 gives local -14400, days -1 and seconds 72000, so the time is
    // 20:00:00 on the day before day 0.
    const int64_t days = FloorDiv(local, 86400);
    const int64_t seconds = local - days * 86400;
    int year = 0, month = 0, day = 0;
    plat::CivilFromDays(days, year, month, day);
    // % 7 of a negative day count is negative, so 7 is added before the Thursday offset: day -1
    // gives (-1 + 7 + 4) % 7 = 3, Wednesday.
    const int64_t weekday = ((days % 7) + 7 + 4) % 7;  // 1970-01-01 was a Thursday
    char text[64];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d", kDayNames[weekday], day, kMonthNames[month - 1],
                  year, static_cast<int>(seconds / 3600), static_cast<int>(seconds / 60 % 60),
                  static_cast<int>(seconds % 60));
    return text + FormatZone(bias);
}

std::string CMimeComposer::ContentTypeForFile(const std::string& path) {
    // The extension is everything from the last '.' of the whole path, dot included, as ".pdf"
    // from "dir/report.pdf"; no dot, or an extension the table does not know, falls back to the
    // generic binary type.
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos) return "application/octet-stream";
    const std::string type = plat::ContentTypeForExtension(path.substr(dot));
    return type.empty() ? "application/octet-stream" : type;
}

std::string CMimeComposer::ComposeTextParts(const CMimeMessage& message, bool topLevel, const std::string* boundary) {
    // Without a given boundary, the alternative boundary is built from Mailer with marker 02,
    // which keeps it apart from the outer (01) and related (03) ones.
    const std::string b = boundary ? *boundary : "----=_NextPart_02_" + Mailer + "_1234.4321_8976";
    const std::string charsetLine = CharsetLine(message);
    std::string text;
    if (!message.HtmlBody.empty()) {
        // Nested inside a multipart, the alternative section needs its own Content-Type and
        // boundary; at top level the message header declares them.
        if (!topLevel) text = "Content-Type: multipart/alternative;\r\n      boundary=\"" + b + "\"\r\n\r\n";
        // Plain text comes before HTML, the order in which MIME lists alternatives from least to
        // most preferred; both are quoted-printable, and the section ends with its closing
        // boundary.
        text += "--" + b + "\r\nContent-Type: text/plain;\r\n" + charsetLine +
                "Content-Transfer-Encoding: quoted-printable\r\n\r\n" + QuotedPrintableEncode(message.TextBody) +
                "\r\n\r\n--" + b + "\r\nContent-Type: text/html;\r\n" + charsetLine +
                "Content-Transfer-Encoding: quoted-printable\r\n\r\n" + QuotedPrintableEncode(message.HtmlBody) +
                "\r\n\r\n--" + b + "--\r\n";
    } else {
        // Without HTML there is one plain part; as a nested part it needs its own headers, while
        // at top level the message header carries them.
        if (!topLevel)
            text = "Content-Type: text/plain;\r\n" + charsetLine + "Content-Transfer-Encoding: quoted-printable\r\n\r\n";
        text += QuotedPrintableEncode(message.TextBody) + "\r\n";
    }
    return text;
}

bool CMimeComposer::ComposeMessage(CMimeMessage& message, std::FILE*& file, std::string& path) {
    // file starts null so that a failure before opening leaves nothing to close; path stays set
    // when the file was created but could not be opened, so it can be removed.
    file = nullptr;
    path = plat::CreateUniqueFile(TempDirectory, "smt");
    if (!path.empty()) file = plat::OpenReadWriteTruncated(path);
    if (file == nullptr) return FailTempFile();

    // When SenderName is empty, the address also serves as the display name.
    const std::string sender = OneLine(message.SenderAddress);
    std::string header =
        "From: \"" + (message.SenderName.empty() ? sender : OneLine(message.SenderName)) + "\" <" + sender + ">\r\n";
    std::string toList, ccList;
    // Recipients of any kind other than To or Cc are left out of the headers but stay in the
    // message for the envelope.
    for (int i = 0; i < message.RecipientCount(); ++i) {
        std::string address, name;
        int kind = 0;
        message.GetRecipient(i, address, name, kind);
        address = OneLine(address);
        const std::string entry = "\"" + (name.empty() ? address : OneLine(name)) + "\" <" + address + ">,";
        if (kind == kRecipientTo) toList += entry;
        if (kind == kRecipientCc) ccList += entry;
    }
    // Each entry ends with a comma, so the last one is cut off: two To recipients give "A"
    // <a@x>,"B" <b@y>.
    if (!toList.empty()) header += "To: " + toList.substr(0, toList.size() - 1) + "\r\n";
    if (!ccList.empty()) header += "Cc: " + ccList.substr(0, ccList.size() - 1) + "\r\n";
    header += "Subject: " + OneLine(message.Subject) + "\r\n";
    const int bias = ZoneBias ? ZoneBias() : plat::LocalZoneBias();
    header += "Date: " + MailDateText(Clock->Now(), bias) + "\r\n";
    header += "MIME-Version: 1.0\r\n";
    if (!Mailer.empty()) {
        // The underscores stay in the composer's mailer: boundaries are made from it below.
        Mailer = OneLine(Mailer);
        for (char& c : Mailer)
            if (c == ' ') c = '_';
        header += "X-Mailer: " + Mailer + "\r\n";
    }
    if (!message.ReplyTo.empty()) header += "Reply-To: <" + OneLine(message.ReplyTo) + ">\r\n";
    header += "X-Priority: " + std::to_string(message.Priority) + "\r\n";

    // Both boundaries are built after Mailer has passed through OneLine and lost its blanks.
    const std::string outer = "----=_NextPart_01_" + Mailer + "_1234.4321_8976";
    const std::string related = "----=_NextPart_03_" + Mailer + "_1234.4321_8976";
    // With the flag set, GetAttachment hands out no content ids and the inline queries treat
    // nothing as inline, so a text-only message sends every attachment as a plain attachment.
    if (message.HtmlBody.empty()) message.SetNoHtml(true);

    bool multipart = false;
    bool nestedRelated = false;
    // Example: three attachments with InlineCount 1 and HTML give multipart/mixed holding a
    // multipart/related section for the embedded ones, while InlineCount 3 makes the whole message
    // multipart/related.
    if (message.AttachmentCount() > 0) {
        if (message.AllAttachmentsInline()) {
            header += "Content-Type: multipart/related;\r\n        type=\"multipart/alternative\";\r\n";
        } else {
            header += "Content-Type: multipart/mixed;\r\n";
            nestedRelated = message.InlineCountWhenHtml() != 0;
        }
        multipart = true;
    } else if (!message.HtmlBody.empty()) {
        header += "Content-Type: multipart/alternative;\r\n";
        multipart = true;
    }
    // The boundary line continues the Content-Type just chosen, and the preamble is shown only by
    // readers without MIME support.
    if (multipart)
        header += "      boundary=\"" + outer + "\"\r\n\r\nThis is a multi-part message in MIME format.\r\n\r\n";
    else
        header += "Content-Type: text/plain;\r\n" + CharsetLine(message) + "Content-Transfer-Encoding: quoted-printable\r\n\r\n";
    Write(file, header);

    std::string body;
    if (multipart) body += "--" + outer + "\r\n";
    if (nestedRelated)
        body += "Content-Type: multipart/related;\r\n        type=\"multipart/alternative\";\r\n      boundary=\"" + related +
                "\"\r\n\r\n--" + related + "\r\n";
    // Inside a multipart, the text parts carry their own headers; a single-part message already
    // has them in the header block, so only the encoded text follows.
    body += multipart ? ComposeTextParts(message, false) : ComposeTextParts(message, true, &outer);
    body += "\r\n";
    Write(file, body);

    // An attachment that cannot be opened keeps its headers without data; the encoder has set
    // ErrorText and the message still goes.
    std::string attachmentError;
    if (nestedRelated) {
        for (int i = 0; i < message.AttachmentCount(); ++i) {
            std::string attachment, contentId;
            message.GetAttachment(i, attachment, contentId);
            // Only parts with a content id go into the related section; the rest follow in the
            // outer loop.
            if (contentId.empty()) continue;
            Write(file, "--" + related + "\r\nContent-Type: " + ContentTypeForFile(attachment) + ";\r\n      name=\"" +
                            OneLine(FileNameOf(attachment)) + "\"\r\nContent-Transfer-Encoding: base64\r\nContent-ID: <" +
                            OneLine(contentId) + ">\r\n\r\n");
            if (!Base64EncodeFile(attachment, file, attachmentError)) ErrorText = attachmentError;
            Write(file, "\r\n\r\n");
        }
        // The related section is closed before the outer loop adds the remaining parts at the
        // outer level.
        Write(file, "--" + related + "--\r\n\r\n");
    }
    for (int i = 0; i < message.AttachmentCount(); ++i) {
        // Fresh strings each round matter: GetAttachment leaves contentId untouched while the
        // no-HTML flag is set, so a reused string would carry an old id.
        std::string attachment, contentId;
        message.GetAttachment(i, attachment, contentId);
        // Embedded parts already written in the related section are skipped, so none is sent
        // twice.
        if (nestedRelated && !contentId.empty()) continue;
        const std::string name = OneLine(FileNameOf(attachment));
        std::string part = "--" + outer + "\r\nContent-Type: " + ContentTypeForFile(attachment);
        // A part with a content id is embedded: it gets a name and a Content-ID instead of a
        // Content-Disposition.
        if (!contentId.empty()) part += ";\r\n      name=\"" + name + "\"";
        part += "\r\nContent-Transfer-Encoding: base64\r\n";
        if (contentId.empty())
            part += "Content-Disposition: attachment;\r\n      filename=\"" + name + "\"\r\n";
        else
            part += "Content-ID: <" + OneLine(contentId) + ">\r\n";
        Write(file, part + "\r\n");
        if (!Base64EncodeFile(attachment, file, attachmentError)) ErrorText = attachmentError;
        Write(file, "\r\n\r\n");
    }
    // The closing boundary is written only when an opening one was.
    if (multipart) Write(file, "--" + outer + "--\r\n");
    // The flag is cleared before the flush check, so a failed write does not leave the message
    // marked as having no HTML.
    message.SetNoHtml(false);

    // A short write (a full disk) would send a cut message as if it were whole.
    if (std::fflush(file) != 0 || std::ferror(file)) return FailTempFile();
    return true;
}

bool CMimeComposer::FailTempFile() {
    ErrorText = kMimeTempFile;
    return false;
}
