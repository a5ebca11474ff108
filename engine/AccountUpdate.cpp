// engine/AccountUpdate.cpp — UpdateAccount; runs on the worker thread of a pass.
#include "engine/AccountUpdate.h"

#include "engine/CloudflareUpdate.h"
#include "engine/IPv6Rows.h"
#include "engine/IpText.h"
#include "engine/PassOutcome.h"
#include "engine/ReplyClass.h"
#include "net/HttpClient.h"

namespace {

// Provider updates may take a while on a busy provider.
constexpr uint32_t kUpdateTimeoutMs = 30000;

bool SameHostName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// The record an API exchange changes (a template row's request names its addresses in the URL).
struct CApiRecord {
    std::string Address;  // dotted IPv4 for "A", IPv6 text for "AAAA"
    std::string Type;
};

// One request of the account by service (a variant of its row for the IPv6 address): sent, judged,
// its kind and what the reply said written into outcome; reply holds what came back.
void SendRequest(CPassContext& context, const CServiceDef& service, const CAccount& account, uint32_t address,
                 const CApiRecord& record, bool useHttps, bool offline, CAccountOutcome& outcome, std::string& reply) {
    std::string url = service.ExpandTemplate(account.UserName, account.Password, IpToText(address),
                                             account.HostName, account.SuffixIndex);
    // The same path and query over TLS where the provider's update host serves it.
    if (useHttps && service.ServesHttps) url = SecureTwin(url);
    // The account's credentials are in the URL: it is sent only when it leads to the provider's
    // own update host, whatever the typed values made of it.
    // A row that is HTTPS only never sends its request, nor its credentials, over plain HTTP.
    const bool ownHost = !service.UpdateHost.empty() && SameHostName(RequestHost(url), service.UpdateHost) &&
                         (!service.HttpsOnly || IsHttpsUrl(url));
    CFetchResult fetched = CFetchResult::Failure(EFetchFailure::kOther, std::string());
    CReplyVerdict verdict;
    if (ownHost && service.Protocol == EUpdateProtocol::kCloudflareApi) {
        // An exchange of calls instead of the one GET; its last reply stands for the reply.
        CApiExchange exchange = UpdateCloudflareRecord(
            context.FetchSettings(), url, {account.Password, account.HostName, account.Zone, record.Address, record.Type},
            kUpdateTimeoutMs);
        fetched = std::move(exchange.Fetched);
        reply = std::move(exchange.Reply);
        verdict = exchange.Verdict;
    } else if (ownHost) {
        fetched = FetchPage(context.FetchSettings(), url, reply, kUpdateTimeoutMs);
        if (fetched.Ok()) verdict = ClassifyReply(service, reply);
    }
    if (!ownHost) {
        outcome.Kind = EAccountOutcome::kNotSent;
        outcome.UpdateHost = service.UpdateHost;
    } else if (!fetched.Ok()) {
        outcome.Kind = EAccountOutcome::kFetchFailed;
        outcome.Failure = fetched.Kind;
        outcome.FailureDetail = fetched.Text;
    } else {
        outcome.Verdict = verdict;
        switch (outcome.Verdict.Class) {
        case EReplyClass::kConfirmed:
            outcome.Kind = offline ? EAccountOutcome::kSetOffline : EAccountOutcome::kUpdated;
            break;
        case EReplyClass::kRefused: outcome.Kind = EAccountOutcome::kRefused; break;
        case EReplyClass::kProviderTrouble: outcome.Kind = EAccountOutcome::kProviderTrouble; break;
        case EReplyClass::kOtherFailure: outcome.Kind = EAccountOutcome::kUnconfirmed; break;
        }
    }
}

// How much an outcome weighs when an account sends two requests: it takes the heavier one's.
int Weight(EAccountOutcome kind) {
    switch (kind) {
    case EAccountOutcome::kRefused: return 5;
    case EAccountOutcome::kProviderTrouble: return 4;
    case EAccountOutcome::kNotSent: return 3;
    case EAccountOutcome::kFetchFailed: return 2;
    case EAccountOutcome::kUnconfirmed: return 1;
    default: return 0;
    }
}

}  // namespace

