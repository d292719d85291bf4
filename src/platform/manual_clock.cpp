#include "platform/manual_clock.h"

#include <ctime>

namespace tarvolin {

LocalTime ManualClock::localTime() {
    // Calendar arithmetic through timegm/gmtime_r on the start time, so day, month and weekday
    // roll over correctly when a simulated show passes midnight.
    std::tm tm{};
    tm.tm_year = start_.year - 1900;
    tm.tm_mon = start_.month - 1;
    tm.tm_mday = start_.day;
    tm.tm_hour = start_.hour;
    tm.tm_min = start_.minute;
    tm.tm_sec = start_.second;
    const std::int64_t ns = nanoseconds();
    const std::int64_t totalMs = start_.millisecond + ns / 1'000'000;
    std::time_t base = timegm(&tm) + static_cast<std::time_t>(totalMs / 1000);
    std::tm out{};
    gmtime_r(&base, &out);
    LocalTime t;
    t.year = out.tm_year + 1900;
    t.month = out.tm_mon + 1;
    t.day = out.tm_mday;
    t.weekday = out.tm_wday;
    t.hour = out.tm_hour;
    t.minute = out.tm_min;
    t.second = out.tm_sec;
    t.millisecond = static_cast<int>(totalMs % 1000);
    return t;
}

}  // namespace tarvolin
