/*
 * Writes listing lines through the page writer and checks the bytes that reach a memory stream or
 * a file standing in for the printer. Most tests reduce the output to one letter per line with
 * Shape and compare it with an expanded short form, so page structure is checked apart from the
 * text. Options are set first, then Heading() builds the column heading from them, then lines are
 * written; another order would leave the heading out of step with the options. Page number, line
 * count and finished flag live in the scan's page state and carry over from call to call.
 */
#include "scanner/listing/page_writer.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

#include "scanner/listing/end_of_run.h"
#include "tests/scanner/listing/listing_fixture.h"

namespace kaldo::test {
namespace {

// Shape takes a line for a footer by this prefix, so it must change together with the text
// FooterLine produces.
constexpr std::string_view FooterStart = "  Kaldo V5.50S Page";

// One letter per output line: B empty, H header, M column heading, S listed text,
// F footer, P form feed (a form feed counts as a line of its own).
std::string Shape(ListingFixture& f) {
    // Output() hands on and flushes what is still pending, so the shape covers what was written up
    // to this call.
    std::string text = f.Output();
    std::string split;
    for (char c : text) {
        split.push_back(c);
        // The added CR LF makes the form feed a line of its own for SplitLines. A form feed that
        // is itself followed by CR LF therefore gives P and then B.
        if (c == '\f') split.append("\r\n");
    }
    // A line counts as the column heading when it is a prefix of this text and at least 20
    // characters long; the minimum keeps short listed text from passing as a cut heading.
    const std::string heading(f.scan.run.columnHeading.view());
    std::string shape;
    for (const std::string& raw : SplitLines(split)) {
        // Leading blanks are dropped so that an indented header line is still known by its first
        // word. The footer and heading tests use the raw line, because the blanks are part of what
        // they match.
        std::string_view line = raw;
        while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
        if (raw == "\f")
            shape.push_back('P');
        else if (line.empty())
            shape.push_back('B');
        else if (raw.size() >= 20 && heading.rfind(raw, 0) == 0)  // the heading, perhaps cut
            shape.push_back('M');
        else if (raw.rfind(FooterStart, 0) == 0)
            shape.push_back('F');
        else if (line.rfind("File:", 0) == 0 || line.rfind("Second", 0) == 0 || line.rfind("XREF:", 0) == 0)
            shape.push_back('H');
        else
            shape.push_back('S');
    }
    return shape;
}

// "B3 H2 S53 P" as "BBBHHSSS...P" (a letter alone stands once).
std::string Expand(std::string_view spec) {
    // Words are split at blanks, so the double blanks between pages in the specs serve only the
    // reader. "S53" gives 53 times S, and "P" without a number gives one P.
    std::istringstream in{std::string(spec)};
    std::string word, out;
    while (in >> word) out.append(word.size() > 1 ? static_cast<std::size_t>(std::stoi(word.substr(1))) : 1u, word[0]);
    return out;
}

// The lines go through WriteListingLine, so headers, markers and footers appear as a side effect
// of the count reaching a page's start or end.
void WriteLines(ListingFixture& f, int count, std::string_view text = "text") {
    for (int i = 0; i < count; ++i) WriteListingLine(f.scan, text);
}

// One page layout: setup changes the common options or the output device, lines is the number of
// text lines written, and shape is the expected result in Expand's notation.
struct ShapeCase {
    const char* name;
    std::function<void(ListingFixture&)> setup;
    int lines;
    const char* shape;
};

class PageShapeTest : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(PageShapeTest, PagesHoldTheirLinesInOrder) {
    ListingFixture f;
    ParamBlock& p = f.scan.Params;
    // Of 66 lines the margins take 6. With two header lines, an empty line, two markers, an empty
    // line and a footer, 53 remain for text: 3 + 2 + 1 + 1 + 53 + 1 + 1 + 1 + 3 = 66.
    p.linesPerPage = 66;
    p.topMargin = 3;
    p.bottomMargin = 3;
    p.sourceHeaderLineCount = 2;
    // The index counts from 0, so this is the second of the two header lines. Its first word is
    // what Shape looks for.
    p.sourceHeaderLines[1] = "Second header line";
    // The case's setup runs after the common options, so it can override them, and before
    // Heading(), so the heading reflects its changes.
    GetParam().setup(f);
    f.Heading();
    WriteLines(f, GetParam().lines);
    EXPECT_EQ(Shape(f), Expand(GetParam().shape));
}

const ShapeCase ShapeCases[] = {
    {"HeaderMarkersPaging", [](ListingFixture&) {}, 106, "B3 H2 B1 M1 S53 M1 B1 F1 B3  B3 H2 B1 M1 S53 M1 B1 F1 B3"},
    {"NoMarkers", [](ListingFixture& f) { f.scan.Params.headerMarkers = OnOff::Off; }, 110,
     "B3 H2 B1 S55 B1 F1 B3  B3 H2 B1 S55 B1 F1 B3"},
    {"MarkersWithoutPaging", [](ListingFixture& f) { f.scan.Params.sourcePaging = OnOff::Off; }, 56,
     "B3 H2 B1 M1 S55 M1 B3  B3 H2 B1 M1 S1"},
    {"MarkersWithoutPagingOnPrinter",
     [](ListingFixture& f) {
         f.scan.Params.sourcePaging = OnOff::Off;
         // On the printer a form feed replaces the three lines of the bottom margin, so the page
         // stops after its closing marker with P.
         f.ToPrinterFile();
     },
     56, "B3 H2 B1 M1 S55 M1 P  B3 H2 B1 M1 S1"},
    {"PagingOnPrinter", [](ListingFixture& f) { f.ToPrinterFile(); }, 54, "B3 H2 B1 M1 S53 M1 B1 F1 P  B3 H2 B1 M1 S1"},
    {"ProceduralWithoutHeaders",
     [](ListingFixture& f) {
         ParamBlock& p = f.scan.Params;
         p.sourceListing = SourceListingMode::Procedural;
         p.sourceHeader = p.sourcePaging = p.headerMarkers = OnOff::Off;
     },
     61, "B3 S60 B3  B3 S1"},
    {"EndlessPage",
     [](ListingFixture& f) {
         ParamBlock& p = f.scan.Params;
         // With these three off, the listing is one endless page: 300 lines pass the page length
         // of 66 without a margin or a break.
         p.sourceHeader = p.sourcePaging = p.headerMarkers = OnOff::Off;
     },
     300, "S300"},
    {"EndlessPageOnPrinterHasItsTopMargin",
     [](ListingFixture& f) {
         ParamBlock& p = f.scan.Params;
         p.sourceHeader = p.sourcePaging = p.headerMarkers = OnOff::Off;
         f.ToPrinterFile();
     },
     300, "B3 S300"},
};

// The case name becomes part of the test name, where gtest accepts only letters, digits and
// underscores and requires each name to be unique.
INSTANTIATE_TEST_SUITE_P(SourceMode, PageShapeTest, ::testing::ValuesIn(ShapeCases),
                         [](const auto& c) { return std::string(c.param.name); });

TEST(PageWriterTest, FinishSourcePageFillsThePageOnce) {
    ListingFixture f;
    f.scan.Params.sourceHeaderLineCount = 2;
    f.scan.Params.sourceHeaderLines[1] = "Second header line";
    f.Heading();
    WriteLines(f, 10);
    FinishSourcePage(f.scan);
    FinishSourcePage(f.scan);  // the page is finished: nothing more
    // Two header lines leave room for 53 text lines; 10 are written, so 43 empty lines fill the
    // page before its closing marker and footer.
    EXPECT_EQ(Shape(f), Expand("B3 H2 B1 M1 S10 B43 M1 B1 F1 B3"));
    // Finishing moves on to the next page number with a count of 0, though no line of page 2 has
    // been written.
    EXPECT_EQ(f.scan.page.PageNumber, 2);
    EXPECT_EQ(f.scan.page.PageLineCount, 0);
}

TEST(PageWriterTest, FinishingAfterAFullPageAddsNoEmptyPage) {
    ListingFixture f;
    f.Heading();
    WriteLines(f, 54);  // one header line: 3 + 1 + 1 + 1 + 54 + 1 + 1 + 1 + 3 = 66
    const std::string before = f.Output();
    ASSERT_EQ(Shape(f), Expand("B3 H1 B1 M1 S54 M1 B1 F1 B3"));
    // The last line already closed the page, so there is no partial page to fill. Padding here
    // would print a blank page.
    FinishSourcePage(f.scan);
    EXPECT_EQ(f.Output(), before);
    EXPECT_TRUE(f.scan.page.PageFinished);
    EXPECT_EQ(f.scan.page.PageNumber, 2);
}

TEST(PageWriterTest, EndlessListingEndsWithAFormFeedOnlyOnThePrinter) {
    for (bool printer : {false, true}) {
        ListingFixture f;
        ParamBlock& p = f.scan.Params;
        p.sourceHeader = p.sourcePaging = p.headerMarkers = OnOff::Off;
        if (printer) f.ToPrinterFile();
        f.Heading();
        WriteLines(f, 3);
        // An endless page has no footer or filling to write; the form feed that ejects the paper
        // comes from this call.
        FinishSourcePage(f.scan);
        const std::string out = f.Output();
        EXPECT_EQ(out.find('\f') != std::string::npos, printer) << out;
    }
}

TEST(PageWriterTest, FinishingDoesNothingForACancelledOrUnstartedRun) {
    for (int variant = 0; variant < 3; ++variant) {
        ListingFixture f;
        f.Heading();
        // Five lines leave the page partly filled, so a normal finish would add empty lines and a
        // footer. That makes the unchanged output below meaningful.
        WriteLines(f, 5);
        const std::string before = f.Output();
        if (variant == 0) f.scan.run.runCancelled = true;
        if (variant == 1) f.scan.run.ScanActive = false;
        // The third variant is a cross-reference page whose option is off, which is why it goes
        // through FinishXrefPage below.
        if (variant == 2) f.scan.page.XrefActive = true, f.scan.Params.crossReference = CrossRefMode::Off;
        if (variant < 2)
            FinishSourcePage(f.scan);
        else
            FinishXrefPage(f.scan);
        EXPECT_EQ(f.Output(), before) << variant;
        // The page is marked finished although nothing was written, so the flag does not show that
        // a page was filled.
        EXPECT_TRUE(f.scan.page.PageFinished);
    }
}

TEST(PageWriterTest, SourceLinesAreDiscardedWhenTheListingIsOff) {
    ListingFixture f;
    // Lines are dropped before any page is begun: not even a top margin is written, and the line
    // count stays 0.
    f.scan.Params.sourceListing = SourceListingMode::Off;
    WriteLines(f, 5);
    EXPECT_EQ(f.Output(), "");
    EXPECT_EQ(f.scan.page.PageLineCount, 0);
}

// The same bytes whether the writer holds the output or writes each line through.
TEST(PageWriterTest, LeftMarginPrefixesEveryLineAndOnlyLinesPastTheLongestAreCut) {
    for (bool held : {false, true}) {
        ListingFixture f;
        // Holding starts before the first line, so both rounds of the loop cover the same bytes
        // from the start of the output.
        if (held) HoldOutput(f.scan.run);
        ParamBlock& p = f.scan.Params;
        p.sourceHeader = p.sourcePaging = p.headerMarkers = OnOff::Off;
        p.leftMargin = 4;
        WriteListingLine(f.scan, "abc");
        WriteOutputLine(f.scan, {});
        WriteListingLine(f.scan, std::string(250, 'x'));
        // The limit applies to the text alone: the expected line is the margin of 4 plus
        // MaxWrittenLine characters, with the last 10 dropped.
        WriteListingLine(f.scan, std::string(MaxWrittenLine + 10, 'y'));
        const auto lines = f.Lines();
        ASSERT_EQ(lines.size(), 4u) << held;
        EXPECT_EQ(lines[0], "    abc");
        EXPECT_EQ(lines[1], "    ");
        EXPECT_EQ(lines[2], "    " + std::string(250, 'x'));
        EXPECT_EQ(lines[3], "    " + std::string(MaxWrittenLine, 'y'));
        // "    abc" and its CR LF take 9 bytes, the margin of the empty line and its CR LF another
        // 6, which makes 15.
        EXPECT_EQ(f.Output().substr(0, 15), "    abc\r\n    \r\n") << held;
    }
}

// --- header lines, fields and footer ---------------------------------------------------

struct HeaderFixture : ListingFixture {
    // "Listing FFFFFFFFFFFF page PPP on DDDDDDDDDDDD at TTTTTTTTTTT": fields at 9, 27, 34, 50.
    HeaderFixture() {
        ParamBlock& p = scan.Params;
        p.sourceHeaderLineCount = 1;
        p.sourceHeaderLines[0] = "Listing FFFFFFFFFFFF page PPP on DDDDDDDDDDDD at TTTTTTTTTTT";
        // A mark is column and line, both counted from 1. "Listing " fills columns 1 to 8, so the
        // file field starts at 9.
        p.sourceHeaderFileMark = {9, 1};
        p.sourceHeaderPageMark = {27, 1};
        p.sourceHeaderDateMark = {34, 1};
        p.sourceHeaderTimeMark = {50, 1};
        p.linesPerPage = 20;
        p.topMargin = 0;
        p.bottomMargin = 0;
        // Tests on this fixture do not call Heading(), which would replace these 100 dots and
        // change the indent the expected lines are built on.
        scan.run.columnHeading = MakePStr<200>(std::string(100, '.'));  // header indent 13
    }
};

TEST(HeaderTest, FieldsAreFilledOnPageOneAndKeptOnLaterPages) {
    HeaderFixture f;
    const std::string indent(13, ' ');
    WriteLines(f, 14);                          // page 1: header, empty, marker, 14 lines, marker, empty, footer = 20
    f.scan.run.inputPath = "C:\\OTHER\\X.PAS";  // page 2 keeps what page 1 filled in
    WriteLines(f, 1);
    const auto lines = f.Lines();
    // Page 1 takes 20 lines; page 2 so far has its header, an empty line, the marker and one text
    // line.
    ASSERT_EQ(lines.size(), 24u);
    EXPECT_EQ(lines[0], indent + "Listing MAIN.PAS     page   1 on Dec 21, 1990 at  9:05:07 AM");
    EXPECT_EQ(lines[20], indent + "Listing MAIN.PAS     page   2 on Dec 21, 1990 at  9:05:07 AM");
    EXPECT_EQ(lines[19], "  Kaldo V5.50S Page  1; Dec 21, 1990;  9:05:07 AM; File = /src/MAIN.PAS");
}

TEST(HeaderTest, FileFieldTakesTheLastComponentOfTheInputPath) {
    // The name starts after the last slash, backslash or drive colon. The field is 12 wide: a
    // shorter name is padded with blanks, a longer one loses its end.
    const std::pair<const char*, const char*> cases[] = {
        {"/src/MAIN.PAS", "MAIN.PAS    "},
        {"C:\\SRC\\LEDGER.PAS", "LEDGER.PAS  "},
        {"D:PROG.PAS", "PROG.PAS    "},
        {"/very/long/averylongname.pas", "averylongnam"},
    };
    for (auto [path, field] : cases) {
        // A fresh fixture per path is needed because the fields are filled in on page one and then
        // stay in the header lines.
        HeaderFixture f;
        f.scan.run.inputPath = path;
        WriteLines(f, 1);
        // The field follows the indent of 13 and the 8 characters of "Listing ", so it starts at
        // offset 21.
        EXPECT_EQ(f.Lines()[0].substr(13 + 8, 12), field) << path;
    }
}

TEST(HeaderTest, AFieldPastTheLineEndIsStoredButNotShownAndNeverOverflows) {
    HeaderFixture f;
    ParamBlock& p = f.scan.Params;
    p.sourceHeaderLineCount = 2;
    p.sourceHeaderLines[0] = std::string(64, '-');
    p.sourceHeaderFileMark = {60, 1};
    p.sourceHeaderLines[1] = "Second";
    p.sourceHeaderDateMark = {70, 2};  // 12 characters from column 70: only 6 fit in 75
    p.sourceHeaderTimeMark = {0, 2};   // absent
    p.sourceHeaderPageMark = {5, 9};   // no such line
    WriteLines(f, 1);
    const auto lines = f.Lines();
    EXPECT_EQ(lines[0], std::string(13, ' ') + std::string(59, '-') + "MAIN.");
    EXPECT_EQ(lines[1], std::string(13, ' ') + "Second");
    // Filling a field does not lengthen the line; the next two checks read the stored characters
    // beyond its length directly.
    EXPECT_EQ(p.sourceHeaderLines[0].len, 64);
    EXPECT_EQ(std::string_view(p.sourceHeaderLines[0].s + 64, 7), "PAS    ");
    EXPECT_EQ(std::string_view(p.sourceHeaderLines[1].s + 69, 6), "Dec 21");
}

TEST(HeaderTest, HeaderIndentFollowsTheColumnHeading) {
    // The values fit half of the heading's length beyond 74, rounded down and capped at 39: 101
    // gives 27 / 2 = 13, and 200 would give 63 but stays at 39.
    const std::pair<int, int> cases[] = {{0, 0}, {74, 0}, {76, 1}, {101, 13}, {152, 39}, {200, 39}};
    for (auto [length, indent] : cases) {
        ListingFixture f;
        f.scan.run.columnHeading = MakePStr<200>(std::string(static_cast<std::size_t>(length), '.'));
        EXPECT_EQ(HeaderIndent(f.scan), indent) << length;
    }
}

TEST(HeaderTest, FooterNamesPageDateTimeAndInput) {
    ListingFixture f;
    f.scan.page.PageNumber = 12;
    EXPECT_EQ(FooterLine(f.scan).view(), "  Kaldo V5.50S Page 12; Dec 21, 1990;  9:05:07 AM; File = /src/MAIN.PAS");
    // The page number is right-justified in three columns. A fourth digit uses up the blank before
    // it and pushes the rest one column right instead of being cut.
    f.scan.page.PageNumber = 1234;
    EXPECT_EQ(FooterLine(f.scan).view().substr(0, 24), "  Kaldo V5.50S Page1234;");
}

// --- cross-reference mode ----------------------------------------------------------------

TEST(XrefModeTest, PagesUseTheCrossReferenceHeaderAndPaging) {
    // Column heading markers do not appear in this mode. Without the empty line and footer that
    // paging adds, two more text lines fit: 56 become 58, and one further line opens page 2.
    const std::pair<bool, const char*> cases[] = {
        {true, "B3 H1 B1 S56 B1 F1 B3  B3 H1 B1 S1"},  // xrefPaging On
        {false, "B3 H1 B1 S58 B3  B3 H1 B1 S1"},       // xrefPaging Off, xrefHeader On
    };
    for (auto [paging, shape] : cases) {
        ListingFixture f;
        f.scan.Params.xrefPaging = paging ? OnOff::On : OnOff::Off;
        // This flag makes the writer take the cross-reference options for header and paging in
        // place of the source ones.
        f.scan.page.XrefActive = true;
        f.Heading();
        WriteLines(f, paging ? 57 : 59);
        EXPECT_EQ(Shape(f), Expand(shape)) << paging;
    }
}

TEST(XrefModeTest, PrinterPageEndsWithFormFeedAndAnEmptyLine) {
    ListingFixture f;
    f.ToPrinterFile();
    f.scan.Params.xrefPaging = OnOff::Off;
    f.scan.page.XrefActive = true;
    f.Heading();
    WriteLines(f, 59);
    // Unlike a source page, this one has an empty line after its form feed, before the next page's
    // top margin begins.
    EXPECT_EQ(Shape(f), Expand("B3 H1 B1 S58 P B1  B3 H1 B1 S1"));
}

TEST(XrefModeTest, LongLinesBreakAtTheLineWidthOnlyOnThePrinter) {
    // The three letters change where the printer must break: a width of 80 less a margin of 5
    // leaves 75 characters a piece, so the pieces are 75, 75 and 50.
    const std::string line = std::string(75, 'a') + std::string(75, 'b') + std::string(50, 'c');
    {
        ListingFixture f;
        f.scan.Params.xrefHeader = f.scan.Params.xrefPaging = OnOff::Off;
        f.scan.page.XrefActive = true;
        WriteListingLine(f.scan, line);
        EXPECT_EQ(f.Lines(), std::vector<std::string>{line});
    }
    {
        ListingFixture f;
        f.ToPrinterFile();
        ParamBlock& p = f.scan.Params;
        p.xrefHeader = p.xrefPaging = OnOff::Off;
        p.printerColumnWidth = 80;
        p.leftMargin = 5;
        p.topMargin = 0;
        f.scan.page.XrefActive = true;
        WriteListingLine(f.scan, line);
        const std::string m(5, ' ');
        EXPECT_EQ(f.Lines(), (std::vector<std::string>{m + std::string(75, 'a'), m + std::string(75, 'b'),
                                                       m + std::string(50, 'c')}));
        // Each piece counts as a line of the page, or the page would run longer than the paper.
        EXPECT_EQ(f.scan.page.PageLineCount, 3);
    }
}

TEST(XrefModeTest, ALineBrokenAcrossThePageEndStillEndsThePage) {
    ListingFixture f;
    f.ToPrinterFile();
    f.scan.page.XrefActive = true;
    f.Heading();
    WriteLines(f, 55);                                // 5 + 55 = 60 lines; the page ends at 61
    // The count goes from 60 to 63 without the writer stopping at 61, so the page end must be
    // recognised when it has been passed as well as when it is met exactly.
    WriteListingLine(f.scan, std::string(200, 'x'));  // three pieces: 63
    EXPECT_EQ(f.scan.page.PageNumber, 2);
    EXPECT_EQ(Shape(f), Expand("B3 H1 B1 S58 B1 F1 P"));
    FinishXrefPage(f.scan);  // ends, nothing more to fill
    EXPECT_EQ(f.scan.page.PageNumber, 2);
}

// --- failures ------------------------------------------------------------------------------

TEST(OutputFailureTest, AFullDiskEndsTheRunCleanly) {
    ListingFixture f;
    // Writes to this device fail with "no space left". The fixture keeps its memory stream and
    // closes it itself.
    std::FILE* full = std::fopen("/dev/full", "wb");
    ASSERT_NE(full, nullptr);
    f.scan.run.output = full;
    // The run now owns the file, so the failure path must close it and clear the pointer, as
    // checked below.
    f.scan.run.outputBorrowed = false;
    bool aborted = false;
    try {
        // One short line could sit in a buffer without an error; 1000 lines of 100 characters
        // force real writes, so the failure surfaces inside this loop.
        WriteLines(f, 1000, std::string(100, 'x'));
    } catch (const ScanAbort&) {
        aborted = true;
    }
    EXPECT_TRUE(aborted);
    EXPECT_TRUE(f.Saw("Error writing to output file."));
    EXPECT_TRUE(f.scan.run.runCancelled);
    EXPECT_FALSE(f.scan.run.outputOpen);
    EXPECT_EQ(f.scan.run.output, nullptr);
    // Whatever the end of the run still writes goes nowhere, and closing finds nothing to close.
    f.messages.clear();
    EXPECT_NO_THROW(WriteLines(f, 3));
    FinishSourcePage(f.scan);
    // Since the file was closed when the write failed, a second close here would show up as the
    // closing error message.
    EndRun(f.scan);
    EXPECT_FALSE(f.Saw("Error in closing output file."));
}

}  // namespace
}  // namespace kaldo::test

