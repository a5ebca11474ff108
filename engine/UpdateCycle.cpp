// engine/UpdateCycle.cpp — the check pass run by the worker thread. The flags are atomics; the
// settings and the accounts are read and written only under the state's lock, and no lock is
// held across a network call or a call into the host.
#include "engine/UpdateCycle.h"

#include <mutex>

#include "engine/AccountUpdate.h"
#include "engine/Detection.h"
#include "engine/IpText.h"
#include "engine/ReplyClass.h"
#include "engine/UrlGuard.h"

namespace {

// The hosts of the digest's lines ("host:  Failure. ..."), joined by ", ".
std::string FailedHosts(const std::string& digest) {
    std::string hosts;
    size_t at = 0;
    while (at < digest.size()) {
        size_t end = digest.find('\n', at);
        if (end == std::string::npos) end = digest.size();
        const size_t colon = digest.find(": ", at);
        if (colon != std::string::npos && colon < end) hosts += (hosts.empty() ? "" : ", ") + digest.substr(at, colon - at);
        at = end + 1;
    }
    return hosts;
}


constexpr int64_t kSecondsPerDay = 86400;

size_t AccountCount(const CEngineState& state) {
    std::lock_guard<std::mutex> lock(state.Mutex);
    return state.Accounts.size();
}

}  // namespace

int32_t ClampCheckInterval(int64_t minutes) {
    if (minutes < kMinCheckInterval) return kMinCheckInterval;
    if (minutes > kMaxCheckInterval) return kMaxCheckInterval;
    return static_cast<int32_t>(minutes);
}

namespace {

enum class EVisit {
    kSend,      // the account's update request goes out
    kUpToDate,  // inactive, or confirmed and not due: counts as up to date
    kLeftOut,   // held, or its provider is in trouble: no request, not up to date
};

// What the pass does with one account, decided under the state's lock. Leaving an account out is
// logged once: per hold, and per back-off of a provider. An account that was up to date but is
// due (a forced pass) and left out for its provider's back-off becomes not confirmed, so that the
// first check after the back-off sends it.
struct CVisitDecision {
    EVisit Visit = EVisit::kUpToDate;
    int32_t ServiceId = 0;
    std::string Notice;      // a log line, or empty
    std::string WaitingText; // the row's new status text when it became not confirmed here
};

CVisitDecision DecideVisit(CPassContext& context, CAccount& account, EPassScope scope, bool offline) {
    CEngineState& state = context.State;
    CVisitDecision decision;
    decision.ServiceId = account.ServiceId;
    if (account.Active == 0 || (scope == EPassScope::kUnconfirmed && account.StatusCode == kStatusUpToDate))
        return decision;
    decision.Visit = EVisit::kSend;
    if (scope == EPassScope::kUserRequested) return decision;

    if (account.IsHeld()) {
        decision.Visit = EVisit::kLeftOut;
        if (!account.HoldNoticeLogged) {
            account.HoldNoticeLogged = true;
            decision.Notice = FullHostName(state.ServiceTable, account) +
                              ": Left out of automatic updates: the provider refused it for good. Edit the "
                              "account or use \"Update Now\" to try again.";
        }
        return decision;
    }
    // A back-off runs for at most the longest wait a provider may ask for from now: a clock set
    // back, or a hand-edited store, must not keep a provider away for longer.
    const auto backOff = state.BackOffs.find(account.ServiceId);
    const int64_t now = context.Clock.Now();
    if (backOff == state.BackOffs.end() || now >= backOff->second ||
        backOff->second - now > kMaxProviderWaitSeconds)
        return decision;
    decision.Visit = EVisit::kLeftOut;
    const std::string until = plat::FormatLocalTime("%I:%M %p", backOff->second);
    auto& noticed = state.BackOffNotices[account.ServiceId];
    if (noticed != backOff->second) {
        noticed = backOff->second;
        decision.Notice = FindService(state.ServiceTable, account.ServiceId).Name +
                          ": Left out of automatic updates until " + until +
                          ": the provider asked clients to wait.";
    }
    if (!offline && account.StatusCode == kStatusUpToDate) {
        account.StatusCode = kStatusNotConfirmed;
        account.StatusText = plat::FormatLocalTime(kAccountStampPattern, now) +
                             " Waiting: the provider asked clients to wait. Next try after " + until + ".";
        decision.WaitingText = account.StatusText;
    }
    return decision;
}

// A provider in trouble gets no automatic request for a while; a confirmation ends that at once.
void NoteProviderOutcome(CPassContext& context, int32_t serviceId, EUpdateOutcome outcome, int64_t wait) {
    std::lock_guard<std::mutex> lock(context.State.Mutex);
    if (outcome == EUpdateOutcome::kProviderTrouble)
        context.State.BackOffs[serviceId] = context.Clock.Now() + (wait > 0 ? wait : kProviderTroubleWaitSeconds);
    else if (outcome == EUpdateOutcome::kConfirmed || outcome == EUpdateOutcome::kSetOffline)
        context.State.BackOffs.erase(serviceId);
}

}  // namespace

