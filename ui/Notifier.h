// ui/Notifier.h — notification mail and the "Send Test Message" logic. SendNotificationMail runs on
// the worker thread of a check pass, the test message on the UI thread; neither keeps any state.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "app/AppPassHost.h"  // FNoticeSender
#include "app/EventLog.h"
#include "engine/Settings.h"
#include "ui/SendResult.h"

namespace plat {
class ISocketApi;
}

// The stored values a notice needs ("SMTPServer", "Email", "SMTPPort", "SMTPSecurity",
// "SMTPUser", "SMTPPassword"). The caller copies them out of the shared settings under the state's
// lock. Port and security default to the plain dialogue on 25.
struct CMailSettings {
    std::string SMTPServer;
    std::string Email;
    int32_t SMTPPort = 25;
    int32_t SMTPSecurity = 0;
    std::string SMTPUser;
    std::string SMTPPassword;
};
CMailSettings MailSettingsOf(const StoreValues& values);

// How the notifier reaches the network. The defaults are the program's own: the system's sockets,
// the settings' port, the client's 60 s time-out and the system's temporary folder. Tests point
// these at loopback servers, short time-outs and a private folder.
struct CMailOptions {
    plat::ISocketApi* Sockets = nullptr;  // null: plat::SystemSockets()
    int Port = 0;                         // 0: the settings' port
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
// notify:" fields (stripped copies; nothing is saved or logged). Its Text is the text of the
// message box the options page shows (caption "Orvex's Ulmeta", OK button, no icon).
CSendResult SendTestMessage(const std::string& serverField, const std::string& addressField,
                            const CMailOptions& options = CMailOptions());
// The same with the whole submission as typed on the page (port, security, login); the typed
// port must be 1 to 65535.
CSendResult SendTestMessage(const CMailSettings& typed, const CMailOptions& options = CMailOptions());

// ---- webhook

// The first words of the "Test" box after a 2xx answer.
extern const char* const kWebhookSentText;  // "The webhook server accepted the call"
// A webhook's POST waits at most this long for each step (connecting aside), and its whole
// answer at most four times as long: a slow server delays a pass by that much at most.
constexpr uint32_t kWebhookTimeoutMs = 5000;

// The JSON object of a notice: "event", "host", "ip", "old_ip" (null where unknown), then, only
// where the notice names an IPv6 address, "ip6" and "old_ip6" (null where unknown), then "status",
// "time" (UTC, ISO 8601, from utc), "text" (the subject, for services that show one line).
std::string WebhookBody(const CNoticeFacts& facts, const std::string& subject, int64_t utc);
// A JSON string literal of text: quotes, backslash and control characters escaped (\u00XX).
std::string JsonString(const std::string& text);
// The URL's scheme and host only: what a log line names (a webhook's path is often its secret).
std::string WebhookSite(const std::string& url);
// One POST of body to url (http or https, the certificate verified). True on a 2xx answer;
// outcome is the status line, or why no answer came.
bool PostWebhook(const std::string& url, const std::string& body, std::string& outcome,
                 const CMailOptions& options = CMailOptions());
// The notice's POST; a failure goes to writeLog as one "Webhook: ..." line and nowhere else.
void SendWebhook(const std::string& url, const CNoticeFacts& facts, const std::string& subject,
                 const CLogSink& writeLog, const CMailOptions& options = CMailOptions());
// The webhook's "Test": a POST of a "test" event; sent on a 2xx answer; Text: the result box's.
CSendResult TestWebhook(const std::string& url, const CMailOptions& options = CMailOptions());

// The pass host's road to the configured address and webhook: SendNotificationMail (left out when
// only a webhook is set up), then SendWebhook when a URL is stored, their failures written to log,
// which must outlive the sender.
FNoticeSender MailNoticeSender(CEventLog& log);
