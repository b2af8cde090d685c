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

// A listing character as UTF-8 (at most 3 bytes): the character of bytes 128..255 and of
// ASCII, while the control bytes 0..31 and 127 stay themselves (tabs, line ends, form
// feeds and the control characters of the text go out as they came in).
struct Utf8Code {
    char bytes[3];
    std::uint8_t size;
};
extern const std::array<Utf8Code, 256> Cp437Utf8Table;

// The code page 437 byte 128..255 showing u, or -1: a character read from a UTF-8 text
// becomes such a byte; ASCII is itself, and the glyphs of the control bytes are not
// taken for them (the byte would act as a control character).
int UnicodeToCp437High(char32_t u);

// Whether text holds a byte of 128 or more, and whether it is valid UTF-8 throughout,
// checked a piece at a time (a character may span two pieces).
class Utf8Check {
public:
    void Add(const char* p, std::size_t n);
    bool Valid() const { return valid_ && need_ == 0; }
    // A byte so far is not UTF-8 (a character still incomplete is not).
    bool Failed() const { return !valid_; }
    bool NonAscii() const { return nonAscii_; }

private:
    bool valid_ = true, nonAscii_ = false;
    std::uint8_t need_ = 0;       // continuation bytes still due
    std::uint8_t lo_ = 0x80, hi_ = 0xBF;  // the range of the next continuation byte
};

// Decodes the UTF-8 character at p (valid, at most n bytes); returns its length.
std::size_t DecodeUtf8(const char* p, std::size_t n, char32_t& u);

// Whether the locale's character set (setlocale(LC_CTYPE, "") done once) is UTF-8.
bool LocaleIsUtf8();

}  // namespace kaldo
