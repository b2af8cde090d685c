/*
 * Checks listing output against literal expected lines and screen fields. It goes from parts to
 * whole: the prefix columns and the block diagram are built alone, then FlushLine is run on lines
 * put together with AppendListing, then come printer wrapping and overprinting, the source error
 * report and the casing of words. Options and counters live in one shared Scan, which a flush
 * moves on, so the cases that need one build a fresh fixture and set its state before the call.
 * Many of them compare the counters left behind as well as the text.
 */
#include "scanner/listing/source_listing.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <initializer_list>
#include <string>
#include <tuple>

#include "scanner/core/error_report.h"
#include "scanner/lexer/case_word.h"
#include "scanner/lexer/listing_line.h"
#include "scanner/lexer/token_scanner.h"
#include "scanner/listing/page_writer.h"
#include "tests/scanner/listing/listing_fixture.h"

namespace kaldo::test {
namespace {

// A listing file without pages, so that each flushed line is one output line.
struct SourceFixture : ListingFixture {
    SourceFixture() {
        ParamBlock& p = scan.Params;
        p.sourceHeader = p.sourcePaging = p.headerMarkers = OnOff::Off;
        p.sourceListing = SourceListingMode::Continuous;
    }
    // FlushLine leaves ListingLine empty, so consecutive calls give separate lines. A line with
    // emboldened words has to be built with AppendListedWord and flushed by hand instead.
    void Flush(std::string_view text) {
        AppendListing(scan, text);
        FlushLine(scan);
    }
};

// --- prefix columns ------------------------------------------------------------------------

struct PrefixCase {
    const char* name;
    std::function<void(Scan&)> setup;
    const char* prefix;
};

class PrefixTest : public ::testing::TestWithParam<PrefixCase> {};

TEST_P(PrefixTest, ColumnsFollowTheOptions) {
    SourceFixture f;
    ParamBlock& p = f.scan.Params;
    // With these options off the prefix is empty, so the text a case gets comes from what its
    // setup turns on. Setup runs last and may also replace the line number 12, as
    // FiveDigitsTakeMoreRoom does.
    p.lineNumbers = LineNumberMode::Off;
    p.lexicalLevels = p.blockLevels = OnOff::Off;
    p.blockDiagramming = BlockDiagramMode::Off;
    f.scan.listing.MainLineNumber = 12;
    GetParam().setup(f.scan);
    EXPECT_EQ(ListingPrefix(f.scan).view(), GetParam().prefix);
}

void Relative(Scan& s) {
    s.Params.lineNumbers = LineNumberMode::Relative;
}
// Puts the scan in a first-level include file. The counter is indexed by include depth, so depth
// and index must agree or the prefix would not show the value set here.
void InInclude(Scan& s, std::uint16_t line) {
    s.incl.IncludeDepth = 1;
    s.tok.InMainFile = false;
    s.listing.IncludeLineNumber[1] = line;
}

// The widths add up from the pieces: a line number takes 4 and a blank, the sub-line number
// another 4 and a blank, the lexical level 2 and a blank, the block level 2 and two blanks.
// Extended numbering has no sub-line column, so an include line number does not show there.
const PrefixCase PrefixCases[] = {
    {"Off", [](Scan&) {}, ""},
    {"Extended", [](Scan& s) { s.Params.lineNumbers = LineNumberMode::Extended; }, "  12 "},
    {"ExtendedInInclude",
     [](Scan& s) {
         s.Params.lineNumbers = LineNumberMode::Extended;
         InInclude(s, 7);
     },
     "  12 "},
    {"RelativeMainFile", Relative, "  12      "},
    {"RelativeInInclude",
     [](Scan& s) {
         Relative(s);
         InInclude(s, 7);
     },
     "  12    7 "},
    {"RelativeIncludeNotCountedYet",
     [](Scan& s) {
         Relative(s);
         // A counter of 0 prints as blanks, not as a 0, and the column keeps its width: 10
         // characters, as with the 7 above.
         InInclude(s, 0);
     },
     "  12      "},
    {"ProceduralMainProgram",
     [](Scan& s) {
         s.Params.lineNumbers = LineNumberMode::Procedural;
         // At level 1 the level's own count of 30 is left out and the sub-line column stays blank;
         // the next case, at level 3, shows its 4.
         s.listing.LineLexicalLevel = 1;
         s.listing.LevelLineNumber[1] = 30;
     },
     "  12      "},
    {"ProceduralInRoutine",
     [](Scan& s) {
         s.Params.lineNumbers = LineNumberMode::Procedural;
         s.listing.LineLexicalLevel = 3;
         s.listing.LevelLineNumber[3] = 4;
     },
     "  12    4 "},
    {"FiveDigitsTakeMoreRoom",
     [](Scan& s) {
         s.Params.lineNumbers = LineNumberMode::Extended;
         s.listing.MainLineNumber = 12345;
     },
     "12345 "},
    {"LexicalLevel",
     [](Scan& s) {
         s.Params.lexicalLevels = OnOff::On;
         s.listing.LineLexicalLevel = 3;
     },
     " 3 "},
    {"BlockLevel",
     [](Scan& s) {
         s.Params.blockLevels = OnOff::On;
         s.listing.LineBlockLevel = 4;
     },
     " 4  "},
    {"BlockLevelInDeclarations",
     [](Scan& s) {
         s.Params.blockLevels = OnOff::On;
         s.parse.InDeclarations = true;
     },
     "Dcl "},
    {"BlockLevelInInterface",
     [](Scan& s) {
         s.Params.blockLevels = OnOff::On;
         s.parse.InInterface = true;
         // With both flags set the interface mark wins over Dcl.
         s.parse.InDeclarations = true;
     },
     "Ifc "},
    {"AllColumns",
     [](Scan& s) {
         // The columns add up to 10 + 3 + 4 + 9 = 26 characters, the last 9 being the block
         // diagram.
         Relative(s);
         s.Params.lexicalLevels = s.Params.blockLevels = OnOff::On;
         s.Params.blockDiagramming = BlockDiagramMode::Ascii;
         s.listing.LineLexicalLevel = 2;
         s.listing.LineBlockLevel = 1;
         s.listing.DiagramDepth = 1;
     },
     "  12       2  1  1        "},
};

INSTANTIATE_TEST_SUITE_P(Listing, PrefixTest, ::testing::ValuesIn(PrefixCases),
                         [](const auto& c) { return std::string(c.param.name); });

// Every column's number right-justified as "%*u" writes it, at each count of digits, with
// the widest values of the counters taking more room.
TEST(PrefixNumbersTest, EachCountOfDigitsIsJustifiedAsPrintfWritesIt) {
    for (unsigned n : {0u, 7u, 10u, 42u, 99u, 100u, 305u, 999u, 1000u, 4096u, 9999u, 10000u, 65535u}) {
        SourceFixture f;
        ParamBlock& p = f.scan.Params;
        p.lineNumbers = LineNumberMode::Relative;
        p.lexicalLevels = p.blockLevels = OnOff::On;
        p.blockDiagramming = BlockDiagramMode::Off;
        // The levels are stored in 8 bits, so n is reduced to fit: 305 gives lexical level 49 and
        // block level 206.
        const unsigned level = n % 256;
        f.scan.listing.MainLineNumber = static_cast<std::uint16_t>(n);
        f.scan.incl.IncludeDepth = 2;
        f.scan.tok.InMainFile = false;
        f.scan.listing.IncludeLineNumber[2] = static_cast<std::uint16_t>(65535 - n);
        f.scan.listing.LineLexicalLevel = static_cast<std::uint8_t>(level);
        f.scan.listing.LineBlockLevel = static_cast<std::uint8_t>(255 - level);
        char want[64];
        // n = 65535 comes here: its sub-line number is 0, which prints as blanks, so six blanks
        // stand where the other format has a blank, the digits and a blank.
        if (65535 - n == 0)
            std::snprintf(want, sizeof want, "%4u      %2u %2u  ", n, level, 255 - level);
        else
            std::snprintf(want, sizeof want, "%4u %4u %2u %2u  ", n, 65535 - n, level, 255 - level);
        EXPECT_EQ(ListingPrefix(f.scan).view(), want) << n;
    }
}

TEST(PrefixHeadingTest, AllColumnsMakeA26CharacterPrefixUnderItsHeading) {
    SourceFixture f;
    ParamBlock& p = f.scan.Params;
    p.lineNumbers = LineNumberMode::Relative;
    p.lexicalLevels = p.blockLevels = OnOff::On;
    p.blockDiagramming = BlockDiagramMode::Ascii;
    f.Heading();
    const auto prefix = ListingPrefix(f.scan);
    EXPECT_EQ(prefix.size(), 26u);
    // The heading's words start where the columns do: Line at 0, SubL at 5, Lv at 10, Blk at 13
    // and Blocking at 17. A change in a column's width has to be made in the heading too, or the
    // two no longer line up.
    EXPECT_EQ(f.scan.run.columnHeading.view().substr(0, 26), "Line SubL Lv Blk Blocking ");
}

// --- block diagram -----------------------------------------------------------------------------

struct DiagramCase {
    int depth;
    // Block levels, counted from 1, whose flags are set before the call. A level may be in both
    // lists, as when one block ends and another begins at the same level on one line.
    std::initializer_list<int> opened, closed;
    const char* ascii;
    const char* graphic;  // in UTF-8
    int depthAfter;
};

// The diagram is nine characters wide: eight columns for levels and a last one that is > when a
// block opens or closes on the line and blank otherwise. Open levels left of the mark keep their
// digit or bar, the mark stands at the changed level and dashes fill the rest, so depth 2 with
// level 3 opened gives 12+----->. The depth afterwards is the old one plus the blocks opened less
// those closed, at most 8.
TEST(BlockDiagramTest, MarksFollowTheStatementsOpenedAndClosed) {
    const DiagramCase cases[] = {
        {0, {}, {}, "         ", "         ", 0},     {2, {}, {}, "12       ", "││       ", 2},  // inside two blocks
        {2, {3}, {}, "12+----->", "││┌─────>", 3},     // a BEGIN opens a third
        {2, {2}, {2}, "1+------>", "│├──────>", 2},    // END ELSE BEGIN at the second level
        {1, {}, {1}, "+------->", "└───────>", 0},     // the only open block ends
        {0, {1, 2}, {}, "++------>", "┌┬──────>", 2},  // two begin on one line
        {3, {}, {3, 2}, "1++----->", "│└┴─────>", 1},  // two end on one line
        {8, {}, {}, "12345678 ", "││││││││ ", 8},      // a ninth BEGIN leaves no mark
        {8, {}, {8}, "1234567+>", "│││││││└>", 7},    {7, {8}, {}, "1234567+>", "│││││││┌>", 8},
        {12, {}, {}, "12345678 ", "││││││││ ", 8},  // a depth past 8 shows as 8
    };
    for (const DiagramCase& c : cases) {
        for (bool graphic : {false, true}) {
            SourceFixture f;
            ListingState& l = f.scan.listing;
            f.scan.Params.blockDiagramming = graphic ? BlockDiagramMode::Graphic : BlockDiagramMode::Ascii;
            l.DiagramDepth = static_cast<std::uint8_t>(c.depth);
            for (int d : c.opened) l.BlockOpened[d] = true;
            for (int d : c.closed) l.BlockClosed[d] = true;
            // BlockDiagram does more than build text: it moves DiagramDepth on and clears the
            // flags. So it is called once here, and the checks below look at the state it leaves.
            const auto diagram = BlockDiagram(f.scan);
            // The drawing is written in UTF-8, where a line character takes three bytes, and is
            // converted because the diagram holds one code page 437 byte per column.
            EXPECT_EQ(diagram.view(), graphic ? Cp437FromUtf8(c.graphic) : std::string(c.ascii))
                << c.ascii << (graphic ? " graphic" : "");
            EXPECT_EQ(l.DiagramDepth, c.depthAfter) << c.ascii;
            // Index 0 and the one past the last column are looked at too, since a flag left set
            // would carry over to the next line.
            for (int d = 0; d <= DiagramColumns + 1; ++d) EXPECT_FALSE(l.BlockOpened[d] || l.BlockClosed[d]);
        }
    }
}

// --- the flushed line ------------------------------------------------------------------------

// The same lines and counters whether or not anyone sees the screen; only a seen screen
// shows the next line's number and the free memory.
TEST(FlushLineTest, WritesThePrefixedLineAndAdvancesTheCounters) {
    for (bool unseen : {false, true}) {
        SourceFixture f;
        f.scan.hooks.screenUnseen = unseen;
        f.scan.Params.lineNumbers = LineNumberMode::Extended;
        f.scan.Params.lexicalLevels = OnOff::On;
        f.scan.Params.blockLevels = OnOff::Off;
        f.scan.Params.blockDiagramming = BlockDiagramMode::Off;
        const std::string before = f.At(4, 5, 4), memoryBefore = f.At(35, 18, 6);
        f.Flush("program p;");
        f.Flush("begin");
        EXPECT_EQ(f.Lines(), (std::vector<std::string>{"   1  1 program p;", "   2  1 begin"}));
        const ListingState& l = f.scan.listing;
        EXPECT_EQ(l.MainLineNumber, 3);
        EXPECT_EQ(l.LevelLineNumber[1], 3);
        EXPECT_EQ(l.ListedLineCount, 2u);
        EXPECT_TRUE(l.ListingLine.empty());
        EXPECT_EQ(f.At(4, 5, 4), unseen ? before : "   3") << unseen;
        // The memory field must be unchanged when the screen is unseen and must have changed when
        // it is seen.
        EXPECT_EQ(f.At(35, 18, 6) == memoryBefore, unseen) << f.At(35, 18, 6);
    }
}

TEST(FlushLineTest, IncludeLinesAreCountedAndListedOnlyWhenAsked) {
    SourceFixture f;
    f.scan.Params.lineNumbers = LineNumberMode::Relative;
    f.scan.Params.lexicalLevels = f.scan.Params.blockLevels = OnOff::Off;
    f.scan.Params.blockDiagramming = BlockDiagramMode::Off;
    f.scan.listing.MainLineNumber = 5;
    InInclude(f.scan, 1);
    f.scan.incl.ListIncludeLines = false;
    f.Flush("hidden");
    f.scan.incl.ListIncludeLines = true;
    f.Flush("shown");
    EXPECT_EQ(f.Lines(), std::vector<std::string>{"   5    2 shown"});
    EXPECT_EQ(f.scan.listing.IncludeLineNumber[1], 3);
    EXPECT_EQ(f.scan.listing.MainLineNumber, 5);
    EXPECT_EQ(f.scan.listing.ListedLineCount, 2u);
    EXPECT_EQ(f.At(4, 6, 4), "   3");
}

TEST(FlushLineTest, AnUnlistedSourceStillCountsItsLines) {
    SourceFixture f;
    f.scan.Params.sourceListing = SourceListingMode::Off;
    f.scan.listing.DiagramDepth = 2;
    f.Flush("text");
    EXPECT_EQ(f.Output(), "");
    EXPECT_EQ(f.scan.listing.MainLineNumber, 2);
    EXPECT_EQ(f.scan.listing.ListedLineCount, 1u);
    // The buffer has to be emptied here too, or the unlisted text would run into the next line.
    EXPECT_TRUE(f.scan.listing.ListingLine.empty());
}

TEST(FlushLineTest, FreeMemoryIsShownEverySixteenLines) {
    SourceFixture f;
    f.scan.memory.SetBudget(123456);
    f.Flush("1");  // line count 1: shown
    EXPECT_EQ(f.At(35, 18, 6), "123456");
    f.scan.memory.SetBudget(654321);
    for (int i = 2; i <= 16; ++i) f.Flush("x");
    EXPECT_EQ(f.At(35, 18, 6), "123456");
    f.Flush("17");
    EXPECT_EQ(f.At(35, 18, 6), "654321");
}

TEST(FlushLineTest, FileLinesNeverWrap) {
    SourceFixture f;
    f.scan.Params.printerColumnWidth = 80;
    f.Flush(std::string(400, 'x'));
    const auto lines = f.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].size(), 421u);  // 21 prefix characters and the text, whole
}

