// Whole listings of small hand-driven sources (levels and diagram marks set as the parser
// would set them), compared with listings worked out by hand.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string_view>

#include "scanner/lexer/listing_line.h"
#include "scanner/listing/page_writer.h"
#include "tests/scanner/listing/listing_fixture.h"
#include "tests/support/golden.h"

namespace kaldo::test {
namespace {

// One source line as the scanner and parser leave it before the flush.
struct FedLine {
    // Depths count from 1, so that 0 can mean no mark.
    std::string_view text;
    std::uint8_t blockLevel;
    bool declarations;
    int opened, closed;  // diagram depth opened or closed on the line (0: none)
};

// Does for each line what scanner and parser do together: the text goes in first, then the level
// and marks that belong to it, and FlushLine last. Marks set after the flush would land on the
// following line.
void Feed(ListingFixture& f, std::initializer_list<FedLine> lines) {
    ListingState& l = f.scan.listing;
    for (const FedLine& s : lines) {
        AppendListing(f.scan, s.text);
        l.LineBlockLevel = s.blockLevel;
        f.scan.parse.InDeclarations = s.declarations;
        if (s.opened) l.BlockOpened[s.opened] = true;
        if (s.closed) l.BlockClosed[s.closed] = true;
        FlushLine(f.scan);
    }
}

TEST(GoldenListingTest, PagedSourceWithHeaderMarkersAndFooter) {
    ListingFixture f;
    ParamBlock& p = f.scan.Params;
    p.linesPerPage = 20;
    p.topMargin = 1;
    p.bottomMargin = 1;
    p.leftMargin = 2;
    p.printerColumnWidth = 60;
    p.sourceHeaderLineCount = 1;
    p.sourceHeaderLines[0] = "Listing of FFFFFFFFFFFF   Page PPP";
    // Column and header line of the field, both from 1: "Listing of " takes 11 columns, so the F's
    // start at 12, and the P's at 32.
    p.sourceHeaderFileMark = {12, 1};
    p.sourceHeaderPageMark = {32, 1};
    // The header has no date or time field, hence column 0 for both.
    p.sourceHeaderDateMark = {0, 1};
    p.sourceHeaderTimeMark = {0, 1};
    f.scan.run.inputPath = "/src/DEMO.PAS";
    // Called once the options and the input path are in place, since the header is made from them.
    f.Heading();
    Feed(f, {
                {"program demo;", 0, false, 0, 0},
                {"var i: integer;", 0, true, 0, 0},
                {"begin", 1, false, 1, 0},
                {"  i := 1;", 1, false, 0, 0},
                {"  while i < 3 do begin", 2, false, 2, 0},
                {"    i := i + 1", 2, false, 0, 0},
                {"  end", 2, false, 0, 2},
                {"end.", 1, false, 0, 1},
            });
    FinishSourcePage(f.scan);
    ExpectMatchesGolden(f.Output(), "tests/scanner/listing/golden/paged_source.lst");
}

TEST(GoldenListingTest, PrinterLinesWrapWithTheirOverprints) {
    ListingFixture f;
    f.ToPrinterFile();
    ParamBlock& p = f.scan.Params;
    // Header, paging, markers and margins are out of the way, so the golden file shows just the
    // wrapping and the overprints.
    p.sourceHeader = p.sourcePaging = p.headerMarkers = OnOff::Off;
    p.topMargin = 0;
    p.leftMargin = 0;
    p.printerColumnWidth = 50;
    p.lineNumbers = LineNumberMode::Relative;
    p.reservedWordEmbolding = EmboldMode::DStrike;
    ListingState& l = f.scan.listing;

    AppendListedWord(f.scan, "PROGRAM", true);
    AppendListing(f.scan, " wide;");
    FlushLine(f.scan);

    AppendListedWord(f.scan, "BEGIN", true);
    // The whole line is 5 + 50 + 3 + 1 = 59 characters against a width of 50, so it must wrap. END
    // falls on characters 56 to 58, which puts its double strike on a continuation line.
    AppendListing(f.scan, " writeln('abcdefghijklmnopqrstuvwxyz0123456789'); ");
    AppendListedWord(f.scan, "END", true);
    AppendListing(f.scan, ";");
    l.LineBlockLevel = 1;
    l.BlockOpened[1] = true;
    FlushLine(f.scan);

    AppendListedWord(f.scan, "END", true);
    AppendListing(f.scan, ".");
    // Closes the depth opened on the BEGIN line, so the diagram spans the wrapped line as well.
    l.BlockClosed[1] = true;
    FlushLine(f.scan);

    FinishSourcePage(f.scan);
    ExpectMatchesGolden(f.Output(), "tests/scanner/listing/golden/printer_wrap.lst");
}

}  // namespace
}  // namespace kaldo::test
