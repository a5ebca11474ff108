// tests/support/MisbehavingServer.cpp — servers that break the rules on purpose.
#include "support/MisbehavingServer.h"

#include <chrono>

// Without Content-Length this body can end only with the connection, which here ends in a reset.
const char CMisbehavingServer::kResetReply[] = "HTTP/1.0 200 OK\r\n\r\ngood 10.0.0.1";

CMisbehavingServer::CMisbehavingServer(EMisbehaviour kind, size_t bulkBytes, int dripIntervalMs)
    : Kind(kind), BulkBytes(bulkBytes), DripIntervalMs(dripIntervalMs) {
    // The connection index is ignored, so every connection gets the same misbehaviour.
    Loop = std::make_unique<CServerLoop>([this](CTestConnection& c, int) { Serve(c); });
}

CMisbehavingServer::~CMisbehavingServer() {
    Loop->Stop();
}

std::string CMisbehavingServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(Port()) + path;
}

std::string CMisbehavingServer::Received() const {
    std::lock_guard<std::mutex> lock(Mutex);
    return Received_;
}

size_t CMisbehavingServer::BodyBytesSent() const {
    std::lock_guard<std::mutex> lock(Mutex);
    return BodySent;
}

bool CMisbehavingServer::ClientLeftWhileDripping() const {
    std::unique_lock<std::mutex> lock(Mutex);
    // Waits a little past the drip's own read limit, so a drip that stops at that limit is still
    // seen; if no drip has ended by then, the answer is false.
    DripChanged.wait_for(lock, std::chrono::milliseconds(CServerLoop::kReadLimitMs + 5000), [this] { return DripEnded; });
    return DripEnded && ClientLeft;
}

void CMisbehavingServer::Serve(CTestConnection& connection) {
    std::string request;
    // The read's result is not checked: whatever arrived is recorded, and the misbehaviour follows
    // anyway.
    connection.ReadUntil(request, "\r\n\r\n", CServerLoop::kReadLimitMs);
    {
        std::lock_guard<std::mutex> lock(Mutex);
        Received_ += request;
    }
    static const char kHeader[] = "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n";
    switch (Kind) {
        case EMisbehaviour::NeverAnswers:
            connection.WaitForPeerClose(CServerLoop::kReadLimitMs);
            break;
        case EMisbehaviour::ResetsAfterSending:
            connection.SendAll(kResetReply);
            connection.Reset();
            break;
        case EMisbehaviour::ClosesWithoutByte:
            connection.Close();
            break;
        case EMisbehaviour::SendsNulByte: {
            static const char kReply[] = "HTTP/1.0 200 OK\r\n\r\nbefore\0after";
            // The length from sizeof carries the bytes after the embedded NUL; minus one drops
            // only the array's terminator.
            connection.SendAll(kReply, sizeof kReply - 1);
            connection.Close();
            break;
        }
        case EMisbehaviour::SendsBulk: {
            if (!connection.SendAll(kHeader)) break;
            // A line of text repeated: compressible by nobody, checkable by anybody.
            std::string block;
            while (block.size() < 65536) block += "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ-+\n";
            // The block holds 1009 whole 65-byte lines (65585 bytes), so 100000 bulk bytes go out
            // as 65585 and then 34415; a failed send stops the loop.
            size_t left = BulkBytes;
            while (left > 0) {
                const size_t n = left < block.size() ? left : block.size();
                if (!connection.SendAll(block.data(), n)) break;
                left -= n;
                std::lock_guard<std::mutex> lock(Mutex);
                // The count grows per chunk under the lock, so BodyBytesSent can be read while
                // sending goes on, and it never includes a chunk whose send failed.
                BodySent += n;
            }
            connection.Close();
            break;
        }
        case EMisbehaviour::Drips:
        case EMisbehaviour::DripsHead: {
            // DripsHead's status line lacks the empty line that ends a head, so every dripped byte
            // extends the head.
            const char* first = Kind == EMisbehaviour::Drips ? kHeader : "HTTP/1.0 200 Connection established\r\n";
            if (!connection.SendAll(first)) break;
            // Like every wait of these servers, the drip ends after the read limit, with a close.
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(CServerLoop::kReadLimitMs);
            bool left = false;
            while (std::chrono::steady_clock::now() < giveUp) {
                // The pause between bytes is the behaviour under test, not a synchronisation.
                std::string discard;
                // The read doubles as the pause: it waits up to DripIntervalMs for the client, and
                // any result other than 0 or -1 is followed by one more byte.
                const int n = connection.ReadSome(discard, DripIntervalMs);
                // A stop is checked first, so shutting the server down is never counted as the
                // client leaving.
                if (connection.Stopping()) break;
                if (n == 0 || n == -1 || !connection.SendAll("x", 1)) {
                    left = true;  // a close, a reset or a failed send: the client hung up
                    break;
                }
                std::lock_guard<std::mutex> lock(Mutex);
                ++BodySent;
            }
            {
                std::lock_guard<std::mutex> lock(Mutex);
                // Both flags are set under the lock before the notify, so the waiter sees them
                // together; a drip that reached the read limit ends with ClientLeft false.
                DripEnded = true;
                ClientLeft = left;
            }
            DripChanged.notify_all();
            break;
        }
    }
}
