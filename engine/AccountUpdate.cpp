// engine/AccountUpdate.cpp — UpdateAccount; runs on the worker thread of a pass.
#include "engine/AccountUpdate.h"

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

}  // namespace

std::optional<CAccountOutcome> UpdateAccount(CPassContext& context, int row, CPassTotals& totals) {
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
    context.Host.PostAccountStarted(row, offline ? EAccountRequest::kSetOffline : EAccountRequest::kUpdate);
    account.StatusCode = kStatusNotConfirmed;

    const CServiceDef service = ServiceForAccount(state.ServiceTable, account);
    std::string url = service.ExpandTemplate(account.UserName, account.Password, IpToText(address),
                                             account.HostName, account.SuffixIndex);
    // The same path and query over TLS where the provider's update host serves it.
    if (useHttps && service.ServesHttps) url = SecureTwin(url);
    // The account's credentials are in the URL: it is sent only when it leads to the provider's
    // own update host, whatever the typed values made of it.
    // A row that is HTTPS only never sends its request, nor its credentials, over plain HTTP.
    const bool ownHost = !service.UpdateHost.empty() && SameHostName(RequestHost(url), service.UpdateHost) &&
                         (!service.HttpsOnly || IsHttpsUrl(url));
    std::string reply;
    const CFetchResult fetched = ownHost ? FetchPage(context.FetchSettings(), url, reply, kUpdateTimeoutMs)
                                         : CFetchResult::Failure(EFetchFailure::kOther, std::string());
    account.KeepReply(reply);  // the verdict below still reads the whole reply

    CAccountOutcome outcome;
    outcome.Row = row;
    outcome.When = context.Clock.Now();
    outcome.Host = FullHostName(state.ServiceTable, account);
    outcome.Provider = service.Name;
    outcome.Address.IPv4 = address;
    totals.LastStamp = outcome.When;

    if (!ownHost) {
        outcome.Kind = EAccountOutcome::kNotSent;
        outcome.UpdateHost = service.UpdateHost;
    } else if (!fetched.Ok()) {
        outcome.Kind = EAccountOutcome::kFetchFailed;
        outcome.Failure = fetched.Kind;
        outcome.FailureDetail = fetched.Text;
    } else {
        outcome.Verdict = ClassifyReply(service, reply);
        switch (outcome.Verdict.Class) {
        case EReplyClass::kConfirmed:
            outcome.Kind = offline ? EAccountOutcome::kSetOffline : EAccountOutcome::kUpdated;
            if (!offline) account.StatusCode = kStatusUpToDate;
            ++totals.UpCount;
            break;
        case EReplyClass::kRefused: outcome.Kind = EAccountOutcome::kRefused; break;
        case EReplyClass::kProviderTrouble: outcome.Kind = EAccountOutcome::kProviderTrouble; break;
        case EReplyClass::kOtherFailure: outcome.Kind = EAccountOutcome::kUnconfirmed; break;
        }
    }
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
