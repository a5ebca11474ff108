// net/MailSend.cpp — see MailSend.h.
#include "net/MailSend.h"

// Adapts the composer to the client's callback; when composing fails, the composer's ErrorText
// becomes the error the client reports.
bool SendComposedMessage(CMailSMTP& client, CMimeComposer& composer, CMimeMessage& message) {
    return client.SendMessage(message, [&](std::FILE*& file, std::string& path, std::string& error) {
        if (composer.ComposeMessage(message, file, path)) return true;
        error = composer.ErrorText;
        return false;
    });
}
