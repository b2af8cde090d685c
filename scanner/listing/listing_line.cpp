/*
 * Starts the listing line over for a new scan and appends text to it, keeping the printer's
 * overprint lines in step with its columns.
 */
#include "scanner/listing/listing_line.h"

#include <algorithm>

#include "scanner/control/scan.h"

namespace kaldo {

void ResetListingLine(Scan& scan) {
    ListingState& l = scan.listing;
    // Moved out first, because assigning a fresh state would clear it.
    auto sink = std::move(l.lineSink);
    l = ListingState{};
    l.lineSink = std::move(sink);
    l.LevelLineNumber[1] = 1;
}

void AppendListing(Scan& scan, std::string_view text) {
    scan.listing.ListingLine.append(text);
}

void AppendListingChar(Scan& scan, char c) {
    scan.listing.ListingLine.push_back(c);
}

namespace {
// Pads an overprint line with spaces up to `column` characters.
void PadTo(OverprintText& line, std::size_t column) {
    // A refused push_back also ends the loop, so a column beyond the overprint line's capacity
    // cannot keep it running.
    while (line.size() < column && line.push_back(' ')) {
    }
}
}  // namespace

void AppendListedWord(Scan& scan, std::string_view word, bool reserved) {
    ListingState& l = scan.listing;
    if (reserved) {
        const EmboldMode mode = scan.Params.reservedWordEmbolding;
        // Taken before the word is appended: with 10 characters on the line, "begin" is
        // overprinted from the eleventh.
        const std::size_t at = l.ListingLine.size();
        if (mode == EmboldMode::DStrike || mode == EmboldMode::DblULn) {
            PadTo(l.EmboldLine1, at);
            l.EmboldLine1.append(word);
        }
        if (mode == EmboldMode::ULine || mode == EmboldMode::DblULn) {
            PadTo(l.EmboldLine2, at);
            for (std::size_t i = 0; i < word.size(); ++i) l.EmboldLine2.push_back('_');
        }
    }
    l.ListingLine.append(word);
}

}  // namespace kaldo
