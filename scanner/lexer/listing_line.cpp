/*
 * Builds the listing line from spans of source text, held as pointer and length, and from text
 * appended directly. The local helper Line copies a waiting span before it hands out the line,
 * which keeps the characters in order. Overprint lines are filled alongside at matching columns,
 * and the finished line goes to the sink.
 */
#include "scanner/lexer/listing_line.h"

#include <algorithm>
#include <cstring>

#include "scanner/core/scan.h"
#include "scanner/lexer/case_word.h"

namespace kaldo {

// Assigning a fresh ListingState would drop the sinks and the buffer, so they are moved out and
// put back. The buffer's old contents don't matter, since both its counters return to 0.
void ResetListingLine(Scan& scan) {
    ListingState& l = scan.listing;
    auto lineSink = std::move(l.lineSink);
    ListingLineSink* const sink = l.sink;
    auto unmapped = std::move(l.unmapped);  // kept for the run's files
    l = ListingState{};
    l.lineSink = std::move(lineSink);
    l.sink = sink;
    l.unmapped = std::move(unmapped);
    l.LevelLineNumber[1] = 1;
}

void WriteListedSpan(ListingState& l) {
    l.ListingLine.append(std::string_view(l.spanStart, l.spanLength));
    l.spanLength = 0;
}

namespace {
// The listing line with the span taken so far written into it.
ListingText& Line(Scan& scan) {
    ListingState& l = scan.listing;
    if (l.spanLength != 0) WriteListedSpan(l);
    return l.ListingLine;
}
}  // namespace

std::string_view ListingLineText(Scan& scan) { return Line(scan).view(); }

void AppendListing(Scan& scan, std::string_view text) { Line(scan).append(text); }

void AppendListingChar(Scan& scan, char c) { Line(scan).push_back(c); }

// The buffer starts uninitialised: only the slots below unmappedCount hold characters.
void NoteUnmapped(Scan& scan, char32_t u) {
    ListingState& l = scan.listing;
    if (!l.unmapped) l.unmapped = std::make_unique_for_overwrite<char32_t[]>(MaxSourceLine);
    if (l.unmappedCount < MaxSourceLine) l.unmapped[l.unmappedCount++] = u;
}

char32_t TakeUnmapped(Scan& scan) {
    ListingState& l = scan.listing;
    return l.unmappedNext < l.unmappedCount ? l.unmapped[l.unmappedNext++] : 0;
}

namespace {

// A reserved word listed at column `at`: set in the overprint lines as the embolding
// option asks.
void Embold(Scan& scan, std::size_t at, std::string_view word) {
    ListingState& l = scan.listing;
    const EmboldMode mode = scan.Params.reservedWordEmbolding;
    if (mode == EmboldMode::DStrike || mode == EmboldMode::DblULn) {
        // Padding first puts the word under its own column: for BEGIN at column 4, EmboldLine2 is
        // padded to 4 and then gets five underscores.
        l.EmboldLine1.padTo(at);
        l.EmboldLine1.append(word);
    }
    if (mode == EmboldMode::ULine || mode == EmboldMode::DblULn) {
        l.EmboldLine2.padTo(at);
        for (std::size_t i = 0; i < word.size(); ++i) l.EmboldLine2.push_back('_');
    }
}

}  // namespace

void AppendListedWord(Scan& scan, std::string_view word, bool reserved) {
    ListingText& line = Line(scan);
    // The size is read before the append, while it is still the column where the word will start.
    if (reserved) Embold(scan, line.size(), word);
    line.append(word);
}

void AppendListedWord(Scan& scan, std::string_view written, CaseMode mode, bool reserved) {
    ListingText& line = Line(scan);
    const std::size_t at = line.size();
    line.append(written);
    // Cases only what was appended; the length comes from the line, not from the word, because
    // append drops what does not fit.
    CaseText(mode, line.s + at, line.size() - at);
    if (reserved && scan.Params.reservedWordEmbolding != EmboldMode::Off) [[unlikely]]
        Embold(scan, at, line.view().substr(at));
}

void FlushLine(Scan& scan) {
    // Called for its effect: a span still waiting must be in ListingLine before the sink uses it.
    Line(scan);
    scan.listing.sink->FlushLine(scan);
}

}  // namespace kaldo
