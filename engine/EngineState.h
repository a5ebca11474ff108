// engine/EngineState.h — the state the UI thread and the update worker share.
// Threads: the UI thread owns it; the worker of a running pass reads and writes it.
// Rules: the flags are atomics. Settings, Accounts and FoundAddresses are read and written only
// while Mutex is held; whoever draws, saves or exports takes a copy under the lock. The UI thread
// still refuses changes to settings and accounts while a pass runs ("Please wait for update to
// finish."), so the worker's view of them is stable for the length of a pass.
#pragma once
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "engine/Account.h"
#include "engine/ServiceTable.h"
#include "engine/Settings.h"

struct CEngineState {
    mutable std::mutex Mutex;
    CSettings Settings;                      // guarded by Mutex
    std::vector<CAccount> Accounts;          // guarded by Mutex
    std::vector<std::string> FoundAddresses; // guarded by Mutex; filled by ScanPageAddresses
    // Providers in trouble: provider id and the time (seconds since 1970) before which automatic
    // passes send their rows nothing. Guarded by Mutex; the settings store keeps it between runs.
    std::map<int32_t, int64_t> BackOffs;
    // The back-offs whose leaving-out was logged in this run (provider id and its time). Guarded by Mutex.
    std::map<int32_t, int64_t> BackOffNotices;

    CServiceTable ServiceTable;              // built once before any pass; read-only afterwards

    std::atomic<bool> Idle{true};            // no pass is running
    std::atomic<bool> CancelRequested{false};
    std::atomic<bool> ManualRequested{false};
    std::atomic<bool> Offline{false};
    std::atomic<bool> ExitAfterPass{false};
    std::atomic<bool> DialogOpen{false};
    std::atomic<bool> QuickMode{false};
    std::atomic<bool> QuickOff{false};
    // The detection of the latest online pass found an address, so its update step ran. Written
    // by the worker before its end message; the DetectionStatus text shows the same to the user.
    std::atomic<bool> DetectionOk{false};
};
