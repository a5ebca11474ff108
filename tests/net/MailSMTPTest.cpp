// tests/net/MailSMTPTest.cpp — the SMTP dialogue against a scripted server on loopback: the happy
// path, every refusal, a silent server, replies in pieces and in several lines, the temporary
// file after every outcome.
#include <gtest/gtest.h>

#include "net/MailSMTP.h"
#include "net/MailSend.h"
#include "net/MimeComposer.h"
#include "support/FakeSmtpServer.h"
#include "support/MailText.h"
#include "support/SocketDecorators.h"
#include "support/ScratchDir.h"

namespace {

// Short enough to keep the silent-server cases quick, long enough for a loaded machine to answer.
constexpr uint32_t kTestTimeoutMs = 400;
// Bounds how long a test waits for the fake server to see the client hang up; far above
// kTestTimeoutMs, so a slow close on a loaded machine is not mistaken for a hang.
constexpr int kWaitMs = 10000;

// Each test gets a fresh scratch folder, socket factory and composer, so leftover files and socket
// counts belong to that test alone.
class MailSMTP : public ::testing::Test {
protected:
    // Members are built before this body runs, so Dir already has its path; every composed file
    // lands in the scratch folder, where Dir.FileNames() reveals any left behind.
    MailSMTP() { Composer.TempDirectory = Dir.Path(); }

    // A client aimed at server, with no reverse name for 127.0.0.1.
    void Aim(CMailSMTP& client, const CFakeSmtpServer& server) {
        client.Host = "127.0.0.1";
        client.Port = server.Port();
        // Bounds each wait for a reply, so the silent-server rows end after about 400 ms with
        // TimedOut() set.
        client.SetTimeout(kTestTimeoutMs);
    }

    // Sends message through client, composed into the private temp folder.
    bool Send(CMailSMTP& client, CMimeMessage& message) { return SendComposedMessage(client, Composer, message); }

    static CMimeMessage Message(int recipients = 1) {
        CMimeMessage message;
        message.SenderName = "Sender";
        message.SenderAddress = "from@example.test";
        for (int i = 1; i <= recipients; ++i)
            message.AddRecipient("to" + std::to_string(i) + "@example.test", "", kRecipientTo);
        message.Subject = "Subject";
        // The delivery test expects the final dot of this text to reach the wire as =2E.
        message.TextBody = "Body text.\r\n";
        return message;
    }

