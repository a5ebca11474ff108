// tests/support/SocketDecorators.h — plat::ISocketApi wrappers for the mail tests: they pass every
// call to the system's sockets and change or watch one thing. Any thread.
#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

#include "platform/Socket.h"

// Forwards everything to the system's sockets.
class CForwardingSockets : public plat::ISocketApi {
public:
    bool Startup() override { return Inner.Startup(); }
    void Cleanup() override { Inner.Cleanup(); }
    plat::SocketHandle CreateTcp() override {
        ++Creates;
        return Inner.CreateTcp();
    }
    bool SetLingerZero(plat::SocketHandle s) override { return Inner.SetLingerZero(s); }
    bool SetReceiveTimeout(plat::SocketHandle s, uint32_t ms) override { return Inner.SetReceiveTimeout(s, ms); }
    bool SetSendTimeout(plat::SocketHandle s, uint32_t ms) override { return Inner.SetSendTimeout(s, ms); }
    bool BindAny(plat::SocketHandle s) override { return Inner.BindAny(s); }
    bool ResolveHost(const std::string& name, uint32_t& address) override {
        // Tests never ask this machine's resolver: only the loopback name is known.
        if (name != "localhost") return false;
        address = 0x7F000001;
        return true;
    }
    bool ParseAddress(const std::string& text, uint32_t& address) override { return Inner.ParseAddress(text, address); }
    bool PollReadable(plat::SocketHandle s) override { return Inner.PollReadable(s); }
    bool Connect(plat::SocketHandle s, uint32_t address, uint16_t port) override { return Inner.Connect(s, address, port); }
    int Send(plat::SocketHandle s, const char* data, int length) override { return Inner.Send(s, data, length); }
    int Receive(plat::SocketHandle s, char* buffer, int capacity) override { return Inner.Receive(s, buffer, capacity); }
    void Close(plat::SocketHandle s) override { Inner.Close(s); }
    int LastError() override { return Inner.LastError(); }
    std::string LocalAddressText(plat::SocketHandle s) override { return Inner.LocalAddressText(s); }
    // The reverse name the test chose; empty: the lookup fails. The system's resolver is never asked.
    bool ReverseLookup(uint32_t, std::string& name) override {
        if (ReverseName.empty()) return false;
        name = ReverseName;
        return true;
    }

    std::string ReverseName;
    std::atomic<int> Creates{0};

protected:
    plat::ISocketApi& Inner = plat::SystemSockets();
};

// Counts the receive calls that returned and lets another thread wait for the next one, so a
// server can hand over a reply in pieces that are sure to arrive in separate receives.
class CCountingSockets : public CForwardingSockets {
public:
    int Receive(plat::SocketHandle s, char* buffer, int capacity) override {
        const int n = Inner.Receive(s, buffer, capacity);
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
