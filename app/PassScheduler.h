// app/PassScheduler.h — CPassScheduler: when passes run. The check timer (the first check after the
// start, the interval after each pass, the retry while a dialog is open, the dial-up watch), the
// start-up timer with the first start's dialogs, and the start of a pass on the worker. A part of
// CMainPresenter, which holds it; UI thread only.
#pragma once
#include <cstdint>

#include "app/MainServices.h"
#include "app/MainView.h"
#include "app/PassStarter.h"
#include "engine/EngineState.h"
#include "platform/Clock.h"

// Window timers; each is one-shot: killed when it fires and armed again explicitly.
constexpr int kCheckTimerId = 1;
constexpr int kStartupTimerId = 2;
// The longest period window timers accept (USER_TIMER_MAXIMUM): 2^31 - 1 ms, about 24.8 days.
constexpr int64_t kMaxTimerPeriodMs = 0x7FFFFFFF;

// The periods of the timers, in milliseconds.
constexpr int64_t kQuickStartPeriodMs = 2000;       // the one pass of a quick run
constexpr int64_t kFirstRunCheckPeriodMs = 300000;  // a new installation: 5 minutes to add an account
constexpr int64_t kStartupTimerPeriodMs = 1000;
constexpr int64_t kDialogOpenRetryMs = 10000;       // a dialog is open: look again in 10 s
constexpr int64_t kDialUpWatchPeriodMs = 60000;     // no dial-up connection: look again each minute

// The period of a timer as the platform accepts it: below 0 becomes 0, above the maximum the maximum.
uint32_t ClampTimerPeriod(int64_t periodMs);

class CMainPresenter;

class CPassScheduler {
public:
    CPassScheduler(CMainPresenter& presenter, CEngineState& state, IMainServices& services, IMainView& view,
                   IPassStarter& passes, const plat::IClock& clock);

    // A window timer fired.
    void OnTimer(int id);
    // The check timer: a pass starts unless one runs, a dialog is open (then in 10 s) or the
    // dial-up connection the settings wait for is down (then each minute).
    void OnCheckTimer();
    // The start-up timer: the options sheet on a first run, then "New Account" without accounts.
    void OnStartupTimer();
    void ArmCheckTimer(int64_t periodMs);
    // CheckInterval in milliseconds, within its bounds.
    int64_t IntervalPeriodMs() const;
    bool DialUpNoticeShown() const { return DialUpNotice; }

private:
    void StartPass();

    CMainPresenter& Presenter;
    CEngineState& State;
    IMainServices& Services;
    IMainView& View;
    IPassStarter& Passes;
    const plat::IClock& Clock;
    bool DialUpNotice = false;  // the "not connected" notice was logged in this disconnected spell
};
