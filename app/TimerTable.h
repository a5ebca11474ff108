// app/TimerTable.h — CTimerTable: one-shot timers by id for a main loop without window timers
// (the native program). Times are milliseconds on a monotonic clock the caller reads. One thread.
#pragma once
#include <cstdint>
#include <map>
#include <vector>

class CTimerTable {
public:
    // Arms (or re-arms) timer id to fire periodMs after now.
    void Arm(int id, uint32_t periodMs, int64_t nowMs);
    void Kill(int id);
    bool IsArmed(int id) const { return Deadlines.count(id) != 0; }
    // Milliseconds from now to the earliest deadline (0 when one is due); -1 when none is armed.
    int64_t WaitMs(int64_t nowMs) const;
    // The ids due at now, earliest first; they stay armed (firing kills them, as window timers
    // stay armed until killed).
    std::vector<int> Due(int64_t nowMs) const;

private:
    std::map<int, int64_t> Deadlines;
};