std::optional<CAccountOutcome> UpdateAccount(CPassContext& context, int row, CPassTotals& totals,
                                             const CIPv6Pass& ipv6, bool sendIPv4) {
    CEngineState& state = context.State;
    const bool offline = state.Offline.load();
    CAccount account;
    uint32_t address = 0;
    bool useHttps = false;
    {
        std::lock_guard<std::mutex> lock(state.Mutex);
        if (row < 0 || static_cast<size_t>(row) >= state.Accounts.size()) return std::nullopt;
        account = state.Accounts[static_cast<size_t>(row)];
        address = offline ? state.Settings.Record.OfflineIP : state.Settings.Record.LastIP;
        useHttps = state.Settings.Store.UseHTTPS != 0;
    }
    // An offline pass pushes the offline IPv4 address alone.
    const std::string ipv6Address = offline ? std::string() : ipv6.Address;
    CAccountRequests plan = PlanRequests(account.ServiceId, account.IPv6, sendIPv4 || offline, ipv6Address,
                                         ipv6.Due || account.StatusCode != kStatusUpToDate);
    if (!plan.Any()) plan.IPv4 = true;  // the pass chose to send it: at least its update goes
    context.Host.PostAccountStarted(row, offline ? EAccountRequest::kSetOffline : EAccountRequest::kUpdate);
    account.StatusCode = kStatusNotConfirmed;

    const CServiceDef service = ServiceForAccount(state.ServiceTable, account);
    CAccountOutcome outcome;
    outcome.Row = row;
    outcome.Host = FullHostName(state.ServiceTable, account);
    outcome.Provider = service.Name;
    const CAccountOutcome base = outcome;
    bool first = true;
    std::string reply;  // the reply the outcome comes from
    const auto send = [&](const CServiceDef& variant, bool namesIPv4, bool namesIPv6) {
        CAccountOutcome one = base;
        std::string oneReply;
        const CApiRecord record = namesIPv4 ? CApiRecord{IpToText(address), "A"} : CApiRecord{ipv6Address, "AAAA"};
        SendRequest(context, variant, account, address, record, useHttps, offline, one, oneReply);
        if (namesIPv4) outcome.Address.IPv4 = address;
        if (namesIPv6) outcome.Address.IPv6 = ipv6Address;
        if (first || Weight(one.Kind) > Weight(outcome.Kind)) {
            one.Address = outcome.Address;
            outcome = one;
            reply.swap(oneReply);
        }
        first = false;
    };
    // The IPv4 update, naming the IPv6 address too where the row takes both in one request; then
    // the AAAA record's own request where the row has one.
    if (plan.IPv4) send(ServiceWithIPv6(service, plan.CarriesIPv6 ? ipv6Address : std::string()), true, plan.CarriesIPv6);
    if (plan.IPv6Alone) send(ServiceWithIPv6(service, ipv6Address), false, true);
    account.KeepReply(reply);

    outcome.When = context.Clock.Now();
    totals.LastStamp = outcome.When;
    if (outcome.Kind == EAccountOutcome::kUpdated) account.StatusCode = kStatusUpToDate;
    if (outcome.Kind == EAccountOutcome::kUpdated || outcome.Kind == EAccountOutcome::kSetOffline) ++totals.UpCount;
    outcome.StatusCode = account.StatusCode;
    if (IsReportedFailure(outcome)) {
        const std::string line = AccountLogLine(outcome);
        context.Host.WriteLog(line);
        totals.ErrorDigest += line + "\n";
        totals.FailedHosts.push_back(outcome.Host);
    }
    // A refusal holds the account; any other answer ends a hold.
    if (outcome.Kind != EAccountOutcome::kRefused) {
        account.ReleaseHold();
    } else if (!account.Held) {
        account.Held = true;  // a new hold: its first leaving-out is logged
        account.HoldNoticeLogged = false;
    }
    account.StatusText = AccountStatusText(outcome);

    context.Host.PostAccountOutcome(outcome);
    std::lock_guard<std::mutex> lock(state.Mutex);
    if (static_cast<size_t>(row) < state.Accounts.size()) state.Accounts[static_cast<size_t>(row)] = account;
    return outcome;
}
