// The listing line being built while the token scanner reads a source line, the line
// counters and levels shown with it, and the step that hands the finished line on.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string_view>

#include "params/pstr.h"
#include "scanner/lexer/long_text.h"

namespace kaldo {

// n right-justified in `width` characters (more when it needs more), as "%*ld" writes it,
// built at the end of `buf`; returns the text.
inline std::string_view JustifiedNumber(long n, int width, char (&buf)[24]) {
    char* const end = buf + sizeof buf;
    char* p = end;
    unsigned long v = n < 0 ? 0ul - static_cast<unsigned long>(n) : static_cast<unsigned long>(n);
    do {
        *--p = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    if (n < 0) *--p = '-';
    for (long pad = width - (end - p); pad > 0 && p > buf; --pad) *--p = ' ';
    return std::string_view(p, static_cast<std::size_t>(end - p));
}

// n right-justified in `width` columns from `at` (wider when it needs more), as "%*u"
// writes it, two digits at a time; returns the end. The width is at most 8, and the 8
// bytes from `at` may all be written (blanks past the number).
inline char* PutJustified(char* at, std::uint16_t n, std::size_t width) {
    static constexpr char Pairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    const std::size_t digits = n < 10 ? 1 : n < 100 ? 2 : n < 1000 ? 3 : n < 10000 ? 4 : 5;
    const std::size_t size = digits > width ? digits : width;
    std::memcpy(at, "        ", 8);  // the blanks in front; the digits overwrite the rest
    char* p = at + size;
    unsigned v = n;
    for (; v >= 100; v /= 100) {
        p -= 2;
        std::memcpy(p, Pairs + 2 * (v % 100), 2);
    }
    if (v >= 10)
        std::memcpy(p - 2, Pairs + 2 * v, 2);
    else
        p[-1] = static_cast<char>('0' + v);
    return at + size;
}

// n right-justified in `width` characters at the end of `out` (what does not fit is dropped).
template <std::size_t N>
void AppendJustified(PStr<N>& out, long n, int width) {
    char buf[24];
    out.append(JustifiedNumber(n, width, buf));
}

struct Scan;

constexpr int MaxIncludeDepth = 8;
constexpr int DiagramColumns = 8;

// A source line whole with its prefix columns, automatic and active-routine comments.
using ListingText = LongText<MaxSourceLine + 256>;
using OverprintText = PStr<132>;

struct ListingState {
    // --- the line being built (cleared after every flush)
    ListingText ListingLine{};
    OverprintText EmboldLine1{};  // printer overprint: the reserved words struck again
    OverprintText EmboldLine2{};  // printer overprint: underscores under the reserved words

    // --- the characters that code page 437 lacks, in the order their stand-ins (the byte
    // Unmapped) were put in the line: the writer puts them back in that order.
    std::unique_ptr<char32_t[]> unmapped;  // MaxSourceLine of them, made when first needed
    std::uint16_t unmappedCount = 0;
    std::uint16_t unmappedNext = 0;  // the next one the writer takes

    // --- counters and levels
    std::uint16_t MainLineNumber = 1;
    std::uint16_t IncludeLineNumber[MaxIncludeDepth + 1] = {};  // [1..8]
    std::uint16_t LevelLineNumber[16] = {};
    std::uint32_t ListedLineCount = 0;
    std::uint8_t LineLexicalLevel = 1;
    std::uint8_t LineBlockLevel = 0;

    // --- block diagram
    std::uint8_t DiagramDepth = 0;
    bool BlockOpened[DiagramColumns + 2] = {};  // [1..8], 0 and 9 kept clear
    bool BlockClosed[DiagramColumns + 2] = {};

    // When set, finished source lines go here as they were built (no prefix columns, no
    // page layout), and so do the lines of a source-error report, instead of the paging
    // writer: for tests of the token scanner and the parser. Normally empty.
    std::function<void(std::string_view line)> lineSink;
};

// Resets the line and counters for a new file's scan (keeps the line sink).
void ResetListingLine(Scan& scan);

// Appends text to the listing line (what does not fit is dropped).
void AppendListing(Scan& scan, std::string_view text);
void AppendListingChar(Scan& scan, char c);
// The character that the stand-in about to be appended stands for.
void NoteUnmapped(Scan& scan, char32_t u);
// The character for the next stand-in written, or 0 when none is recorded (the stand-in
// then stands for itself).
char32_t TakeUnmapped(Scan& scan);

// Appends a word in its listed form; a reserved word is also set in the overprint lines
// as the embolding option asks.
void AppendListedWord(Scan& scan, std::string_view casedWord, bool reserved);
void AppendListedWord(Scan& scan, const PStr<63>& casedWord, bool reserved);

// The end of a source line: the prefix columns and the active-routine comment, the write
// through the paging writer (wrapped on the printer), the line counters and the status
// window's line numbers, and the switch to a pending include file (source_listing.cpp).
void FlushLine(Scan& scan);

}  // namespace kaldo
