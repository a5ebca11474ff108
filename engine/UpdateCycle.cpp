// engine/UpdateCycle.cpp — the check pass run by the worker thread. The flags are atomics; the
// settings and the accounts are read and written only under the state's lock, and no lock is
// held across a network call or a call into the host.
#include "engine/UpdateCycle.h"

#include <mutex>

#include "engine/AccountUpdate.h"
#include "engine/Detection.h"
#include "engine/IPv6Detection.h"
#include "engine/IPv6Rows.h"
#include "engine/IpText.h"
#include "engine/ReplyClass.h"
#include "engine/UrlGuard.h"

namespace {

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

// What the pass does with one account, decided under the state's lock: send it, or report it
// without a request (its outcome then says why). Leaving an account out is logged once: per
// hold, and per back-off of a provider. An account that was up to date but is due (a forced
// pass) and left out for its provider's back-off becomes not confirmed, so that the first check
// after the back-off sends it.
// An account that is up to date still goes out in an ordinary check when its AAAA record is due.
struct CVisitDecision {
    bool Send = false;
    bool SendIPv4 = false;  // its IPv4 update is due (not only its AAAA record)
    int32_t ServiceId = 0;
    CAccountOutcome Outcome;  // when not sent
};

CVisitDecision DecideVisit(CPassContext& context, CAccount& account, EPassScope scope, bool offline,
                           const CIPv6Pass& ipv6) {
    CEngineState& state = context.State;
    CVisitDecision decision;
    decision.ServiceId = account.ServiceId;
    CAccountOutcome& outcome = decision.Outcome;
    outcome.When = context.Clock.Now();
    outcome.Host = FullHostName(state.ServiceTable, account);
    outcome.StatusCode = account.StatusCode;
    if (account.Active == 0) {
        outcome.Kind = EAccountOutcome::kSkipped;
        outcome.Skip = ESkipReason::kInactive;
        return decision;
    }
    decision.SendIPv4 = scope != EPassScope::kUnconfirmed || account.StatusCode != kStatusUpToDate;
    if (!decision.SendIPv4 &&
        !PlanRequests(account.ServiceId, account.IPv6, false, offline ? std::string() : ipv6.Address, ipv6.Due).Any()) {
        outcome.Kind = EAccountOutcome::kNoChange;
        return decision;
    }
    decision.Send = true;
    if (scope == EPassScope::kUserRequested) return decision;

    if (account.IsHeld()) {
        decision.Send = false;
        outcome.Kind = EAccountOutcome::kSkipped;
        outcome.Skip = ESkipReason::kHeld;
        outcome.FirstNotice = !account.HoldNoticeLogged;
        account.HoldNoticeLogged = true;
        return decision;
    }
    // A back-off runs for at most the longest wait a provider may ask for from now: a clock set
    // back, or a hand-edited store, must not keep a provider away for longer.
    const auto backOff = state.BackOffs.find(account.ServiceId);
    const int64_t now = outcome.When;
    if (backOff == state.BackOffs.end() || now >= backOff->second ||
        backOff->second - now > kMaxProviderWaitSeconds)
        return decision;
    decision.Send = false;
    outcome.Kind = EAccountOutcome::kSkipped;
    outcome.Skip = ESkipReason::kProviderWaiting;
    outcome.Provider = FindService(state.ServiceTable, account.ServiceId).Name;
    outcome.Until = backOff->second;
    auto& noticed = state.BackOffNotices[account.ServiceId];
    outcome.FirstNotice = noticed != backOff->second;
    noticed = backOff->second;
    if (!offline && account.StatusCode == kStatusUpToDate) {
        account.StatusCode = kStatusNotConfirmed;
        outcome.StatusCode = kStatusNotConfirmed;
        outcome.NowWaiting = true;
        account.StatusText = AccountStatusText(outcome);
    }
    return decision;
}

// A provider in trouble gets no automatic request for a while; a confirmation ends that at once.
void NoteProviderOutcome(CPassContext& context, int32_t serviceId, const CAccountOutcome& outcome) {
    std::lock_guard<std::mutex> lock(context.State.Mutex);
    if (outcome.Kind == EAccountOutcome::kProviderTrouble) {
        const int64_t wait = outcome.Verdict.WaitSeconds;
        context.State.BackOffs[serviceId] = context.Clock.Now() + (wait > 0 ? wait : kProviderTroubleWaitSeconds);
    } else if (outcome.Kind == EAccountOutcome::kUpdated || outcome.Kind == EAccountOutcome::kSetOffline) {
        context.State.BackOffs.erase(serviceId);
    }
}

// Every account from row on is reported as not reached: the pass was cancelled.
void ReportCancelled(CPassContext& context, size_t from) {
    for (size_t i = from;; ++i) {
        CAccountOutcome outcome;
        {
            std::lock_guard<std::mutex> lock(context.State.Mutex);
            if (i >= context.State.Accounts.size()) break;
            const CAccount& account = context.State.Accounts[i];
            outcome.Host = FullHostName(context.State.ServiceTable, account);
            outcome.StatusCode = account.StatusCode;
        }
        outcome.Kind = EAccountOutcome::kCancelled;
        outcome.Row = static_cast<int>(i);
        outcome.When = context.Clock.Now();
        context.Host.PostAccountOutcome(outcome);
    }
}

}  // namespace

