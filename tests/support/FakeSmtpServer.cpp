// tests/support/FakeSmtpServer.cpp — the scripted SMTP server, on the common server loop.
#include "support/FakeSmtpServer.h"

#include <chrono>

#include "support/SocketDecorators.h"

namespace {

// Every wait of the server thread is bounded by this, so a broken test ends instead of hanging.
constexpr int kServerWaitMs = 10000;

}  // namespace

CFakeSmtpServer::CFakeSmtpServer(std::vector<CSmtpReply> replies, CCountingSockets* clientSockets)
    : Replies(std::move(replies)), ClientSockets(clientSockets) {
    Loop = std::make_unique<CServerLoop>([this](CTestConnection& client, int index) { Serve(client, index); });
}

CFakeSmtpServer::~CFakeSmtpServer() {
    Loop->Stop();
}

std::vector<CSmtpReply> CFakeSmtpServer::Accepting(int recipients) {
    std::vector<CSmtpReply> replies = {{"220 fake.test ESMTP ready\r\n"}, {"250 fake.test\r\n"}, {"250 2.1.0 Ok\r\n"}};
    for (int i = 0; i < recipients; ++i) replies.push_back({"250 2.1.5 Ok\r\n"});
    replies.push_back({"354 End data with <CR><LF>.<CR><LF>\r\n"});
    replies.push_back({"250 2.0.0 Ok: queued\r\n"});
    return replies;
}

std::vector<std::string> CFakeSmtpServer::Commands() const {
    std::lock_guard<std::mutex> lock(Mutex);
    return ReceivedCommands;
}

std::string CFakeSmtpServer::MessageData() const {
    std::lock_guard<std::mutex> lock(Mutex);
    return ReceivedData;
}

bool CFakeSmtpServer::WaitForClientClose(int timeoutMs) const {
    std::unique_lock<std::mutex> lock(Mutex);
    return ClosedSignal.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return ClientClosed; });
}

bool CFakeSmtpServer::SendReply(CTestConnection& client, const CSmtpReply& reply) {
    for (size_t i = 0; i < reply.size(); ++i) {
        const int seen = ClientSockets ? ClientSockets->ReceiveCount() : 0;
        if (!client.SendAll(reply[i])) return false;
        // The next piece goes only after the client has taken this one in a receive of its own.
        if (ClientSockets && i + 1 < reply.size() && !ClientSockets->WaitForReceiveBeyond(seen, kServerWaitMs))
            return false;
    }
    return true;
}

void CFakeSmtpServer::Serve(CTestConnection& client, int index) {
    if (index > 0) {  // one client per server
        client.Close();
        return;
    }
    size_t next = 0;
    const auto replyNext = [&]() {
        if (next < Replies.size()) SendReply(client, Replies[next]);
        ++next;  // past the replies: silent from here on
    };
    replyNext();  // the greeting
    std::string buffer;
    bool inData = false;
    for (;;) {
        const int n = client.ReadSome(buffer, kServerWaitMs);
        if (n == -2 && !client.Stopping()) continue;  // a silent client: keep listening
        if (n <= 0) break;
        for (;;) {
            if (inData) {
                const size_t end = buffer.find("\r\n.\r\n");
                if (end == std::string::npos) break;
                {
                    std::lock_guard<std::mutex> lock(Mutex);
                    ReceivedData = buffer.substr(0, end);
                }
                buffer.erase(0, end + 5);
                inData = false;
                replyNext();
                continue;
            }
            const size_t lf = buffer.find("\r\n");
            if (lf == std::string::npos) break;
            const std::string line = buffer.substr(0, lf);
            buffer.erase(0, lf + 2);
            {
                std::lock_guard<std::mutex> lock(Mutex);
                ReceivedCommands.push_back(line);
            }
            // The message text follows only when "DATA" is answered with a 354 reply.
            std::string reply;
            if (next < Replies.size()) {
                for (const std::string& piece : Replies[next]) reply += piece;
            }
            const bool accepting = reply.rfind("354", 0) == 0;
            replyNext();
            if (line == "DATA" && accepting) inData = true;
        }
    }
    {
        std::lock_guard<std::mutex> lock(Mutex);
        ClientClosed = true;
    }
    ClosedSignal.notify_all();
}
