// platform/Clock.h — wall-clock time as seconds since 1970 (UTC), behind an interface so that the
// 25-day rule, the timers and the time stamps can be tested with a clock the test moves.
#pragma once
#include <cstdint>
#include <string>

namespace plat {

class IClock {
public:
    virtual ~IClock() = default;
    virtual int64_t Now() const = 0;
};

// The system's clock. Any thread.
class CSystemClock : public IClock {
public:
    int64_t Now() const override;
};
IClock& SystemClock();

// strftime of the local time at `when` (the C runtime's local time); empty when it fails.
std::string FormatLocalTime(const char* pattern, int64_t when);

}  // namespace plat
