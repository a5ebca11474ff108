// tests/fuzz/ScriptedSockets.h — CScriptedSockets: a socket API without a network for the fuzz
// targets. Every connect succeeds; what is sent is kept; the peer's bytes come from a script, cut
// into receives of sizes the script chooses, and the stream then ends the way the script says.
// Single-threaded; header-only, so every target can take it without being a target itself.
#pragma once
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/Socket.h"

class CScriptedSockets : public plat::ISocketApi {
public:
    enum class EEnd { kClose, kTimeout };

    // peer: every byte the server sends; cuts: the receive sizes in turn (reused from the first when
    // they run out; an empty list gives the whole rest at once), each at most the caller's room.
    CScriptedSockets(std::string peer, std::vector<size_t> cuts, EEnd end)
        : Peer(std::move(peer)), Cuts(std::move(cuts)), End(end) {}

    std::string Sent;                // what the client sent, all sends in order
    std::vector<size_t> Boundaries;  // the peer offset after each receive that gave bytes
    int Receives = 0;
    int OpenSockets = 0;

    bool Startup() override { return true; }
    void Cleanup() override {}
    plat::SocketHandle CreateTcp() override {
        ++OpenSockets;
        return 7;
    }
    bool SetLingerZero(plat::SocketHandle) override { return true; }
    bool SetReceiveTimeout(plat::SocketHandle, uint32_t) override { return true; }
    bool SetSendTimeout(plat::SocketHandle, uint32_t) override { return true; }
    bool BindAny(plat::SocketHandle) override { return true; }
    bool ResolveHost(const std::string&, uint32_t& address) override {
        address = 0x7F000001;
        return true;
    }
    bool ParseAddress(const std::string& text, uint32_t& address) override {
        if (text != "127.0.0.1") return false;
        address = 0x7F000001;
        return true;
    }
    bool PollReadable(plat::SocketHandle) override { return true; }
    bool Connect(plat::SocketHandle, uint32_t, uint16_t) override { return true; }
    int Send(plat::SocketHandle, const char* data, int length) override {
        Sent.append(data, static_cast<size_t>(length));
        return length;
    }
    int Receive(plat::SocketHandle, char* buffer, int capacity) override {
        ++Receives;
        if (At >= Peer.size()) {
            if (End == EEnd::kClose) return 0;
            LastErrorNumber = plat::TimeoutErrorNumber();
            return -1;
        }
        size_t n = Peer.size() - At;
        if (!Cuts.empty()) n = std::min(n, std::max<size_t>(Cuts[NextCut++ % Cuts.size()], 1));
        n = std::min(n, static_cast<size_t>(capacity));
        std::memcpy(buffer, Peer.data() + At, n);
        At += n;
        Boundaries.push_back(At);
        return static_cast<int>(n);
    }
    void Close(plat::SocketHandle) override { --OpenSockets; }
    int LastError() override { return LastErrorNumber; }
    std::string LocalAddressText(plat::SocketHandle) override { return "127.0.0.1"; }
    bool ReverseLookup(uint32_t, std::string& name) override {
        name = "client.test";
        return true;
    }
    // The scripted peer is reached over IPv4 only.
    plat::SocketHandle CreateTcp6() override { return plat::kNoSocket; }
    bool ResolveHost6(const std::string&, std::vector<plat::IPv6Bytes>& addresses) override {
        addresses.clear();
        return false;
    }
    bool Connect6(plat::SocketHandle, const plat::IPv6Bytes&, uint16_t) override { return false; }

    // How many of the peer's bytes the client has taken.
    size_t Taken() const { return At; }

private:
    std::string Peer;
    std::vector<size_t> Cuts;
    EEnd End;
    size_t At = 0;
    size_t NextCut = 0;
    int LastErrorNumber = 0;
};
