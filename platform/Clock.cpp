// platform/Clock.cpp — the system clock and local-time formatting; portable through the C runtime.
#include "platform/Clock.h"

#include <ctime>

namespace plat {

int64_t CSystemClock::Now() const {
    return static_cast<int64_t>(std::time(nullptr));
}

IClock& SystemClock() {
    static CSystemClock clock;
    return clock;
}

std::string FormatLocalTime(const char* pattern, int64_t when) {
    std::time_t t = static_cast<std::time_t>(when);
    std::tm local{};
#ifdef _WIN32
    if (localtime_s(&local, &t) != 0) return std::string();
#else
    if (localtime_r(&t, &local) == nullptr) return std::string();
#endif
    char buffer[256];
    const size_t n = std::strftime(buffer, sizeof buffer, pattern, &local);
    return std::string(buffer, n);
}

}  // namespace plat
