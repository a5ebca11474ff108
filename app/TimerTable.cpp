// app/TimerTable.cpp — deadlines of the native program's timers; one thread.
#include "app/TimerTable.h"

#include <algorithm>

// Re-arming an id replaces its deadline, so each id holds one deadline: Arm(id, 250, 1000) stores
// 1250.
void CTimerTable::Arm(int id, uint32_t periodMs, int64_t nowMs) {
    Deadlines[id] = nowMs + periodMs;
}

void CTimerTable::Kill(int id) {
    Deadlines.erase(id);
}

// With deadlines 1250 and 1100 at now 1200, left is 50 and 0 (clamped), so the wait is 0.
int64_t CTimerTable::WaitMs(int64_t nowMs) const {
    int64_t wait = -1;
    for (const auto& entry : Deadlines) {
        const int64_t left = std::max<int64_t>(0, entry.second - nowMs);
        if (wait < 0 || left < wait) wait = left;
    }
    return wait;
}

std::vector<int> CTimerTable::Due(int64_t nowMs) const {
    std::vector<std::pair<int64_t, int>> due;
    for (const auto& entry : Deadlines)
        if (entry.second <= nowMs) due.push_back({entry.second, entry.first});
    // Pairs sort by deadline, then by id, so equal deadlines come out in id order.
    std::sort(due.begin(), due.end());
    std::vector<int> ids;
    for (const auto& d : due) ids.push_back(d.second);
    return ids;
}
