// The main form: what it shows where, the Space cycles, the arrow keys, typed text and
// numbers, the side-window keys, and the exit sequence.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/driver_state.h"
#include "params/defaults.h"
#include "params/field_numbers.h"
#include "tests/support/headless_console.h"

namespace kaldo {
namespace {

using test::Cp437FromUtf8;
using test::DumpScreen;
using test::ScreenText;

// Zero byte and scan code, with the length given because the zero would otherwise end the string.
const std::string Up("\0\x48", 2), Down("\0\x50", 2), Left("\0\x4b", 2), Right("\0\x4d", 2);

// A record with a value on every field that differs from the seed database's, so each
// value on screen is known to come from its own field.
ParamBlock FormRecord() {
    // The field positions and the arrow key tables are left as the defaults have them; the tests
    // read them from here.
    ParamBlock p = DefaultParamBlock();
    p.activeDirectory = "/HOME/SRC";
    p.inputFile = "INVENTRY";
    // Empty on purpose, so that the form shows its printer text in place of a name.
    p.outputFile.clear();
    p.sourceListing = SourceListingMode::Procedural;
    p.reserveWordCase = CaseMode::Lower;
    p.reservedWordEmbolding = EmboldMode::DblULn;
    p.identifierCase = CaseMode::Forml;
    p.lineNumbers = LineNumberMode::Relative;
    p.lexicalLevels = OnOff::Off;
    p.blockLevels = OnOff::On;
    p.blockDiagramming = BlockDiagramMode::Graphic;
    p.autoCommenting = OnOff::Off;
    p.activeProcedures = OnOff::On;
    p.activeColumn = 72;
    p.headerMarkers = OnOff::Off;
    p.sourceHeader = OnOff::On;
    p.sourcePaging = OnOff::Off;
    p.sourceIncludeFiles = YesNoOpt::Opt;
    p.crossReference = CrossRefMode::Procedural;
    p.detailLevel = 3;
    p.labelScope = ScopeMode::None;
    p.labelRefs = RefFilterMode::Used;
    p.constantScope = ScopeMode::All;
    p.constantRefs = RefFilterMode::Unused;
    p.typeScope = ScopeMode::LclPbl;
    p.typeRefs = RefFilterMode::All;
    p.variableScope = ScopeMode::Local;
    p.variableRefs = RefFilterMode::Used;
    p.procScope = ScopeMode::LclPvt;
    p.procRefs = RefFilterMode::Unused;
    p.scanConditionals = OnOff::On;
    p.procTableList = OnOff::Off;
    p.codeAnalysis = OnOff::On;
    p.undeclaredIdents = OnOff::Off;
    p.xrefHeader = OnOff::On;
    p.xrefPaging = OnOff::Off;
    p.xrefIncludeFiles = YesNoOpt::No;
    p.mainForeground = 15;
    p.mainBackground = 1;
    return p;
}

// The driver as the start-up leaves it: its full-screen window, the form and its values.
struct FormFixture {
    // The order matters: the record must be filled before InitWindows uses it, and the main
    // colours selected before the form and its values are drawn in them. No field is highlighted
    // yet, so a test that checks a highlight being taken away has to set it first.
    explicit FormFixture(std::string keys = {}, int fallbackKey = 'N') : hc(std::move(keys), fallbackKey) {
        st.params = FormRecord();
        InitWindows(hc.con, st.params);
        OpenWindow(hc.con, 1, 1, 80, 25, 2, 0, 0, "", 0, 14, 0);
        SelectColours(st, ColourPair::Main);
        DrawMainScreen(st);
        ShowAllFields(st);
    }
    // Handles one key as the key loop does.
    void Press(int key) { ApplyOutcome(st, HandleMainKey(st, key)); }
    // Counts consumed keys rather than rounds, because an extended key takes two bytes in one read
    // and a handler may read more keys itself, as the text editor does. The script must be empty
    // beforehand: keys still waiting would be read first and counted against the new ones, so the
    // loop would end too early.
    void Press(const std::string& keys) {
        hc.keys.Push(keys);
        const std::size_t end = hc.keys.Consumed() + keys.size();
        while (hc.keys.Consumed() < end) Press(ReadDriverKey(st));
    }
    // Looks at the first cell of the field only, at the position the record's own tables give.
    std::uint8_t Attr(int n) const { return test::AttrAt(hc.con, st.params.fieldColumn[n], st.params.fieldRow[n]); }

