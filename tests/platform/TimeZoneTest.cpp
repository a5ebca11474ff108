// tests/platform/TimeZoneTest.cpp — the zone bias from its parts, and the system's bias against
// the C runtime's own idea of local time.
#include <gtest/gtest.h>

#include <ctime>

#include "platform/TimeZone.h"

namespace {

using plat::ZoneState;

TEST(TimeZone, CombineZoneBias) {
    struct Case {
        int Bias;
        ZoneState State;
        int StandardBias;
        int DaylightBias;
        int Expected;
    };
    const Case cases[] = {
        {-120, ZoneState::Standard, 0, -60, -120},  // UTC+2 in standard time
        {300, ZoneState::Standard, 0, -60, 300},    // UTC-5 in standard time
        {-330, ZoneState::Standard, 0, 0, -330},    // UTC+5:30, no daylight saving
        {0, ZoneState::Unknown, 0, -60, 0},         // UTC without a zone state
        {300, ZoneState::Daylight, 0, -60, 240},    // UTC-5 with daylight time: -0400
        {-60, ZoneState::Standard, 15, -60, -45},   // a standard bias of its own is added too
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.Expected, plat::CombineZoneBias(c.Bias, c.State, c.StandardBias, c.DaylightBias))
            << c.Bias << " state " << static_cast<int>(c.State);
}

// Minutes since 1970 of a broken-down time read as if it were UTC.
int64_t MinutesOf(const std::tm& t) {
    int64_t y = t.tm_year + 1900;
    const int64_t m = t.tm_mon + 1;
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + t.tm_mday - 1;
    const int64_t days = era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 719468;
    return days * 1440 + t.tm_hour * 60 + t.tm_min;
}

// The system's zone service (time-zone information on Windows) agrees with the local time of
// the C runtime, so the Date line's clock time and zone belong together.
TEST(TimeZone, LocalBiasAgreesWithTheRuntimesLocalTime) {
    const std::time_t now = std::time(nullptr);
    const std::tm utc = *std::gmtime(&now);
    const std::tm local = *std::localtime(&now);
    EXPECT_EQ(MinutesOf(utc) - MinutesOf(local), plat::LocalZoneBias());
}

}  // namespace
