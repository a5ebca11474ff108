// tests/support/SocketDecorators.h — forwarding socket layers for the mail tests: each passes every
// call to the system's sockets and changes or watches one thing. Any thread.
#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

#include "support/ForwardingSockets.h"

// The system's sockets for the mail tests, without the system's resolver: only "localhost" is
// known, the reverse name is the one the test chose, and the sockets made are counted.
class CLoopbackOnlySockets : public CForwardingSockets {
public:
    plat::SocketHandle CreateTcp() override {
        ++Creates;
        return CForwardingSockets::CreateTcp();
    }
    bool ResolveHost(const std::string& name, uint32_t& address) override {
        if (name != "localhost") return false;
        address = 0x7F000001;
        return true;
    }
    // Empty: the lookup fails.
    bool ReverseLookup(uint32_t, std::string& name) override {
        if (ReverseName.empty()) return false;
        name = ReverseName;
        return true;
    }

    std::string ReverseName;
    std::atomic<int> Creates{0};
};

// Counts the receive calls that returned and lets another thread wait for the next one, so a
// server can hand over a reply in pieces that are sure to arrive in separate receives.
class CCountingSockets : public CLoopbackOnlySockets {
public:
    int Receive(plat::SocketHandle s, char* buffer, int capacity) override {
        const int n = CLoopbackOnlySockets::Receive(s, buffer, capacity);
        {
            std::lock_guard<std::mutex> lock(Mutex);
            ++Receives;
        }
        Changed.notify_all();
        return n;
    }
    int ReceiveCount() {
        std::lock_guard<std::mutex> lock(Mutex);
        return Receives;
    }
    // Waits until more than `seen` receives have returned; false after timeoutMs.
    bool WaitForReceiveBeyond(int seen, int timeoutMs) {
        std::unique_lock<std::mutex> lock(Mutex);
        return Changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return Receives > seen; });
    }

private:
    std::mutex Mutex;
    std::condition_variable Changed;
    int Receives = 0;
};