struct ActiveCase {
    std::size_t length;
    bool owner;
    const char* tail;
};

TEST(FlushLineTest, ActiveRoutineCommentStartsAfterTheActiveColumn) {
    const ActiveCase cases[] = {
        {60, true, "{ DRAW }"},
        {10, true, "{ DRAW }"},  // a short line is padded to 60
        {0, false, "{ Unknown }"},
    };
    for (const ActiveCase& c : cases) {
        SourceFixture f;
        ParamBlock& p = f.scan.Params;
        p.activeProcedures = OnOff::On;
        p.activeColumn = 60;
        IdentEntry draw{};
        draw.name = "DRAW";
        f.scan.listing.LineLexicalLevel = 2;
        // The owner is looked up by the line's lexical level, so the index has to match
        // LineLexicalLevel above. The table points to a local entry, which must stay alive until
        // the flush.
        f.scan.parse.ScopeOwner[2] = c.owner ? &draw : nullptr;
        f.Flush(std::string(c.length, 'a'));
        const std::string line = f.Lines().at(0);
        constexpr std::size_t prefix = 21;  // line number, lexical level, block level, diagram
        ASSERT_EQ(line.size(), prefix + 60u + std::string_view(c.tail).size()) << c.length;
        EXPECT_EQ(line.substr(prefix, c.length), std::string(c.length, 'a'));
        // The padding runs from the end of the text to column 60: 50 blanks for the text of 10,
        // none for the text of 60 and 60 for the empty line.
        EXPECT_EQ(line.substr(prefix + c.length, 60 - c.length), std::string(60 - c.length, ' '));
        EXPECT_EQ(line.substr(prefix + 60), c.tail);
    }
}

