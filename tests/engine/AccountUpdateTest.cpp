// tests/engine/AccountUpdateTest.cpp — UpdateAccount end to end against a fake provider reached
// through routed sockets (the providers' real names, no resolver). Test thread plus the server's.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/AccountUpdate.h"
#include "platform/PlainText.h"
#include "support/FakePassHost.h"
#include "support/FakeProvider.h"
#include "support/KnownTime.h"
#include "support/ManualClock.h"
#include "support/PassRig.h"
#include "support/RoutedSockets.h"

namespace {

constexpr uint32_t kTestAddress = 0x0A010203;   // 10.1.2.3
constexpr uint32_t kOfflineAddress = 0x01010101; // 1.1.1.1

CAccount MakeAccount(int serviceId, int suffix = 0) {
    CAccount account;
    account.ServiceId = serviceId;
    account.UserName = "joe";
    account.Password = "pa ss";
    account.HostName = "myhost";
    account.SuffixIndex = suffix;
    account.StatusCode = kStatusUnknown;
    return account;
}

// One provider, one pass host, one state, routed so that every provider name reaches the provider.
struct CUpdateFixture : CPassParts {
    CFakeProvider Provider;

    explicit CUpdateFixture(const CAccount& account, bool offline = false) {
        Clock.Set(KnownLocalTime());
        State.ServiceTable = BuildServiceTable();
        State.Accounts.push_back(account);
        State.Settings.Record.LastIP = kTestAddress;
        State.Settings.Record.OfflineIP = kOfflineAddress;
        State.Offline = offline;
        Sockets.RouteOthers(Provider.Port());
        Context.TimeoutCapMs = 10000;
    }
    CAccount Account() {
        std::lock_guard<std::mutex> lock(State.Mutex);
        return State.Accounts.at(0);
    }
};

struct CRowCase {
    int ServiceId;
    const char* RequestLine;
    const char* HostLine;
    const char* AuthorizationLine;  // "" for none
};

// The account joe / "pa ss" / myhost with the first suffix, publishing 10.1.2.3. The blank reaches
// the Basic credentials as typed and a path or query escaped, as a request line cannot hold it.
const CRowCase kRowCases[] = {
    {1, "GET /bin/dyndns.fcgi?ipaddr=10.1.2.3 HTTP/1.0", "Host: members.kestrel.net",
     "Authorization: Basic am9lOnBhIHNz"},
    {2, "GET /pr/updatens2.cgi?ip=10.1.2.3 HTTP/1.0", "Host: www.dynodns.net",
     "Authorization: Basic am9lLmR5bm9kbnMubmV0OnBhIHNz"},
    {3, "GET /nic/update?hostname=myhost.dyndns.org&myip=10.1.2.3&wildcard=NOCHG HTTP/1.0",
     "Host: members.dyndns.org", "Authorization: Basic am9lOnBhIHNz"},
    {4, "GET /update.php/joe/pa%20ss/myhost.eyep.net/10.1.2.3/ HTTP/1.0", "Host: update.eyep.net", ""},
    {5, "GET /autodns.cfm?id=joe&pw=pa%20ss&ip=10.1.2.3 HTTP/1.0", "Host: www.dtdns.com", ""},
    {6, "GET /nic/hosts?hostscmd=edit&hostscmdstage=2&type=4&updatetype=Online&domain=dhs.org&hostname=myhost&ip=10.1.2.3 HTTP/1.0",
     "Host: members.dhs.org", "Authorization: Basic am9lOnBhIHNz"},
    {7, "GET /webclient/rhsignedon.html?TZOName=myhost&Email=joe&TZOKey=pa%20ss&CType=3&IPAddress=10.1.2.3&B1=Sign+On+to+TZO+DDNS+Servers HTTP/1.0",
     "Host: cgi.tzo.com", ""},
    {8, "GET /cgi-bin/dyndns.cgi?VER=1&FQDN=myhost&IP=10.1.2.3 HTTP/1.0", "Host: dyn.hufftown.com",
     "Authorization: Basic am9lOnBhIHNz"},
    {9, "GET /vanity/update?VER=1&IP=10.1.2.3 HTTP/1.0", "Host: dup.hn.org", "Authorization: Basic am9lOnBhIHNz"},
    {10, "GET /cgi-bin/dynip.cgi?username=joe&password=pa%20ss&ip=10.1.2.3 HTTP/1.0", "Host: www.cjb.net", ""},
    {11, "GET /update.php?username=joe&pass=pa%20ss&host=myhost&ip=10.1.2.3 HTTP/1.0", "Host: dynupdate.no-ip.com", ""},
};

TEST(AccountUpdate, EveryProviderRowProducesItsRequest) {
    for (const CRowCase& c : kRowCases) {
        CUpdateFixture f(MakeAccount(c.ServiceId));
        const CServiceDef service = FindService(f.State.ServiceTable, c.ServiceId);
        ASSERT_FALSE(service.ReplyMarkers.empty());
        f.Provider.AnswerOthers("HTTP/1.0 200 OK\r\n\r\n" + service.ReplyMarkers[0]);
        CPassTotals totals;
        UpdateAccount(f.Context, 0, totals);
        const std::vector<std::string> requests = f.Provider.Requests();
        ASSERT_EQ(1u, requests.size()) << "provider " << c.ServiceId;
        EXPECT_EQ(c.RequestLine, CFakeProvider::RequestLine(requests[0])) << "provider " << c.ServiceId;
        EXPECT_EQ(c.HostLine, CFakeProvider::HeaderLine(requests[0], "Host")) << "provider " << c.ServiceId;
        EXPECT_EQ(c.AuthorizationLine, CFakeProvider::HeaderLine(requests[0], "Authorization"))
            << "provider " << c.ServiceId;
        EXPECT_EQ(kStatusUpToDate, f.Account().StatusCode) << "provider " << c.ServiceId << ": " << f.Account().StatusText;
        EXPECT_EQ(1, totals.UpCount) << "provider " << c.ServiceId;
    }
}

struct CVerdictCase {
    int ServiceId;
    const char* Body;  // after "HTTP/1.0 200 OK\r\n"
    bool Confirms;
};

TEST(AccountUpdate, MarkersDecideTheVerdict) {
    const CVerdictCase cases[] = {
        {3, "\r\nnochg 10.1.2.3", true},
        {3, "\r\nGood 10.1.2.3", true},
        {3, "\r\nbadauth", false},
        {3, "X-Result: good\r\n\r\nbadauth", true},  // a marker in a header line counts
        {11, "\r\nstatus=1", true},
        {11, "\r\nstatus=2", false},
        {1, "\r\nstatus:ok", true},
        {5, "\r\nHost now points to 10.1.2.3", true},
    };
    for (const CVerdictCase& c : cases) {
        CUpdateFixture f(MakeAccount(c.ServiceId));
        f.Provider.AnswerOthers(std::string("HTTP/1.0 200 OK\r\n") + c.Body);
        CPassTotals totals;
        UpdateAccount(f.Context, 0, totals);
        const CAccount account = f.Account();
        EXPECT_EQ(c.Confirms ? kStatusUpToDate : kStatusNotConfirmed, account.StatusCode) << c.Body;
        EXPECT_EQ(c.Confirms ? 1 : 0, totals.UpCount) << c.Body;
    }
}

struct COutcomeCase {
    const char* Name;
    bool Offline;
    enum { Confirmed, NoMarker, FetchFails } Kind;
    const char* StatusAfterStamp;
    int StatusCode;
    int UpCount;
    EAccountOutcome Outcome;
};

TEST(AccountUpdate, OutcomesInNormalAndOfflineMode) {
    const std::string fetchError = "Unable to resolve host \"members.dyndns.org\". (11001)";
    const std::string confirmLine = "myhost.dyndns.org:  Failure. Unable to confirm update.";
    const std::string fetchLine = "myhost.dyndns.org:  Failure. Unable to read web page. (" + fetchError + ").";
    const COutcomeCase cases[] = {
        {"confirmed", false, COutcomeCase::Confirmed, " Success. ", 0, 1, EAccountOutcome::kUpdated},
        {"confirmed offline", true, COutcomeCase::Confirmed, " Set offline. ", 1, 1, EAccountOutcome::kSetOffline},
        {"no marker", false, COutcomeCase::NoMarker, " Failure. Unable to confirm update.", 1, 0, EAccountOutcome::kUnconfirmed},
        {"no marker offline", true, COutcomeCase::NoMarker, " Failure. Unable to confirm update.", 1, 0, EAccountOutcome::kUnconfirmed},
        {"fetch fails", false, COutcomeCase::FetchFails, " Failure. Unable to read web page.", 1, 0, EAccountOutcome::kFetchFailed},
        {"fetch fails offline", true, COutcomeCase::FetchFails, " Failure. Unable to read web page.", 1, 0, EAccountOutcome::kFetchFailed},
    };
    for (const COutcomeCase& c : cases) {
        CAccount start = MakeAccount(3);
        start.LastResponse = "an older reply";
        CUpdateFixture f(start, c.Offline);
        f.Provider.AnswerOthers(c.Kind == COutcomeCase::Confirmed ? "HTTP/1.0 200 OK\r\n\r\ngood 10.1.2.3"
                                                                  : "HTTP/1.0 200 OK\r\n\r\nnot today");
        if (c.Kind == COutcomeCase::FetchFails) {
            f.Sockets.RouteOthers(0);  // no route: the lookup fails
            f.Sockets.SetLookupError(11001);
        }
        CPassTotals totals;
        totals.ErrorDigest = "earlier line\n";
        const std::optional<CAccountOutcome> outcome = UpdateAccount(f.Context, 0, totals);
        ASSERT_TRUE(outcome) << c.Name;

        const std::string status = kKnownStamp + std::string(c.StatusAfterStamp);
        const CAccount account = f.Account();
        EXPECT_EQ(status, account.StatusText) << c.Name;
        EXPECT_EQ(c.StatusCode, account.StatusCode) << c.Name;
        EXPECT_EQ(c.Outcome, outcome->Kind) << c.Name;
        EXPECT_EQ(c.StatusCode, outcome->StatusCode) << c.Name;
        EXPECT_EQ(c.Offline ? 0x01010101u : 0x0A010203u, outcome->Address.IPv4) << c.Name;
        EXPECT_EQ("myhost.dyndns.org", outcome->Host) << c.Name;
        ASSERT_EQ(1u, f.Host.Outcomes().size()) << c.Name;
        EXPECT_EQ(c.Outcome, f.Host.Outcomes()[0].Kind) << c.Name << ": the posted value is the returned one";
        EXPECT_EQ(c.UpCount, totals.UpCount) << c.Name;
        EXPECT_EQ(KnownLocalTime(), totals.LastStamp) << c.Name;

        const std::string firstText = c.Offline ? "Setting offline ..." : "Updating ...";
        std::vector<std::string> posted;
        for (const std::string& line : f.Host.Trace())
            if (line.compare(0, 3, "Row") == 0) posted.push_back(line);
        EXPECT_EQ((std::vector<std::string>{"RowText 0: " + firstText, "RowIcon 0: " + std::to_string(c.StatusCode),
                                            "RowText 0: " + status}),
                  posted)
            << c.Name;

        const std::string expectedAddress = c.Offline ? "1.1.1.1" : "10.1.2.3";
        switch (c.Kind) {
            case COutcomeCase::Confirmed:
                EXPECT_EQ(std::vector<std::string>{}, f.Host.LogLines()) << c.Name;
                EXPECT_EQ("earlier line\n", totals.ErrorDigest) << c.Name;
                EXPECT_EQ("HTTP/1.0 200 OK\r\n\r\nGOOD 10.1.2.3", account.LastResponse) << c.Name;
                break;
            case COutcomeCase::NoMarker:
                EXPECT_EQ(std::vector<std::string>{confirmLine}, f.Host.LogLines()) << c.Name;
                EXPECT_EQ("earlier line\n" + confirmLine + "\n", totals.ErrorDigest) << c.Name;
                EXPECT_EQ("HTTP/1.0 200 OK\r\n\r\nNOT TODAY", account.LastResponse) << c.Name;
                break;
            case COutcomeCase::FetchFails:
                EXPECT_EQ(std::vector<std::string>{fetchLine}, f.Host.LogLines()) << c.Name;
                EXPECT_EQ("earlier line\n" + fetchLine + "\n", totals.ErrorDigest) << c.Name;
                EXPECT_EQ("", account.LastResponse) << c.Name;
                break;
        }
        if (c.Kind != COutcomeCase::FetchFails) {
            const std::vector<std::string> requests = f.Provider.Requests();
            ASSERT_EQ(1u, requests.size()) << c.Name;
            EXPECT_NE(std::string::npos, CFakeProvider::RequestLine(requests[0]).find("&myip=" + expectedAddress + "&"))
                << c.Name;
        }
    }
}

TEST(AccountUpdate, ARowThatIsGoneIsLeftAlone) {
    CUpdateFixture f(MakeAccount(3));
    CPassTotals totals;
    UpdateAccount(f.Context, 1, totals);
    EXPECT_EQ(std::vector<std::string>{}, f.Host.Trace());
    EXPECT_EQ(0u, f.Provider.RequestCount());
}

// A host that empties the account list while the update is under way, as a second thread could.
class CVanishingHost : public CFakePassHost {
public:
    CEngineState* State = nullptr;
    void PostAccountStarted(int row, EAccountRequest request) override {
        CFakePassHost::PostAccountStarted(row, request);
        std::lock_guard<std::mutex> lock(State->Mutex);
        State->Accounts.clear();
    }
};

TEST(AccountUpdate, ARowThatVanishesDuringTheFetchIsNotWritten) {
    CEngineState state;
    state.ServiceTable = BuildServiceTable();
    state.Accounts.push_back(MakeAccount(3));
    CVanishingHost host;
    host.State = &state;
    CManualClock clock(KnownLocalTime());
    CFakeProvider provider;
    provider.AnswerOthers("HTTP/1.0 200 OK\r\n\r\ngood");
    CRoutedSockets sockets;
    sockets.RouteOthers(provider.Port());
    CPassContext context{state, host, clock, sockets};
    CPassTotals totals;
    UpdateAccount(context, 0, totals);
    EXPECT_TRUE(state.Accounts.empty());
    EXPECT_EQ(1, totals.UpCount);
}

// A hostile or broken provider may answer every account with megabytes; an account keeps only the
// head the last-response window shows and the whole length, while the verdict still reads all of
// the reply (here the marker comes after the kept part).
TEST(AccountUpdate, EachAccountKeepsAtMostTheShownPartOfAHugeReply) {
    constexpr size_t kAccounts = 20;
    constexpr size_t kReplySize = 3u * 1024u * 1024u;
    const std::string head = "HTTP/1.0 200 OK\r\nCONTENT-TYPE: TEXT/PLAIN\r\n\r\n";
    const std::string marker = "GOOD 10.1.2.3";
    std::string reply = head;
    while (reply.size() < kReplySize - marker.size()) reply += "PADDING LINE\r\n";
    reply.resize(kReplySize - marker.size(), 'P');
    reply += marker;

    CUpdateFixture f(MakeAccount(3));
    for (size_t i = 1; i < kAccounts; ++i) f.State.Accounts.push_back(MakeAccount(3));
    f.Provider.AnswerOthers(reply);
    CPassTotals totals;
    for (size_t row = 0; row < kAccounts; ++row) UpdateAccount(f.Context, static_cast<int>(row), totals);

    EXPECT_EQ(static_cast<int>(kAccounts), totals.UpCount);
    std::lock_guard<std::mutex> lock(f.State.Mutex);
    size_t held = 0;
    for (size_t row = 0; row < kAccounts; ++row) {
        const CAccount& account = f.State.Accounts[row];
        EXPECT_EQ(kStatusUpToDate, account.StatusCode) << "row " << row << ": " << account.StatusText;
        ASSERT_EQ(kKeptReplyLimit, account.LastResponse.size()) << "row " << row;
        EXPECT_TRUE(account.LastResponse == reply.substr(0, kKeptReplyLimit)) << "row " << row;
        EXPECT_EQ(kReplySize, account.LastResponseSize) << "row " << row;
        held += account.LastResponse.capacity();
    }
    // The strings hold no more than they show (a copied list carries as much again, no more).
    EXPECT_LE(held, kAccounts * (kKeptReplyLimit + 64));

    // A copy of the list, as every save takes, is as small.
    const std::vector<CAccount> copy = f.State.Accounts;
    size_t copied = 0;
    for (const CAccount& account : copy) copied += account.LastResponse.capacity();
    EXPECT_LE(copied, kAccounts * (kKeptReplyLimit + 64));
}

TEST(AccountUpdate, AShortReplyIsKeptWhole) {
    for (const size_t size : {size_t{0}, size_t{1}, kKeptReplyLimit}) {
        CAccount account;
        const std::string reply(size, 'R');
        account.KeepReply(reply);
        EXPECT_EQ(reply, account.LastResponse) << size;
        EXPECT_EQ(size, account.LastResponseSize) << size;
    }
    CAccount account;
    account.KeepReply(std::string(kKeptReplyLimit + 1, 'R'));
    EXPECT_EQ(std::string(kKeptReplyLimit, 'R'), account.LastResponse);
    EXPECT_EQ(kKeptReplyLimit + 1, account.LastResponseSize);
}

}  // namespace

