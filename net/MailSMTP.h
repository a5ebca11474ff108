// net/MailSMTP.h — CMailSMTP: one SMTP dialogue per object (greeting, HELO, MAIL FROM, RCPT TO,
// DATA, the composed text, end of data, quit), or a submission over TLS (STARTTLS or TLS from the
// first byte, EHLO and a login). The text itself comes composed (net/MimeComposer.h does that);
// the client streams it as it is. Used by one thread from construction to destruction.
#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "net/MailSocket.h"
#include "net/MimeMessage.h"
#include "platform/Socket.h"

// The client's fixed error texts (ErrorText after a failed operation).
extern const char* const kSmtpNoHost;            // "Remote Host is not set."
extern const char* const kSmtpNoSocket;          // "Unable to create socket."
extern const char* const kSmtpNoConnection;      // "Unable to connect to remote host."
extern const char* const kSmtpBadGreeting;       // "Unknown response from the server."
extern const char* const kSmtpHeloRefused;       // "Unable to initialize conversation with server."
extern const char* const kSmtpNoSender;          // "Unknown sender."
extern const char* const kSmtpNoRecipients;      // "No recipients."
extern const char* const kSmtpSenderRefused;     // "Error submitting sender address."
extern const char* const kSmtpRecipientsRefused; // "Non of the recipients were accepted by server."
extern const char* const kSmtpDataRefused;       // "Error initiating message transmition."
extern const char* const kSmtpSendFailed;        // "Error while sending message."
extern const char* const kSmtpNoStartTls;        // "The mail server does not offer STARTTLS."
extern const char* const kSmtpStartTlsRefused;   // "The mail server refused STARTTLS."
extern const char* const kSmtpLoginNeedsTls;     // "A login to the mail server needs STARTTLS or SSL/TLS."
extern const char* const kSmtpNoLoginMethod;     // "The mail server offers no login by PLAIN or LOGIN."
extern const char* const kSmtpNoLoginAnswer;     // "The mail server did not answer the login."
// "The mail server refused the user name or password (" + the server's first reply line + ")."
std::string SmtpLoginRefusedText(const std::string& reply);

// How the connection is protected ("SMTPSecurity").
enum ESmtpSecurity {
    kSmtpPlain = 0,        // the plain dialogue with HELO; never a login
    kSmtpStartTls = 1,     // EHLO, then STARTTLS, required: without it nothing more is sent
    kSmtpImplicitTls = 2,  // TLS from the first byte (port 465)
};

// A minute is long enough for any server that still works and bounds a stalled one.
constexpr uint32_t kSmtpTimeoutMs = 60000;
// The composed file is streamed to the server in blocks of this size.
constexpr size_t kSmtpBlockSize = 4096;
// A reply longer than this is not a reply worth waiting for: the step fails.
constexpr size_t kSmtpMaxReply = 65536;

// Steps of the dialogue, each with the reply code it expects (RFC 5321).
enum SmtpStep {
    kStepGreeting = 1,
    kStepHelo,
    kStepMailFrom,
    kStepRcptTo,
    kStepData,
    kStepEndOfData,
    kStepStartTls,       // 220
    kStepAuthChallenge,  // 334
    kStepAuthAccepted,   // 235
};

// Receiver of progress while the message text is streamed; the portable form of a progress
// window. Called on the client's thread.
class IMailProgress {
public:
    virtual ~IMailProgress() = default;
    // After each block read from the composed file (also the last, possibly empty, one).
    virtual void OnBytesSent(uint64_t sent, uint64_t total) = 0;
    // When the server has accepted the message.
    virtual void OnMessageAccepted() = 0;
};

// Writes a message's whole text into a file, leaves the file open at its end and names it; false
// with error set (path is set when a file was made, so that it can be removed). No line of the
// text may begin with '.': it goes out unchanged.
using FComposeText = std::function<bool(std::FILE*& file, std::string& path, std::string& error)>;

class CMailSMTP {
public:
    explicit CMailSMTP(plat::ISocketApi& sockets = plat::SystemSockets());
    // Runs Disconnect (which sends "quit") when the connection is still open.
    virtual ~CMailSMTP();
    CMailSMTP(const CMailSMTP&) = delete;
    CMailSMTP& operator=(const CMailSMTP&) = delete;

    std::string ErrorText;  // the last failure; a success does not clear it
    int32_t Port = 25;
    std::string Host;       // name or dotted quad; TLS verifies the certificate against it
    int Security = kSmtpPlain;
    // The login (AUTH PLAIN, or LOGIN where only that is offered), sent only over TLS; empty User:
    // no login.
    std::string User;
    std::string Password;
    IMailProgress* Progress = nullptr;

    // Bounds every receive and send; a step that runs out fails with its own message.
    void SetTimeout(uint32_t ms) { TimeoutMs = ms; }
    // True when the last failed step ran out of time (rather than getting a wrong reply).
    bool TimedOut() const { return LastTimedOut; }
    bool IsConnected() const { return Connected; }
    // The last reply read, whole (all its lines); empty after a failed read.
    const std::string& LastReply() const { return Reply; }

    // Greeting and HELO; with TLS: the handshake, EHLO and the login. False with ErrorText set; the
    // socket is then closed (after a failed handshake without another byte sent).
    [[nodiscard]] bool Connect();
    // Sends one message over the connection (connecting first if needed): the envelope's sender
    // and recipients, then, once a recipient is accepted, the text compose writes. False with
    // ErrorText set (compose's error when it fails); the connection stays as it was. The composed
    // file is deleted on every path.
    [[nodiscard]] bool SendMessage(const CMimeMessage& envelope, const FComposeText& compose);
    // Sends "quit" and closes; nothing when not connected. The answer is not read.
    void Disconnect();
    // Reads one whole reply (up to the line whose code is not followed by '-') within the
    // time-out and tells whether its code is the one expected for the step.
    bool ReadReply(int step);

private:
    bool SendCommand(const std::string& command);
    bool FailStep(const std::string& message);
    bool FailClosed(const std::string& message);
    bool SayEhlo();
    bool Offers(const std::string& keyword) const;
    bool Login();
    std::string HeloName();
    bool StreamFile(std::FILE* file);

    CMailSocket Socket;
    bool Connected = false;
    uint32_t TimeoutMs = kSmtpTimeoutMs;
    bool LastTimedOut = false;
    std::string Pending;  // bytes received after the end of the last reply
    std::string Reply;
    std::vector<std::string> Extensions;  // the EHLO reply's keyword lines, upper case
};
