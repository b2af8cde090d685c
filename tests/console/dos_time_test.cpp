/*
 * Checks the date and time texts for a run, made from std::tm, and for a file, made from a packed
 * DosStamp. Fixed examples pin the twelve-hour rule, the padding, the clamping of years and
 * damaged months. A second group compares the functions with snprintf formats over every 16-bit
 * date word and time word. The last test takes a stamp from a real file whose modification time it
 * has set.
 */
#include "console/dos_time.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>

#include <gtest/gtest.h>

#include "dos_test_support.h"
#include "tests/support/clock_reading.h"

namespace kaldo {
namespace {

// Arguments are year, month from 1, day, hour, minute and second.
constexpr auto At = test::ClockReading;

TEST(DateTimeTexts, TwelveHourRule) {
    // The file text keeps seconds in steps of 2, so 12:00:01 is 12:00:00 there.
    struct Case {
        int h, m, s;
        const char* runTime;
        const char* fileTime;
    };
    // Exact noon counts as AM and PM starts one second later. So 12:00:01 is PM as a run time but
    // AM as a file time, once its second has been rounded down to 0.
    const Case cases[] = {
        {0, 0, 0, "12:00:00 AM", "12:00:00 AM"},   {0, 15, 2, "12:15:02 AM", "12:15:02 AM"},
        {9, 5, 7, " 9:05:07 AM", " 9:05:06 AM"},   {11, 59, 59, "11:59:59 AM", "11:59:58 AM"},
        {12, 0, 0, "12:00:00 AM", "12:00:00 AM"},  {12, 0, 1, "12:00:01 PM", "12:00:00 AM"},
        {12, 0, 2, "12:00:02 PM", "12:00:02 PM"},  {12, 30, 0, "12:30:00 PM", "12:30:00 PM"},
        {13, 0, 0, " 1:00:00 PM", " 1:00:00 PM"},  {23, 59, 59, "11:59:59 PM", "11:59:58 PM"},
    };
    for (const Case& c : cases) {
        std::tm t = At(1990, 12, 21, c.h, c.m, c.s);
        EXPECT_EQ(RunTimeText(t), c.runTime);
        // Three spaces separate the date from the time, and an hour below 10 brings a fourth
        // through its own padding.
        EXPECT_EQ(FileDateTimeText(ToDosStamp(t)), std::string("Dec 21, 1990   ") + c.fileTime);
    }
}

TEST(DateTimeTexts, Dates) {
    struct Case {
        std::tm t;
        const char* runDate;
        const char* file;
    };
    // The last case is the highest year a stamp can hold: seven bits of year give 1980 + 127 =
    // 2107.
    const Case cases[] = {
        {At(1990, 12, 21, 9, 5, 7), "Dec 21, 1990", "Dec 21, 1990    9:05:06 AM"},
        {At(1990, 12, 5, 21, 5, 7), "Dec  5, 1990", "Dec  5, 1990    9:05:06 PM"},
        {At(2024, 1, 1, 0, 0, 0), "Jan  1, 2024", "Jan  1, 2024   12:00:00 AM"},
        {At(2107, 12, 31, 23, 59, 59), "Dec 31, 2107", "Dec 31, 2107   11:59:58 PM"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RunDateText(c.t), c.runDate);
        EXPECT_EQ(FileDateTimeText(ToDosStamp(c.t)), c.file);
    }
}

TEST(DateTimeTexts, DosStampOutsideItsYearsIsClampedNotWrapped) {
    // A date before 1980 becomes the very first stamp and one after 2107 the very last, with the
    // month, day and time replaced too, not just the year.
    EXPECT_EQ(FileDateTimeText(ToDosStamp(At(1970, 1, 1, 0, 0, 0))), "Jan  1, 1980   12:00:00 AM");
    EXPECT_EQ(FileDateTimeText(ToDosStamp(At(2200, 6, 1, 8, 0, 0))), "Dec 31, 2107   11:59:58 PM");
    DosStamp s = ToDosStamp(At(1991, 3, 4, 5, 6, 8));
    // The year is counted from 1980, so 1991 is stored as 11 above bit 9, with month 3 above bit 5
    // and day 4 in the low five bits.
    EXPECT_EQ(s.date, (11 << 9) | (3 << 5) | 4);
    // Seconds are stored halved: 8 becomes 4.
    EXPECT_EQ(s.time, (5 << 11) | (6 << 5) | 4);
}

TEST(DateTimeTexts, DamagedMonthDoesNotReadPastTheNames) {
    // The month field has four bits, so a stamp can hold 0 and 13 to 15 although they name no
    // month.
    for (int month : {0, 13, 15}) {
        DosStamp damaged{static_cast<std::uint16_t>((10 << 9) | (month << 5) | 1), 0};
        EXPECT_EQ(FileDateTimeText(damaged), "???  1, 1990   12:00:00 AM") << month;
    }
}

// The texts written field by field against the printf formats they stand for: every
// date word and every time word, and run dates and times with fields past their widths.
TEST(DateTimeTexts, SameAsTheirFormats) {
    // Sixteen entries, one for each value of a four-bit month, so a masked index cannot leave the
    // table.
    static const char* const Months[] = {"???", "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul",
                                         "Aug", "Sep", "Oct", "Nov", "Dec", "???", "???", "???"};
    // Returns the half of the day and puts the hour to print in shown: 0 gives 12, 12 stays 12 and
    // 13 gives 1.
    auto twelve = [](int hour, int minute, int second, int& shown) {
        const bool pm = hour > 12 || (hour == 12 && (minute != 0 || second != 0));
        shown = hour > 12 ? hour - 12 : (hour == 0 ? 12 : hour);
        return pm ? "PM" : "AM";
    };
    auto fileText = [&](DosStamp d) {
        const int hour = d.time >> 11, minute = (d.time >> 5) & 0x3F, second = 2 * (d.time & 0x1F);
        int shown = 0;
        const char* half = twelve(hour, minute, second, shown);
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.3s %2d, %04d   %2d:%02d:%02d %s", Months[(d.date >> 5) & 0x0F],
                      d.date & 0x1F, (d.date >> 9) + 1980, shown, minute, second, half);
        return std::string(buf);
    };
    // The counter is wider than 16 bits, because a 16-bit one would wrap to 0 after 0xFFFF and
    // never end the loop. Each word is tried as a date with the time fixed at 13:04:06, and as a
    // time with the date fixed at March 7, 1990.
    for (unsigned w = 0; w <= 0xFFFF; ++w) {
        const DosStamp byDate{static_cast<std::uint16_t>(w), static_cast<std::uint16_t>((13 << 11) | (4 << 5) | 3)};
        const DosStamp byTime{static_cast<std::uint16_t>((10 << 9) | (3 << 5) | 7), static_cast<std::uint16_t>(w)};
        ASSERT_EQ(FileDateTimeText(byDate), fileText(byDate)) << w;
        ASSERT_EQ(FileDateTimeText(byTime), fileText(byTime)) << w;
    }
    const int years[] = {-1901, -1, 0, 7, 99, 100, 999, 1980, 2026, 9999, 10000, 123456};
    const int days[] = {-5, 0, 1, 9, 10, 31, 99, 100, 1000};
    for (int year : years) {
        for (int day : days) {
            std::tm t{};
            t.tm_year = year - 1900;
            // The month is taken from the day so that bad ones turn up as well: day 31 gives 15,
            // and (15 + 1) & 15 selects entry 0, the question marks.
            t.tm_mon = day & 15;
            t.tm_mday = day;
            char buf[64];
            // The day is three wide with no space before it, unlike the file text. Day 9 looks the
            // same in both, but day 100 here touches the month name.
            std::snprintf(buf, sizeof buf, "%.3s%3d, %04d", Months[(t.tm_mon + 1) & 15], day, year);
            EXPECT_EQ(RunDateText(t), buf) << year << " " << day;
        }
    }
    // Fields beyond the clock are printed as they are: 60 seconds stay 60, and hour 125 shows as
    // 113 PM.
    const int clock[][3] = {{0, 0, 0}, {9, 5, 7}, {12, 0, 1}, {23, 59, 60}, {11, 100, 5}, {3, 4, -1}, {125, 0, 0}};
    for (const auto& c : clock) {
        std::tm t{};
        t.tm_hour = c[0];
        t.tm_min = c[1];
        t.tm_sec = c[2];
        int shown = 0;
        const char* half = twelve(c[0], c[1], c[2], shown);
        char buf[64];
        std::snprintf(buf, sizeof buf, "%2d:%02d:%02d %s", shown, c[1], c[2], half);
        EXPECT_EQ(RunTimeText(t), buf) << c[0] << ":" << c[1] << ":" << c[2];
    }
}

TEST(DateTimeTexts, FileDosStampIsTheLocalModificationTime) {
    testing::ScratchTree tree;
    std::string file = tree.File("main.pas");
    std::tm when = At(1990, 12, 5, 21, 5, 7);
    std::time_t secs = std::mktime(&when);
    // The two entries are the access time and the modification time.
    timespec times[2] = {{secs, 0}, {secs, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    std::optional<DosStamp> stamp = FileDosStamp(file);
    ASSERT_TRUE(stamp);
    EXPECT_EQ(FileDateTimeText(*stamp), "Dec  5, 1990    9:05:06 PM");
    // A file that does not exist gives no stamp rather than a default date.
    EXPECT_FALSE(FileDosStamp(tree.Path("missing.pas")));
}

}  // namespace
}  // namespace kaldo