namespace {

// The Basic credentials of an "Authorization: Basic ..." line, decoded here so the test does not
// lean on the encoder it checks; "" for any other line.
std::string BasicCredentials(const std::string& line) {
    static const std::string kPrefix = "Authorization: Basic ";
    static const std::string kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    if (line.compare(0, kPrefix.size(), kPrefix) != 0) return "";
    std::string out;
    unsigned bits = 0;
    int count = 0;
    for (size_t i = kPrefix.size(); i < line.size() && line[i] != '='; ++i) {
        bits = (bits << 6) | static_cast<unsigned>(kAlphabet.find(line[i]));
        count += 6;
        if (count >= 8) {
            count -= 8;
            out += static_cast<char>((bits >> count) & 0xFF);
        }
    }
    return out;
}

enum EField { kUserField, kPasswordField, kHostField };

// Where a row's template puts a field: in the Basic credentials, in the path or query, or nowhere.
enum EPlace { kNowhere, kCredentials, kPath, kQuery };

EPlace PlaceOf(const CServiceDef& service, EField field) {
    const std::string& t = service.UrlTemplate;
    const char* const basic[] = {"%UID%", "%PASS%", nullptr};
    const char* const typed[] = {"%NEUID%", "%NEPASS%", "%HOST%"};
    if (basic[field] != nullptr && t.find(basic[field]) != std::string::npos) return kCredentials;
    const size_t at = t.find(typed[field]);
    if (at == std::string::npos) return kNowhere;
    const size_t query = t.find('?');
    return query != std::string::npos && at > query ? kQuery : kPath;
}

}  // namespace