// --- printer: wrapping and emboldening ------------------------------------------------------------

// Printer of width 75 with no margins, all prefix columns on (26 characters).
struct PrinterSourceFixture : SourceFixture {
    // The base constructor has run by now, so paging is already off. Relative numbering brings in
    // the sub-line column, 5 characters more than the 21 of the file listing.
    PrinterSourceFixture() {
        ToPrinterFile();
        ParamBlock& p = scan.Params;
        p.printerColumnWidth = 75;
        p.leftMargin = 0;
        p.topMargin = 0;
        p.lineNumbers = LineNumberMode::Relative;
        p.reserveWordCase = CaseMode::Upper;
    }
};

// Prefix and text are cut at column 75, and what is left goes on behind 26 blanks, so a further
// line holds 49 characters. The text of 174 makes 200 with its prefix: 75, 49, 49 and 27.
TEST(PrinterWrapTest, LongLinesContinueBehindTheIndent) {
    struct Case {
        std::size_t text;  // characters after the 26-character prefix
        std::vector<std::size_t> pieces;
    };
    const Case cases[] = {
        {49, {75}},           // exactly W: once
        {94, {75, 26 + 45}},  // 120 with the prefix
        {98, {75, 26 + 49}},  // a remainder of exactly W, with no blank line after it
        {174, {75, 75, 75, 26 + 27}},
    };
    for (const Case& c : cases) {
        PrinterSourceFixture f;
        std::string text;
        // Runs through the alphabet so that a character lost, doubled or moved at a cut shows when
        // the pieces are joined again.
        for (std::size_t i = 0; i < c.text; ++i) text.push_back(static_cast<char>('a' + i % 26));
        f.Flush(text);
        const auto lines = f.Lines();
        ASSERT_EQ(lines.size(), c.pieces.size()) << c.text;
        std::string rebuilt = lines[0].substr(26);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].size(), c.pieces[i]) << c.text << " piece " << i;
            if (i > 0) {
                EXPECT_EQ(lines[i].substr(0, 26), std::string(26, ' '));
                rebuilt += lines[i].substr(26);
            }
        }
        EXPECT_EQ(rebuilt, text);
    }
}