    CScratchDir Dir;
    // Shared by every client in a test; the empty-host test reads Creates to prove no socket was
    // made, and the HELO test sets ReverseName on it.
    CCountingSockets Sockets;
    CMimeComposer Composer;
};

// Stands in for the client's progress sink: keeps every byte count reported, the last total, and
// how often the server accepted a message.
class CRecordingProgress : public IMailProgress {
public:
    // sent is the running count so far, so in the block test the reports read 4096, 8192, and so
    // on, ending at total.
    void OnBytesSent(uint64_t sent, uint64_t total) override {
        Sent.push_back(sent);
        Total = total;
    }
    void OnMessageAccepted() override { ++Accepted; }
    std::vector<uint64_t> Sent;
    uint64_t Total = 0;
    int Accepted = 0;
};

TEST_F(MailSMTP, DeliversAMessageAndSaysQuit) {
    CFakeSmtpServer server(CFakeSmtpServer::Accepting());
    CRecordingProgress progress;
    CMimeMessage message = Message();
    {
        CMailSMTP client(Sockets);
        Aim(client, server);
        client.Progress = &progress;
        ASSERT_TRUE(client.Connect()) << client.ErrorText;
        ASSERT_TRUE(Send(client, message)) << client.ErrorText;
        // Composer.Mailer was never assigned, so this checks the value the send fills in by
        // default.
        EXPECT_EQ("Orvex_CMailSMTP_Class_v.1", Composer.Mailer) << "a mailer nobody set is the default";
        client.Disconnect();
        EXPECT_FALSE(client.IsConnected());
    }
    // Waiting for the close first means Commands() holds the whole dialogue, including the final
    // quit.
    ASSERT_TRUE(server.WaitForClientClose(kWaitMs));
    const std::vector<std::string> expected = {"HELO [127.0.0.1]", "MAIL FROM:<from@example.test>",
                                               "RCPT TO:<to1@example.test>", "DATA", "quit"};
    EXPECT_EQ(expected, server.Commands());
    const std::string data = server.MessageData();
    // The From header must start the DATA section at offset 0, with nothing sent ahead of it.
    EXPECT_EQ(0u, data.find("From: \"Sender\" <from@example.test>\r\nTo: \"to1@example.test\" <to1@example.test>\r\n"))
        << data;
    EXPECT_NE(std::string::npos, data.find("X-Mailer: Orvex_CMailSMTP_Class_v.1\r\n")) << data;
    EXPECT_NE(std::string::npos, data.find("\r\n\r\nBody text=2E\r\n")) << data;
    // The progress total must equal exactly the bytes the server collected as message data, so no
    // extra bytes were counted.
    EXPECT_EQ(data.size(), progress.Total) << "the whole file went out, and only it";
    ASSERT_FALSE(progress.Sent.empty());
    EXPECT_EQ(progress.Total, progress.Sent.back());
    EXPECT_EQ(1, progress.Accepted);
    // The composed file is removed even when everything succeeded, not only on failure.
    EXPECT_TRUE(Dir.FileNames().empty()) << "the composed file is deleted after a success too";
}

// Servers refuse bare line feeds and carriage returns: whatever line ends the body text has, every
// line break of the DATA section is CR LF on the wire, and the text decodes back unchanged.
TEST_F(MailSMTP, EveryLineBreakOnTheWireIsCrLf) {
    // Each body mixes CR and LF in another arrangement; the empty body checks that nothing at all
    // still round-trips.
    const struct {
        const char* Name;
        std::string Body;
    } cases[] = {
        {"notice with LF line ends, starting with one", "\nIP address change detected.\nNew IP: 10.0.0.1.\n\n----------\n"},
        {"LF alone", "\n"},
        {"CR alone", "\r"},
        {"ends in a CR", "text\r"},
        {"CR LF line ends", "one\r\ntwo\r\n"},
        {"starts with CR LF then a LF", "\r\n\nx"},
        {"LF CR, CR CR LF", "a\n\rb\r\r\nc"},
        {"long line with LFs", std::string(100, 'x') + "\n" + std::string(80, 'y') + "\r"},
        {"empty", ""},
    };
    // A fresh server per case keeps one body's data and commands apart from the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        CFakeSmtpServer server(CFakeSmtpServer::Accepting());
        CMimeMessage message = Message();
        message.TextBody = c.Body;
        {
            CMailSMTP client(Sockets);
            Aim(client, server);
            ASSERT_TRUE(Send(client, message)) << client.ErrorText;
        }
        ASSERT_TRUE(server.WaitForClientClose(kWaitMs));
        const std::string data = server.MessageData();
        // FirstBareLineBreak returns npos when every CR and LF in the data belongs to a CR LF
        // pair.
        EXPECT_EQ(std::string::npos, FirstBareLineBreak(data)) << data;
        // Decoding the body from the wire must give back the exact bytes set, whatever line ends
        // they used.
        EXPECT_EQ(c.Body, DecodedBody(data)) << data;
    }
}

// Larger than one block, so the file goes out in several 4096-byte sends.
TEST_F(MailSMTP, StreamsALongMessageInBlocks) {
    CFakeSmtpServer server(CFakeSmtpServer::Accepting());
    CRecordingProgress progress;
    CMimeMessage message = Message();
    message.TextBody.clear();
    // 400 lines of about 25 bytes each make roughly 10,000 bytes of body, more than two 4096-byte
    // blocks.
    for (int i = 0; i < 400; ++i) message.TextBody += "line " + std::to_string(i) + " of the long body\r\n";
    CMailSMTP client(Sockets);
    Aim(client, server);
    client.Progress = &progress;
    ASSERT_TRUE(Send(client, message)) << client.ErrorText;
    client.Disconnect();
    ASSERT_TRUE(server.WaitForClientClose(kWaitMs));
    ASSERT_GT(progress.Total, 2 * kSmtpBlockSize);
    // One report per send: a total of, say, 10,500 bytes goes out as 4096 + 4096 + 2308, which is
    // 10500 / 4096 + 1 = 3 reports.
    ASSERT_EQ((progress.Total / kSmtpBlockSize) + 1, progress.Sent.size());
    // Every report but the last is a whole number of blocks: 4096, then 8192; the last one equals
    // the total.
    for (size_t i = 0; i + 1 < progress.Sent.size(); ++i) EXPECT_EQ((i + 1) * kSmtpBlockSize, progress.Sent[i]);
    EXPECT_EQ(progress.Total, server.MessageData().size());
    EXPECT_NE(std::string::npos, server.MessageData().find("line 399 of the long body")) << "nothing was cut off";
}

