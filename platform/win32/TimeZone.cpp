// platform/win32/TimeZone.cpp — the zone bias from the system's time-zone information.
#include "platform/TimeZone.h"

#include <windows.h>

namespace plat {

int LocalZoneBias() {
    TIME_ZONE_INFORMATION zone{};
    const DWORD id = GetTimeZoneInformation(&zone);
    // Any id other than standard or daylight, such as a zone without daylight saving, leaves the
    // state Unknown.
    ZoneState state = ZoneState::Unknown;
    if (id == TIME_ZONE_ID_STANDARD) state = ZoneState::Standard;
    if (id == TIME_ZONE_ID_DAYLIGHT) state = ZoneState::Daylight;
    // When the system cannot read its zone information, the bias is 0 and the zone's three fields
    // go unused.
    if (id == TIME_ZONE_ID_INVALID) return 0;
    return CombineZoneBias(static_cast<int>(zone.Bias), state, static_cast<int>(zone.StandardBias),
                           static_cast<int>(zone.DaylightBias));
}

}  // namespace plat
