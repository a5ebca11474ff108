// tools/bench/bench_pass.cpp — a full check pass over 50, 200 and 400 accounts against a fake
// provider on loopback: wall time, our own CPU time (the server runs in this process too, so the
// figure is an upper bound) per account, and the peak resident size after each size. Prints figures.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "engine/UpdateCycle.h"
#include "support/FakeProvider.h"
#include "support/PassRig.h"

namespace {

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

long PeakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;  // kilobytes on Linux
}

void RunOnce(int accountCount) {
    CPassRig rig;
    CFakeProvider provider;
    provider.Answer("/nic/update", "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\ngood 10.0.0.9");
    rig.Sockets.RouteOthers(provider.Port());
    rig.UseProvidedIp(0x0A000009, 0x0A000001);  // a change: every account is sent
    for (int i = 0; i < accountCount; ++i)
        rig.State.Accounts.push_back(CPassRig::DynDnsAccount("host" + std::to_string(i), kStatusUnknown));

    const double cpuBefore = CpuSeconds();
    const auto wallBefore = std::chrono::steady_clock::now();
    RunCheckPass(rig.Context);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
    const double cpu = CpuSeconds() - cpuBefore;

    const std::string summary = rig.Host.LogLines().back();
    std::printf("%4d accounts: wall %8.1f ms (%.3f ms/account)  cpu %8.1f ms (%.3f ms/account)  peak RSS %ld KiB  [%s]\n",
                accountCount, wall * 1000, wall * 1000 / accountCount, cpu * 1000, cpu * 1000 / accountCount,
                PeakKilobytes(), summary.c_str());
}

}  // namespace

int main() {
    std::printf("check pass against a loopback provider (CPU includes the in-process server)\n");
    for (int count : {50, 200, 400, 200}) RunOnce(count);
    return 0;
}