TEST_F(MailSMTP, HeloNamesTheReverseNameWhenThereIsOne) {
    CFakeSmtpServer server(CFakeSmtpServer::Accepting());
    // Once the socket factory supplies a reverse name for the local address, HELO uses that name
    // bare, without brackets.
    Sockets.ReverseName = "client.example.test";
    CMailSMTP client(Sockets);
    Aim(client, server);
    ASSERT_TRUE(client.Connect()) << client.ErrorText;
    client.Disconnect();
    ASSERT_TRUE(server.WaitForClientClose(kWaitMs));
    ASSERT_FALSE(server.Commands().empty());
    EXPECT_EQ("HELO client.example.test", server.Commands()[0]);
}

TEST_F(MailSMTP, EmptyHostFailsWithoutTouchingTheNetwork) {
    CMailSMTP client(Sockets);
    // With Host empty, Connect fails before any socket is made.
    EXPECT_FALSE(client.Connect());
    EXPECT_EQ("Remote Host is not set.", client.ErrorText);
    CMimeMessage message = Message();
    // Sending without a connection gets the same error, so the send path checks the host too.
    EXPECT_FALSE(Send(client, message));
    EXPECT_EQ("Remote Host is not set.", client.ErrorText);
    EXPECT_EQ(0, Sockets.Creates.load());
}

TEST_F(MailSMTP, RefusedConnection) {
    int port = 0;
    { port = CFakeSmtpServer({}).Port(); }  // bound, read and closed: nobody listens there now
    CMailSMTP client(Sockets);
    client.Host = "127.0.0.1";
    client.Port = port;
    EXPECT_FALSE(client.Connect());
    EXPECT_EQ("Unable to connect to remote host.", client.ErrorText);
    EXPECT_FALSE(client.IsConnected());
}

