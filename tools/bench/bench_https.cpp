// tools/bench/bench_https.cpp — a check pass over 50 DynDNS accounts with "UseHTTPS" on (over
// verified TLS) beside the same pass with it off (plain HTTP), both against the same loopback
// server (tests/support/tls_server.py), and the ratio; then single fetches. Run it through
// tools/with-test-ca.sh (the server's test root must be trusted). Prints figures.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/PageFetch.h"
#include "engine/UpdateCycle.h"
#include "support/PassRig.h"
#include "support/TlsTestServer.h"

namespace {

constexpr int kAccounts = 50;
constexpr int kRounds = 5;

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct CFigures {
    double WallMs = 0;
    double CpuMs = 0;
    int Confirmed = 0;
};

// One pass over kAccounts accounts; the update host goes to `port` (TLS or plain as `secure`).
CFigures Pass(bool secure, uint16_t port) {
    CPassRig rig;
    rig.Sockets.Route("members.dyndns.org", port);
    rig.UseProvidedIp(0x0A000009, 0x0A000001);  // a change: every account is sent
    rig.Store().UseHTTPS = secure ? 1 : 0;
    for (int i = 0; i < kAccounts; ++i)
        rig.State.Accounts.push_back(CPassRig::DynDnsAccount("host" + std::to_string(i), kStatusUnknown));
    CFigures figures;
    const double cpuBefore = CpuSeconds();
    const auto before = std::chrono::steady_clock::now();
    RunCheckPass(rig.Context);
    figures.WallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - before).count();
    figures.CpuMs = (CpuSeconds() - cpuBefore) * 1000;
    for (const CAccount& account : rig.State.Accounts) figures.Confirmed += account.StatusCode == kStatusUpToDate;
    return figures;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main() {
    CTlsTestServer server;
    if (!server.Start()) {
        std::printf("cannot run: %s\n", server.Reason.c_str());
        return 1;
    }
    server.SetReply("HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\ngood 10.0.0.9");
    std::printf("check pass over %d DynDNS accounts, same loopback server, %d rounds each (median)\n", kAccounts, kRounds);
    std::vector<double> plainWall, plainCpu, tlsWall, tlsCpu;
    for (int round = 0; round < kRounds; ++round) {
        const CFigures plain = Pass(false, server.Port("http"));
        const CFigures tls = Pass(true, server.Port("good"));
        if (plain.Confirmed != kAccounts || tls.Confirmed != kAccounts) {
            std::printf("round %d: only %d plain and %d TLS accounts confirmed\n", round, plain.Confirmed, tls.Confirmed);
            return 1;
        }
        plainWall.push_back(plain.WallMs);
        plainCpu.push_back(plain.CpuMs);
        tlsWall.push_back(tls.WallMs);
        tlsCpu.push_back(tls.CpuMs);
        std::printf("  round %d: plain %7.1f ms, TLS %7.1f ms\n", round + 1, plain.WallMs, tls.WallMs);
    }
    const double pw = Median(plainWall), tw = Median(tlsWall);
    std::printf("plain HTTP: wall %7.1f ms (%.2f ms/account), client cpu %6.1f ms\n", pw, pw / kAccounts, Median(plainCpu));
    std::printf("HTTPS     : wall %7.1f ms (%.2f ms/account), client cpu %6.1f ms\n", tw, tw / kAccounts, Median(tlsCpu));
    std::printf("ratio HTTPS / plain: %.2f (wall), %.2f (client cpu)\n", tw / pw, Median(tlsCpu) / Median(plainCpu));

    // The first handshake of a host is a full one; later ones resume its session where the
    // system's TLS offers it.
    CRoutedSockets sockets;
    sockets.Route("secure.test", server.Port("good"));
    CFetchSettings settings;
    settings.Sockets = &sockets;
    std::vector<double> times;
    for (int i = 0; i < 20; ++i) {
        std::string reply;
        const auto before = std::chrono::steady_clock::now();
        FetchPage(settings, "https://secure.test/nic/update", reply, 10000);
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - before).count());
    }
    const double first = times.front();
    times.erase(times.begin());
    std::printf("single https fetch of a new host: first %.2f ms, later ones (median) %.2f ms\n", first, Median(times));
    return 0;
}