TEST(PrinterWrapTest, OverprintsAreCutAtTheSamePlaces) {
    PrinterSourceFixture f;
    f.scan.Params.reservedWordEmbolding = EmboldMode::DblULn;
    AppendListing(f.scan, std::string(40, 'x') + " ");  // 26 + 41: BEGIN at 68..72
    AppendListedWord(f.scan, "BEGIN", true);
    AppendListing(f.scan, " " + std::string(20, 'y') + " ");  // END at 94..96
    AppendListedWord(f.scan, "END", true);
    FlushLine(f.scan);
    const std::string prefix = "   1       1  0           ";
    ASSERT_EQ(prefix.size(), 26u);
    const std::string first = prefix + std::string(40, 'x') + " BEGIN " + std::string(2, 'y');
    const std::string second = std::string(26, ' ') + std::string(18, 'y') + " END";
    // Each piece is struck three times before its line end: the text, the reserved words again,
    // then their underscores, with a carriage return between. The overprints are cut with the
    // text, so BEGIN stands behind 67 blanks (26 + 41) on the first piece and END behind 45 (an
    // indent of 26, 18 of y and a blank) on the second.
    EXPECT_EQ(f.Output(), first + "\r" + std::string(67, ' ') + "BEGIN   " + "\r" + std::string(67, ' ') + "_____   " +
                              "\r\n" + second + "\r" + std::string(45, ' ') + "END" + "\r" + std::string(45, ' ') +
                              "___" + "\r\n");
}

