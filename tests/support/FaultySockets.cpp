// tests/support/FaultySockets.cpp — the fault-injecting socket layer.
#include "support/FaultySockets.h"

void CFaultySockets::Fail(ESocketCall call, int error, int nth, bool sticky) {
    std::lock_guard<std::mutex> lock(Mutex);
    // This replaces any earlier fault for the call. Counts are not reset, so nth counts from the
    // first call of that kind ever made.
    Faults[call] = CFault{error, nth, sticky};
}

int CFaultySockets::Calls(ESocketCall call) const {
    std::lock_guard<std::mutex> lock(Mutex);
    const auto found = Counts.find(call);
    return found == Counts.end() ? 0 : found->second;
}

bool CFaultySockets::Refuses(ESocketCall call) {
    std::lock_guard<std::mutex> lock(Mutex);
    const int count = ++Counts[call];
    const auto found = Faults.find(call);
    const bool fails = found != Faults.end() &&
                       (count == found->second.Nth || (found->second.Sticky && count > found->second.Nth));
    // This reflects only the latest call of any kind, so a later passing call sends LastError back
    // to the inner layer.
    LastInjected = fails;
    if (fails) LastInjectedError = found->second.Error;
    return fails;
}

int CFaultySockets::LastError() {
    {
        std::lock_guard<std::mutex> lock(Mutex);
        if (LastInjected) return LastInjectedError;
    }
    return Inner.LastError();
}
