// A broken-down local time: a clock that listings read, or a file time to set.
#pragma once

#include <ctime>

namespace kaldo::test {

// The given calendar date (month 1 to 12) and local time of day, summer time left for
// mktime to decide.
inline std::tm ClockReading(int year, int month, int day, int hour, int minute, int second) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_isdst = -1;
    return t;
}

}  // namespace kaldo::test
