// net/MailSMTP.cpp — the SMTP dialogue of CMailSMTP (RFC 5321), with submission over TLS
// (RFC 3207 STARTTLS, RFC 8314 TLS from the first byte) and a login (RFC 4954, AUTH PLAIN and
// LOGIN).
#include "net/MailSMTP.h"

#include <cctype>
#include <chrono>
#include <cstdio>

#include "net/Encoders.h"
#include "net/HttpClient.h"

#include "platform/PlainText.h"
#include "platform/Files.h"

const char* const kSmtpNoHost = "Remote Host is not set.";
const char* const kSmtpNoSocket = "Unable to create socket.";
const char* const kSmtpNoConnection = "Unable to connect to remote host.";
const char* const kSmtpBadGreeting = "Unknown response from the server.";
const char* const kSmtpHeloRefused = "Unable to initialize conversation with server.";
const char* const kSmtpNoSender = "Unknown sender.";
const char* const kSmtpNoRecipients = "No recipients.";
const char* const kSmtpSenderRefused = "Error submitting sender address.";
const char* const kSmtpRecipientsRefused = "Non of the recipients were accepted by server.";
const char* const kSmtpDataRefused = "Error initiating message transmition.";
const char* const kSmtpSendFailed = "Error while sending message.";
const char* const kSmtpNoStartTls = "The mail server does not offer STARTTLS.";
const char* const kSmtpStartTlsRefused = "The mail server refused STARTTLS.";
const char* const kSmtpLoginNeedsTls = "A login to the mail server needs STARTTLS or SSL/TLS.";
const char* const kSmtpNoLoginMethod = "The mail server offers no login by PLAIN or LOGIN.";
const char* const kSmtpNoLoginAnswer = "The mail server did not answer the login.";

namespace {

int ExpectedCode(int step) {
    switch (step) {
    case kStepGreeting: return 220;
    case kStepHelo: return 250;
    case kStepMailFrom: return 250;
    case kStepRcptTo: return 250;
    case kStepData: return 354;
    case kStepEndOfData: return 250;
    case kStepStartTls: return 220;
    case kStepAuthChallenge: return 334;
    case kStepAuthAccepted: return 235;
    default: return -1;
    }
}

// Where the whole reply at the start of buffer ends (one past its last line's LF), or npos when
// its last line has not arrived yet. A line "ddd-..." announces more lines (RFC 5321 4.2.1);
// any other complete line is the last one.
size_t ReplyEnd(const std::string& buffer) {
    size_t start = 0;
    while (start < buffer.size()) {
        const size_t lf = buffer.find('\n', start);
        if (lf == std::string::npos) return std::string::npos;
        const bool continued = lf - start >= 4 && buffer[start + 3] == '-' && buffer[start] >= '0' && buffer[start] <= '9' &&
                               buffer[start + 1] >= '0' && buffer[start + 1] <= '9' && buffer[start + 2] >= '0' &&
                               buffer[start + 2] <= '9';
        if (!continued) return lf + 1;
        start = lf + 1;
    }
    return std::string::npos;
}

std::string Base64Of(const std::string& bytes) {
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    size_t needed = 0;
    Base64Encode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), &out[0], out.size(), &needed);
    out.resize(needed);
    return out;
}

// Overwrites a buffer that held a secret before it is released.
void Wipe(std::string& secret) {
    volatile char* p = secret.empty() ? nullptr : &secret[0];
    for (size_t i = 0; i < secret.size(); ++i) p[i] = 0;
    secret.clear();
}

// The first line of a reply without its line end, cut to a length that fits a message.
std::string FirstLine(const std::string& reply) {
    std::string line = reply.substr(0, reply.find_first_of("\r\n"));
    for (char& c : line)
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    if (line.size() > 200) line.resize(200);
    return line;
}

}  // namespace

std::string SmtpLoginRefusedText(const std::string& reply) {
    return "The mail server refused the user name or password (" + FirstLine(reply) + ").";
}

CMailSMTP::CMailSMTP(plat::ISocketApi& sockets) : Socket(sockets) {}

CMailSMTP::~CMailSMTP() {
    Disconnect();
}

bool CMailSMTP::FailStep(const std::string& message) {
    ErrorText = message;
    return false;
}

bool CMailSMTP::FailClosed(const std::string& message) {
    Socket.Close();
    ErrorText = message;
    return false;
}

bool CMailSMTP::SayEhlo() {
    Extensions.clear();
    if (!SendCommand("EHLO " + HeloName() + "\r\n") || !ReadReply(kStepHelo)) return false;
    // Every line after the first names one extension: "250-STARTTLS", "250 AUTH PLAIN LOGIN".
    size_t start = Reply.find('\n');
    while (start != std::string::npos && start + 1 < Reply.size()) {
        const size_t end = Reply.find('\n', start + 1);
        std::string line = Reply.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() > 4) {
            line.erase(0, 4);
            for (char& c : line) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            Extensions.push_back(line);
        }
        start = end;
    }
    return true;
}