void UpdatePass(CPassContext& context, EPassScope scope, const CIPv6Pass& ipv6) {
    CEngineState& state = context.State;
    const bool offline = state.Offline.load();
    CPassTotals totals;
    bool cancelled = state.CancelRequested.load();
    size_t reached = 0;  // the accounts visited before the pass ended
    if (!cancelled) {
        // The list is counted afresh each round, as the pass reads it account by account.
        for (size_t i = 0;; ++i) {
            CVisitDecision decision;
            {
                std::lock_guard<std::mutex> lock(state.Mutex);
                if (i >= state.Accounts.size()) break;
                decision = DecideVisit(context, state.Accounts[i], scope, offline, ipv6);
            }
            reached = i + 1;
            const int row = static_cast<int>(i);
            if (decision.Send) {
                const std::optional<CAccountOutcome> outcome =
                    UpdateAccount(context, row, totals, ipv6, decision.SendIPv4);
                if (outcome) NoteProviderOutcome(context, decision.ServiceId, *outcome);
            } else {
                decision.Outcome.Row = row;
                const std::string notice = AccountLogLine(decision.Outcome);
                if (!notice.empty()) context.Host.WriteLog(notice);
                context.Host.PostAccountOutcome(decision.Outcome);
                const bool upToDate = decision.Outcome.Kind == EAccountOutcome::kNoChange ||
                                      decision.Outcome.Skip == ESkipReason::kInactive;
                if (upToDate) ++totals.UpCount;
            }
            // The account just handled is finished; later ones are neither visited nor counted.
            if (state.CancelRequested.load()) {
                cancelled = true;
                break;
            }
        }
    }
    if (cancelled) ReportCancelled(context, reached);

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
        for (const std::string& host : totals.FailedHosts) facts.Host += (facts.Host.empty() ? "" : ", ") + host;
        facts.Ip = lastIp != 0 ? IpToText(lastIp) : std::string();
        facts.Ip6 = offline ? std::string() : ipv6.Address;
        facts.Status = "Error(s) while updating services.";
        context.Host.SendNotice("Error(s) while updating services.",
                                "Following error(s) were detected at " + NoticeStamp(totals.LastStamp) + ":\n\n" +
                                    totals.ErrorDigest + "\n",
                                facts);
    }

    CPassSummary summary;
    summary.UpToDate = totals.UpCount;
    summary.Accounts = static_cast<int>(AccountCount(state));
    summary.Offline = state.Offline.load();
    summary.Cancelled = cancelled;
    // The tip shows LastIP in offline passes too: it is the address the system holds, not the one
    // it pushed.
    summary.LastIP = lastIp;
    context.Host.PostPassSummary(summary);
    context.Host.WriteLog(SummaryLogLine(summary));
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
        bool forcedByDays = false;  // the 25-day rule: every record is sent again, the AAAA ones too
        if (detected == kDetectUnchanged) {
            // Whole days, rounded toward zero: a "LastUpdate" in the future (the clock was set
            // back) gives a negative or zero count and never forces a pass.
            const int64_t days = (context.Clock.Now() - context.Host.ReadLastUpdate()) / kSecondsPerDay;
            if (days >= kForcedUpdateDays) {
                force = true;
                forcedByDays = true;
                context.Host.WriteLog("Forcing 25 days update ...");
            }
        }
        // The IPv6 address beside it, with IPv6 detection on. Only after a good IPv4 detection:
        // an IPv6 change recorded by a pass that updates nothing would never be sent.
        const EDetectResult detected6 = detectionOk ? DetectIPv6(context) : kDetectFailed;
        context.Host.PostDisplay(EDisplayRefresh::kFields);

        // Without a good address nothing is updated, and an "Update Now" waits for the next pass.
        if (detectionOk) {
            const bool manual = state.ManualRequested.load();
            CIPv6Pass ipv6;
            if (detected6 != kDetectFailed) {
                ipv6.Address = CurrentIPv6(state);
                // A new IPv4 address alone sends no AAAA record of its own.
                ipv6.Due = detected6 == kDetectChanged || forcedByDays || manual;
            }
            if (force || manual) {
                state.ManualRequested.store(false);
                context.Host.PostDisplay(EDisplayRefresh::kWholeList);
                UpdatePass(context, manual ? EPassScope::kUserRequested : EPassScope::kEveryAccount, ipv6);
                context.Host.WriteLastUpdate(context.Clock.Now());
            } else {
                UpdatePass(context, EPassScope::kUnconfirmed, ipv6);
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
