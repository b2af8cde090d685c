// The Printer Control window: the command-string check and its report, number entries
// and single-digit margins, the port cycle, and the spooler item with and without a
// print spooler on PATH.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "driver/printer_window.h"
#include "tests/driver/window_support.h"

namespace kaldo {
namespace {

using namespace test;

// Window column and row to screen: the inside of the frame starts at (4,11).
int Sx(int x) { return x + 3; }
int Sy(int y) { return y + 10; }

// The window opens on item 1, the port, so Downs(n) leads to item n + 1.
std::string Downs(int n) {
    std::string k;
    for (int i = 0; i < n; ++i) k += kDown;
    return k;
}

// The result is 0 for a good string, otherwise the column, counted from 1, of the character that
// opens the bad sequence. In "ab#2x7" that is the "#" in column 3, not the "x" in column 5.
TEST(CommandString, ErrorColumn) {
    struct Case {
        const char* text;
        int column;
    } cases[] = {
        {"", 0},
        {"@", 1},        // a lone @ at the end
        {"AB@", 3},
        {"@@", 0},       // the character @
        {"@@@", 0},      // ESC then @
        {"@@@@", 4},     // ESC @, then a lone @ at the end
        {"@E", 0},       // ESC E
        {"^a", 1},       // lower case is not a control letter
        {"^[", 0},       // ESC
        {"^]", 0},
        {"^@", 1},       // below A
        {"^^", 0},
        {"x^", 2},       // ^ with nothing after it
        {"#27", 1},      // only two characters follow
        {"#027", 0},
        {"#255#000", 0},
        {"#256", 1},
        {"ab#2x7", 3},
        {"##", 0},
        {"##27", 0},     // "#" then "27"
        {"@#027^L", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(CommandStringErrorColumn(c.text), c.column) << '"' << c.text << '"';
}

TEST(PrinterWindow, AWrongCommandStringIsReportedAndEditedAgainUntilItPasses) {
    WindowRig r;
    r.st.params.printerStartSequence.clear();
    // Item 7: "AB@" is refused at column 3; the edit starts again on the string's own first
    // character, and "@" added at its end makes it "@@", which passes.
    r.Keys(Downs(6) + "AB@" + kEnter + "x" + kRight + kRight + "@" + kEnter + kEsc);
    PrinterControlWindow(r.st);
    EXPECT_TRUE(r.keys.Exhausted());
    EXPECT_EQ(r.st.params.printerStartSequence.str(), "AB@@");
    // Ten keys come before this screen: six Downs, three characters and Return.
    const ScreenImage& report = r.At(10).image;  // waiting for the key after the report
    EXPECT_EQ(TextAt(report, Sx(7), Sy(8), 51), "Error in CmdStr (Col 3). Hit any key and try again.");
    EXPECT_EQ(r.Beeps(), 1) << "the bell in front of the message";
    const ScreenImage& after = r.Last().image;
    // The report was written over the hint line, so the hint must be back in full once the string
    // passes.
    EXPECT_EQ(TextAt(after, Sx(7), Sy(8), 54), "\"@\" = ESCAPE, \"^\" = CTRL, \"#nnn\" = ASCII values.      ");
    EXPECT_EQ(TextAt(after, Sx(27), Sy(5), 5), "AB@@ ");
    EXPECT_TRUE(r.st.parametersModified);
}

TEST(PrinterWindow, CheckCommandStringWritesOnlyItsReport) {
    WindowRig r;
    // Only the second call needs a key, for its report; the first passes without asking for one.
    r.Keys("x");
    const ScreenImage before = r.con.Video;
    EXPECT_FALSE(CheckCommandString(r.st, "#027E"));
    // Comparing the whole screen image shows that a good string leaves every cell and colour as it
    // was.
    EXPECT_EQ(std::memcmp(&before, &r.con.Video, sizeof before), 0);
    EXPECT_TRUE(CheckCommandString(r.st, "#999"));
    // No window is open here, so column 7 and row 8 are plain screen positions and are not shifted
    // by Sx and Sy.
    EXPECT_EQ(TextAt(r.con.Video, 7, 8, 27), "Error in CmdStr (Col 1). Hi");
}

TEST(PrinterWindow, NumbersAndMargins) {
    using Get = int (*)(const ParamBlock&);
    // A lambda without captures converts to the plain function pointer Get, so each table row can
    // name the field it checks. The braces in int{} refuse a narrowing conversion.
    const Get lines = [](const ParamBlock& p) { return int{p.linesPerPage}; };
    const Get width = [](const ParamBlock& p) { return int{p.printerColumnWidth}; };
    const Get top = [](const ParamBlock& p) { return int{p.topMargin}; };
    const Get bottom = [](const ParamBlock& p) { return int{p.bottomMargin}; };
    const Get left = [](const ParamBlock& p) { return int{p.leftMargin}; };
    struct Case {
        const char* what;
        std::string keys;
        Get get;
        int expected;
        int beeps;
    } cases[] = {
        {"lines per page", Downs(1) + "120" + kEnter, lines, 120, 0},
        {"lines per page below 10 is refused, then retyped", Downs(1) + "7" + kEnter + "12" + kEnter, lines, 12, 1},
        {"Esc in lines per page keeps it", Downs(1) + "99" + kEsc, lines, 66, 0},
        {"column width", Downs(2) + "132" + kEnter, width, 132, 0},
        {"Esc in column width keeps it", Downs(2) + "1" + kEsc, width, 80, 0},
        {"a digit is the top margin at once", Downs(3) + "7", top, 7, 0},
        {"a digit is the bottom margin at once", Downs(4) + "0", bottom, 0, 0},
        {"left margin", Downs(5) + "15" + kEnter, left, 15, 0},
        {"Esc in the left margin gives 0", Downs(5) + "5" + kEsc, left, 0, 0},
        {"a digit on the port beeps", "3", lines, 66, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WindowRig r;
        // Starting from 4 makes the 0 expected after Esc in the left margin differ from an
        // untouched value.
        r.st.params.leftMargin = 4;
        // Where a case ends in Esc, that one only leaves the entry; the Esc added here closes the
        // window.
        r.Keys(c.keys + kEsc);
        PrinterControlWindow(r.st);
        EXPECT_TRUE(r.keys.Exhausted());
        EXPECT_EQ(c.get(r.st.params), c.expected);
        EXPECT_EQ(r.Beeps(), c.beeps);
        // The flag is expected in each case, even where Esc keeps the old number or the digit on
        // the port only beeps.
        EXPECT_TRUE(r.st.parametersModified);
    }
}

TEST(PrinterWindow, SpaceCyclesThePortAndLeavesNumbersAlone) {
    WindowRig r;
    // The first five Spaces step the port. The two after the Downs fall on number items, and those
    // give the two beeps.
    r.Keys(std::string("     ") + kDown + " " + kDown + " " + kEsc);
    PrinterControlWindow(r.st);
    EXPECT_EQ(r.st.params.printerPort, PrinterPort::LPT1) << "five steps come back to LPT1";
    EXPECT_EQ(TextAt(r.At(4).image, Sx(29), Sy(1), 4), "COM2");
    EXPECT_EQ(r.Beeps(), 2);

    // A second window is needed because the port steps already set the modified flag in the first;
    // here Space on a number is the only action.
    WindowRig n;
    n.Keys(Downs(2) + " " + kEsc);
    PrinterControlWindow(n.st);
    EXPECT_FALSE(n.st.parametersModified);
    EXPECT_EQ(n.Beeps(), 1);
}

TEST(PrinterWindow, SpoolerItemWithoutASpooler) {
    TempDir bin;
    // PATH now names an empty directory. It has to be set before UpdateEffectiveSpooler runs,
    // because that is where the stored On is weighed against what PATH offers.
    ScopedPath path(bin.Path());
    WindowRig r;
    r.st.params.printSpooler = OnOff::On;
    UpdateEffectiveSpooler(r.st);
    // End goes to the spooler item and Space brings up the notice. The notice ignores "x", the
    // first Esc closes it, and the second closes the window.
    r.Keys(kEnd + " " + "x" + kEsc + kEsc);
    PrinterControlWindow(r.st);
    EXPECT_TRUE(r.keys.Exhausted());
    const ScreenImage& notice = r.At(2).image;
    EXPECT_EQ(TextAt(notice, 28, 16, 22), "  PRINT not installed.");
    EXPECT_EQ(TextAt(notice, 28, 17, 23), " Press ESC to continue.");
    EXPECT_EQ(AttrOf(notice, 28, 16), Attr(14, 4));
    EXPECT_EQ(TextAt(r.At(0).image, Sx(27), Sy(7), 3), "Off") << "the stored On is not in force";
    EXPECT_EQ(TextAt(r.Last().image, Sx(27), Sy(7), 3), "Off");
    EXPECT_EQ(r.st.effectiveSpooler, OnOff::Off);
    EXPECT_EQ(r.st.params.printSpooler, OnOff::On) << "the user's setting is kept";
    EXPECT_TRUE(r.st.parametersModified);
}

TEST(PrinterWindow, SpoolerItemWithASpooler) {
    TempDir bin;
    // An executable named lp on PATH is what makes the spooler count as present.
    bin.File("lp", /*executable=*/true);
    ScopedPath path(bin.Path());
    WindowRig r;
    r.st.params.printSpooler = OnOff::Off;
    UpdateEffectiveSpooler(r.st);
    // Three Spaces go from Off to On, back to Off and to On again. After End, screen 2 shows the
    // first step and screen 3 the second, and both the stored and the effective setting end as On.
    r.Keys(kEnd + " " + " " + " " + kEsc);
    PrinterControlWindow(r.st);
    EXPECT_EQ(TextAt(r.At(2).image, Sx(27), Sy(7), 3), "On ");
    EXPECT_EQ(TextAt(r.At(3).image, Sx(27), Sy(7), 3), "Off");
    EXPECT_EQ(r.st.effectiveSpooler, OnOff::On);
    EXPECT_EQ(r.st.params.printSpooler, OnOff::On);
    EXPECT_EQ(r.Beeps(), 0);
}

TEST(PrinterWindow, LayoutAndHints) {
    WindowRig r;
    r.Keys(kDown + std::string(1, kEsc));
    PrinterControlWindow(r.st);
    const ScreenImage& img = r.At(0).image;
    // The title sits on the frame, in row 10, one row above the first inside row, so Sx and Sy are
    // not used.
    EXPECT_EQ(TextAt(img, 3 + 25, 10, 24), " Printer Control Window ");
    EXPECT_EQ(TextAt(img, Sx(3), Sy(2), 25), "Lines Per Page <10-255> :");
    EXPECT_EQ(TextAt(img, Sx(38), Sy(2), 30), "Bottom Margin Setting <0 - 9>:");
    EXPECT_EQ(TextAt(img, Sx(1), Sy(9), 54), "  Primary Key Options ==>  \x18  \x19   <Home>  <End>  <Esc>");
    EXPECT_EQ(TextAt(img, Sx(57), Sy(9), 6), "<Spc> ");
    // The hint follows the current item: Space for the port, digits for the number that Down moved
    // to.
    EXPECT_EQ(TextAt(r.Last().image, Sx(57), Sy(9), 7), "<0..9> ");
    const ParamBlock& p = r.st.params;
    EXPECT_EQ(AttrOf(r.Last().image, Sx(29), Sy(2)), Attr(p.textBackground, p.textForeground)) << "current item";
    EXPECT_EQ(AttrOf(r.Last().image, Sx(29), Sy(1)), Attr(p.textForeground, p.textBackground));
    // The number is right-aligned in three columns, the width that the upper limit of 255 needs.
    EXPECT_EQ(TextAt(r.Last().image, Sx(29), Sy(2), 3), " 66");
}

}  // namespace
}  // namespace kaldo
