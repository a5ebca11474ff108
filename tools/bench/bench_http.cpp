// tools/bench/bench_http.cpp — figures for the HTTP client: time per request and peak memory for
// a 1 MB and a 20 MB reply from a loopback server, and UpdateAccount for 50 accounts against the
// fake provider, each beside curl fetching the same pages in the same run. Prints, asserts
// nothing. Peak memory is the growth of this process's VmHWM over the case, so the server's
// canned replies do not count. Single-threaded apart from the server's thread. Usage: bench_http [rounds]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "engine/AccountUpdate.h"
#include "engine/PageFetch.h"
#include "support/FakePassHost.h"
#include "support/FakeProvider.h"
#include "support/ManualClock.h"
#include "support/RoutedSockets.h"

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Starts a new peak: Linux resets VmHWM to the current resident set on "5" in clear_refs, so the
// canned replies' construction does not hide the client's peak.
void ResetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The process's peak resident set in kB (VmHWM), or -1 when /proc is missing.
long PeakKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, 6, "VmHWM:") == 0) return std::atol(line.c_str() + 6);
    return -1;
}

std::string Body(size_t bytes) {
    std::string body;
    body.reserve(bytes);
    const std::string line = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ-+\n";
    while (body.size() < bytes) body += line;
    body.resize(bytes);
    return body;
}

struct CCurlFigures {
    double MsPerRequest = -1;  // by curl's own clock; -1 when curl could not be run
    long PeakKb = -1;          // the largest resident set of one curl run (/usr/bin/time)
};

// curl fetches url `rounds` times, one process each, writing the body to /dev/null.
CCurlFigures RunCurl(const std::string& url, int rounds) {
    CCurlFigures figures;
    double total = 0;
    for (int i = 0; i < rounds; ++i) {
        const std::string command = "/usr/bin/time -f '%M' curl -s --http1.0 -o /dev/null -w '%{time_total}\\n' '" +
                                    url + "' 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        if (pipe == nullptr) return CCurlFigures();
        double seconds = -1;
        long peak = -1;
        const int got = std::fscanf(pipe, "%lf %ld", &seconds, &peak);
        if (pclose(pipe) != 0 || got != 2) return CCurlFigures();
        total += seconds * 1000.0;
        figures.PeakKb = std::max(figures.PeakKb, peak);
    }
    figures.MsPerRequest = total / rounds;
    return figures;
}

void FetchRow(CFakeProvider& provider, const char* name, const std::string& path, size_t bytes, int rounds) {
    ResetPeak();
    const long before = PeakKb();
    CFetchSettings settings;
    std::string reply;
    const Clock::time_point start = Clock::now();
    int failures = 0;
    for (int i = 0; i < rounds; ++i) {
        if (!FetchPage(settings, provider.Url(path), reply, 30000, EUserAgent::kProgram, EReplyCase::kAsSent).Ok())
            ++failures;
        if (reply.size() < bytes) ++failures;
        reply.clear();
        reply.shrink_to_fit();
    }
    const double ours = MsSince(start) / rounds;
    const long after = PeakKb();
    const CCurlFigures curl = RunCurl(provider.Url(path), rounds);
    std::printf("%-22s %10.2f ms %10.2f ms %8.2fx   peak growth %ld kB for a %zu kB reply; curl peak %ld kB%s\n",
                name, ours, curl.MsPerRequest, curl.MsPerRequest > 0 ? ours / curl.MsPerRequest : 0.0, after - before,
                bytes / 1024, curl.PeakKb, failures ? "  FAILURES" : "");
}

void UpdateFifty(CFakeProvider& provider) {
    // 50 accounts at the DynDNS row, every provider name routed to the fake provider.
    CEngineState state;
    state.ServiceTable = BuildServiceTable();
    for (int i = 0; i < 50; ++i) {
        CAccount account;
        account.ServiceId = 3;
        account.UserName = "user" + std::to_string(i);
        account.Password = "secret";
        account.HostName = "host" + std::to_string(i);
        state.Accounts.push_back(account);
    }
    state.Settings.Record.LastIP = 0x0A010203;
    CFakePassHost host;
    CManualClock clock;
    CRoutedSockets sockets;
    sockets.RouteOthers(provider.Port());
    CPassContext context{state, host, clock, sockets};
    ResetPeak();
    const long before = PeakKb();
    const Clock::time_point start = Clock::now();
    CPassTotals totals;
    for (int row = 0; row < 50; ++row) UpdateAccount(context, row, totals);
    const double ours = MsSince(start) / 50;
    const long after = PeakKb();
    const CCurlFigures curl = RunCurl(provider.Url("/nic/update?hostname=host1.dyndns.org&myip=10.1.2.3"), 50);
    std::printf("%-22s %10.2f ms %10.2f ms %8.2fx   peak growth %ld kB; %d of 50 confirmed; curl peak %ld kB\n",
                "UpdateAccount x50", ours, curl.MsPerRequest, curl.MsPerRequest > 0 ? ours / curl.MsPerRequest : 0.0,
                after - before, totals.UpCount, curl.PeakKb);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string which = argc > 1 ? argv[1] : "";
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    // One case per process, so that each peak figure belongs to its case alone; the canned reply
    // is built before the baseline is read.
    CFakeProvider provider;
    const std::string header = "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n";
    if (which == "1mb") {
        provider.Answer("/1mb", header + Body(1u << 20));
        FetchRow(provider, "1 MB reply", "/1mb", 1u << 20, rounds);
    } else if (which == "20mb") {
        provider.Answer("/20mb", header + Body(20u << 20));
        FetchRow(provider, "20 MB reply", "/20mb", 20u << 20, rounds);
    } else if (which == "20mb-length") {
        provider.Answer("/20mb", "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(20u << 20) + "\r\n\r\n" +
                                     Body(20u << 20));
        FetchRow(provider, "20 MB, Content-Length", "/20mb", 20u << 20, rounds);
    } else if (which == "update50") {
        provider.AnswerOthers("HTTP/1.0 200 OK\r\n\r\ngood 10.1.2.3");
        UpdateFifty(provider);
    } else if (which == "header") {
        std::printf("%-22s %13s %13s %9s\n", "case", "ulmeta/req", "curl/req", "ratio");
    } else {
        std::fprintf(stderr, "usage: bench_http header|1mb|20mb|20mb-length|update50 [rounds]\n");
        return 2;
    }
    return 0;
}