bool CMailSMTP::Offers(const std::string& keyword) const {
    for (const std::string& line : Extensions) {
        // The keyword, then the end, a blank or (older servers' "AUTH=LOGIN") an equals sign.
        if (line.compare(0, keyword.size(), keyword) == 0 &&
            (line.size() == keyword.size() || line[keyword.size()] == ' ' || line[keyword.size()] == '='))
            return true;
    }
    return false;
}

bool CMailSMTP::Login() {
    bool plain = false, login = false;
    for (const std::string& line : Extensions) {
        if (line.compare(0, 4, "AUTH") != 0 || line.size() < 5 || (line[4] != ' ' && line[4] != '=')) continue;
        std::string words = line.substr(5);
        for (char& c : words)
            if (c == '=') c = ' ';
        size_t at = 0;
        while (at < words.size()) {
            size_t end = words.find(' ', at);
            if (end == std::string::npos) end = words.size();
            const std::string word = words.substr(at, end - at);
            if (word == "PLAIN") plain = true;
            if (word == "LOGIN") login = true;
            at = end + 1;
        }
    }
    const auto refused = [&]() {
        return FailClosed(Reply.empty() ? std::string(kSmtpNoLoginAnswer) : SmtpLoginRefusedText(Reply));
    };
    if (plain) {
        std::string token = std::string(1, '\0') + User + std::string(1, '\0') + Password;
        std::string command = "AUTH PLAIN " + Base64Of(token) + "\r\n";
        Wipe(token);
        const bool sent = SendCommand(command);
        Wipe(command);
        if (!sent || !ReadReply(kStepAuthAccepted)) return refused();
        return true;
    }
    if (!login) return FailClosed(kSmtpNoLoginMethod);
    if (!SendCommand("AUTH LOGIN\r\n") || !ReadReply(kStepAuthChallenge)) return refused();
    if (!SendCommand(Base64Of(User) + "\r\n") || !ReadReply(kStepAuthChallenge)) return refused();
    std::string secret = Base64Of(Password) + "\r\n";
    const bool sent = SendCommand(secret);
    Wipe(secret);
    if (!sent || !ReadReply(kStepAuthAccepted)) return refused();
    return true;
}

bool CMailSMTP::SendCommand(const std::string& command) {
    const bool sent = Socket.SendAll(command, TimeoutMs);
    LastTimedOut = !sent && Socket.TimedOut();
    return sent;
}

bool CMailSMTP::ReadReply(int step) {
    Reply.clear();
    LastTimedOut = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
    size_t end = ReplyEnd(Pending);
    char buffer[1024];
    while (end == std::string::npos) {
        if (Pending.size() > kSmtpMaxReply) return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            LastTimedOut = true;
            return false;
        }
        const int n = Socket.Receive(buffer, sizeof buffer, static_cast<uint32_t>(left.count()));
        if (n < 0) {
            LastTimedOut = Socket.TimedOut();
            return false;
        }
        if (n == 0) {
            // The server closed: what came before the close is all the reply there will be.
            if (Pending.empty()) return false;
            end = Pending.size();
            break;
        }
        Pending.append(buffer, static_cast<size_t>(n));
        end = ReplyEnd(Pending);
    }
    Reply = Pending.substr(0, end);
    Pending.erase(0, end);
    // The number at the start of the reply, read as atoi reads it (no digits: 0).
    return plat::AtoiInt32(Reply) == ExpectedCode(step);
}

std::string CMailSMTP::HeloName() {
    const std::string local = Socket.LocalAddressText();
    uint32_t address = 0;
    if (local.empty() || !Socket.Sockets().ParseAddress(local, address) || address == 0) return std::string();
    std::string name;
    if (Socket.Sockets().ReverseLookup(address, name) && !name.empty()) return name;
    // Without a reverse name the address literal (RFC 5321 4.1.3) keeps HELO acceptable.
    return "[" + local + "]";
}