TEST(PrinterWrapTest, ReservedWordStruckTwiceAndUnderlined) {
    PrinterSourceFixture f;
    ParamBlock& p = f.scan.Params;
    p.reservedWordEmbolding = EmboldMode::DblULn;
    p.leftMargin = 4;
    p.printerColumnWidth = 84;
    AppendListing(f.scan, "  ");
    AppendListedWord(f.scan, CaseWord(f.scan, "begin", true).view(), true);
    FlushLine(f.scan);
    // The overprints must repeat the left margin as well: 4 for it, 26 for the prefix and 2 for
    // the blanks before the word make 32.
    const std::string at(4 + 26 + 2, ' ');
    EXPECT_EQ(f.Output(), "    " + std::string("   1       1  0           ") + "  BEGIN" + "\r" + at + "BEGIN" + "\r" +
                              at + "_____" + "    \r\n");
}

// --- source errors -------------------------------------------------------------------------------

struct ErrorCase {
    // Error 13 takes a token as its argument and quotes its text in the message; the other two
    // cases pass 0.
    int number, argument;
    char current;
    const char* status;
    std::vector<std::string> listed;
};

TEST(SourceErrorTest, FatalErrorsListTheMessageAndTheLocation) {
    // Ten characters, the last being byte 0x15. The caret line starts with ten blanks, and since
    // the quoted line opens with a quotation mark, the caret in column 11 stands under that last
    // character.
    const std::string line = "  a := b \x15";
    const ErrorCase cases[] = {
        {5,
         0,
         '\x15',
         "  Error 5:\"\xC2\xA7\" is an unknown symbol.",  // the message line shows the screen's glyph
         {"Error in source:", "5:\"\x15\" is an unknown symbol.", "", "Location of error occurred at or around:", "",
          "\"" + line + "\"", std::string(line.size(), ' ') + "^5"}},
        {13,
         static_cast<int>(Token::Semicolon),
         ' ',
         "  Error 13:\";\" expected.",
         {"Error in source:", "13:\";\" expected.", "", "Location of error occurred at or around:", "",
          "\"" + line + "\"", std::string(line.size(), ' ') + "^13"}},
        {8, 0, ' ', "  Error 8:User aborted parsing process.", {"Error in source:", "8:User aborted parsing process."}},
    };
    for (const ErrorCase& c : cases) {
        SourceFixture f;
        AppendListing(f.scan, line);
        f.scan.listing.EmboldLine1 = "xx";
        f.scan.tok.CurChar = c.current;
        // The report is written before ScanAbort is thrown, so listing and screen can be read
        // after the throw. The user's abort lists its message alone, without a location.
        EXPECT_THROW(ReportSourceError(f.scan, c.number, c.argument), ScanAbort) << c.number;
        EXPECT_TRUE(f.scan.run.errorsSeen);
        EXPECT_TRUE(f.Saw(std::string_view(c.status).substr(0, 40))) << c.status;
        EXPECT_EQ(f.Lines(), c.listed) << c.number;
        EXPECT_TRUE(f.scan.listing.EmboldLine1.empty());
    }
}