    // Must stay above st, which is initialised from hc.con.
    test::HeadlessConsole hc;
    DriverState st{hc.con};
};

constexpr std::uint8_t Normal = 0x1F, Reversed = 0x71;  // 15 on 1; 1 on 15 shows as 1 on 7

// The whole screen is compared at once, so a value in the wrong field, a shifted column or a
// leftover character fails the test. The frame is 79 columns wide and the blank that ends each row
// is column 80.
TEST(MainForm, DrawsEveryLabelFrameAndValueInPlace) {
    FormFixture f;
    // The size and the number of rows have to agree: an entry without a row would be a null
    // pointer, from which no string can be built.
    const char* expected[25] = {
        "╔═════════════════════════════════════════════════════════════════════════════╗ ",
        "║      Kaldo Ver 5.50S Pascal Lister/Referencer                               ║ ",
        "╠═════════════════════════════════════════════════════════════════════════════╣ ",
        "║   Active Directory:   /HOME/SRC                                             ║ ",
        "║   Active Input File:  INVENTRY                                              ║ ",
        "║   Active Output File:  ---► Printer                                         ║ ",
        "╠═════════════════════════════════════╦═══════════════════════════════════════╣ ",
        "║   Source Listing:     Procedural    ║    Cross Reference:      Procedural   ║ ",
        "╟─────────────────────────────────────╫───────────────────────────────────────╢ ",
        "║   ---------------:       ---        ║    Detail Level:       3              ║ ",
        "║   Reserve Words:      Lower Dbl&ULn ║    Labels:              None   Used   ║ ",
        "║   Identifiers:        Forml         ║    Constants:            All  Unused  ║ ",
        "║   Line Numbers:        Relative     ║    Types:              LclPbl  All    ║ ",
        "║   Lexical Levels:     Off           ║    Variables:           Local  Used   ║ ",
        "║   Block Levels:       On            ║    Procs/Funcs:        LclPvt Unused  ║ ",
        "║   Block Diagramming:  Graphic       ║    Scan Conditionals:  On             ║ ",
        "║   Auto Commenting:    Off           ║    Proc Table List:    Off            ║ ",
        "║   Active Procedures:  On   72       ║    Code Analysis:      On             ║ ",
        "║   Header Markers:     Off           ║    Undeclared Idents:  Off            ║ ",
        "║   Header:             On            ║    Header:             On             ║ ",
        "║   Page Numbering:     Off           ║    Page Numbering:     Off            ║ ",
        "║   Read Include Files: Opt           ║    Read Include Files: No             ║ ",
        "╠═════════════════════════════════════╩═══════════════════════════════════════╣ ",
        "║    Primary Key Options ==> ↑  ↓  →  ←  <F1>  <Home>  <End>  <Esc>           ║ ",
        "╚═════════════════════════════════════════════════════════════════════════════╝ ",
    };
    // Builds the form DumpScreen returns, with a line break after each row, the last included.
    std::string all;
    for (const char* row : expected) all += std::string(row) + "\n";
    EXPECT_EQ(DumpScreen(f.hc.con), all);
    EXPECT_EQ(test::AttrAt(f.hc.con, 1, 1), Normal);
    EXPECT_EQ(test::AttrAt(f.hc.con, 50, 15), Normal);
}

// Each case starts from a freshly drawn form, so the main legend seen with the line numbers field
// is the one the form was drawn with, while the text and choice fields put their own in its place.
TEST(MainForm, HighlightReversesTheValueAndRewritesTheLegendForSomeFields) {
    struct Case {
        int field;
        std::string legend;  // row 24 from column 30 on, 47 columns
    };
    // Converted because the screen holds one byte for each cell, while an arrow takes three bytes
    // in UTF-8; without it the 47 columns would not match.
    const std::string mainLegend = Cp437FromUtf8("↑  ↓  →  ←  <F1>  <Home>  <End>  <Esc>         ");
    const std::string textLegend = Cp437FromUtf8("↑  ↓  →  <Spc> <F1> <Home> <End> <Ret> <Esc>   ");
    const std::string choiceLegend = Cp437FromUtf8("↑  ↓  →  ←  <F1>  <Home>  <End>  <Esc>  <Spc>  ");
    for (const Case& c : std::vector<Case>{{field::inputFile, textLegend},
                                           {field::sourceListing, choiceLegend},
                                           {field::xrefIncludeFiles, choiceLegend},
                                           {field::lineNumbers, mainLegend}}) {
        FormFixture f;
        HighlightField(f.st, c.field);
        EXPECT_EQ(f.Attr(c.field), Reversed) << c.field;
        EXPECT_EQ(ScreenText(f.hc.con, 30, 24, 47), c.legend) << c.field;
        // Showing a field again is what takes its highlight away.
        ShowField(f.st, c.field);
        EXPECT_EQ(f.Attr(c.field), Normal) << c.field;
    }
}

// Each case puts a byte into the record, presses Space once and checks the new byte, the text on
// the screen, the highlight and the silence of the bell.
TEST(MainForm, SpaceCyclesEachFieldsValues) {
    struct Case {
        int field;
        // The bytes as the record stores them, not the enumerators, so a change to the numbering
        // of a mode also fails here.
        std::uint8_t before, after;
        std::string shown;  // the value on screen afterwards
    };
    // The cycles are not plain counting. Block diagramming goes from 0 to 2 and back to 0, and
    // from 1 it goes to 0, so Space cannot return to 1. The label scope only changes between 5 and
    // 4 once it has left 0, while the constant scope passes through 2 and 3 and goes from 5 back
    // to 0. The detail level wraps from 3 to 1. The active column and the conditionals keep their
    // value.
    const std::vector<Case> cases = {
        {field::blockDiagramming, 0, 2, "  Off  "},
        {field::blockDiagramming, 1, 0, " ASCII "},
        {field::blockDiagramming, 2, 0, " ASCII "},
        {field::labelScope, 0, 5, " None "},
        {field::labelScope, 5, 4, "LclPvt"},
        {field::labelScope, 4, 5, " None "},
        {field::constantScope, 0, 2, " Local"},
        {field::constantScope, 2, 3, "LclPbl"},
        {field::constantScope, 4, 5, " None "},
        {field::constantScope, 5, 0, "  All "},
        {field::procScope, 0, 2, " Local"},
        {field::sourceListing, 2, 0, "Continuous"},
        {field::lineNumbers, 3, 0, " Extended "},
        {field::labelRefs, 2, 0, " Used "},
        {field::detailLevel, 3, 1, "1"},
        {field::detailLevel, 1, 2, "2"},
        {field::lexicalLevels, 0, 1, "Off"},
        {field::xrefPaging, 1, 0, "On "},
        {field::activeColumn, 72, 72, " 72"},
        {field::scanConditionals, 0, 0, "On "},
    };
    for (const Case& c : cases) {
        FormFixture f;
        f.st.currentField = static_cast<std::uint8_t>(c.field);
        // Finds the field's byte in the record by its offset, so one pointer serves fields of
        // different enumeration types. Any field without a case of its own falls to
        // scanConditionals, so a new field in the table needs a case here too, or the wrong byte
        // would be set and checked.
        std::uint8_t* value = RecordBytes(f.st.params) + [&] {
            switch (c.field) {
                case field::blockDiagramming: return offsetof(ParamBlock, blockDiagramming);
                case field::labelScope: return offsetof(ParamBlock, labelScope);
                case field::constantScope: return offsetof(ParamBlock, constantScope);
                case field::procScope: return offsetof(ParamBlock, procScope);
                case field::sourceListing: return offsetof(ParamBlock, sourceListing);
                case field::lineNumbers: return offsetof(ParamBlock, lineNumbers);
                case field::labelRefs: return offsetof(ParamBlock, labelRefs);
                case field::detailLevel: return offsetof(ParamBlock, detailLevel);
                case field::lexicalLevels: return offsetof(ParamBlock, lexicalLevels);
                case field::xrefPaging: return offsetof(ParamBlock, xrefPaging);
                case field::activeColumn: return offsetof(ParamBlock, activeColumn);
                default: return offsetof(ParamBlock, scanConditionals);
            }
        }();
        *value = c.before;
        // The byte was set without redrawing the field, so the text checked below comes from the
        // handling of this key.
        f.Press(' ');
        EXPECT_EQ(*value, c.after) << "field " << c.field << " from " << int(c.before);
        EXPECT_TRUE(f.st.parametersModified) << c.field;  // even where nothing changes
        const int col = f.st.params.fieldColumn[c.field], row = f.st.params.fieldRow[c.field];
        EXPECT_EQ(ScreenText(f.hc.con, col, row, static_cast<int>(c.shown.size())), c.shown) << c.field;
        EXPECT_EQ(f.Attr(c.field), Reversed) << c.field;
        EXPECT_EQ(f.hc.con.BeepCount, 0) << c.field;
    }
}

// The name is 15 characters long and the printer text 13, so two characters of the name would
// remain if the field were not blanked to its full 40 columns: 13 of text and 27 blanks. The name
// is shown first so that there is something to clear.
TEST(MainForm, SpaceEmptiesATextAndAnEmptyOutputShowsThePrinter) {
    FormFixture f;
    f.st.params.outputFile = "LONGER.NAME.LST";
    ShowField(f.st, field::outputFile);
    f.st.currentField = field::outputFile;
    f.Press(' ');
    EXPECT_TRUE(f.st.params.outputFile.empty());
    EXPECT_EQ(ScreenText(f.hc.con, 25, 6, 40), Cp437FromUtf8(" ---► Printer") + std::string(27, ' '));
}

// With the listing off, two moves leave the tables: Up from field 0 goes to the last
// cross-reference field, and Down from the source listing goes to the detail level. The other
// cases with it off show that Up from the source listing and Down from the line numbers still use
// the tables.
TEST(MainForm, ArrowKeysFollowTheTablesExceptWithTheSourceListingOff) {
    struct Case {
        SourceListingMode listing;
        int from;
        std::string key;
        int to;
    };
    // The fixture's record starts from the same defaults and leaves the tables alone, so these are
    // the ones the form uses.
    const ParamBlock tables = DefaultParamBlock();
    const std::vector<Case> cases = {
        {SourceListingMode::Off, 0, Up, field::xrefIncludeFiles},
        {SourceListingMode::Off, field::sourceListing, Down, field::detailLevel},
        {SourceListingMode::Continuous, 0, Up, tables.navUp[0]},
        {SourceListingMode::Continuous, field::sourceListing, Down, tables.navDown[field::sourceListing]},
        {SourceListingMode::Off, field::sourceListing, Up, tables.navUp[field::sourceListing]},
        {SourceListingMode::Off, field::lineNumbers, Down, tables.navDown[field::lineNumbers]},
        {SourceListingMode::Continuous, field::reserveWordCase, Right, tables.navRight[field::reserveWordCase]},
        {SourceListingMode::Continuous, field::labelScope, Left, tables.navLeft[field::labelScope]},
        {SourceListingMode::Continuous, field::typeRefs, std::string("\0\x47", 2), 0},                    // Home
        {SourceListingMode::Continuous, field::typeRefs, std::string("\0\x4f", 2), field::xrefIncludeFiles},  // End
        {SourceListingMode::Continuous, field::inputFile, "\r", tables.navDown[field::inputFile]},
    };
    for (const Case& c : cases) {
        FormFixture f;
        f.st.params.sourceListing = c.listing;
        f.st.currentField = static_cast<std::uint8_t>(c.from);
        // Highlighted first, so that finding the field Normal after a move proves that the key
        // handling restored it.
        HighlightField(f.st, c.from);
        f.Press(c.key);
        EXPECT_EQ(f.st.currentField, c.to) << "from " << c.from;
        if (c.to != field::codeFormatting) {  // it shows no value to highlight
            EXPECT_EQ(f.Attr(c.to), Reversed) << "from " << c.from;
        }
        // A move that ended on its own field would leave it highlighted, so the check is made only
        // where the field changes.
        if (c.to != c.from) {
            EXPECT_EQ(f.Attr(c.from), Normal) << "from " << c.from;
        }
        EXPECT_EQ(f.hc.con.BeepCount, 0);
        EXPECT_FALSE(f.st.parametersModified);
    }
}

// The x is read here and starts the edit, and the editor itself reads y and Return. The typed
// letters become capitals and overwrite the first two characters, so INVENTRY becomes XYVENTRY.
TEST(MainForm, TypingIntoTheInputFileReplacesItsFirstCharacterAndMovesDown) {
    FormFixture f;
    f.st.currentField = field::inputFile;
    HighlightField(f.st, field::inputFile);
    f.hc.keys.Push("xy\r");
    f.Press(ReadDriverKey(f.st));
    EXPECT_EQ(f.st.params.inputFile.str(), "XYVENTRY");
    EXPECT_TRUE(f.st.parametersModified);
    EXPECT_EQ(f.st.currentField, f.st.params.navDown[field::inputFile]);
    EXPECT_EQ(ScreenText(f.hc.con, 25, 5, 40), "XYVENTRY" + std::string(32, ' '));
    // Return has moved the highlight to the next field, so this one is back in the normal colours.
    EXPECT_EQ(f.Attr(field::inputFile), Normal);
    // The word that starts the legend is back in the place where the editor shows its mode word.
    EXPECT_EQ(ScreenText(f.hc.con, 6, 24, 7), "Primary");
    EXPECT_EQ(f.hc.keys.FallbacksGiven(), 0u);
}

TEST(MainForm, TheEditorShowsItsModeWordAndLegendWhileEditing) {
    FormFixture f({}, '\r');
    f.st.currentField = field::outputFile;
    // The keys run out inside the editor: the fallback Return ends it; the screen is
    // looked at from the display, which shows what was presented while keys were read.
    f.hc.keys.Push("A");
    f.Press(ReadDriverKey(f.st));
    const ScreenImage& shown = f.hc.display.Image();
    std::string row24;
    // Collected from column 1, so an index is one less than its column: index 5 is column 6 and
    // index 29 is column 30.
    for (int c = 1; c <= 80; ++c) row24.push_back(static_cast<char>(shown.at(c, 24).ch));
    EXPECT_EQ(row24.substr(5, 7), " Editor");
    EXPECT_EQ(row24.substr(29, 47), Cp437FromUtf8("→  ←  <A/N>  <Del>  <Ins>  <BkSpc>  ^K  <Ret>  "));
    // An empty output file is blanked before the edit: no piece of the printer text stays.
    std::string row6;
    for (int c = 25; c <= 64; ++c) row6.push_back(static_cast<char>(shown.at(c, 6).ch));
    EXPECT_EQ(row6, "A" + std::string(39, ' '));
    EXPECT_EQ(f.st.params.outputFile.str(), "A");
}

// With no text there is no first character to begin an edit with, so the key is refused. The
// record stays unmodified, unlike after a refused letter on a choice field.
TEST(MainForm, RightOnAnEmptyTextOnlyBeeps) {
    FormFixture f;
    f.st.params.activeDirectory.clear();
    f.st.currentField = field::activeDirectory;
    f.Press(Right);
    EXPECT_EQ(f.hc.con.BeepCount, 1);
    EXPECT_EQ(f.st.currentField, field::activeDirectory);
    EXPECT_FALSE(f.st.parametersModified);
}

// The field's own first character serves as the first key, so it overwrites itself and the cursor
// stands on the second. In /HOME/SRC one more Right passes the H, and Ctrl-K cuts from the O on,
// leaving /H.
TEST(MainForm, RightOnATextEditsFromItsOwnFirstCharacter) {
    FormFixture f;
    f.st.currentField = field::activeDirectory;
    f.hc.keys.Push(Right + "\x0b\r");  // step past the second character, cut the rest
    // Given as a key number, so this call reads nothing from the script and the keys pushed above
    // are left for the editor.
    f.Press(Extended(Key::Right));
    EXPECT_EQ(f.st.params.activeDirectory.str(), "/H");
    EXPECT_EQ(f.st.currentField, f.st.params.navDown[field::activeDirectory]);
}

// The digit on the field becomes the first digit of the number. Esc gives zero, which is taken as
// no answer, so 72 stays. In the last case 9 is refused with a beep on Return, and 25 is then
// typed afresh.
TEST(MainForm, ActiveColumnTakesANumberAndEscKeepsTheOldOne) {
    struct Case {
        std::string keys;  // the first is the digit typed on the field
        int expected;
        int beeps;
    };
    for (const Case& c : std::vector<Case>{{"50\x1b", 72, 0}, {"50\r", 50, 0}, {"91\r", 91, 0}, {"9\r25\r", 25, 1}}) {
        FormFixture f;
        f.st.currentField = field::activeColumn;
        f.hc.keys.Push(c.keys);
        f.Press(ReadDriverKey(f.st));
        EXPECT_EQ(f.st.params.activeColumn, c.expected) << c.keys;
        EXPECT_EQ(f.hc.con.BeepCount, c.beeps) << c.keys;
        // Also true after Esc, although the number is the old one.
        EXPECT_TRUE(f.st.parametersModified);
        // Room for three digits and the closing zero; the width of 3 gives the right alignment of
        // the form.
        char shown[4];
        std::snprintf(shown, sizeof shown, "%3d", c.expected);
        EXPECT_EQ(ScreenText(f.hc.con, f.st.params.fieldColumn[14], f.st.params.fieldRow[14], 3), shown);
        // Unlike a text field, this one keeps the highlight after Return.
        EXPECT_EQ(f.Attr(field::activeColumn), Reversed);
    }
}

// The record starts with detail level 3, so 3 in the last three cases means that the refused key
// left it alone. On the detail level, 1 is stored at once without a Return, and 4 is refused with
// a beep.
TEST(MainForm, TypedKeysOnChoiceFields) {
    struct Case {
        int field;
        int key;
        int detailLevel;
        int beeps;
    };
    for (const Case& c : std::vector<Case>{{field::detailLevel, '1', 1, 0},
                                           {field::detailLevel, '4', 3, 1},
                                           {field::lineNumbers, 'a', 3, 1},
                                           {field::activeColumn, 'x', 3, 1}}) {
        FormFixture f;
        f.st.currentField = static_cast<std::uint8_t>(c.field);
        f.Press(c.key);
        EXPECT_EQ(f.st.params.detailLevel, c.detailLevel) << c.field << " " << char(c.key);
        EXPECT_EQ(f.hc.con.BeepCount, c.beeps) << c.field << " " << char(c.key);
        EXPECT_TRUE(f.st.parametersModified);  // set by every typed key, refused or not
    }
}

// Return belongs in this list only because the field is not a text: on the input file the same key
// moves down. Each key gets a form of its own, so the single beep is its own.
TEST(MainForm, UnknownKeysBeepAndChangeNothing) {
    const std::vector<std::string> keys = {
        std::string("\0\x49", 2),  // PgUp
        std::string("\0\x53", 2),  // Del
        std::string("\0\x85", 2),  // F11
        "\x7f",
        "\x09",
        "\r",  // Return off the text fields
    };
    for (const std::string& key : keys) {
        FormFixture f;
        f.st.currentField = field::typeScope;
        HighlightField(f.st, field::typeScope);
        const std::string before = DumpScreen(f.hc.con);
        f.Press(key);
        // Converted through unsigned char, as 0x85 would print as a negative number where char is
        // signed.
        EXPECT_EQ(f.hc.con.BeepCount, 1) << int(static_cast<unsigned char>(key.back()));
        EXPECT_EQ(DumpScreen(f.hc.con), before) << int(static_cast<unsigned char>(key.back()));
        EXPECT_EQ(f.st.currentField, field::typeScope);
        EXPECT_FALSE(f.st.parametersModified);
    }
}

// No Esc is scripted: once the function key is used up, the fallback 27 answers whatever the
// window reads. The depth of 2 is the one the fixture leaves, so the window and any opened from it
// must be closed again.
TEST(MainForm, SideWindowsReturnToTheFormAsItWas) {
    // F3 to F8 each open their window; Esc (also the fallback) leaves it.
    for (char code : {'\x3d', '\x3e', '\x3f', '\x40', '\x41', '\x42'}) {
        FormFixture f({}, 27);
        f.st.currentField = field::typeScope;
        HighlightField(f.st, field::typeScope);
        const std::string before = DumpScreen(f.hc.con);
        // The code is added to a string of one zero byte built with its length, since a bare
        // literal would lose the zero.
        f.Press(std::string("\0", 1) + code);
        EXPECT_EQ(f.hc.con.WindowDepth, 2) << int(code);
        EXPECT_EQ(DumpScreen(f.hc.con), before) << int(code);
        EXPECT_EQ(f.st.currentField, field::typeScope);
    }
}

// A small n is taken as an answer, as is the capital Y further down. The record is unmodified, so
// one answer is enough for each call, which the count of zero fallbacks confirms.
TEST(ExitSequence, WithoutChangesAsksOnlyWhetherToQuit) {
    FormFixture f("xn");  // x is refused with a beep
    const std::string before = DumpScreen(f.hc.con);
    EXPECT_FALSE(ExitSequence(f.st));
    EXPECT_EQ(DumpScreen(f.hc.con), before);  // the window is gone again
    EXPECT_EQ(f.hc.con.BeepCount, 1);
    EXPECT_EQ(f.hc.con.Cursor, CursorShape::Hidden);

    // The same form is asked again, so this also shows that declining once leaves the sequence
    // able to run a second time.
    f.hc.keys.Push("Y");
    EXPECT_TRUE(ExitSequence(f.st));
    EXPECT_EQ(f.hc.keys.FallbacksGiven(), 0u);
}

// The first N declines saving and the second declines quitting, so the sequence returns false.
TEST(ExitSequence, AfterChangesWarnsAndAsksToSaveFirst) {
    FormFixture f("NN", 'N');
    f.st.parametersModified = true;
    EXPECT_FALSE(ExitSequence(f.st));
    EXPECT_EQ(f.hc.con.BeepCount, 1);  // the warning
    // Both questions were asked on row 2 of the window (screen row 6, from column 15),
    // the second over the first.
    const ScreenImage& shown = f.hc.display.Image();
    std::string row;
    for (int c = 15; c <= 59; ++c) row.push_back(static_cast<char>(shown.at(c, 6).ch));
    EXPECT_EQ(row, "    Do you wish to quit the program? <Y/N>:  ");  // nothing of the first is left
    std::string warning;
    // The warning is 48 characters long, hence columns 15 to 62, against 45 for the question.
    for (int c = 15; c <= 62; ++c) warning.push_back(static_cast<char>(shown.at(c, 8).ch));
    EXPECT_EQ(warning, "WARNING: Updated parameters have not been saved.");
    EXPECT_EQ(f.hc.keys.FallbacksGiven(), 0u);
}

// If the quit question did come, the script would be used up and the fallback N would answer it,
// making the result false and the fallback count one.
TEST(ExitSequence, SavingAtExitEndsWithoutTheSecondQuestion) {
    // Y saves through the key selector (left here with Esc); the quit question never comes.
    FormFixture f("Y\x1b", 'N');
    f.st.parametersModified = true;
    EXPECT_TRUE(ExitSequence(f.st));
    EXPECT_EQ(f.hc.keys.FallbacksGiven(), 0u);
    EXPECT_EQ(f.hc.con.WindowDepth, 2);
}

// Three Downs and a Space change a field, so the first Esc brings both questions and N, N returns
// to the form. Up is then handled as usual. The change is still unsaved, so the second Esc asks
// both again, and N, Y ends the loop.
TEST(KeyLoop, RunsUntilTheExitSequenceEndsIt) {
    FormFixture f(Down + Down + Down + " " + "\x1b" + "N" + "N" + Up + "\x1b" + "N" + "Y", 'Y');
    RunKeyLoop(f.st);
    EXPECT_EQ(f.hc.keys.FallbacksGiven(), 0u);
    // Together with the count above this shows that the loop ended exactly on the last key: a key
    // left over would mean that it stopped early, and a fallback that it ran on.
    EXPECT_TRUE(f.hc.keys.Exhausted());
    // Follows the Down table three times from field 0, where the form starts; the one Up after the
    // first Esc is then looked up from that field.
    const int third = f.st.params.navDown[f.st.params.navDown[f.st.params.navDown[0]]];
    EXPECT_EQ(f.st.currentField, f.st.params.navUp[third]);
    EXPECT_TRUE(f.st.parametersModified);
}

}  // namespace
}  // namespace kaldo
