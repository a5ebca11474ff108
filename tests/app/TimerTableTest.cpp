// tests/app/TimerTableTest.cpp — the native program's timer deadlines.
#include <gtest/gtest.h>

#include "app/TimerTable.h"

// WaitMs(now) gives milliseconds until the earliest deadline, 0 when one is overdue and -1 when
// none is armed; Arm(id, period, now) sets the deadline to now plus period. Timer 1, armed at 1000
// for 10000, is due at 11000, so at 5000 the wait is 6000. Due lists passed timers earliest first.
TEST(TimerTable, WaitsForTheEarliestAndReportsDueTimersInOrder) {
    CTimerTable timers;
    EXPECT_EQ(-1, timers.WaitMs(0)) << "nothing armed: wait for a signal only";
    timers.Arm(1, 10000, 1000);
    timers.Arm(2, 1000, 1000);
    EXPECT_EQ(1000, timers.WaitMs(1000));
    EXPECT_TRUE(timers.Due(1999).empty());
    EXPECT_EQ(std::vector<int>{2}, timers.Due(2000));
    EXPECT_EQ(0, timers.WaitMs(5000)) << "an overdue timer is due at once";
    EXPECT_EQ((std::vector<int>{2, 1}), timers.Due(20000));
    timers.Kill(2);
    EXPECT_EQ(6000, timers.WaitMs(5000));
    timers.Arm(1, 0x7FFFFFFF, 5000);  // re-arming replaces the deadline; the longest period fits
    EXPECT_EQ(0x7FFFFFFFLL, timers.WaitMs(5000));
    timers.Kill(1);
    EXPECT_FALSE(timers.IsArmed(1));
    EXPECT_EQ(-1, timers.WaitMs(5000));
}
