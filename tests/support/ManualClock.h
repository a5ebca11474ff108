// tests/support/ManualClock.h — a clock the test sets and moves; thread-safe reads.
#pragma once
#include <atomic>

#include "platform/Clock.h"

class CManualClock : public plat::IClock {
public:
    explicit CManualClock(int64_t now = 1700000000) : Time(now) {}
    int64_t Now() const override { return Time.load(); }
    void Set(int64_t now) { Time.store(now); }
    void Advance(int64_t seconds) { Time.fetch_add(seconds); }

private:
    std::atomic<int64_t> Time;
};
