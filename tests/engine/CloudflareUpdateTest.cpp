// tests/engine/CloudflareUpdateTest.cpp — the cloudflare.com row: its exchange with the API on the
// wire (zone lookup up the name's labels or the zone the user named, record lookup, PATCH of the
// content alone), and what each documented reply makes of the account through the reply policy of
// every row: done, refused for good (held), the provider asking to wait, or another failure. The
// API is the fake of tests/support/tls_server.py behind its "good" TLS listener, which keeps the
// records as the requests leave them. Test thread plus the server.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

#include "engine/AccountUpdate.h"
#include "engine/CloudflareUpdate.h"
#include "engine/PassOutcome.h"
#include "support/FakeProvider.h"
#include "support/KnownTime.h"
#include "support/PassRig.h"
#include "support/TlsTestSuite.h"

namespace {

using Json = nlohmann::json;

constexpr uint32_t kPatientTimeoutMs = 10000;
const char kToken[] = "cf-T0ken_abc";
const char kZoneId[] = "023e105f4ecef8ad9ca31a8372d0c353";
const char kARecordId[] = "372e67954025e0ba6aaa6d586b9e0b59";
const char kAaaaRecordId[] = "9a7806061c88ada191ed06f989cc3dac";

// The fake's state: the zone example.com with an A and an AAAA record for home.example.com.
Json ExampleApi() {
    return Json{{"token", kToken},
                {"zones", {{{"id", kZoneId}, {"name", "example.com"}}}},
                {"records",
                 {{{"id", kARecordId}, {"zone_id", kZoneId}, {"type", "A"}, {"name", "home.example.com"},
                   {"content", "198.51.100.4"}},
                  {{"id", kAaaaRecordId}, {"zone_id", kZoneId}, {"type", "AAAA"}, {"name", "home.example.com"},
                   {"content", "2001:db8::4"}}}},
                {"replies", Json::object()}};
}

// Builds an account that uses host as both HostName and UserName and stores the token as Password.
// An empty zone leaves the zone search to walk up the labels; a named zone is the only one asked,
// as the ZoneCandidates cases show.
CAccount CloudflareAccount(const std::string& host = "home.example.com", const std::string& zone = "") {
    CAccount account;
    account.ServiceId = 13;
    account.Password = kToken;
    account.HostName = host;
    account.UserName = host;
    account.Zone = zone;
    return account;
}

class CloudflareUpdate : public CTlsTestSuite<CloudflareUpdate> {
protected:
    // ASSERT_TRUE here ends only this helper when SetApi fails; the calling test keeps running.
    void SetApi(const Json& api) { ASSERT_TRUE(Server->SetApi(api.dump())); }
    // The content of a record in the fake as the requests left it.
    std::string Content(const std::string& id) {
        // The parse has no callback and exceptions turned off, so state that does not parse gives
        // a discarded value instead of throwing.
        const Json state = Json::parse(Server->ApiState(), nullptr, false);
        for (const Json& record : state.value("records", Json::array()))
            if (record.value("id", "") == id) return record.value("content", "");
        // A missing id gives a text that no address can equal, so an expectation on it fails and
        // shows the id it looked for.
        return "(no record " + id + ")";
    }
    // Returns the fake's whole records array (null when the key is absent). The failure test
    // compares it with the array it set, to show that nothing was written.
    Json Records() { return Json::parse(Server->ApiState(), nullptr, false).value("records", Json()); }
    // The request lines of the connections since the last call.
    std::vector<std::string> RequestLines(size_t expected) {
        std::vector<std::string> lines;
        for (const CTlsConnectionRecord& seen : NewConnections(expected)) {
            lines.push_back(CFakeProvider::RequestLine(seen.App));
            // Requests grows across calls until a test clears it, so Requests.back() is the latest
            // connection seen.
            Requests.push_back(seen);
        }
        return lines;
    }
    std::vector<CTlsConnectionRecord> Requests;
};

// One update of one account, the API host routed to the fake.
struct CApiRun : CPassParts {
    CPassTotals Totals;
    std::optional<EAccountOutcome> Outcome;  // none when the row was gone
    int64_t Wait = 0;                        // the wait a provider in trouble asked for (seconds)

