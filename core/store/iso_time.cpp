/*
 * Reads the system clock in milliseconds and formats such values as UTC text.
 */
#include "store/iso_time.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace vesko::store {

std::int64_t IsoTime::nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string IsoTime::format(std::int64_t epochMs)
{
    std::int64_t seconds = epochMs / 1000;
    std::int64_t millis = epochMs % 1000;
    // Division truncates toward zero, so times before 1970 need a borrow: -1 gives 0 s and -1 ms,
    // corrected to -1 s and 999 ms, or 23:59:59.999 on 1969-12-31.
    if (millis < 0) {
        millis += 1000;
        seconds -= 1;
    }
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                  static_cast<int>(millis));
    return buffer;
}

} // namespace vesko::store
