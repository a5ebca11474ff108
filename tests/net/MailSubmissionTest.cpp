// tests/net/MailSubmissionTest.cpp — submission over TLS against real TLS mail servers on loopback
// (tests/support/smtp_tls_server.py with this run's test certificates): STARTTLS and TLS from the
// first byte with AUTH PLAIN and LOGIN, and every way it must stop before a login or a message
// crosses: no STARTTLS offered, a handshake cut off, an untrusted or misnamed certificate, bytes
// slipped in before the handshake, a wrong password, a login asked for in the plain dialogue.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/Encoders.h"
#include "net/HttpClient.h"
#include "net/MailSMTP.h"
#include "net/MailSend.h"
#include "net/MimeComposer.h"
#include "support/RoutedSockets.h"
#include "support/ScratchDir.h"
#include "support/TlsTestServer.h"

namespace {

constexpr uint32_t kTimeoutMs = 8000;
const std::string kUser = "notify@secure.test";
const std::string kPassword = "s3cret pw:\xc3\xa4";

std::string Base64Of(const std::string& bytes) {
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    size_t needed = 0;
    Base64Encode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), &out[0], out.size(), &needed);
    out.resize(needed);
    return out;
}

bool Has(const std::string& haystack, const std::string& needle) {
    return haystack.find(needle) != std::string::npos;
}

// Every form in which the password could cross: as it is, in an AUTH PLAIN token, in AUTH LOGIN.
std::vector<std::string> PasswordForms(const std::string& password) {
    return {password, Base64Of(std::string(1, '\0') + kUser + std::string(1, '\0') + password), Base64Of(password)};
}

class MailSubmission : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Server = new CTlsTestServer("tests/support/smtp_tls_server.py");
        if (!Server->Start()) SkipReason = Server->Reason;
    }
    static void TearDownTestSuite() {
        delete Server;
        Server = nullptr;
    }
    void SetUp() override {
        if (!SkipReason.empty()) GTEST_SKIP() << SkipReason;
        Seen = Server->Connections().size();
    }

    // A client for secure.test, whose connections go to the server's listener of mode.
    void Aim(CMailSMTP& client, const std::string& mode, int security, const std::string& password = kPassword) {
        Sockets.Route("secure.test", Server->Port(mode));
        client.Host = "secure.test";
        client.Port = security == kSmtpImplicitTls ? 465 : 587;
        client.Security = security;
        client.User = kUser;
        client.Password = password;
        client.SetTimeout(kTimeoutMs);
    }

    // The one connection the case made, as the server saw it.
    CTlsConnectionRecord OnlyConnection() {
        const std::vector<CTlsConnectionRecord> all = Server->Connections(Seen + 1);
        EXPECT_EQ(Seen + 1, all.size());
        Seen = all.size();
        return all.empty() ? CTlsConnectionRecord() : all.back();
    }

    static CMimeMessage Message() {
        CMimeMessage message;
        message.SenderAddress = "notify@secure.test";
        message.AddRecipient("notify@secure.test", "", kRecipientTo);
        message.Subject = "IP Changed: 203.0.113.7";
        message.TextBody = "New IP: 203.0.113.7.";
        return message;
    }

    static inline CTlsTestServer* Server = nullptr;
    static inline std::string SkipReason;
    size_t Seen = 0;
    CRoutedSockets Sockets;
    CScratchDir Dir;
};

