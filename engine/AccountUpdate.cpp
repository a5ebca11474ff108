// engine/AccountUpdate.cpp — UpdateAccount; runs on the worker thread of a pass.
#include "engine/AccountUpdate.h"

#include "engine/CloudflareUpdate.h"
#include "engine/IpText.h"
#include "engine/ReplyClass.h"
#include "net/HttpClient.h"
#include "platform/PlainText.h"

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

const char* const kAccountStampPattern = "%b %d, %Y %I:%M %p:";

EUpdateOutcome UpdateAccount(CPassContext& context, int row, CPassTotals& totals) {
    CEngineState& state = context.State;
    const bool offline = state.Offline.load();
    CAccount account;
    uint32_t address = 0;
    bool useHttps = false;
    {
        std::lock_guard<std::mutex> lock(state.Mutex);
        if (row < 0 || static_cast<size_t>(row) >= state.Accounts.size()) return EUpdateOutcome::kNone;
        account = state.Accounts[static_cast<size_t>(row)];
        address = offline ? state.Settings.Record.OfflineIP : state.Settings.Record.LastIP;
        useHttps = state.Settings.Store.UseHTTPS != 0;
    }
    context.Host.PostRowText(row, offline ? "Setting offline ..." : "Updating ...");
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
    std::string errorText;
    int result = kFetchFailed;
    CReplyVerdict verdict;
    if (ownHost && service.Protocol == EUpdateProtocol::kCloudflareApi) {
        // An exchange of calls instead of the one GET; its last reply stands for the reply.
        CApiExchange exchange = UpdateCloudflareRecord(
            context.FetchSettings(), url, {account.Password, account.HostName, account.Zone, IpToText(address)},
            kUpdateTimeoutMs);
        result = exchange.Result;
        reply = std::move(exchange.Reply);
        errorText = std::move(exchange.ErrorText);
        verdict = exchange.Verdict;
    } else if (ownHost) {
        result = FetchPage(context.FetchSettings(), url, reply, errorText, kUpdateTimeoutMs, false, true);
        if (result == kFetchOk) verdict = ClassifyReply(service, reply);
    }
    account.KeepReply(reply);  // the verdict above read the whole reply

    const int64_t now = context.Clock.Now();
    totals.LastStamp = now;
    const std::string stamp = plat::FormatLocalTime(kAccountStampPattern, now);
    const std::string fullHost = FullHostName(state.ServiceTable, account);

    std::string statusText;
    account.LastOutcome = EUpdateOutcome::kFailed;
    if (!ownHost) {
        const std::string reason = "Not sent: the update would go to a host other than " + service.UpdateHost + ".";
        statusText = stamp + " Failure. " + reason;
        const std::string line = fullHost + ": " + " Failure. " + reason;
        context.Host.WriteLog(line);
        totals.ErrorDigest += line + "\n";
    } else if (result != kFetchOk) {
        statusText = stamp + " Failure. " + FetchErrorText(result);
        // A TLS failure names its reason in the row as well (the log line has the whole text).
        const std::string reason = TlsFailureReason(errorText);
        if (!reason.empty()) statusText += " " + reason;
        const std::string line =
            fullHost + ": " + " Failure. " + FetchErrorText(result) + " (" + plat::OneLine(errorText) + ").";
        context.Host.WriteLog(line);
        totals.ErrorDigest += line + "\n";
    } else if (verdict.Class == EReplyClass::kConfirmed) {
        if (offline) {
            statusText = stamp + " Set offline. ";
            account.LastOutcome = EUpdateOutcome::kSetOffline;
        } else {
            statusText = stamp + " Success. ";
            account.StatusCode = kStatusUpToDate;
            account.LastOutcome = EUpdateOutcome::kConfirmed;
        }
        ++totals.UpCount;
    } else {
        // The log and the mail read as for any unconfirmed update; the status text says more.
        if (verdict.Class == EReplyClass::kRefused) {
            statusText = stamp + RefusedStatusText(verdict);
            account.LastOutcome = EUpdateOutcome::kRefused;
        } else if (verdict.Class == EReplyClass::kProviderTrouble) {
            statusText = stamp + TroubleStatusText(verdict);
            account.LastOutcome = EUpdateOutcome::kProviderTrouble;
            totals.TroubleWait = verdict.WaitSeconds;
        } else {
            statusText = stamp + " Failure. Unable to confirm update.";
            if (!verdict.Detail.empty()) statusText += " " + verdict.Detail + ".";
        }
        const std::string line = fullHost + ": " + " Failure. Unable to confirm update.";
        context.Host.WriteLog(line);
        totals.ErrorDigest += line + "\n";
    }
    // Held exactly while the status text is a refusal's: the accounts file keeps the hold that way.
    if (account.LastOutcome != EUpdateOutcome::kRefused) {
        account.ReleaseHold();
    } else if (!account.Held) {
        account.Held = true;  // a new hold: its first leaving-out is logged
        account.HoldNoticeLogged = false;
    }

    context.Host.PostRowIcon(row, account.StatusCode);
    context.Host.PostRowText(row, statusText);
    account.StatusText = statusText;

    std::lock_guard<std::mutex> lock(state.Mutex);
    if (static_cast<size_t>(row) < state.Accounts.size()) state.Accounts[static_cast<size_t>(row)] = account;
    return account.LastOutcome;
}