    // address becomes the settings' LastIP, the value the A record is expected to carry after a
    // successful PATCH.
    CApiRun(const CAccount& account, uint16_t tlsPort, uint32_t address = 0xCB007107 /* 203.0.113.7 */) {
        Clock.Set(KnownLocalTime());
        State.ServiceTable = BuildServiceTable();
        State.Accounts.push_back(account);
        State.Settings.Record.LastIP = address;
        // Connections to the API host go to the local TLS port, yet Connections() still lists them
        // as "api.cloudflare.com:443", as the success test checks.
        Sockets.Route("api.cloudflare.com", tlsPort);
        // Caps every step's timeout at the patient value, so a slow loopback handshake does not
        // fail a case.
        Context.TimeoutCapMs = kPatientTimeoutMs;
        // Index 0 is the only account pushed; Totals collects the pass counters, such as UpCount.
        if (const auto outcome = UpdateAccount(Context, 0, Totals)) {
            Outcome = outcome->Kind;
            if (outcome->Kind == EAccountOutcome::kProviderTrouble) Wait = outcome->Verdict.WaitSeconds;
        }
    }
    // Copies the account under State.Mutex, so the status fields are read as the update left them.
    CAccount Account() {
        std::lock_guard<std::mutex> lock(State.Mutex);
        return State.Accounts.at(0);
    }
};

std::string BodyOf(const std::string& request) {
    // The body starts after the first empty line; +4 skips the CRLF CRLF itself, and a request
    // without it has an empty body.
    const size_t end = request.find("\r\n\r\n");
    return end == std::string::npos ? std::string() : request.substr(end + 4);
}

// Prefixes of the expected request lines. The queried name follows with its dots written as %2E,
// e.g. "home%2Eexample%2Ecom", then " HTTP/1.0". kRecords asks for type A only, and kPatch names
// only the A record's id.
const std::string kZones = "GET /client/v4/zones?name=";
const std::string kRecords = std::string("GET /client/v4/zones/") + kZoneId + "/dns_records?type=A&name=";
const std::string kPatch = std::string("PATCH /client/v4/zones/") + kZoneId + "/dns_records/" + kARecordId + " HTTP/1.0";

// Traced from the cases: with no zone named, the list is the host and each parent down to two
// labels, so a.b.example.co.uk gives four names ending at co.uk. A single label or an empty name
// gives none, and a trailing dot is dropped. A named zone, trimmed of blanks and its trailing dot,
// is the only candidate.
TEST(CloudflareZones, CandidatesWalkUpToTheLastTwoLabelsOrAreTheNamedZone) {
    const struct {
        const char* Name;
        const char* Zone;
        std::vector<std::string> Candidates;
    } cases[] = {
        {"home.example.com", "", {"home.example.com", "example.com"}},
        {"a.b.example.co.uk", "", {"a.b.example.co.uk", "b.example.co.uk", "example.co.uk", "co.uk"}},
        {"example.com", "", {"example.com"}},
        {"example.com.", "", {"example.com"}},
        {"localhost", "", {}},
        {"", "", {}},
        {"a.b.example.co.uk", "example.co.uk", {"example.co.uk"}},
        {"home.example.com", " example.com. ", {"example.com"}},
    };
    for (const auto& c : cases) EXPECT_EQ(c.Candidates, ZoneCandidates(c.Name, c.Zone)) << c.Name << " / " << c.Zone;
}

// Per the cases: case is ignored, a match must fall on a whole label (homeexample.com and
// ample.com are not held), a zone's trailing dot counts for nothing, and an empty zone holds every
// name.
TEST(CloudflareZones, AZoneHoldsItselfAndTheNamesUnderIt) {
    const struct {
        const char* Zone;
        const char* Name;
        bool Holds;
    } cases[] = {
        {"example.com", "home.example.com", true}, {"EXAMPLE.com", "home.example.COM", true},
        {"example.com", "example.com", true},      {"", "anything.test", true},
        {"example.com.", "home.example.com", true}, {"example.com", "homeexample.com", false},
        {"example.com", "example.org", false},     {"home.example.com", "example.com", false},
        {"ample.com", "example.com", false},
    };
    for (const auto& c : cases) EXPECT_EQ(c.Holds, ZoneHoldsName(c.Zone, c.Name)) << c.Zone << " / " << c.Name;
}

// Each case resets the fake and runs one pass. The requests must come in order: the zone lookups,
// one record lookup of type A, then the PATCH.
TEST_F(CloudflareUpdate, FindsTheZoneUpTheLabelsOrAsNamedAndChangesTheAContentAlone) {
    const struct {
        const char* Host;
        const char* Zone;      // the account's
        const char* ZoneName;  // the zone in the fake
        std::vector<std::string> Lookups;
    } cases[] = {
        // The zone further up: the full name is tried first.
        {"home.example.com", "", "example.com",
         {kZones + "home%2Eexample%2Ecom HTTP/1.0", kZones + "example%2Ecom HTTP/1.0"}},
        // The name is a zone of its own (a delegated subdomain): found at the first label.
        {"home.example.com", "", "home.example.com", {kZones + "home%2Eexample%2Ecom HTTP/1.0"}},
        // The zone the user named is used directly.
        {"home.example.com", "example.com", "example.com", {kZones + "example%2Ecom HTTP/1.0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Host) + " zone " + c.Zone + " in " + c.ZoneName);
        Json api = ExampleApi();
        // Only the zone's name changes; its id stays kZoneId, so the record and PATCH paths are
        // the same in every case.
        api["zones"][0]["name"] = c.ZoneName;
        SetApi(api);
        CApiRun run(CloudflareAccount(c.Host, c.Zone), Server->Port("good"));

        std::vector<std::string> expected = c.Lookups;
        expected.push_back(kRecords + "home%2Eexample%2Ecom HTTP/1.0");
        expected.push_back(kPatch);
        EXPECT_EQ(expected, RequestLines(expected.size()));
        // One connection per request: each step of the exchange opens its own connection.
        EXPECT_EQ(std::vector<std::string>(expected.size(), "api.cloudflare.com:443"), run.Sockets.Connections());
        for (const CTlsConnectionRecord& seen : Requests) {
            EXPECT_EQ("Host: api.cloudflare.com", CFakeProvider::HeaderLine(seen.App, "Host"));
            EXPECT_EQ(std::string("Authorization: Bearer ") + kToken, CFakeProvider::HeaderLine(seen.App, "Authorization"));
            EXPECT_EQ("Accept: application/json", CFakeProvider::HeaderLine(seen.App, "Accept"));
            // The client does not inflate: the reply must come as it is.
            EXPECT_EQ("Accept-Encoding: identity", CFakeProvider::HeaderLine(seen.App, "Accept-Encoding"));
            // Raw is what crossed the socket. The token is absent there while the Authorization
            // header in App carries it, which shows it travelled inside TLS.
            EXPECT_EQ(std::string::npos, seen.Raw.find(kToken)) << "the token crossed the wire in the clear";
        }
        const CTlsConnectionRecord& patch = Requests.back();
        EXPECT_EQ("Content-Type: application/json", CFakeProvider::HeaderLine(patch.App, "Content-Type"));
        // The body carries the content field alone, nothing else of the record.
        EXPECT_EQ("{\"content\":\"203.0.113.7\"}", BodyOf(patch.App));
        EXPECT_EQ("Content-Length: 25", CFakeProvider::HeaderLine(patch.App, "Content-Length"));
        // Cleared so that the next case's Requests.back() is its own PATCH.
        Requests.clear();

        EXPECT_EQ("203.0.113.7", Content(kARecordId));
        EXPECT_EQ("2001:db8::4", Content(kAaaaRecordId)) << "an A update touched the AAAA record";
        const CAccount account = run.Account();
        EXPECT_EQ(EAccountOutcome::kUpdated, run.Outcome);
        EXPECT_EQ(kStatusUpToDate, account.StatusCode);
        // kKnownStamp is the prefix the known clock gives; the success text keeps its trailing
        // blank.
        EXPECT_EQ(std::string(kKnownStamp) + " Success. ", account.StatusText);
        EXPECT_EQ(1, run.Totals.UpCount);
        // A success writes no log line.
        EXPECT_TRUE(run.Host.LogLines().empty());
        // The last reply is the PATCH's: the record as it now is, as received.
        EXPECT_NE(std::string::npos, account.LastResponse.find("\"content\": \"203.0.113.7\"")) << account.LastResponse;
        // rfind at position 0 tests that LastResponse begins with the status line, so the whole
        // reply is kept with its headers.
        EXPECT_EQ(0u, account.LastResponse.rfind("HTTP/1.1 200 OK", 0));
    }
}

// The record lookup reports the current content; when it already equals the address, the exchange
// ends there as a success, with three requests instead of four.
TEST_F(CloudflareUpdate, ARecordThatHoldsTheAddressAlreadyIsNotPatched) {
    Json api = ExampleApi();
    api["records"][0]["content"] = "203.0.113.7";
    SetApi(api);
    CApiRun run(CloudflareAccount(), Server->Port("good"));
    const std::vector<std::string> expected = {kZones + "home%2Eexample%2Ecom HTTP/1.0", kZones + "example%2Ecom HTTP/1.0",
                                               kRecords + "home%2Eexample%2Ecom HTTP/1.0"};
    EXPECT_EQ(expected, RequestLines(expected.size()));
    EXPECT_EQ(EAccountOutcome::kUpdated, run.Outcome);
    EXPECT_EQ(std::string(kKnownStamp) + " Success. ", run.Account().StatusText);
    // Nothing more came after the record lookup.
    EXPECT_EQ(3u, run.Sockets.Connections().size());
}

// Calls UpdateCloudflareRecord directly, outside a pass. The target carries the token, host, zone,
// address and record type; the type sets the lookup's type= and picks which record is patched.
TEST_F(CloudflareUpdate, AnAaaaUpdateWorksTheSameWayAndLeavesTheARecordAlone) {
    SetApi(ExampleApi());
    CFetchSettings settings;
    CRoutedSockets sockets;
    sockets.Route("api.cloudflare.com", Server->Port("good"));
    settings.Sockets = &sockets;
    // Naming the zone makes a single zone lookup, so the three requests are zone, records and
    // PATCH.
    const CCloudflareTarget target{kToken, "home.example.com", "example.com", "2001:db8::7", "AAAA"};
    const CApiExchange exchange =
        UpdateCloudflareRecord(settings, "https://api.cloudflare.com/client/v4", target, kPatientTimeoutMs);
    EXPECT_TRUE(exchange.Fetched.Ok());
    EXPECT_EQ(EReplyClass::kConfirmed, exchange.Verdict.Class) << exchange.Verdict.Detail;
    const std::vector<std::string> lines = RequestLines(3);
    ASSERT_EQ(3u, lines.size());
    EXPECT_EQ(std::string("GET /client/v4/zones/") + kZoneId + "/dns_records?type=AAAA&name=home%2Eexample%2Ecom HTTP/1.0",
              lines[1]);
    EXPECT_EQ(std::string("PATCH /client/v4/zones/") + kZoneId + "/dns_records/" + kAaaaRecordId + " HTTP/1.0", lines[2]);
    EXPECT_EQ("{\"content\":\"2001:db8::7\"}", BodyOf(Requests.back().App));
    EXPECT_EQ("2001:db8::7", Content(kAaaaRecordId));
    EXPECT_EQ("198.51.100.4", Content(kARecordId));
    Requests.clear();

    // The same address written otherwise is the same address: no PATCH.
    const CCloudflareTarget same{kToken, "home.example.com", "example.com", "2001:0db8:0:0::7", "AAAA"};
    EXPECT_EQ(EReplyClass::kConfirmed,
              UpdateCloudflareRecord(settings, "https://api.cloudflare.com/client/v4", same, kPatientTimeoutMs).Verdict.Class);
    EXPECT_EQ(2u, RequestLines(2).size());
    // Five on this socket set: three from the first call and two from the second.
    EXPECT_EQ(5u, sockets.Connections().size());
}

// A raw reply of the fake for one step.
std::string Raw(const std::string& statusLine, const std::string& headers, const std::string& body) {
    // Content-Length is computed from the body, so a reply built here is complete; the cut-short
    // cases write their own header instead.
    return "HTTP/1.1 " + statusLine + "\r\nContent-Type: application/json\r\n" + headers +
           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// A failure envelope with one error. The message is pasted in unescaped, so a case may put JSON
// escapes such as \n in it itself.
std::string Errors(int code, const std::string& message) {
    return "{\"success\":false,\"errors\":[{\"code\":" + std::to_string(code) + ",\"message\":\"" + message +
           "\"}],\"messages\":[],\"result\":null}";
}

// Each case scripts one step's reply or replaces the records, then checks the calls made, outcome,
// status text, hold, wait, untouched records and the single log line. Calls shows where the
// exchange stopped: 1 at the first zone lookup, 3 at the record lookup (after two zone lookups), 4
// at the PATCH.
TEST_F(CloudflareUpdate, EachDocumentedFailureRefusesBacksOffOrFailsAsTheOtherRowsDo) {
    const std::string stopped = " Stopped: the provider ";
    const std::string edit = " Edit the account to try again.";
    const std::string unreadable = " Failure. Unable to confirm update. The reply is not Cloudflare's JSON.";
    // Step names are keys of the fake's "replies" object: "zones", "records" or "patch".
    const struct {
        const char* Label;
        std::string Token;  // the account's
        const char* Step;   // the step whose reply is scripted; "" for none
        std::string Reply;
        Json Records;       // null: the example's
        EAccountOutcome Outcome;
        std::string StatusText;  // after the stamp
        int64_t Wait;
        size_t Calls;
    } cases[] = {
        {"a token the API does not know", "wrong-token", "", "", nullptr, EAccountOutcome::kRefused,
         stopped + "refused the request (Cloudflare error 9109: Invalid access token)." + edit, 0, 1},
        {"9109 refuses whatever the status", kToken, "zones", Raw("400 Bad Request", "", Errors(9109, "Invalid access token")),
         nullptr, EAccountOutcome::kRefused,
         stopped + "refused the request (Cloudflare error 9109: Invalid access token)." + edit, 0, 1},
        {"a token without DNS rights", kToken, "records", Raw("403 Forbidden", "", Errors(10000, "Authentication error")),
         nullptr, EAccountOutcome::kRefused,
         stopped + "refused the request (Cloudflare error 10000: Authentication error)." + edit, 0, 3},
        {"a 401 without an envelope", kToken, "zones", "HTTP/1.1 401 Unauthorized\r\n\r\n", nullptr,
         EAccountOutcome::kRefused, stopped + "refused the user name or password (HTTP 401)." + edit, 0, 1},
        {"no A record, only the AAAA one", kToken, "",  "",
         Json::array({{{"id", kAaaaRecordId}, {"zone_id", kZoneId}, {"type", "AAAA"}, {"name", "home.example.com"},
                       {"content", "2001:db8::4"}}}),
         EAccountOutcome::kRefused, stopped + "has no A record named home.example.com." + edit, 0, 3},
        {"two A records of the name", kToken, "", "",
         Json::array({{{"id", "aaaa1"}, {"zone_id", kZoneId}, {"type", "A"}, {"name", "home.example.com"}, {"content", "192.0.2.1"}},
                      {{"id", "aaaa2"}, {"zone_id", kZoneId}, {"type", "A"}, {"name", "home.example.com"}, {"content", "192.0.2.2"}}}),
         EAccountOutcome::kRefused, stopped + "has more than one A record named home.example.com." + edit, 0, 3},
        {"over the rate, with Retry-After", kToken, "zones",
         Raw("429 Too Many Requests", "Retry-After: 113\r\n", Errors(971, "Please wait and consider throttling your request speed")),
         nullptr, EAccountOutcome::kProviderTrouble,
         " Failure. The provider asked clients to wait (HTTP 429). Automatic updates resume in 2 minutes.", 113, 1},
        {"over the rate at the PATCH, no Retry-After", kToken, "patch", Raw("429 Too Many Requests", "", "{}"), nullptr,
         EAccountOutcome::kProviderTrouble,
         " Failure. The provider asked clients to wait (HTTP 429). Automatic updates resume in 30 minutes.", 1800, 4},
        {"a server error", kToken, "records", Raw("503 Service Unavailable", "", "<html>503</html>"), nullptr,
         EAccountOutcome::kProviderTrouble,
         " Failure. The provider asked clients to wait (HTTP 503). Automatic updates resume in 30 minutes.", 1800, 3},
        {"a validation error", kToken, "patch", Raw("400 Bad Request", "", Errors(1004, "DNS Validation Error\\nline two")),
         nullptr, EAccountOutcome::kUnconfirmed,
         " Failure. Unable to confirm update. Cloudflare error 1004: DNS Validation Error line two.", 0, 4},
        {"garbage instead of JSON", kToken, "zones", Raw("200 OK", "", "<html>maintenance</html>"), nullptr,
         EAccountOutcome::kUnconfirmed, unreadable, 0, 1},
        {"a reply cut short", kToken, "records",
         "HTTP/1.1 200 OK\r\nContent-Length: 400\r\n\r\n{\"success\":true,\"errors\":[],\"result\":[{\"id\":\"", nullptr,
         EAccountOutcome::kUnconfirmed, unreadable, 0, 3},
        {"a result of the wrong shape", kToken, "zones", Raw("200 OK", "", "{\"success\":true,\"result\":{\"id\":7}}"),
         nullptr, EAccountOutcome::kUnconfirmed, unreadable, 0, 1},
        {"fields of the wrong types", kToken, "zones",
         Raw("200 OK", "", "{\"success\":\"yes\",\"errors\":[7,{\"code\":\"x\"}],\"result\":[{\"name\":5}]}"), nullptr,
         EAccountOutcome::kUnconfirmed, " Failure. Unable to confirm update. Cloudflare error 0.", 0, 1},
        {"an id that would leave its path", kToken, "zones",
         Raw("200 OK", "", "{\"success\":true,\"errors\":[],\"result\":[{\"id\":\"../../user\",\"name\":\"home.example.com\"}]}"),
         nullptr, EAccountOutcome::kUnconfirmed, unreadable, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label);
        Json api = ExampleApi();
        // For a Step of "" the first character is the terminator, so no reply is scripted and the
        // fake answers every step itself.
        if (*c.Step) api["replies"][c.Step] = c.Reply;
        if (!c.Records.is_null()) api["records"] = c.Records;
        SetApi(api);
        CAccount account = CloudflareAccount();
        // "wrong-token" does not match the fake's token, and the fake refuses it with error 9109
        // on the first call.
        account.Password = c.Token;
        CApiRun run(account, Server->Port("good"));
        EXPECT_EQ(c.Calls, RequestLines(c.Calls).size());
        EXPECT_EQ(c.Calls, run.Sockets.Connections().size());
        const CAccount after = run.Account();
        EXPECT_EQ(c.Outcome, run.Outcome);
        EXPECT_EQ(std::string(kKnownStamp) + c.StatusText, after.StatusText);
        // Only a refusal holds the account; provider trouble and an unconfirmed reply leave it
        // unheld.
        EXPECT_EQ(c.Outcome == EAccountOutcome::kRefused, after.IsHeld());
        // 113 comes from Retry-After and shows as 2 minutes; with no header, or on a 503, the wait
        // is 1800 seconds, shown as 30 minutes.
        EXPECT_EQ(c.Wait, run.Wait);
        // Every failure kind leaves the same not-confirmed code; only the status text tells them
        // apart.
        EXPECT_EQ(kStatusNotConfirmed, after.StatusCode);
        EXPECT_EQ(api["records"], Records()) << "a failed exchange changed a record";
        ASSERT_EQ(1u, run.Host.LogLines().size());
        // The log line is the same for every failure, with two blanks after the host; the detail
        // goes only to the status text.
        EXPECT_EQ("home.example.com:  Failure. Unable to confirm update.", run.Host.LogLines()[0]);
    }
}

// The fake's only zone is example.org, so both candidates are asked and found absent before the
// refusal, which names the host.
TEST_F(CloudflareUpdate, ANameInNoZoneOfTheTokenRefusesAfterEveryCandidate) {
    Json api = ExampleApi();
    api["zones"][0]["name"] = "example.org";
    SetApi(api);
    CApiRun run(CloudflareAccount("home.example.com"), Server->Port("good"));
    EXPECT_EQ(2u, RequestLines(2).size());
    EXPECT_EQ(EAccountOutcome::kRefused, run.Outcome);
    EXPECT_EQ(std::string(kKnownStamp) +
                  " Stopped: the provider has no zone for home.example.com that the token may read. Edit the account "
                  "to try again.",
              run.Account().StatusText);

    // A zone the user named and the token cannot see: that one lookup, and the zone named.
    CApiRun named(CloudflareAccount("home.example.com", "example.com"), Server->Port("good"));
    // With the zone named, only that one lookup runs and the refusal names the zone instead of the
    // host.
    EXPECT_EQ(std::vector<std::string>{kZones + "example%2Ecom HTTP/1.0"}, RequestLines(1));
    EXPECT_EQ(std::string(kKnownStamp) +
                  " Stopped: the provider has no zone for example.com that the token may read. Edit the account to "
                  "try again.",
              named.Account().StatusText);
}

TEST_F(CloudflareUpdate, EveryCutOfAValidReplyFailsCleanly) {
    // A reply cut anywhere (the connection closed early) is read as far as it goes and never
    // throws out of the exchange.
    const std::string body =
        "{\"success\":true,\"errors\":[],\"messages\":[],\"result\":[{\"id\":\"" + std::string(kZoneId) +
        "\",\"name\":\"example.com\",\"status\":\"active\"}]}";
    // Cuts at every ninth byte from 0 up to short of the full body. Content-Length always
    // announces the full body, so every reply ends early.
    for (size_t cut = 0; cut < body.size(); cut += 9) {
        SCOPED_TRACE(cut);
        Json api = ExampleApi();
        api["replies"]["zones"] = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
                                  body.substr(0, cut);
        api["zones"] = Json::array();
        SetApi(api);
        // Host example.com yields one candidate, so each run stops at its single zone lookup.
        CApiRun run(CloudflareAccount("example.com"), Server->Port("good"));
        // Drains this run's connections so the next iteration's lookups are not mixed with them.
        RequestLines(run.Sockets.Connections().size());
        EXPECT_EQ(EAccountOutcome::kUnconfirmed, run.Outcome) << run.Account().StatusText;
    }
}

}  // namespace

namespace {

// An account that keeps its AAAA record: a new prefix runs the exchange for the AAAA record alone;
// a new IPv4 address with it due as well runs both, each record changed and the other left alone.
TEST_F(CloudflareUpdate, AnIPv6EnabledAccountKeepsItsAaaaRecordThroughThePass) {
    SetApi(ExampleApi());
    // Builds the pass parts by hand, as CApiRun does, so that the UpdateAccount overload taking an
    // IPv6 pass can be called.
    CPassParts parts;
    parts.Clock.Set(KnownLocalTime());
    parts.State.ServiceTable = BuildServiceTable();
    CAccount account = CloudflareAccount("home.example.com", "example.com");
    // Turns on the AAAA record for this account.
    account.IPv6 = 1;
    parts.State.Accounts.push_back(account);
    parts.State.Settings.Record.LastIP = 0xCB007107;
    parts.Sockets.Route("api.cloudflare.com", Server->Port("good"));
    parts.Context.TimeoutCapMs = kPatientTimeoutMs;
    CPassTotals totals;
    CIPv6Pass ipv6;
    ipv6.Address = "2001:db8:2::7";
    ipv6.Due = true;

    // With the last argument false only the AAAA exchange runs: the zone lookup, the AAAA lookup
    // and its PATCH.
    auto outcome = UpdateAccount(parts.Context, 0, totals, ipv6, false);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(EAccountOutcome::kUpdated, outcome->Kind);
    const std::vector<std::string> lines = RequestLines(3);
    ASSERT_EQ(3u, lines.size());
    EXPECT_EQ(std::string("GET /client/v4/zones/") + kZoneId + "/dns_records?type=AAAA&name=home%2Eexample%2Ecom HTTP/1.0",
              lines[1]);
    EXPECT_EQ("2001:db8:2::7", Content(kAaaaRecordId));
    EXPECT_EQ("198.51.100.4", Content(kARecordId));

    // With it true both exchanges run, each starting with its own zone lookup. The AAAA record
    // already holds 2001:db8:2::7 from the first call, so it gets no PATCH, which makes five
    // requests.
    outcome = UpdateAccount(parts.Context, 0, totals, ipv6, true);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(EAccountOutcome::kUpdated, outcome->Kind);
    // The outcome reports both addresses the account now carries.
    EXPECT_EQ(0xCB007107u, outcome->Address.IPv4);
    EXPECT_EQ("2001:db8:2::7", outcome->Address.IPv6);
    // The A record's exchange (lookup and PATCH), then the AAAA one's (lookup only: it holds it).
    EXPECT_EQ(5u, RequestLines(5).size());
    EXPECT_EQ("203.0.113.7", Content(kARecordId));
    EXPECT_EQ("2001:db8:2::7", Content(kAaaaRecordId));
}

}  // namespace
