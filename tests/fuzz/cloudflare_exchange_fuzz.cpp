// tests/fuzz/cloudflare_exchange_fuzz.cpp — libFuzzer target for the Cloudflare exchange: any
// replies (well-formed envelopes with odd values, broken JSON, cut replies, any status), one after
// another on the scripted peer. Nothing throws out of the exchange, every socket is closed, the
// calls stay on the API's paths in their order (zone lookups, one record lookup of type A, at most
// one PATCH, last, with the content alone), no call names another family's record, and the verdict
// agrees with the result. Single-threaded.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/CloudflareUpdate.h"
#include "ScriptedSockets.h"

namespace {

void Check(bool condition, int line = __builtin_LINE()) {
    if (condition) return;
    std::fprintf(stderr, "cloudflare_exchange_fuzz: the check at line %d failed\n", line);
    std::abort();
}

// A value the fuzzer picks among the ones that matter, or one of its own.
std::string Pick(FuzzedDataProvider& data, const std::vector<std::string>& known) {
    if (data.ConsumeBool()) return data.ConsumeRandomLengthString(40);
    return known[data.ConsumeIntegralInRange<size_t>(0, known.size() - 1)];
}

std::string OneReply(FuzzedDataProvider& data) {
    static const std::vector<std::string> kStatus = {"200 OK", "400 Bad Request", "401 Unauthorized", "403 Forbidden",
                                                     "404 Not Found", "429 Too Many Requests", "503 Unavailable"};
    const std::string status = Pick(data, kStatus);
    std::string body;
    switch (data.ConsumeIntegralInRange<int>(0, 3)) {
    case 0: body = data.ConsumeRandomLengthString(300); break;
    case 1: {
        // A list of records or zones with chosen values.
        const std::string id = Pick(data, {"z1", "r1", "../x", "", "0123abcd"});
        const std::string name = Pick(data, {"home.example.com", "example.com", "HOME.example.com.", "other.test"});
        const std::string type = Pick(data, {"A", "AAAA", "a", "CNAME"});
        const std::string content = Pick(data, {"203.0.113.7", "198.51.100.1", "2001:db8::1", "203.0.113.07"});
        body = "{\"success\":" + Pick(data, {"true", "false", "\"true\"", "1"}) + ",\"errors\":" +
               Pick(data, {"[]", "[{\"code\":9109,\"message\":\"Invalid access token\"}]", "[{\"code\":10000}]", "[7]",
                           "{}"}) +
               ",\"result\":[{\"id\":\"" + id + "\",\"name\":\"" + name + "\",\"type\":\"" + type +
               "\",\"content\":\"" + content + "\"}]}";
        break;
    }
    case 2: body = "{\"success\":true,\"errors\":[],\"result\":" + Pick(data, {"null", "{}", "[]", "[1,2]", "\"x\""}) + "}"; break;
    default: body = "{\"success\":true,\"result\":{\"content\":\"" + Pick(data, {"203.0.113.7", "1.1.1.1"}) + "\"}}"; break;
    }
    // Most replies say their length (the client stops there and the next call gets the next reply);
    // some do not or lie, and take the rest of the stream.
    std::string length = std::to_string(body.size());
    if (data.ConsumeIntegralInRange<int>(0, 7) == 0) length = Pick(data, {"0", "99999", "abc"});
    return "HTTP/1.1 " + status + "\r\n" + Pick(data, {"", "Retry-After: 113\r\n", "Retry-After: soon\r\n"}) +
           "Content-Length: " + length + "\r\n\r\n" + body;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    FuzzedDataProvider data(bytes, size);
    const bool namedZone = data.ConsumeBool();
    std::string peer;
    for (int i = data.ConsumeIntegralInRange<int>(0, 5); i > 0; --i) peer += OneReply(data);
    std::vector<size_t> cuts;
    for (int i = data.ConsumeIntegralInRange<int>(0, 3); i > 0; --i) cuts.push_back(data.ConsumeIntegralInRange<size_t>(1, 64));
    CScriptedSockets sockets(peer, cuts, CScriptedSockets::EEnd::kClose);
    CFetchSettings settings;
    settings.Sockets = &sockets;

    const CCloudflareTarget target{"tok", "home.example.com", namedZone ? "example.com" : "", "203.0.113.7", "A"};
    const CApiExchange exchange =
        UpdateCloudflareRecord(settings, "http://api.cloudflare.com/client/v4", target, 1000);

    Check(sockets.OpenSockets == 0);
    // The calls, in order.
    std::vector<std::string> lines;
    size_t patches = 0;
    for (size_t at = 0; at < sockets.Sent.size();) {
        const size_t end = sockets.Sent.find("\r\n", at);
        Check(end != std::string::npos);
        lines.push_back(sockets.Sent.substr(at, end - at));
        const size_t next = sockets.Sent.find("\r\n\r\n", at);
        Check(next != std::string::npos);
        at = next + 4;
        if (lines.back().rfind("PATCH ", 0) == 0) {
            ++patches;
            const std::string body = "{\"content\":\"203.0.113.7\"}";
            Check(sockets.Sent.compare(at, body.size(), body) == 0);
            at += body.size();
        }
    }
    const size_t zoneCalls = namedZone ? 1 : 2;
    Check(lines.size() <= zoneCalls + 2);
    Check(patches <= 1);
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        Check(line.find("AAAA") == std::string::npos);
        if (line.rfind("GET /client/v4/zones?name=", 0) == 0) continue;
        const bool records = line.rfind("GET /client/v4/zones/", 0) == 0 &&
                             line.find("/dns_records?type=A&name=home%2Eexample%2Ecom HTTP/1.0") != std::string::npos;
        const bool patch = line.rfind("PATCH /client/v4/zones/", 0) == 0 && i + 1 == lines.size();
        Check(records || patch);
        // An id from a reply goes into the path only as letters and digits.
        const std::string path = line.substr(line.find(' ') + 1);
        Check(path.find("..") == std::string::npos);
    }
    if (exchange.Verdict.Class == EReplyClass::kConfirmed) Check(exchange.Fetched.Ok() && lines.size() >= zoneCalls);
    if (exchange.Verdict.Class == EReplyClass::kProviderTrouble)
        Check(exchange.Verdict.WaitSeconds > 0 && exchange.Verdict.WaitSeconds <= kMaxProviderWaitSeconds);
    if (!exchange.Fetched.Ok()) Check(exchange.Verdict.Class == EReplyClass::kOtherFailure);
    return 0;
}
