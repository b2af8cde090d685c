// Code page 437, the character set of the screen and of the listing, mapped to Unicode
// for showing on a terminal and in test dumps.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kaldo {

// The Unicode character shown for each code page 437 byte. The control range 1..31 and
// 127 carry their screen glyphs (smileys, arrows, house); byte 0 shows as a blank.
extern const std::array<char32_t, 256> Cp437Table;

inline char32_t Cp437ToUnicode(std::uint8_t c) { return Cp437Table[c]; }

// The code page 437 byte showing u, or -1 when there is none (the blank of byte 0 maps
// to 32, not 0).
int UnicodeToCp437(char32_t u);

// Appends the UTF-8 form of one Unicode character.
void AppendUtf8(std::string& out, char32_t u);

// The whole text, byte by byte, as UTF-8.
std::string Cp437ToUtf8(std::string_view text);

}  // namespace kaldo