// Whatever is typed as user name, password or host name, the request goes to the row's own update
// host, the typed text keeps its place in the URL, and the credentials reach only that host.
TEST(AccountUpdate, HostileValuesStayInTheirPlaceOnEveryRow) {
    const struct {
        const char* Value;
        const char* InPath;   // how it must read in the path
        const char* InQuery;  // how it must read in the query
    } values[] = {
        {"bob@example.com", "bob%40example.com", "bob@example.com"},
        {"x:y@evil.example:81/", "x:y%40evil.example:81%2F", "x:y@evil.example:81/"},
        {"evil.example/steal", "evil.example%2Fsteal", "evil.example/steal"},
        {"a?ip=6.6.6.6", "a%3Fip=6.6.6.6", "a?ip=6.6.6.6"},
        {"a#fragment", "a%23fragment", "a%23fragment"},
        {"50%40off", "50%2540off", "50%2540off"},
        {"pa ss", "pa%20ss", "pa%20ss"},
        {"a\r\nHost: evil.example", "a%0D%0AHost:%20evil.example", "a%0D%0AHost:%20evil.example"},
        {"t\tab", "t%09ab", "t%09ab"},
    };
    // Values that stand out, so each one's place in the request line can be found.
    const char* const benign[] = {"UUSER", "PPASS", "HHOST"};
    const char* const fieldNames[] = {"user", "password", "host"};
    const CServiceTable table = BuildServiceTable();
    const auto run = [](const CAccount& account, const CServiceDef& service, const std::string& label,
                        std::string& requestLine, std::string& credentials) {
        CUpdateFixture f(account);
        f.Provider.AnswerOthers("HTTP/1.0 200 OK\r\n\r\n" + service.ReplyMarkers.at(0));
        CPassTotals totals;
        UpdateAccount(f.Context, 0, totals);
        // One connection, to the row's own host, which the request names.
        EXPECT_EQ(std::vector<std::string>{service.UpdateHost + ":80"}, f.Sockets.Connections()) << label;
        const std::vector<std::string> requests = f.Provider.Requests();
        ASSERT_EQ(1u, requests.size()) << label;
        EXPECT_EQ("Host: " + service.UpdateHost, CFakeProvider::HeaderLine(requests[0], "Host")) << label;
        EXPECT_EQ(kStatusUpToDate, f.Account().StatusCode) << label << ": " << f.Account().StatusText;
        requestLine = CFakeProvider::RequestLine(requests[0]);
        credentials = BasicCredentials(CFakeProvider::HeaderLine(requests[0], "Authorization"));
    };
    for (const CServiceDef& service : table) {
        // The HTTPS-only rows go to a TLS server, and the Custom row has no template of its own:
        // ProviderWire.HostileValuesStayInTheirPlace and ProviderWire.CustomRow*.
        if (service.HttpsOnly || service.OwnTemplate) continue;
        CAccount plain = MakeAccount(service.Id);
        plain.UserName = benign[kUserField];
        plain.Password = benign[kPasswordField];
        plain.HostName = benign[kHostField];
        std::string plainLine, plainCredentials;
        run(plain, service, "row " + std::to_string(service.Id), plainLine, plainCredentials);
        for (const EField field : {kUserField, kPasswordField, kHostField}) {
            const EPlace place = PlaceOf(service, field);
            for (const auto& v : values) {
                const std::string label = "row " + std::to_string(service.Id) + ", " + fieldNames[field] + " \"" +
                                          v.Value + "\"";
                CAccount account = plain;
                std::string& target = field == kUserField       ? account.UserName
                                      : field == kPasswordField ? account.Password
                                                                : account.HostName;
                target = v.Value;
                std::string line, credentials;
                run(account, service, label, line, credentials);
                // The request line is the plain one with the value, escaped for its place, in the
                // plain value's place: nothing else of it changed.
                std::string want = plainLine;
                if (place == kPath || place == kQuery)
                    want = plat::ReplaceAll(want, benign[field], place == kPath ? v.InPath : v.InQuery);
                EXPECT_EQ(want, line) << label;
                // Basic credentials carry the typed text unchanged (row 2 adds its domain to the user).
                if (place == kCredentials)
                    EXPECT_EQ(plat::ReplaceAll(plainCredentials, benign[field], v.Value), credentials) << label;
                else
                    EXPECT_EQ(plainCredentials, credentials) << label;
            }
        }
    }
}

