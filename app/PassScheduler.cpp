// app/PassScheduler.cpp — when passes run; UI thread only.
#include "app/PassScheduler.h"

#include <cstdio>

#include "app/MainPresenter.h"
#include "engine/UpdateCycle.h"

namespace {
constexpr int64_t kMsPerMinute = 60000;
}  // namespace

CPassScheduler::CPassScheduler(CMainPresenter& presenter, CEngineState& state, IMainServices& services,
                               IMainView& view, IPassStarter& passes, const plat::IClock& clock)
    : Presenter(presenter), State(state), Services(services), View(view), Passes(passes), Clock(clock) {}

void CPassScheduler::OnTimer(int id) {
    if (id == kCheckTimerId) OnCheckTimer();
    else if (id == kStartupTimerId) OnStartupTimer();
}

void CPassScheduler::OnCheckTimer() {
    View.KillTimer(kCheckTimerId);
    if (Presenter.HasShutDown()) return;
    // Passes never overlap: a timer message queued before the pass began is dropped; the end of
    // the pass arms the timer again.
    if (!State.Idle) return;
    if (State.DialogOpen) {
        ArmCheckTimer(kDialogOpenRetryMs);
        return;
    }
    int32_t rasOnly = 0;
    {
        std::lock_guard<std::mutex> lock(State.Mutex);
        rasOnly = State.Settings.Store.RASOnly;
    }
    if (!rasOnly) {
        DialUpNotice = false;
        StartPass();
        return;
    }
    const int dialUp = Services.GetDialUpState();
    const std::string stamp = plat::FormatLocalTime("%I:%M %p: ", Clock.Now());
    if (dialUp == 1) {
        DialUpNotice = false;
        StartPass();
        return;
    }
    if (dialUp == 0) {
        {
            std::lock_guard<std::mutex> lock(State.Mutex);
            State.Settings.Record.DetectionStatus = stamp + "Dial-up is not connected.";
        }
        if (!DialUpNotice) {
            Services.WriteLog("Dial-up is not connected. Setting dial-up watch timer for one minute.");
            DialUpNotice = true;
        }
    } else {
        {
            std::lock_guard<std::mutex> lock(State.Mutex);
            State.Settings.Record.DetectionStatus = stamp + "Error detecting dial-up.";
        }
        char line[64];
        std::snprintf(line, sizeof line, "Error detecting dial-up (%d).", dialUp);
        Services.WriteLog(line);
    }
    // No pass was started. A quick run ends here; so does an "Exit" that waited for an offline
    // pass, which cannot reach anyone without a connection.
    if (State.QuickMode || State.QuickOff || State.ExitAfterPass) {
        Presenter.Shutdown();
        return;
    }
    Presenter.UpdateDisplay(EDisplayRefresh::kFields);
    ArmCheckTimer(dialUp == 0 ? kDialUpWatchPeriodMs : IntervalPeriodMs());
}

void CPassScheduler::OnStartupTimer() {
    View.KillTimer(kStartupTimerId);
    if (Presenter.HasShutDown()) return;
    // The timer fired in the modal loop of a dialog the user opened: the start-up's dialogs may
    // not nest in it (the inner one would lower DialogOpen under the outer), so they wait.
    if (State.DialogOpen) {
        View.ArmTimer(kStartupTimerId, ClampTimerPeriod(kStartupTimerPeriodMs));
        return;
    }
    bool firstRun = false;
    {
        std::lock_guard<std::mutex> lock(State.Mutex);
        firstRun = State.Settings.Record.FirstRun != 0;
        State.Settings.Record.FirstRun = 0;
    }
    if (firstRun) Presenter.OnOptions();
    // The session may have ended while the sheet was open: the program is on its way out then.
    if (Presenter.HasShutDown() || State.ExitAfterPass) return;
    bool noAccounts = false;
    {
        std::lock_guard<std::mutex> lock(State.Mutex);
        noAccounts = State.Accounts.empty();
    }
    if (noAccounts) Presenter.OnAddAccount();
}

void CPassScheduler::StartPass() {
    // The pass counts as running from here, before its begin message arrives.
    State.Idle = false;
    Presenter.PassStarting();
    if (Passes.StartPass()) return;
    State.Idle = true;
    Services.WriteLog("Unable to start the update.");
    if (State.ExitAfterPass) {
        Presenter.Shutdown();
        return;
    }
    if (!State.Offline) ArmCheckTimer(IntervalPeriodMs());
}

void CPassScheduler::ArmCheckTimer(int64_t periodMs) {
    View.ArmTimer(kCheckTimerId, ClampTimerPeriod(periodMs));
}

int64_t CPassScheduler::IntervalPeriodMs() const {
    int32_t minutes = 0;
    {
        std::lock_guard<std::mutex> lock(State.Mutex);
        minutes = State.Settings.Record.CheckInterval;
    }
    return static_cast<int64_t>(ClampCheckInterval(minutes)) * kMsPerMinute;
}

uint32_t ClampTimerPeriod(int64_t periodMs) {
    if (periodMs < 0) return 0;
    if (periodMs > kMaxTimerPeriodMs) return static_cast<uint32_t>(kMaxTimerPeriodMs);
    return static_cast<uint32_t>(periodMs);
}
