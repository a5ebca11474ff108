// tests/support/KnownTime.h — a local time whose status stamp is known: 5 March 2026, 14:07 in
// the machine's own time zone, and the stamp a status line starts with at that time.
#pragma once
#include <cstdint>
#include <ctime>

inline int64_t KnownLocalTime() {
    std::tm local{};
    local.tm_year = 2026 - 1900;
    local.tm_mon = 2;
    local.tm_mday = 5;
    local.tm_hour = 14;
    local.tm_min = 7;
    local.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&local));
}

constexpr char kKnownStamp[] = "Mar 05, 2026 02:07 PM:";
