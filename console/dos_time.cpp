#include "console/dos_time.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>

namespace kaldo {
namespace {

constexpr std::array<std::string_view, 12> MonthNames = {
    "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
static_assert(MonthNames.size() == 12);

// Month 1..12; a damaged date word may hold 0 or 13..15.
std::string_view MonthName(int month) {
    return month >= 1 && month <= 12 ? MonthNames[month - 1] : std::string_view("???");
}

struct TwelveHour {
    int hour;
    const char* half;
};

TwelveHour ToTwelveHour(int hour, int minute, int second) {
    // Exactly 12:00:00 stays in the AM half and 12:00:01 is the first PM time; hour 0 shows as 12
    // and hour 13 as 1.
    bool pm = hour > 12 || (hour == 12 && (minute != 0 || second != 0));
    int shown = hour > 12 ? hour - 12 : (hour == 0 ? 12 : hour);
    return {shown, pm ? "PM" : "AM"};
}

// 0..99 as two characters, the first `lead` below 10 (%2d with ' ', %02d with '0').
char* PutTwo(char* p, int v, char lead) {
    p[0] = v >= 10 ? static_cast<char>('0' + v / 10) : lead;
    p[1] = static_cast<char>('0' + v % 10);
    return p + 2;
}
bool TwoDigits(int v) { return v >= 0 && v <= 99; }
char* PutText(char* p, std::string_view text) {
    for (char c : text) *p++ = c;
    return p;
}

constexpr std::uint16_t FirstDosDate = (0 << 9) | (1 << 5) | 1;      // Jan 1, 1980
constexpr std::uint16_t LastDosDate = (127 << 9) | (12 << 5) | 31;   // Dec 31, 2107
constexpr std::uint16_t LastDosTime = (23 << 11) | (59 << 5) | 29;   // 23:59:58

}  // namespace

DosStamp ToDosStamp(const std::tm& t) {
    int year = t.tm_year + 1900;
    // The year has seven bits counted from 1980, so an offset of 0..127 is all it can hold; dates
    // outside become the nearest end of the range.
    if (year < 1980) return {FirstDosDate, 0};
    if (year > 2107) return {LastDosDate, LastDosTime};
    // Fields are clamped before packing, since an oversized one would spill into its neighbour. A
    // leap second of 60 becomes 59 and is stored as 29.
    int month = std::clamp(t.tm_mon + 1, 1, 12);
    int day = std::clamp(t.tm_mday, 1, 31);
    int hour = std::clamp(t.tm_hour, 0, 23);
    int minute = std::clamp(t.tm_min, 0, 59);
    int second = std::clamp(t.tm_sec, 0, 59);
    // Seconds are kept in steps of two. Mar 15, 1994 13:45:31 packs as 7168 + 96 + 15 = 7279 and
    // 26624 + 1440 + 15 = 28079, which reads back as 13:45:30.
    return {static_cast<std::uint16_t>(((year - 1980) << 9) | (month << 5) | day),
            static_cast<std::uint16_t>((hour << 11) | (minute << 5) | (second / 2))};
}

std::optional<DosStamp> FileDosStamp(const std::string& hostPath) {
    struct stat st;
    if (::stat(hostPath.c_str(), &st) != 0) return std::nullopt;
    return DosStampOf(st.st_mtime);
}

std::optional<DosStamp> DosStampOf(std::time_t modified) {
    std::tm local{};
    if (!::localtime_r(&modified, &local)) return std::nullopt;
    return ToDosStamp(local);
}

// The texts below are written a field at a time (they are made for every file of a
// batch); values outside the fields' usual widths go through the library's formatting.
std::string RunDateText(const std::tm& t) {
    char buf[32];
    const int year = t.tm_year + 1900;
    // PutTwo is right only for 0..99, and a year up to 9999 splits into two such halves: 1994
    // gives 19 and 94.
    if (!TwoDigits(t.tm_mday) || year < 0 || year > 9999) {
        std::snprintf(buf, sizeof buf, "%.3s%3d, %04d", MonthName(t.tm_mon + 1).data(), t.tm_mday, year);
        return buf;
    }
    char* p = PutText(buf, MonthName(t.tm_mon + 1));
    *p++ = ' ';
    p = PutTwo(p, t.tm_mday, ' ');
    p = PutText(p, ", ");
    p = PutTwo(PutTwo(p, year / 100, '0'), year % 100, '0');
    return std::string(buf, p);
}

std::string RunTimeText(const std::tm& t) {
    TwelveHour h = ToTwelveHour(t.tm_hour, t.tm_min, t.tm_sec);
    char buf[32];
    if (!TwoDigits(h.hour) || !TwoDigits(t.tm_min) || !TwoDigits(t.tm_sec)) {
        std::snprintf(buf, sizeof buf, "%2d:%02d:%02d %s", h.hour, t.tm_min, t.tm_sec, h.half);
        return buf;
    }
    char* p = PutTwo(buf, h.hour, ' ');
    *p++ = ':';
    p = PutTwo(p, t.tm_min, '0');
    *p++ = ':';
    p = PutTwo(p, t.tm_sec, '0');
    *p++ = ' ';
    p = PutText(p, h.half);
    return std::string(buf, p);
}

std::string FileDateTimeText(DosStamp stamp) {
    // Every field of a date and time word fits its width: the year is 1980..2107, the
    // others at most 63.
    const int year = (stamp.date >> 9) + 1980;
    const int month = (stamp.date >> 5) & 0x0F;
    const int day = stamp.date & 0x1F;
    const int hour = stamp.time >> 11;
    const int minute = (stamp.time >> 5) & 0x3F;
    const int second = 2 * (stamp.time & 0x1F);
    // A damaged time word can hold hour 31, which shows as 19, still two characters; minutes reach
    // 63 and seconds 62.
    const TwelveHour h = ToTwelveHour(hour, minute, second);
    char buf[48];
    char* p = PutText(buf, MonthName(month));
    *p++ = ' ';
    p = PutTwo(p, day, ' ');
    p = PutText(p, ", ");
    p = PutTwo(PutTwo(p, year / 100, '0'), year % 100, '0');
    p = PutText(p, "   ");
    p = PutTwo(p, h.hour, ' ');
    *p++ = ':';
    p = PutTwo(p, minute, '0');
    *p++ = ':';
    p = PutTwo(p, second, '0');
    *p++ = ' ';
    p = PutText(p, h.half);
    return std::string(buf, p);
}

}  // namespace kaldo