bool CMailSMTP::Connect() {
    if (Connected) Disconnect();
    LastTimedOut = false;
    Pending.clear();
    Extensions.clear();
    if (Host.empty()) return FailStep(kSmtpNoHost);
    // A login is never sent in clear: the plain dialogue has none.
    if (Security == kSmtpPlain && !User.empty()) return FailStep(kSmtpLoginNeedsTls);
    if (!Socket.Create()) return FailStep(kSmtpNoSocket);
    if (!Socket.Connect(Host, Port)) {
        Socket.Close();
        return FailStep(kSmtpNoConnection);
    }
    if (Security == kSmtpImplicitTls && !Socket.StartTls(Host, Port, TimeoutMs)) {
        LastTimedOut = Socket.TimedOut();
        return FailClosed(TlsFailureText(Socket.TlsFailure()));
    }
    if (!ReadReply(kStepGreeting)) {
        Socket.Close();
        return FailStep(kSmtpBadGreeting);
    }
    if (Security == kSmtpPlain) {
        if (!SendCommand("HELO " + HeloName() + "\r\n") || !ReadReply(kStepHelo)) {
            Socket.Close();
            return FailStep(kSmtpHeloRefused);
        }
        Connected = true;
        return true;
    }
    if (!SayEhlo()) return FailClosed(kSmtpHeloRefused);
    if (Security == kSmtpStartTls) {
        // Required: a server without it gets no other command, so nothing goes in clear.
        if (!Offers("STARTTLS")) return FailClosed(kSmtpNoStartTls);
        if (!SendCommand("STARTTLS\r\n") || !ReadReply(kStepStartTls)) return FailClosed(kSmtpStartTlsRefused);
        // Bytes that came in clear after the 220 would be taken as answers under TLS: a server
        // (or a man in the middle) that sends them is not trusted with the rest.
        if (!Pending.empty()) return FailClosed(TlsFailureText(plat::ETlsFailure::kHandshake));
        if (!Socket.StartTls(Host, Port, TimeoutMs)) {
            LastTimedOut = Socket.TimedOut();
            return FailClosed(TlsFailureText(Socket.TlsFailure()));
        }
        // What the server said in clear counts no more (RFC 3207 4.2).
        if (!SayEhlo()) return FailClosed(kSmtpHeloRefused);
    }
    if (!User.empty() && !Login()) return false;
    Connected = true;
    return true;
}

void CMailSMTP::Disconnect() {
    if (!Connected) return;
    SendCommand("quit\r\n");
    Socket.Close();
    Connected = false;
    Pending.clear();
}

bool CMailSMTP::StreamFile(std::FILE* file) {
    std::fseek(file, 0, SEEK_END);
    const long length = std::ftell(file);
    const uint64_t total = length > 0 ? static_cast<uint64_t>(length) : 0;
    std::rewind(file);
    uint64_t sent = 0;
    char block[kSmtpBlockSize];
    for (;;) {
        const size_t n = std::fread(block, 1, sizeof block, file);
        if (n > 0) {
            // The bytes go out unchanged: the composer never starts a line with '.', so no
            // dot-stuffing is needed.
            if (!SendCommand(std::string(block, n))) return false;
            sent += n;
        }
        if (Progress) Progress->OnBytesSent(sent, total);
        if (n < sizeof block) break;
    }
    return true;
}

bool CMailSMTP::SendMessage(const CMimeMessage& envelope, const FComposeText& compose) {
    if (!Connected && !Connect()) return false;
    LastTimedOut = false;
    if (envelope.SenderAddress.empty()) return FailStep(kSmtpNoSender);
    if (envelope.RecipientCount() == 0) return FailStep(kSmtpNoRecipients);

    if (!SendCommand("MAIL FROM:<" + envelope.SenderAddress + ">\r\n") || !ReadReply(kStepMailFrom))
        return FailStep(kSmtpSenderRefused);

    bool anyAccepted = false;
    for (int i = 0; i < envelope.RecipientCount(); ++i) {
        std::string address, name;
        int kind = 0;
        envelope.GetRecipient(i, address, name, kind);
        if (!SendCommand("RCPT TO:<" + address + ">\r\n")) break;
        if (ReadReply(kStepRcptTo)) {
            anyAccepted = true;
        } else if (Reply.empty()) {
            // No reply at all (time-out or close): a later recipient would get none either.
            break;
        }
    }
    if (!anyAccepted) return FailStep(kSmtpRecipientsRefused);

    std::FILE* file = nullptr;
    std::string path;
    const auto dropFile = [&]() {
        if (file) std::fclose(file);
        file = nullptr;
        if (!path.empty()) plat::RemoveFile(path);  // a file that will not go is left behind
    };
    std::string composeError;
    if (!compose(file, path, composeError)) {
        dropFile();
        return FailStep(composeError);
    }
    if (!SendCommand("DATA\r\n") || !ReadReply(kStepData)) {
        dropFile();
        return FailStep(kSmtpDataRefused);
    }
    const bool streamed = StreamFile(file);
    dropFile();
    if (!streamed) return FailStep(kSmtpSendFailed);
    if (!SendCommand("\r\n.\r\n") || !ReadReply(kStepEndOfData)) return FailStep(kSmtpSendFailed);
    if (Progress) Progress->OnMessageAccepted();
    return true;
}