TEST_F(MailSubmission, DeliversWithALoginOnlyUnderTls) {
    const struct {
        const char* Mode;
        int Security;
        std::string LoginOnWire;  // what the server must have read under TLS
    } cases[] = {
        {"starttls", kSmtpStartTls, "AUTH PLAIN " + PasswordForms(kPassword)[1] + "\r\n"},
        {"loginonly", kSmtpStartTls, "AUTH LOGIN\r\n" + Base64Of(kUser) + "\r\n" + Base64Of(kPassword) + "\r\n"},
        {"implicit", kSmtpImplicitTls, "AUTH PLAIN " + PasswordForms(kPassword)[1] + "\r\n"},
    };
    for (const auto& c : cases) {
        {
            CMailSMTP client(Sockets);
            Aim(client, c.Mode, c.Security);
            CMimeMessage message = Message();
            ASSERT_TRUE(client.Connect()) << c.Mode << ": " << client.ErrorText;
            CMimeComposer composer;
            composer.TempDirectory = Dir.Path();
            ASSERT_TRUE(SendComposedMessage(client, composer, message)) << c.Mode << ": " << client.ErrorText;
            client.Disconnect();
        }
        const CTlsConnectionRecord seen = OnlyConnection();
        EXPECT_TRUE(Has(seen.App, c.LoginOnWire)) << c.Mode << ": " << seen.App;
        EXPECT_TRUE(Has(seen.App, "MAIL FROM:<notify@secure.test>\r\nRCPT TO:<notify@secure.test>\r\nDATA\r\n"))
            << c.Mode;
        EXPECT_TRUE(Has(seen.App, "Subject: IP Changed: 203.0.113.7\r\n")) << c.Mode;
        EXPECT_TRUE(Has(seen.App, "\r\n.\r\nquit\r\n")) << c.Mode;
        // Under TLS the server is greeted again with EHLO before the login.
        EXPECT_EQ(0u, seen.App.find("EHLO ")) << c.Mode << ": " << seen.App;
        if (c.Security == kSmtpStartTls) {
            EXPECT_EQ(0u, seen.Raw.find("EHLO ")) << c.Mode;
            EXPECT_TRUE(Has(seen.Raw, "\r\nSTARTTLS\r\n\x16\x03")) << c.Mode << ": the handshake follows STARTTLS";
        } else {
            EXPECT_EQ(0x16, seen.Raw.empty() ? 0 : seen.Raw[0]) << c.Mode << ": TLS from the first byte";
        }
        for (const std::string& form : PasswordForms(kPassword)) EXPECT_FALSE(Has(seen.Raw, form)) << c.Mode;
        EXPECT_FALSE(Has(seen.Raw, "MAIL FROM")) << c.Mode << ": nothing of the message in clear";
        EXPECT_FALSE(Has(seen.Raw, "AUTH")) << c.Mode;
    }
}

// Each of these stops before any login: no AUTH, no password in any form, no MAIL or DATA reach
// the server, neither in clear nor under TLS.
TEST_F(MailSubmission, StopsBeforeTheLoginWhenTheConnectionIsNotSecure) {
    const struct {
        const char* Mode;
        int Security;
        std::string Error;
    } cases[] = {
        {"nostarttls", kSmtpStartTls, kSmtpNoStartTls},
        {"drop", kSmtpStartTls, TlsFailureText(plat::ETlsFailure::kHandshake)},
        {"untrusted", kSmtpStartTls, TlsFailureText(plat::ETlsFailure::kNotTrusted)},
        {"wronghost", kSmtpImplicitTls, TlsFailureText(plat::ETlsFailure::kNameMismatch)},
        {"inject", kSmtpStartTls, TlsFailureText(plat::ETlsFailure::kHandshake)},
    };
    for (const auto& c : cases) {
        {
            CMailSMTP client(Sockets);
            Aim(client, c.Mode, c.Security);
            EXPECT_FALSE(client.Connect()) << c.Mode;
            EXPECT_EQ(c.Error, client.ErrorText) << c.Mode;
            EXPECT_FALSE(client.IsConnected()) << c.Mode;
        }
        const CTlsConnectionRecord seen = OnlyConnection();
        const std::string all = seen.Raw + seen.App;
        for (const char* word : {"AUTH", "MAIL", "DATA", "quit"}) EXPECT_FALSE(Has(all, word)) << c.Mode << " " << word;
        for (const std::string& form : PasswordForms(kPassword)) EXPECT_FALSE(Has(all, form)) << c.Mode;
        if (std::string(c.Mode) == "nostarttls") {
            EXPECT_FALSE(Has(seen.Raw, "STARTTLS")) << "nothing is sent after the EHLO that offered no STARTTLS";
        }
    }
}

TEST_F(MailSubmission, AWrongPasswordIsReportedWithTheServersWordsAndNoMessageGoes) {
    const std::string wrong = "not the password";
    {
        CMailSMTP client(Sockets);
        Aim(client, "starttls", kSmtpStartTls, wrong);
        EXPECT_FALSE(client.Connect());
        EXPECT_EQ("The mail server refused the user name or password (535 5.7.8 Authentication credentials invalid).",
                  client.ErrorText);
        EXPECT_FALSE(Has(client.ErrorText, wrong));
    }
    const CTlsConnectionRecord seen = OnlyConnection();
    EXPECT_TRUE(Has(seen.App, "AUTH PLAIN " + PasswordForms(wrong)[1])) << seen.App;
    EXPECT_FALSE(Has(seen.App, "MAIL")) << seen.App;
    for (const std::string& form : PasswordForms(wrong)) EXPECT_FALSE(Has(seen.Raw, form));
}

// The plain dialogue never carries a login: with a user name set it refuses before connecting.
TEST_F(MailSubmission, ALoginInThePlainDialogueIsRefusedBeforeConnecting) {
    CMailSMTP client(Sockets);
    Aim(client, "nostarttls", kSmtpPlain);
    EXPECT_FALSE(client.Connect());
    EXPECT_EQ(kSmtpLoginNeedsTls, client.ErrorText);
    EXPECT_TRUE(Sockets.Connections().empty());
}

}  // namespace