void UpdatePass(CPassContext& context, EPassScope scope) {
    CEngineState& state = context.State;
    const bool offline = state.Offline.load();
    CPassTotals totals;
    if (!state.CancelRequested.load()) {
        // The list is counted afresh each round, as the pass reads it account by account.
        for (size_t i = 0;; ++i) {
            CVisitDecision decision;
            {
                std::lock_guard<std::mutex> lock(state.Mutex);
                if (i >= state.Accounts.size()) break;
                decision = DecideVisit(context, state.Accounts[i], scope, offline);
            }
            const int row = static_cast<int>(i);
            if (!decision.Notice.empty()) context.Host.WriteLog(decision.Notice);
            if (!decision.WaitingText.empty()) {
                context.Host.PostRowIcon(row, kStatusNotConfirmed);
                context.Host.PostRowText(row, decision.WaitingText);
            }
            if (decision.Visit == EVisit::kSend) {
                totals.TroubleWait = 0;
                const EUpdateOutcome outcome = UpdateAccount(context, row, totals);
                NoteProviderOutcome(context, decision.ServiceId, outcome, totals.TroubleWait);
            }
            else if (decision.Visit == EVisit::kUpToDate)
                ++totals.UpCount;
            // The account just handled is finished; later ones are neither visited nor counted.
            if (state.CancelRequested.load()) break;
        }
    }

    bool notifyError;
    uint32_t lastIp;
    {
        std::lock_guard<std::mutex> lock(state.Mutex);
        notifyError = state.Settings.Store.NotifyError != 0;
        lastIp = state.Settings.Record.LastIP;
    }
    if (notifyError && !totals.ErrorDigest.empty()) {
        CNoticeFacts facts;
        facts.Event = "update_failure";
        facts.Host = FailedHosts(totals.ErrorDigest);
        facts.Ip = lastIp != 0 ? IpToText(lastIp) : std::string();
        facts.Status = "Error(s) while updating services.";
        context.Host.SendNotice("Error(s) while updating services.",
                                "Following error(s) were detected at " + NoticeStamp(totals.LastStamp) + ":\n\n" +
                                    totals.ErrorDigest + "\n",
                                facts);
    }

    const int accountCount = static_cast<int>(AccountCount(state));
    ETrayState trayState = kTraySomeUpToDate;
    if (totals.UpCount == 0)
        trayState = kTrayNoneUpToDate;
    else if (totals.UpCount == accountCount)
        trayState = kTrayAllUpToDate;
    // The tip shows LastIP in offline passes too: it is the address the system holds, not the one
    // it pushed.
    if (!state.QuickMode.load()) context.Host.SetTrayIcon(trayState, "Orvex Ulmeta. IP:" + IpToText(lastIp));

    context.Host.WriteLog(std::to_string(totals.UpCount) + " out of " + std::to_string(accountCount) +
                          (state.Offline.load() ? " accounts are set offline." : " accounts are up to date."));
}

namespace {

void RunPassSteps(CPassContext& context) {
    CEngineState& state = context.State;
    state.CancelRequested.store(false);

    if (state.Offline.load()) {
        // Every active account gets OfflineIP; no detection, no display refresh, and "LastUpdate"
        // stays, so the next online pass is judged by the last real full update.
        UpdatePass(context, EPassScope::kEveryAccount);
    } else {
        const EDetectResult detected = DetectIp(context);
        const bool detectionOk = detected != kDetectFailed;
        state.DetectionOk.store(detectionOk);
        bool force = detected == kDetectChanged;
        if (detected == kDetectUnchanged) {
            // Whole days, rounded toward zero: a "LastUpdate" in the future (the clock was set
            // back) gives a negative or zero count and never forces a pass.
            const int64_t days = (context.Clock.Now() - context.Host.ReadLastUpdate()) / kSecondsPerDay;
            if (days >= kForcedUpdateDays) {
                force = true;
                context.Host.WriteLog("Forcing 25 days update ...");
            }
        }
        context.Host.PostUpdateDisplay(1);

        // Without a good address nothing is updated, and an "Update Now" waits for the next pass.
        if (detectionOk) {
            const bool manual = state.ManualRequested.load();
            if (force || manual) {
                state.ManualRequested.store(false);
                context.Host.PostUpdateDisplay(0);
                UpdatePass(context, manual ? EPassScope::kUserRequested : EPassScope::kEveryAccount);
                context.Host.WriteLastUpdate(context.Clock.Now());
            } else {
                UpdatePass(context, EPassScope::kUnconfirmed);
            }
        }
    }

    bool useGuard;
    {
        std::lock_guard<std::mutex> lock(state.Mutex);
        useGuard = state.Settings.Store.UseGuard != 0;
    }
    if (useGuard) UrlGuardCheck(context);
}

}  // namespace

int RunCheckPass(CPassContext& context) {
    context.Host.PostBeginEnd(kPassBegun);
    // The worker's entry is one of the doors where nothing may escape: whatever stops the pass,
    // the window must hear that it ended, or it would stay busy for good.
    try {
        RunPassSteps(context);
    } catch (...) {
        try {
            context.Host.WriteLog("Update pass stopped by an internal error.");
        } catch (...) {
        }
    }
    context.Host.PostBeginEnd(kPassEnded);
    return 0;
}
