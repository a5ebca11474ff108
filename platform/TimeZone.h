// platform/TimeZone.h — the local time zone as the mail Date line needs it. Any thread.
#pragma once

namespace plat {

// Whether the system reports standard or daylight time in force, or neither (a zone without
// daylight saving, or an unknown state).
enum class ZoneState { Unknown, Standard, Daylight };

// The bias in minutes (UTC minus local time) from a zone's parts as Windows reports them: the
// base bias, plus the standard bias while standard time is in force, or plus the daylight bias
// while daylight time is. Pure.
int CombineZoneBias(int bias, ZoneState state, int standardBias, int daylightBias);

// The system's bias now: Windows from GetTimeZoneInformation through CombineZoneBias, POSIX from
// the C library's local time (-tm_gmtoff / 60).
int LocalZoneBias();

}  // namespace plat