TEST(SourceErrorTest, TheCaretMovesAtMost128Columns) {
    SourceFixture f;
    AppendListing(f.scan, std::string(150, 'z'));
    // The line has 150 characters, so the caret stops after 128 blanks and no longer stands under
    // the last one.
    EXPECT_THROW(ReportSourceError(f.scan, 12), ScanAbort);
    EXPECT_EQ(f.Lines().back(), std::string(128, ' ') + "^12");
}

TEST(SourceErrorTest, UnitXrefErrorsLetTheScanGoOn) {
    for (int n : {26, 27, 28, 29}) {
        SourceFixture f;
        AppendListing(f.scan, "uses crt;");
        // These numbers set errorsSeen but neither throw nor list anything, and the line being
        // built is kept, so that it can still be finished and flushed.
        EXPECT_NO_THROW(ReportSourceError(f.scan, n));
        EXPECT_TRUE(f.scan.run.errorsSeen);
        EXPECT_EQ(f.Output(), "");
        EXPECT_EQ(f.scan.listing.ListingLine.view(), "uses crt;");
    }
    SourceFixture f;
    ReportSourceError(f.scan, 26);
    EXPECT_TRUE(f.Saw("  Error 26:Unable to find XREF file."));
}

// --- casing ---------------------------------------------------------------------------------------

TEST(CaseWordTest, FormalCasingRaisesTheFirstLetterAndAfterUnderscores) {
    const std::tuple<CaseMode, const char*, const char*> cases[] = {
        {CaseMode::Forml, "my_var_name", "My_Var_Name"},
        {CaseMode::Forml, "WRITELN", "Writeln"},
        {CaseMode::Forml, "_count", "_count"},
        {CaseMode::Forml, "x1y", "X1y"},
        {CaseMode::Upper, "Begin", "BEGIN"},
        {CaseMode::Lower, "BeGiN", "begin"},
        {CaseMode::AsIs, "BeGiN", "BeGiN"},
        {CaseMode::Upper, "\x84x", "\x84X"},  // only A to Z change
    };
    for (auto [mode, in, out] : cases) EXPECT_EQ(CaseAs(mode, in).view(), out) << in;
}

}  // namespace
}  // namespace kaldo::test
