// The source listing formatter: the prefix columns in front of each source line (line
// numbers, lexical level, block level, block diagram), the active-routine comment,
// printer wrapping with the overprint lines, and the line counters.
#pragma once

#include <string_view>

#include "params/pstr.h"
#include "scanner/lexer/listing_line.h"

namespace kaldo {

struct Scan;

constexpr std::size_t MaxPrefix = 30;
constexpr std::size_t DiagramWidth = 9;

// Code page 437 marks of the Graphic block diagram.
namespace Diagram {
constexpr char Vertical = '\xB3';    // a statement open across the line
constexpr char Begins = '\xDA';      // the first mark: a statement begins here
constexpr char Ends = '\xC0';        // the first mark: a statement ends here
constexpr char EndsBegins = '\xC3';  // the first mark: one ends and another begins at its depth
constexpr char MoreBegins = '\xC2';  // a later mark on the run: begins
constexpr char MoreEnds = '\xC1';    // a later mark on the run: ends
constexpr char MoreBoth = '\xC5';    // a later mark on the run: ends and begins again
constexpr char Run = '\xC4';         // the run towards the text
constexpr char Arrow = '>';          // its head (a printable byte on every printer)
}  // namespace Diagram

// The 9-column block diagram of the line being flushed (ASCII or Graphic as
// blockDiagramming says). Moves DiagramDepth on and clears the opened and closed flags.
PStr<DiagramWidth> BlockDiagram(Scan& scan);
// The same written at `to` (DiagramWidth characters, which it may all overwrite); returns
// its length.
std::size_t PutBlockDiagram(Scan& scan, char* to);

// The prefix columns of the line being flushed, as the options select them (the block
// diagram included, so this is called once per line).
PStr<MaxPrefix> ListingPrefix(Scan& scan);

// The end of a source line (FlushLine): the prefix columns and the active-routine comment,
// the write through the paging writer (wrapped on the printer), the line counters and the
// status window's line numbers, and the switch to a pending include file.
void ListSourceLine(Scan& scan);

// The listing's side of the listing line; the scan session installs it.
struct SourceListingSink final : ListingLineSink {
    void FlushLine(Scan& scan) override;
    void HtmlWord(Scan& scan) override;
};

}  // namespace kaldo
