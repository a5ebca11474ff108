// engine/CloudflareUpdate.cpp — the exchange with Cloudflare's API; runs on the pass's worker.
#include "engine/CloudflareUpdate.h"

#include <nlohmann/json.hpp>

#include <exception>

#include "engine/IpText.h"
#include "engine/ServiceDef.h"
#include "engine/UrlEscape.h"
#include "platform/IpAddress.h"
#include "platform/PlainText.h"

namespace {

using Json = nlohmann::json;

// Error codes that no retry mends: a token the API does not know, and a token without the rights
// (or the zone) the call needs.
constexpr int kInvalidTokenCode = 9109;
constexpr int kAuthenticationCode = 10000;
// A message of the API stands in a status text: one line, and not without end.
constexpr size_t kMaxMessage = 160;
const char kUnreadable[] = "The reply is not Cloudflare's JSON";

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

// The name without a final dot: "example.com." is the zone "example.com".
std::string Bare(std::string name) {
    name = plat::TrimBlanks(name);
    while (!name.empty() && name.back() == '.') name.pop_back();
    return name;
}

std::string BodyOf(const std::string& reply) {
    const size_t end = reply.find("\r\n\r\n");
    if (end != std::string::npos) return reply.substr(end + 4);
    const size_t bareEnd = reply.find("\n\n");
    return bareEnd != std::string::npos ? reply.substr(bareEnd + 2) : std::string();
}

// The reply's JSON, or a discarded value when it is none (never an exception).
Json ParseBody(const std::string& reply) {
    return Json::parse(BodyOf(reply), nullptr, false);
}

std::string Text(const Json& value, const char* key) {
    const auto found = value.is_object() ? value.find(key) : value.end();
    return value.is_object() && found != value.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// The envelope's errors, each {"code": n, "message": "..."}.
std::vector<std::pair<long long, std::string>> ErrorsOf(const Json& envelope) {
    std::vector<std::pair<long long, std::string>> errors;
    if (!envelope.is_object()) return errors;
    const auto list = envelope.find("errors");
    if (list == envelope.end() || !list->is_array()) return errors;
    for (const Json& error : *list) {
        if (!error.is_object()) continue;
        const auto code = error.find("code");
        errors.emplace_back(code != error.end() && code->is_number_integer() ? code->get<long long>() : 0,
                            Text(error, "message"));
    }
    return errors;
}

// "Cloudflare error 9109: Invalid access token": the first error, on one line and cut short.
std::string ErrorDetail(const std::vector<std::pair<long long, std::string>>& errors) {
    if (errors.empty()) return std::string();
    std::string message = plat::TrimBlanks(plat::OneLine(errors.front().second));
    if (message.size() > kMaxMessage) message = message.substr(0, kMaxMessage) + "...";
    std::string detail = "Cloudflare error " + std::to_string(errors.front().first);
    return message.empty() ? detail : detail + ": " + message;
}

// An id goes into the next call's path: only what Cloudflare's ids are made of.
bool IsPlainId(const std::string& id) {
    if (id.empty() || id.size() > 64) return false;
    for (char c : id)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
    return true;
}

// The same address in whatever form the record keeps it.
bool SameAddress(const std::string& type, const std::string& a, const std::string& b) {
    if (type == "A") return IsDecimalDottedQuad(a) && IsDecimalDottedQuad(b) && ParseDottedQuad(a) == ParseDottedQuad(b);
    if (type == "AAAA") {
        plat::IPv6Bytes x{}, y{};
        return plat::ParseIPv6(a, x) && plat::ParseIPv6(b, y) && x == y;
    }
    return a == b;
}

class CExchange {
public:
    CExchange(const CFetchSettings& settings, const std::string& baseUrl, const CCloudflareTarget& target,
              uint32_t timeoutMs)
        : Settings(settings), BaseUrl(baseUrl), Target(target), TimeoutMs(timeoutMs) {
        while (!BaseUrl.empty() && BaseUrl.back() == '/') BaseUrl.pop_back();
    }

    CApiExchange Run() {
        Target.Name = Bare(Target.Name);
        std::string zoneId;
        if (!FindZone(zoneId)) return Out;
        Json record;
        if (!FindRecord(zoneId, record)) return Out;
        const std::string recordId = Text(record, "id");
        if (SameAddress(Target.RecordType, Text(record, "content"), Target.Address)) return Confirmed();
        Json updated;
        const Json body = {{"content", Target.Address}};
        if (!Call("PATCH", "/zones/" + zoneId + "/dns_records/" + recordId, body.dump(), updated)) return Out;
        // The API answers with the record as it now is.
        const std::string content = Text(updated, "content");
        if (!content.empty() && !SameAddress(Target.RecordType, content, Target.Address)) {
            Failed("Cloudflare kept " + content.substr(0, kMaxMessage));
            return Out;
        }
        return Confirmed();
    }

    CApiExchange Out;

private:
    bool FindZone(std::string& zoneId) {
        for (const std::string& zone : ZoneCandidates(Target.Name, Target.Zone)) {
            Json zones;
            if (!Call("GET", "/zones?name=" + UrlEscape(zone), std::string(), zones)) return false;
            if (!zones.is_array()) return Failed(kUnreadable);
            for (const Json& found : zones) {
                if (!SameName(Text(found, "name"), zone)) continue;
                zoneId = Text(found, "id");
                return IsPlainId(zoneId) || Failed(kUnreadable);
            }
        }
        return Refused(EReplyReason::kNoZone, Target.Zone.empty() ? Target.Name : Bare(Target.Zone));
    }

    bool FindRecord(const std::string& zoneId, Json& record) {
        Json records;
        if (!Call("GET",
                  "/zones/" + zoneId + "/dns_records?type=" + UrlEscape(Target.RecordType) +
                      "&name=" + UrlEscape(Target.Name),
                  std::string(), records))
            return false;
        if (!records.is_array()) return Failed(kUnreadable);
        // Only a record of this very type and name: never another family's, whatever the filter did.
        int count = 0;
        for (const Json& found : records) {
            if (Text(found, "type") != Target.RecordType || !SameName(Bare(Text(found, "name")), Target.Name)) continue;
            if (++count == 1) record = found;
        }
        const std::string what = Target.RecordType + " record named " + Target.Name;
        if (count == 0) return Refused(EReplyReason::kNoRecord, what);
        if (count > 1) return Refused(EReplyReason::kManyRecords, what);
        return IsPlainId(Text(record, "id")) || Failed(kUnreadable);
    }

    // One call. True with the envelope's result when the API did it; false with the verdict set
    // (or the fetch's failure) otherwise.
    bool Call(const std::string& method, const std::string& path, const std::string& body, Json& result) {
        CApiCall call;
        call.Method = method;
        call.Url = BaseUrl + path;
        call.BearerToken = Target.Token;
        call.Body = body;
        Out.Verdict = CReplyVerdict();
        Out.Fetched = FetchApi(Settings, call, Out.Reply, TimeoutMs);
        if (!Out.Fetched.Ok()) return false;

        const Json envelope = ParseBody(Out.Reply);
        const auto errors = ErrorsOf(envelope);
        // The policy of every row: 401 and 403 refuse, 429 and 5xx ask to wait (Retry-After read).
        CReplyVerdict verdict = ClassifyReply(CServiceDef(), Out.Reply);
        bool refusingCode = false;
        for (const auto& error : errors)
            refusingCode = refusingCode || error.first == kInvalidTokenCode || error.first == kAuthenticationCode;
        if (verdict.Class != EReplyClass::kProviderTrouble && (refusingCode || verdict.Class == EReplyClass::kRefused)) {
            verdict.Class = EReplyClass::kRefused;
            if (!errors.empty()) {
                verdict.Reason = EReplyReason::kApiRefused;
                verdict.Detail = ErrorDetail(errors);
            }
        }
        if (verdict.Class != EReplyClass::kOtherFailure) {
            Out.Verdict = verdict;
            return false;
        }
        const auto success = envelope.is_object() ? envelope.find("success") : envelope.end();
        const bool done = envelope.is_object() && success != envelope.end() && success->is_boolean() &&
                          success->get<bool>() && verdict.HttpStatus >= 200 && verdict.HttpStatus <= 299;
        if (!done) {
            Out.Verdict.HttpStatus = verdict.HttpStatus;
            return Failed(!errors.empty() ? ErrorDetail(errors) : std::string(kUnreadable));
        }
        const auto found = envelope.find("result");
        result = found != envelope.end() ? *found : Json();
        return true;
    }

    bool Failed(const std::string& detail) {
        Out.Verdict.Class = EReplyClass::kOtherFailure;
        Out.Verdict.Detail = detail;
        return false;
    }

    bool Refused(EReplyReason reason, const std::string& detail) {
        Out.Verdict.Class = EReplyClass::kRefused;
        Out.Verdict.Reason = reason;
        Out.Verdict.Detail = detail;
        return false;
    }

    CApiExchange Confirmed() {
        Out.Verdict.Class = EReplyClass::kConfirmed;
        return Out;
    }

    const CFetchSettings& Settings;
    std::string BaseUrl;
    CCloudflareTarget Target;
    uint32_t TimeoutMs;
};

}  // namespace

std::vector<std::string> ZoneCandidates(const std::string& name, const std::string& zone) {
    if (!Bare(zone).empty()) return {Bare(zone)};
    std::vector<std::string> candidates;
    std::string rest = Bare(name);
    // Up to, not including, the last label.
    for (size_t dot = rest.find('.'); !rest.empty() && dot != std::string::npos && dot + 1 < rest.size();
         dot = rest.find('.')) {
        candidates.push_back(rest);
        rest = rest.substr(dot + 1);
    }
    return candidates;
}

bool ZoneHoldsName(const std::string& zone, const std::string& name) {
    const std::string z = Bare(zone);
    const std::string n = Bare(name);
    if (z.empty()) return true;
    if (SameName(z, n)) return true;
    return n.size() > z.size() + 1 && n[n.size() - z.size() - 1] == '.' && SameName(n.substr(n.size() - z.size()), z);
}

CApiExchange UpdateCloudflareRecord(const CFetchSettings& settings, const std::string& baseUrl,
                                    const CCloudflareTarget& target, uint32_t timeoutMs) {
    CExchange exchange(settings, baseUrl, target, timeoutMs);
    try {
        return exchange.Run();
    } catch (const std::exception&) {
        // The reading above asks before it takes; should a reply still surprise it, the update
        // fails like any unreadable reply and the pass goes on.
        exchange.Out.Verdict = CReplyVerdict();
        exchange.Out.Verdict.Detail = kUnreadable;
        return exchange.Out;
    }
}
