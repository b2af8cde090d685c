// The listing line being built while the token scanner reads a source line, the line
// counters and levels shown with it, and the step that hands the finished line on.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string_view>

#include "params/param_block.h"
#include "params/pstr.h"
#include "scanner/core/justified.h"
#include "scanner/core/long_text.h"

namespace kaldo {

struct Scan;

constexpr int MaxIncludeDepth = 8;
constexpr int DiagramColumns = 8;

// A source line whole with its prefix columns, automatic and active-routine comments.
using ListingText = LongText<MaxSourceLine + 256>;
using OverprintText = PStr<132>;

// Where the listing line goes above the lexer: the finished line to the listing, and
// each identifier word to the hypertext capture when there is one.
struct ListingLineSink {
    // The end of a source line: the prefix columns, the write through the paging writer,
    // the line counters, and the switch to a pending include file.
    virtual void FlushLine(Scan& scan) = 0;
    // The identifier just read, for the hypertext listing (called only when it is captured).
    virtual void HtmlWord(Scan& scan) = 0;

protected:
    ~ListingLineSink() = default;
};

struct ListingState {
    // Set by whoever stores the records; kept when the record is reset.
    ListingLineSink* sink = nullptr;
    // --- the line being built (cleared after every flush)
    ListingText ListingLine{};
    // The characters taken from the source line since the last write, which the listing
    // shows as they stand there: copied into ListingLine at once before anything else is
    // written to it or it is read (a run of blanks, symbols and words as written costs
    // one copy instead of one per token).
    const char* spanStart = nullptr;
    std::uint16_t spanLength = 0;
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

// Copies the source characters taken since the last write into the listing line.
void WriteListedSpan(ListingState& l);

// The source line's characters [from, from + n) are listed as they stand: joined to the
// span taken before them when they follow it in the line, and copied with it later.
inline void ListSourceText(ListingState& l, const char* from, std::size_t n) {
    if (from != l.spanStart + l.spanLength) {
        if (l.spanLength != 0) WriteListedSpan(l);
        l.spanStart = from;
    }
    l.spanLength = static_cast<std::uint16_t>(l.spanLength + n);
}

// The listing line as built so far.
std::string_view ListingLineText(Scan& scan);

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
// The same for a word as written, which is cased as `mode` says where it lands in the line.
void AppendListedWord(Scan& scan, std::string_view written, CaseMode mode, bool reserved);

// The end of a source line: the prefix columns and the active-routine comment, the write
// through the paging writer (wrapped on the printer), the line counters and the status
// window's line numbers, and the switch to a pending include file (through the sink).
void FlushLine(Scan& scan);

}  // namespace kaldo
