// platform/posix/TimeZone.cpp — the zone bias from the C library's local time (tm_gmtoff already
// includes daylight saving, so no separate daylight term is added).
#include "platform/TimeZone.h"

#include <ctime>

namespace plat {

int LocalZoneBias() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) == nullptr) return 0;
    return static_cast<int>(-local.tm_gmtoff / 60);
}

}  // namespace plat
