// ui/Notifier.h — notification mail and the "Send Test Message" logic. SendNotificationMail runs on
// the worker thread of a check pass, the test message on the UI thread; neither keeps any state.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "app/AppPassHost.h"  // FNoticeSender
#include "app/EventLog.h"

namespace plat {
class ISocketApi;
}

// The two stored values a notice needs ("SMTPServer" and "Email"). The caller copies them out of
// the shared settings under the state's lock.
struct CMailSettings {
    std::string SMTPServer;
    std::string Email;
};

// How the notifier reaches the network. The defaults are the program's own: the system's sockets,
// port 25, the client's 60 s time-out and the system's temporary folder. Tests point these at
// loopback servers, short time-outs and a private folder.
struct CMailOptions {
    plat::ISocketApi* Sockets = nullptr;  // null: plat::SystemSockets()
    int Port = 25;
    uint32_t TimeoutMs = 0;               // 0: the client's default
    std::string TempDirectory;            // empty: the system's temporary folder
};

using CLogSink = std::function<void(const std::string& message)>;

// The sender display name and the mailer of every message the program sends.
extern const char* const kNotifierSenderName;  // "Orvexs Ulmeta"
extern const char* const kNotifierMailer;      // "Orvex Ulmeta"
extern const char* const kTestMessageSubject;  // "Ulmeta test message"

// The body of a notice: the caller's text copied unchanged (no '%' is interpreted) into the
// footer template that names the home page.
std::string NotificationBody(const std::string& text);
// The fixed body of the test message.
std::string TestMessageBody();

// Sends one notice to settings.Email through settings.SMTPServer and returns when the dialogue has
// ended. Both values are used with surrounding white space stripped. Every failure goes to
// writeLog as one "Mail: ..." line; nothing is retried or reported otherwise.
void SendNotificationMail(const CMailSettings& settings, const CLogSink& writeLog, const std::string& subject,
                          const std::string& text, const CMailOptions& options = CMailOptions());

// The "Send Test Message" command on the values typed in the "SMTP Server:" and "E-mail to
// notify:" fields (stripped copies; nothing is saved or logged). Returns the text of the message
// box the options page shows (caption "Orvex's Ulmeta", OK button, no icon).
std::string SendTestMessage(const std::string& serverField, const std::string& addressField,
                            const CMailOptions& options = CMailOptions());

// The pass host's road to the configured address: SendNotificationMail with its failures written
// to log, which must outlive the sender.
FNoticeSender MailNoticeSender(CEventLog& log);
