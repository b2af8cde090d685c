// Numbers in the listing's columns are written as "%*ld" writes them.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "scanner/lexer/listing_line.h"

namespace kaldo {
namespace {

// Expected text comes from snprintf for the same width and number. At width 6, 65535 gets one
// leading blank, while -2147483648 has 11 characters and must come out whole, since a width pads
// but never cuts.
TEST(JustifiedNumber, WritesWhatPrintfWrites) {
    const long numbers[] = {0, 7, -7, 42, 999, 1000, 65535, -65535, 123456789, -2147483648L};
    const int widths[] = {0, 1, 2, 3, 5, 6, 12};
    for (long n : numbers) {
        for (int width : widths) {
            char expected[32];
            const int k = std::snprintf(expected, sizeof expected, "%*ld", width, n);
            char buf[24];
            EXPECT_EQ(std::string(JustifiedNumber(n, width, buf)), std::string(expected, static_cast<std::size_t>(k)))
                << n << " in " << width;
        }
    }
}

}  // namespace
}  // namespace kaldo
