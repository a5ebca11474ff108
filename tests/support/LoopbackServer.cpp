// tests/support/LoopbackServer.cpp — the scripted loopback peer.
#include "support/LoopbackServer.h"

#include <algorithm>
#include <chrono>

CLoopbackServer::CLoopbackServer(std::vector<std::string> replies, EAfterReply after) : After(after) {
    for (std::string& reply : replies) Scripts.push_back({{"\r\n\r\n", std::move(reply)}});
    Loop = std::make_unique<CServerLoop>([this](CTestConnection& c, int index) { Serve(c, index); });
}

CLoopbackServer::CLoopbackServer(std::vector<std::vector<CScriptStep>> scripts, EAfterReply after)
    : Scripts(std::move(scripts)), After(after) {
    Loop = std::make_unique<CServerLoop>([this](CTestConnection& c, int index) { Serve(c, index); });
}

std::unique_ptr<CLoopbackServer> CLoopbackServer::Dialogue(std::vector<CScriptStep> steps, EAfterReply after) {
    return std::unique_ptr<CLoopbackServer>(new CLoopbackServer({std::move(steps)}, after));
}

CLoopbackServer::~CLoopbackServer() {
    Loop->Stop();
}

std::string CLoopbackServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(Port()) + path;
}

void CLoopbackServer::Serve(CTestConnection& connection, int index) {
    {
        std::lock_guard<std::mutex> lock(Mutex);
        Received_.emplace_back();
    }
    const std::vector<CScriptStep> empty;
    const std::vector<CScriptStep>& steps =
        Scripts.empty() ? empty : Scripts[std::min<size_t>(static_cast<size_t>(index), Scripts.size() - 1)];
    std::string got;
    size_t consumed = 0;
    auto record = [&] {
        std::lock_guard<std::mutex> lock(Mutex);
        Received_.back() = got;
    };
    bool alive = true;
    for (const CScriptStep& step : steps) {
        if (!step.Terminator.empty()) {
            alive = connection.ReadUntil(got, step.Terminator, CServerLoop::kReadLimitMs, consumed);
            record();
            if (!alive) break;
            consumed = got.find(step.Terminator, consumed) + step.Terminator.size();
        }
        if (!step.Reply.empty() && !connection.SendAll(step.Reply)) {
            alive = false;
            break;
        }
    }
    if (alive) {
        switch (After) {
            case EAfterReply::Close:
                connection.Close();
                break;
            case EAfterReply::Reset:
                connection.Reset();
                break;
            case EAfterReply::KeepOpen:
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
    ++Served;
}

std::string CLoopbackServer::Received() const {
    std::lock_guard<std::mutex> lock(Mutex);
    std::string all;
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
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        // A short slice between looks keeps the poll from eating the CPU the servers need.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}