// The one gate before a request: an expanded URL that would lead anywhere but the row's update host
// is not sent, and the account's row, the log and the error mail say why.
TEST(AccountUpdate, AUrlLeadingToAnotherHostIsNotSent) {
    const struct {
        const char* Name;
        const char* Template;    // put into row 1 in place of its own
        const char* UpdateHost;  // nullptr: the row's own
        bool Sent;
    } cases[] = {
        {"another host in the template", "http://%UID%:%PASS%@other.example/bin/dyndns.fcgi?ipaddr=%IP%", nullptr, false},
        {"a look-alike host", "http://members.kestrel.net.evil.example/bin?u=%NEUID%&p=%NEPASS%", nullptr, false},
        {"the host in the user part", "http://members.kestrel.net:%NEPASS%@evil.example/x", nullptr, false},
        {"an @ in a path without query", "http://members.kestrel.net/u/%IP%@evil.example/x", nullptr, false},
        {"a placeholder for a host", "http://%HOST%/bin/dyndns.fcgi?ipaddr=%IP%", nullptr, false},
        {"no update host declared", "http://members.kestrel.net/x?ip=%IP%", "", false},
        {"the own host in other letters", "http://%UID%:%PASS%@MEMBERS.Kestrel.NET/bin/dyndns.fcgi?ipaddr=%IP%", nullptr, true},
        {"the own host with a port", "http://members.kestrel.net:8080/bin/dyndns.fcgi?ipaddr=%IP%", nullptr, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        CAccount start = MakeAccount(1);
        start.LastResponse = "an older reply";
        CUpdateFixture f(start);
        CServiceDef& row = f.State.ServiceTable.at(0);
        ASSERT_EQ(1, row.Id);
        row.UrlTemplate = c.Template;
        if (c.UpdateHost != nullptr) row.UpdateHost = c.UpdateHost;
        f.Provider.AnswerOthers("HTTP/1.0 200 OK\r\n\r\nstatus:ok");
        CPassTotals totals;
        totals.ErrorDigest = "earlier line\n";
        const std::optional<CAccountOutcome> outcome = UpdateAccount(f.Context, 0, totals);
        ASSERT_TRUE(outcome);
        const CAccount account = f.Account();
        if (c.Sent) {
            EXPECT_EQ(EAccountOutcome::kUpdated, outcome->Kind) << account.StatusText;
            EXPECT_EQ(1u, f.Provider.RequestCount());
            continue;
        }
        EXPECT_TRUE(f.Sockets.Lookups().empty());
        EXPECT_TRUE(f.Sockets.Connections().empty());
        EXPECT_EQ(0u, f.Provider.RequestCount());
        const std::string reason = "Not sent: the update would go to a host other than " + row.UpdateHost + ".";
        EXPECT_EQ(kKnownStamp + std::string(" Failure. ") + reason, account.StatusText);
        EXPECT_EQ(kStatusNotConfirmed, account.StatusCode);
        EXPECT_EQ(EAccountOutcome::kNotSent, outcome->Kind);
        EXPECT_EQ(row.UpdateHost, outcome->UpdateHost);
        EXPECT_EQ("", account.LastResponse);
        const std::string line = account.HostName + row.SuffixAt(0, true) + ":  Failure. " + reason;
        EXPECT_EQ(std::vector<std::string>{line}, f.Host.LogLines());
        EXPECT_EQ("earlier line\n" + line + "\n", totals.ErrorDigest);
        EXPECT_EQ(0, totals.UpCount);
        // The texts name the row's host, never the account's secret.
        EXPECT_EQ(std::string::npos, (account.StatusText + totals.ErrorDigest).find("pa ss"));
    }
}
