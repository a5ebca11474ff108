// tests/support/FakeSmtpServer.cpp — the scripted SMTP server. Test support only, built for both
// systems, so its few listening calls are spelled for Winsock or POSIX here.
#include "support/FakeSmtpServer.h"

#include <chrono>

#include "platform/Socket.h"
#include "support/SocketDecorators.h"

#ifdef _WIN32
#include <winsock2.h>
using SockLen = int;
static void CloseSocket(std::intptr_t s) { closesocket(static_cast<SOCKET>(s)); }
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>
using SockLen = socklen_t;
static void CloseSocket(std::intptr_t s) { close(static_cast<int>(s)); }
#endif

namespace {

// Every wait of the server thread is bounded by this, so a broken test ends instead of hanging.
constexpr int kServerWaitMs = 10000;
// Each blocking call of the server waits this long before it looks at the stop flag again.
constexpr int kPollMs = 50;

// Waits up to kPollMs for s to be readable.
bool Readable(std::intptr_t s) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(static_cast<decltype(FD_SETSIZE)>(s), &set);
    timeval wait{};
    wait.tv_usec = kPollMs * 1000;
    return select(static_cast<int>(s) + 1, &set, nullptr, nullptr, &wait) > 0;
}

}  // namespace

CFakeSmtpServer::CFakeSmtpServer(std::vector<CSmtpReply> replies, CCountingSockets* clientSockets)
    : Replies(std::move(replies)), ClientSockets(clientSockets) {
    plat::SystemSockets().Startup();
    Listener = static_cast<std::intptr_t>(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    local.sin_port = 0;
    SockLen length = sizeof local;
    if (bind(Listener, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0 && listen(Listener, 1) == 0 &&
        getsockname(Listener, reinterpret_cast<sockaddr*>(&local), &length) == 0)
        ListenPort = ntohs(local.sin_port);
    Worker = std::thread([this] { Run(); });
}

CFakeSmtpServer::~CFakeSmtpServer() {
    {
        std::lock_guard<std::mutex> lock(Mutex);
        Stop = true;
    }
    Worker.join();
    CloseSocket(Listener);
    plat::SystemSockets().Cleanup();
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

bool CFakeSmtpServer::SendReply(std::intptr_t client, const CSmtpReply& reply) {
    for (size_t i = 0; i < reply.size(); ++i) {
        const int seen = ClientSockets ? ClientSockets->ReceiveCount() : 0;
        const std::string& piece = reply[i];
        if (send(client, piece.data(), static_cast<int>(piece.size()), 0) != static_cast<int>(piece.size())) return false;
        // The next piece goes only after the client has taken this one in a receive of its own.
        if (ClientSockets && i + 1 < reply.size() && !ClientSockets->WaitForReceiveBeyond(seen, kServerWaitMs))
            return false;
    }
    return true;
}

void CFakeSmtpServer::Run() {
    const auto stopped = [this] {
        std::lock_guard<std::mutex> lock(Mutex);
        return Stop;
    };
    std::intptr_t client = -1;
    while (!stopped()) {
        if (Readable(Listener)) {
            client = static_cast<std::intptr_t>(accept(Listener, nullptr, nullptr));
            break;
        }
    }
    if (client < 0) return;

    size_t next = 0;
    const auto replyNext = [&]() {
        if (next < Replies.size()) SendReply(client, Replies[next++]);
        else ++next;  // silent from here on
    };
    replyNext();  // the greeting
    std::string buffer;
    bool inData = false;
    bool lastWasData = false;
    char chunk[4096];
    while (!stopped()) {
        if (!Readable(client)) continue;
        const int n = static_cast<int>(recv(client, chunk, sizeof chunk, 0));
        if (n <= 0) break;
        buffer.append(chunk, static_cast<size_t>(n));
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
            lastWasData = line == "DATA";
            std::string reply;
            if (next < Replies.size())
                for (const std::string& piece : Replies[next]) reply += piece;
            const bool accepting = reply.rfind("354", 0) == 0;
            replyNext();
            if (lastWasData && accepting) inData = true;
        }
    }
    {
        std::lock_guard<std::mutex> lock(Mutex);
        ClientClosed = true;
    }
    ClosedSignal.notify_all();
    CloseSocket(client);
}
