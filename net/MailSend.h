// net/MailSend.h — one message through an SMTP client, its text written by a MIME composer once
// the server has taken a recipient. Client and composer know nothing of each other; this joins
// them. The caller's thread.
#pragma once
#include "net/MailSMTP.h"
#include "net/MimeComposer.h"
#include "net/MimeMessage.h"

// CMailSMTP::SendMessage of message with composer's text. False with the client's ErrorText set
// (the composer's error when composing failed).
[[nodiscard]] bool SendComposedMessage(CMailSMTP& client, CMimeComposer& composer, CMimeMessage& message);