namespace kaldo {
namespace {

// The listing's encoding: code page 437 text goes out as UTF-8 when asked (control bytes
// as they are), and never to the printer; each stand-in for a character that code page
// 437 lacks goes out as that character, or as "?" in code page 437.
TEST(PageWriterEncodingTest, LinesGoOutInTheListingsEncoding) {
    const std::string text = std::string("\xC9\xCD\xBB\t{ ") + Unmapped + " }";
    struct Case {
        bool printer, utf8;
        std::string out;
    };
    // The third case asks for UTF-8 on the printer and still expects code page 437 bytes, so the
    // device overrides the option.
    const Case cases[] = {
        {false, true, "\u2554\u2550\u2557\t{ \u0416 }"},
        {false, false, "\xC9\xCD\xBB\t{ ? }"},
        {true, true, "\xC9\xCD\xBB\t{ ? }"},
    };
    for (const Case& c : cases) {
        test::ListingFixture f;
        if (c.printer) f.ToPrinterFile();
        ParamBlock& p = f.scan.Params;
        p.sourceHeader = p.sourcePaging = p.headerMarkers = OnOff::Off;
        f.scan.page.utf8Output = c.utf8;
        NoteUnmapped(f.scan, U'\u0416');
        WriteListingLine(f.scan, text);
        const auto lines = f.Lines();
        ASSERT_FALSE(lines.empty());
        // The last line is compared because an endless page on the printer starts with the empty
        // lines of its top margin.
        EXPECT_EQ(lines.back(), c.out) << c.printer << c.utf8;
    }
}

}  // namespace
}  // namespace kaldo
