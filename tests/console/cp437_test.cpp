/*
 * Checks the code page 437 conversions in both directions: single bytes to Unicode against known
 * pairs, a round trip through both functions, and whole strings to UTF-8.
 */
#include "console/cp437.h"

#include <gtest/gtest.h>

namespace kaldo {
namespace {

TEST(Cp437, SpotChecks) {
    const std::pair<int, char32_t> cases[] = {
        {0x00, U' '},     {0x01, U'\u263A'}, {0x18, U'\u2191'}, {0x19, U'\u2193'}, {0x1A, U'\u2192'},
        {0x1B, U'\u2190'}, {'A', U'A'},     {0x7F, U'\u2302'}, {0x80, U'\u00C7'}, {0x82, U'\u00E9'},
        {0x9C, U'\u00A3'}, {0xB0, U'\u2591'}, {0xB3, U'\u2502'}, {0xBA, U'\u2551'}, {0xC4, U'\u2500'},
        {0xC9, U'\u2554'}, {0xBB, U'\u2557'}, {0xC8, U'\u255A'}, {0xBC, U'\u255D'}, {0xCD, U'\u2550'},
        {0xDA, U'\u250C'}, {0xBF, U'\u2510'}, {0xC0, U'\u2514'}, {0xD9, U'\u2518'}, {0xDB, U'\u2588'},
        {0xE1, U'\u00DF'}, {0xE3, U'\u03C0'}, {0xF8, U'\u00B0'}, {0xFE, U'\u25A0'}, {0xFF, U'\u00A0'},
    };
    // The byte is held as an int so that a failure prints its number, not a raw character.
    for (auto [byte, u] : cases) EXPECT_EQ(Cp437ToUnicode(static_cast<std::uint8_t>(byte)), u) << byte;
}

// Byte 0 is left out because it maps to a blank, as the pairs above show, and so cannot be told
// from 0x20 on the way back.
TEST(Cp437, EveryByteAboveTheBlankMapsBackToItself) {
    for (int c = 1; c < 256; ++c) EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(static_cast<std::uint8_t>(c))), c) << c;
    EXPECT_EQ(UnicodeToCp437(U'\u20AC'), -1);
}

TEST(Cp437, TextToUtf8) {
    EXPECT_EQ(Cp437ToUtf8("\xC9\xCD\xBB Caf\x82"), "╔═╗ Café");
    EXPECT_EQ(Cp437ToUtf8(""), "");
}

}  // namespace
}  // namespace kaldo
