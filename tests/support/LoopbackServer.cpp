// tests/support/LoopbackServer.cpp — the loopback HTTP peer.
#include "support/LoopbackServer.h"

#include <algorithm>
#include <chrono>

// The loop is made last in the body, after Replies, After and IPv6 are set, because its handler
// reads them; each connection reaches Serve with the index the loop gives it.
CLoopbackServer::CLoopbackServer(std::vector<std::string> replies, EAfterReply after, bool ipv6)
    : Replies(std::move(replies)), After(after), IPv6(ipv6) {
    Loop = std::make_unique<CServerLoop>([this](CTestConnection& c, int index) { Serve(c, index); }, ipv6);
}

CLoopbackServer::~CLoopbackServer() {
    // Stopping in the body ends the serving thread while Mutex, Replies and Received_ still exist.
    Loop->Stop();
}

std::string CLoopbackServer::Url(const std::string& path) const {
    // An IPv6 literal must be bracketed in a URL so that the port's colon stays apart from the
    // address.
    return (IPv6 ? "http://[::1]:" : "http://127.0.0.1:") + std::to_string(Port()) + path;
}

void CLoopbackServer::Serve(CTestConnection& connection, int index) {
    {
        std::lock_guard<std::mutex> lock(Mutex);
        // The entry is added before any read, so a connection that sends nothing still shows up as
        // an empty request.
        Received_.emplace_back();
    }
    std::string got;
    // record copies everything read so far into the newest entry; it runs after each read, so
    // Requests shows partial data while the connection is still held.
    auto record = [&] {
        std::lock_guard<std::mutex> lock(Mutex);
        Received_.back() = got;
    };
    bool alive = true;
    // With no replies nothing is read here, and the connection goes straight to the after-reply
    // step.
    if (!Replies.empty()) {
        // One request up to its empty line, then the reply (nothing when it is empty).
        const std::string& reply = Replies[std::min<size_t>(static_cast<size_t>(index), Replies.size() - 1)];
        // Connection k takes Replies[k], clamped to the last one: with two replies, connections 0,
        // 1 and 5 get replies 0, 1 and 1.
        alive = connection.ReadUntil(got, "\r\n\r\n", CServerLoop::kReadLimitMs);
        record();
        if (alive && !reply.empty()) alive = connection.SendAll(reply);
    }
    // A failed read or send skips the after-reply step; the connection is then only recorded and
    // counted.
    if (alive) {
        switch (After) {
            case EAfterReply::Close:
                connection.Close();
                break;
            case EAfterReply::Reset:
                connection.Reset();
                break;
            case EAfterReply::KeepOpen:
                // Records after every read and ends the hold on the first count that is not
                // positive.
                for (;;) {
                    const int n = connection.ReadSome(got, CServerLoop::kReadLimitMs);
                    record();
                    if (n <= 0) break;
                }
                break;
        }
    }
    record();
    std::lock_guard<std::mutex> lock(Mutex);
    // Served rises only after the final record under the same lock, so once WaitForServed succeeds
    // those connections' bytes are all in Received_.
    ++Served;
}

std::string CLoopbackServer::Received() const {
    std::lock_guard<std::mutex> lock(Mutex);
    std::string all;
    // The connections' bytes are joined in the order of their entries.
    for (const std::string& r : Received_) all += r;
    return all;
}

std::vector<std::string> CLoopbackServer::Requests() const {
    std::lock_guard<std::mutex> lock(Mutex);
    return Received_;
}

bool CLoopbackServer::WaitForServed(int count, int timeoutMs) const {
    return WaitUntil(
        [this, count] {
            std::lock_guard<std::mutex> lock(Mutex);
            return Served >= count;
        },
        timeoutMs);
}

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // The condition is checked before the deadline, so even a zero timeout evaluates it once.
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        // A short slice between looks keeps the poll from eating the CPU the servers need.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}
