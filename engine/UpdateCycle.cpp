// engine/UpdateCycle.cpp — the check pass run by the worker thread. The flags are atomics; the
// settings and the accounts are read and written only under the state's lock, and no lock is
// held across a network call or a call into the host.
#include "engine/UpdateCycle.h"

#include <mutex>

#include "engine/AccountUpdate.h"
#include "engine/Detection.h"
#include "engine/IpText.h"
#include "engine/UrlGuard.h"

namespace {

constexpr int64_t kSecondsPerDay = 86400;

// Tray states of the pass's outcome.
constexpr int kTrayAllUpToDate = 1;
constexpr int kTrayNoneUpToDate = 2;
constexpr int kTraySomeUpToDate = 3;

size_t AccountCount(const CEngineState& state) {
    std::lock_guard<std::mutex> lock(state.Mutex);
    return state.Accounts.size();
}

}  // namespace

int32_t ClampCheckInterval(int32_t minutes) {
    if (minutes < kMinCheckInterval) return kMinCheckInterval;
    if (minutes > kMaxCheckInterval) return kMaxCheckInterval;
    return minutes;
}

void UpdatePass(CPassContext& context, bool force) {
    CEngineState& state = context.State;
    CPassTotals totals;
    if (!state.CancelRequested.load()) {
        // The list is counted afresh each round, as the pass reads it account by account.
        for (size_t i = 0;; ++i) {
            bool visit;
            {
                std::lock_guard<std::mutex> lock(state.Mutex);
                if (i >= state.Accounts.size()) break;
                const CAccount& account = state.Accounts[i];
                visit = (force || account.StatusCode != kStatusUpToDate) && account.Active != 0;
            }
            if (visit)
                UpdateAccount(context, static_cast<int>(i), totals);
            else
                ++totals.UpCount;  // inactive and confirmed accounts count as up to date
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
        context.Host.SendNotificationMail(
            "Error(s) while updating services.",
            "Following error(s) were detected at " +
                NoticeStamp(totals.LastStamp) + ":\n\n" + totals.ErrorDigest +
                "\n");
    }

    const int accountCount = static_cast<int>(AccountCount(state));
    int trayState = kTraySomeUpToDate;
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
        UpdatePass(context, true);
    } else {
        const int detected = DetectIp(context);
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

        bool detectionOk;
        {
            std::lock_guard<std::mutex> lock(state.Mutex);
            detectionOk = state.Settings.Record.DetectionStatus.find("OK.") != std::string::npos;
        }
        // Without a good address nothing is updated, and an "Update Now" waits for the next pass.
        if (detectionOk) {
            if (force || state.ManualRequested.load()) {
                state.ManualRequested.store(false);
                context.Host.PostUpdateDisplay(0);
                UpdatePass(context, true);
                context.Host.WriteLastUpdate(context.Clock.Now());
            } else {
                UpdatePass(context, false);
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
    context.Host.PostBeginEnd(1);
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
    context.Host.PostBeginEnd(0);
    return 0;
}