// One row per way the dialogue can go; every row also checks that no composed file is left.
TEST_F(MailSMTP, ScriptedDialogues) {
    // Each reply is a list of pieces the server sends in separate writes, which is how the split
    // and multi-line rows are built.
    struct Case {
        const char* Name;
        std::vector<CSmtpReply> Replies;
        int Recipients;
        bool Connected;           // Connect's result
        bool Sent;                // SendMessage's result
        const char* Error;        // the error text after the failure
        bool TimedOut;
        std::vector<std::string> Commands;  // what the server got before the client closed
    };
    const std::string helo = "HELO [127.0.0.1]", from = "MAIL FROM:<from@example.test>";
    const std::string rcpt1 = "RCPT TO:<to1@example.test>", rcpt2 = "RCPT TO:<to2@example.test>",
                      rcpt3 = "RCPT TO:<to3@example.test>";
    // Rows with Connected false end with no quit; a failed recipient only fails the send once no
    // recipient at all was taken, and a silent RCPT reply stops the loop, so to2 is never asked
    // for.
    const Case cases[] = {
        {"greeting 421", {{"421 busy\r\n"}}, 1, false, false, "Unknown response from the server.", false, {}},
        {"HELO refused", {{"220 ok\r\n"}, {"501 no\r\n"}}, 1, false, false,
         "Unable to initialize conversation with server.", false, {helo}},
        {"sender refused", {{"220 ok\r\n"}, {"250 ok\r\n"}, {"550 no\r\n"}}, 1, true, false,
         "Error submitting sender address.", false, {helo, from, "quit"}},
        {"one of three recipients accepted",
         {{"220 ok\r\n"}, {"250 ok\r\n"}, {"250 ok\r\n"}, {"550 no\r\n"}, {"250 ok\r\n"}, {"551 no\r\n"},
          {"354 go\r\n"}, {"250 queued\r\n"}},
         3, true, true, "", false, {helo, from, rcpt1, rcpt2, rcpt3, "DATA", "quit"}},
        {"all recipients refused",
         {{"220 ok\r\n"}, {"250 ok\r\n"}, {"250 ok\r\n"}, {"550 no\r\n"}, {"251 forwarded\r\n"}, {"550 no\r\n"}}, 3,
         true, false, "Non of the recipients were accepted by server.", false, {helo, from, rcpt1, rcpt2, rcpt3, "quit"}},
        {"DATA refused", {{"220 ok\r\n"}, {"250 ok\r\n"}, {"250 ok\r\n"}, {"250 ok\r\n"}, {"554 no\r\n"}}, 1, true, false,
         "Error initiating message transmition.", false, {helo, from, rcpt1, "DATA", "quit"}},
        {"end of data refused",
         {{"220 ok\r\n"}, {"250 ok\r\n"}, {"250 ok\r\n"}, {"250 ok\r\n"}, {"354 go\r\n"}, {"552 too big\r\n"}}, 1, true,
         false, "Error while sending message.", false, {helo, from, rcpt1, "DATA", "quit"}},
        {"silent greeting", {}, 1, false, false, "Unknown response from the server.", true, {}},
        {"silent after HELO", {{"220 ok\r\n"}}, 1, false, false, "Unable to initialize conversation with server.", true,
         {helo}},
        {"silent after RCPT", {{"220 ok\r\n"}, {"250 ok\r\n"}, {"250 ok\r\n"}}, 2, true, false,
         "Non of the recipients were accepted by server.", true, {helo, from, rcpt1, "quit"}},
        {"silent after the message", {{"220 ok\r\n"}, {"250 ok\r\n"}, {"250 ok\r\n"}, {"250 ok\r\n"}, {"354 go\r\n"}}, 1,
         true, false, "Error while sending message.", true, {helo, from, rcpt1, "DATA", "quit"}},
        {"reply split across receives",
         {{"2", "20 o", "k\r\n"}, {"25", "0 ok\r\n"}, {"250 ok\r\n"}, {"250", " ok\r\n"}, {"35", "4 go\r\n"},
          {"2", "50 ok\r\n"}},
         1, true, true, "", false, {helo, from, rcpt1, "DATA", "quit"}},
        {"multi-line greeting and HELO reply",
         {{"220-fake.test first line\r\n", "220-second line\r\n220 last line\r\n"},
          {"250-fake.test\r\n250-SIZE 1000\r\n", "250 HELP\r\n"}, {"250 ok\r\n"}, {"250 ok\r\n"}, {"354 go\r\n"},
          {"250 ok\r\n"}},
         1, true, true, "", false, {helo, from, rcpt1, "DATA", "quit"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        CFakeSmtpServer server(c.Replies, &Sockets);
        {
            CMailSMTP client(Sockets);
            Aim(client, server);
            // Send runs only after a successful Connect; ErrorText is checked either way, and must
            // stay empty on success.
            const bool connected = client.Connect();
            EXPECT_EQ(c.Connected, connected) << client.ErrorText;
            if (connected) {
                CMimeMessage message = Message(c.Recipients);
                EXPECT_EQ(c.Sent, Send(client, message));
            }
            EXPECT_EQ(c.Error, client.ErrorText);
            EXPECT_EQ(c.TimedOut, client.TimedOut());
            if (!connected) {
                EXPECT_FALSE(client.IsConnected()) << "a failed Connect closes the socket";
            }
            // Checked while the client still exists, so the file was removed by the send itself
            // rather than by the destructor.
            EXPECT_TRUE(Dir.FileNames().empty()) << "the composed file is gone";
        }  // the destructor says quit to a connection still open
        ASSERT_TRUE(server.WaitForClientClose(kWaitMs));
        EXPECT_EQ(c.Commands, server.Commands());
    }
}

TEST_F(MailSMTP, UnknownSenderAndNoRecipientsFailAfterConnecting) {
    CFakeSmtpServer server(CFakeSmtpServer::Accepting());
    CMailSMTP client(Sockets);
    Aim(client, server);
    CMimeMessage noSender = Message();
    noSender.SenderAddress.clear();
    // Send connects on its own when needed: HELO goes out, the missing sender fails the send, and
    // the connection stays open.
    EXPECT_FALSE(Send(client, noSender));
    EXPECT_EQ("Unknown sender.", client.ErrorText);
    EXPECT_TRUE(client.IsConnected());
    CMimeMessage noRecipients;
    noRecipients.SenderAddress = "from@example.test";
    // No recipients also fails before MAIL FROM, so across both sends the server sees only HELO
    // and the final quit.
    EXPECT_FALSE(Send(client, noRecipients));
    EXPECT_EQ("No recipients.", client.ErrorText);
    client.Disconnect();
    ASSERT_TRUE(server.WaitForClientClose(kWaitMs));
    EXPECT_EQ((std::vector<std::string>{"HELO [127.0.0.1]", "quit"}), server.Commands());
}

TEST_F(MailSMTP, TempFileFailureLeavesNothingBehind) {
    CFakeSmtpServer server(CFakeSmtpServer::Accepting());
    CMailSMTP client(Sockets);
    Aim(client, server);
    // A temp folder that does not exist makes creating the composed file fail, and nothing may be
    // left in the scratch folder.
    Composer.TempDirectory = Dir.Path() + "missing/";
    CMimeMessage message = Message();
    EXPECT_FALSE(Send(client, message));
    EXPECT_EQ("Unable to open/create Temp File.", client.ErrorText);
    EXPECT_TRUE(Dir.FileNames().empty());
}

// The text is composed once a recipient is taken and before DATA, never for a message that cannot
// go; a failed composition is the send's error, and the file it made is removed without DATA.
TEST_F(MailSMTP, ComposesOnlyOnceARecipientIsTaken) {
    const std::string helo = "HELO [127.0.0.1]", from = "MAIL FROM:<from@example.test>",
                      rcpt = "RCPT TO:<to1@example.test>";
    const struct {
        const char* Name;
        std::vector<CSmtpReply> Replies;
        bool ComposeFails;
        int Composed;                             // how often the text was asked for
        std::vector<std::string> SeenAtCompose;   // the server's commands at that moment
        const char* Error;
        std::vector<std::string> Commands;        // the server's commands in the end
    } cases[] = {
        {"accepted", {{"220 ok\r\n"}, {"250 ok\r\n"}, {"250 ok\r\n"}, {"250 ok\r\n"}, {"354 go\r\n"}, {"250 ok\r\n"}},
         false, 1, {helo, from, rcpt}, "", {helo, from, rcpt, "DATA", "quit"}},
        {"sender refused", {{"220 ok\r\n"}, {"250 ok\r\n"}, {"550 no\r\n"}}, false, 0, {},
         "Error submitting sender address.", {helo, from, "quit"}},
        {"recipient refused", {{"220 ok\r\n"}, {"250 ok\r\n"}, {"250 ok\r\n"}, {"550 no\r\n"}}, false, 0, {},
         "Non of the recipients were accepted by server.", {helo, from, rcpt, "quit"}},
        {"composition fails", {{"220 ok\r\n"}, {"250 ok\r\n"}, {"250 ok\r\n"}, {"250 ok\r\n"}}, true, 1,
         {helo, from, rcpt}, "the disk is full", {helo, from, rcpt, "quit"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        CFakeSmtpServer server(c.Replies);
        int composed = 0;
        std::vector<std::string> seen;
        {
            CMailSMTP client(Sockets);
            Aim(client, server);
            CMimeMessage message = Message();
            // The callback stands in for composition: it must hand back the path and an open file,
            // fill error and return false on failure; the client removes the file at path on every
            // outcome.
            const bool sent = client.SendMessage(message, [&](std::FILE*& file, std::string& path, std::string& error) {
                ++composed;
                // Records the server's commands at the moment of composition, proving it happens
                // after RCPT and before DATA.
                seen = server.Commands();
                path = Dir.WriteFile("composed.txt", "Subject: s\r\n\r\nbody\r\n");
                file = std::fopen(path.c_str(), "rb+");
                if (file) std::fseek(file, 0, SEEK_END);
                if (c.ComposeFails) error = "the disk is full";
                return !c.ComposeFails && file != nullptr;
            });
            // A send succeeds exactly when the row expects no error text.
            EXPECT_EQ(std::string(c.Error).empty(), sent);
            EXPECT_EQ(c.Error, client.ErrorText);
            EXPECT_TRUE(Dir.FileNames().empty()) << "the composed file is removed on every path";
        }
        ASSERT_TRUE(server.WaitForClientClose(kWaitMs));
        EXPECT_EQ(c.Composed, composed);
        EXPECT_EQ(c.SeenAtCompose, seen);
        EXPECT_EQ(c.Commands, server.Commands());
    }
}

// An attachment that cannot be read leaves its error text but the message still goes.
TEST_F(MailSMTP, UnreadableAttachmentDoesNotStopTheMessage) {
    CFakeSmtpServer server(CFakeSmtpServer::Accepting());
    CMailSMTP client(Sockets);
    Aim(client, server);
    CMimeMessage message = Message();
    // The attachment path names a file that was never written.
    message.AddAttachment(Dir.Path() + "gone.txt");
    EXPECT_TRUE(Send(client, message));
    // The composer keeps its own error text while the send still reports success.
    EXPECT_EQ("Unable to open file for encoding.", Composer.ErrorText) << "the composer names the attachment";
    client.Disconnect();
    ASSERT_TRUE(server.WaitForClientClose(kWaitMs));
    // The attachment's part with its file name still goes out even though its contents could not
    // be read.
    EXPECT_NE(std::string::npos, server.MessageData().find("filename=\"gone.txt\""));
}

}  // namespace
