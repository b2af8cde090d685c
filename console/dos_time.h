// DOS date and time words and the date and time texts of listing headers and file
// reports.
//
// Twelve-hour rule: the time is PM when the hour is above 12, or is 12 and the minutes
// and seconds are not both 0; a PM hour above 12 is shown less 12, an hour of 12 stays
// 12, an hour of 0 is shown as 12 (AM). Noon exactly is "12:00:00 AM".
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

namespace kaldo {

// date: (year - 1980) << 9 | month << 5 | day; time: hour << 11 | minute << 5 | second / 2.
struct DosStamp {
    std::uint16_t date;
    std::uint16_t time;
};

// A broken-down local time as DOS words. Years outside 1980..2107 (the range a DOS
// date holds) are clamped to its first or last second.
DosStamp ToDosStamp(const std::tm& t);

// A file's modification time as local DOS date and time words; nullopt when the file
// cannot be examined.
std::optional<DosStamp> FileDosStamp(const std::string& hostPath);
// The same for a modification time already read.
std::optional<DosStamp> DosStampOf(std::time_t modified);
// Whether two file times (as stat gives them) are the same to the nanosecond.
inline bool SameFileTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// "Dec 21, 1990", "Dec  5, 1990": 12 characters.
std::string RunDateText(const std::tm& t);
// " 9:05:07 AM": 11 characters.
std::string RunTimeText(const std::tm& t);
// "Dec  5, 1990    9:05:06 PM": 26 characters.
std::string FileDateTimeText(DosStamp stamp);

}  // namespace kaldo
