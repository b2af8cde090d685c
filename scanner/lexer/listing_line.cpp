#include "scanner/lexer/listing_line.h"

#include <algorithm>
#include <cstring>

#include "scanner/core/scan.h"

namespace kaldo {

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

void AppendListing(Scan& scan, std::string_view text) {
    scan.listing.ListingLine.append(text);
}

void AppendListingChar(Scan& scan, char c) {
    scan.listing.ListingLine.push_back(c);
}

void NoteUnmapped(Scan& scan, char32_t u) {
    ListingState& l = scan.listing;
    if (!l.unmapped) l.unmapped = std::make_unique_for_overwrite<char32_t[]>(MaxSourceLine);
    if (l.unmappedCount < MaxSourceLine) l.unmapped[l.unmappedCount++] = u;
}

char32_t TakeUnmapped(Scan& scan) {
    ListingState& l = scan.listing;
    return l.unmappedNext < l.unmappedCount ? l.unmapped[l.unmappedNext++] : 0;
}

void AppendListedWord(Scan& scan, const PStr<63>& word, bool reserved) {
    ListingText& line = scan.listing.ListingLine;
    const std::size_t at = line.size();
    const EmboldMode mode = scan.Params.reservedWordEmbolding;
    const bool overprint = reserved && (mode == EmboldMode::DStrike || mode == EmboldMode::DblULn ||
                                        mode == EmboldMode::ULine);
    if (overprint || at + word.Capacity > line.Capacity) return AppendListedWord(scan, word.view(), reserved);
    // The word's whole storage at once; what lies past its length is past the line's too.
    std::memcpy(line.s + at, word.s, word.Capacity);
    line.len = static_cast<std::uint16_t>(at + word.size());
}

void AppendListedWord(Scan& scan, std::string_view word, bool reserved) {
    ListingState& l = scan.listing;
    if (reserved) {
        const EmboldMode mode = scan.Params.reservedWordEmbolding;
        const std::size_t at = l.ListingLine.size();
        if (mode == EmboldMode::DStrike || mode == EmboldMode::DblULn) {
            l.EmboldLine1.padTo(at);
            l.EmboldLine1.append(word);
        }
        if (mode == EmboldMode::ULine || mode == EmboldMode::DblULn) {
            l.EmboldLine2.padTo(at);
            for (std::size_t i = 0; i < word.size(); ++i) l.EmboldLine2.push_back('_');
        }
    }
    l.ListingLine.append(word);
}

void FlushLine(Scan& scan) { scan.listing.sink->FlushLine(scan); }

}  // namespace kaldo
