// platform/TimeZone.cpp — the part of the zone arithmetic that is the same on every system.
#include "platform/TimeZone.h"

namespace plat {

int CombineZoneBias(int bias, ZoneState state, int standardBias, int daylightBias) {
    switch (state) {
    case ZoneState::Standard: return bias + standardBias;
    case ZoneState::Daylight: return bias + daylightBias;
    case ZoneState::Unknown: break;
    }
    return bias;
}

}  // namespace plat
