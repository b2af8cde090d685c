/*
 * Checks what the scanner's status window leaves on a simulated console, in text and in colour
 * attributes. The fixture fills the screen with a marker cell and then initialises the windows;
 * the tests draw the window and read cells back. Two forms are compared: a standalone one that
 * clears the screen and draws its own frame, and one launched by a driver that writes inside a
 * frame already there. Positions given to f.at are relative to the window, while ScreenText and
 * AttrAt take screen positions, four columns and three rows further on.
 */
#include "scanner/core/status_window.h"

#include <gtest/gtest.h>

#include "scanner/listing/end_of_run.h"
#include "tests/scanner/control/control_fixture.h"

namespace kaldo {
namespace {

using test::AttrAt;
using test::Cp437FromUtf8;
using test::ScanFixture;
using test::ScreenText;

// Packs a text-mode attribute with the background in the high four bits and the foreground in the
// low four, so Attr(14, 1) gives 0x1E.
constexpr std::uint8_t Attr(int fg, int bg) {
    return static_cast<std::uint8_t>(bg << 4 | fg);
}

class StatusWindowTest : public ::testing::Test {
protected:
    // Gives the four parts of the window distinct colour pairs, so that a text drawn with the
    // wrong pair shows up in its attribute. The marker's 0x2E equals none of them, which lets a
    // test tell an untouched cell from a drawn one.
    StatusWindowTest() {
        ParamBlock& p = f.scan.Params;
        p.mainForeground = 15;
        p.mainBackground = 1;
        p.frameForeground = 14;
        p.frameBackground = 1;
        p.titleForeground = 15;
        p.titleBackground = 4;
        p.textForeground = 0;
        p.textBackground = 7;
        // Something on the screen before the scanner starts.
        for (int row = 1; row <= ScreenHeight; ++row)
            for (int col = 1; col <= ScreenWidth; ++col) f.hc.con.Video.at(col, row) = Cell{'#', 0x2E};
        InitWindows(f.hc.con, f.scan.Params);
    }
    const Console& con() const { return f.hc.con; }
    ScanFixture f;
};

// Texts common to both forms, at window-relative positions.
struct Expected {
    int col, row;
    const char* utf8;
    std::uint8_t attr;
};
// Rows 8 and 14 start in column 1 because a separator replaces the side pieces of the frame; row
// 18 lies on the bottom edge itself.
const Expected CommonTexts[] = {
    {24, 1, " Kaldo 5.50S Scanner Window ", Attr(15, 4)},
    {28, 2, "Source Code Files", Attr(0, 7)},
    {2, 3, "─────────────────────────────────────────────────────────────────────", Attr(0, 7)},
    {3, 4, " Line          File Names", Attr(0, 7)},
    {3, 5, "    1    Inp =                                                  ", Attr(0, 7)},
    {3, 6, "         Inc =                                                  ", Attr(0, 7)},
    {3, 7, "         Out =                                                  ", Attr(0, 7)},
    {1, 8, "╠═════════════════════════════════════════════════════════════════════╣", Attr(14, 1)},
    {22, 9, "Cross Reference (XREF) Files", Attr(0, 7)},
    {2, 10, "─────────────────────────────────────────────────────────────────────", Attr(0, 7)},
    {3, 11, "Objects        File Names", Attr(0, 7)},
    {3, 12, "         Inp =                                                  ", Attr(0, 7)},
    {3, 13, "         Out =                                                  ", Attr(0, 7)},
    {1, 14, "╠═════════════════════════════════════════════════════════════════════╣", Attr(14, 1)},
    {22, 18, "[Free Memory:       bytes]", Attr(14, 1)},
};

// CP437 has one byte per character, so text.size() is also the number of cells covered. The colour
// is sampled at the first and last cell: the title at column 24, row 1 is looked up from screen
// column 28, row 4.
void ExpectCommonTexts(const ScanFixture& f) {
    for (const Expected& e : CommonTexts) {
        const std::string text = Cp437FromUtf8(e.utf8);
        EXPECT_EQ(f.at(e.col, e.row, static_cast<int>(text.size())), text) << "row " << e.row;
        EXPECT_EQ(AttrAt(f.hc.con, e.col + 4, e.row + 3), e.attr) << "row " << e.row;
        EXPECT_EQ(AttrAt(f.hc.con, e.col + 4 + static_cast<int>(text.size()) - 1, e.row + 3), e.attr)
            << "row " << e.row;
    }
}

TEST_F(StatusWindowTest, StandaloneDrawsItsFrameOnAClearedScreen) {
    DrawStatusWindow(f.scan);
    ExpectCommonTexts(f);
    EXPECT_EQ(ScreenText(con(), 5, 4, 1), Cp437FromUtf8("╔"));
    EXPECT_EQ(ScreenText(con(), 75, 4, 1), Cp437FromUtf8("╗"));
    // Only columns 5 to 25 are compared, because the free memory text begins at window column 22,
    // which is screen column 26.
    EXPECT_EQ(ScreenText(con(), 5, 21, 21), Cp437FromUtf8("╚════════════════════"));
    EXPECT_EQ(ScreenText(con(), 75, 21, 1), Cp437FromUtf8("╝"));
    for (int row = 5; row <= 20; ++row) {
        // Window rows 8 and 14 plus 3; their ends join the separators and were compared with the
        // common texts.
        if (row == 11 || row == 17) continue;  // the separators
        EXPECT_EQ(ScreenText(con(), 5, row, 1), Cp437FromUtf8("║")) << row;
        EXPECT_EQ(ScreenText(con(), 75, row, 1), Cp437FromUtf8("║")) << row;
        EXPECT_EQ(AttrAt(con(), 75, row), Attr(14, 1)) << row;
    }
    // Inside: text colours; outside: the cleared screen in the main colours.
    EXPECT_EQ(f.at(2, 16, 69), std::string(69, ' '));
    EXPECT_EQ(AttrAt(con(), 6, 19), Attr(0, 7));
    EXPECT_EQ(ScreenText(con(), 1, 1, 80), std::string(80, ' '));
    EXPECT_EQ(AttrAt(con(), 1, 1), Attr(15, 1));
    EXPECT_EQ(ScreenText(con(), 76, 10, 5), std::string(5, ' '));
}

TEST_F(StatusWindowTest, LaunchedWritesInsideTheDriversFrameAndClearsNothing) {
    // Must be set before drawing, since DrawStatusWindow picks the form from it.
    f.scan.run.launchedByDriver = true;
    DrawStatusWindow(f.scan);
    ExpectCommonTexts(f);
    // Corners, sides and the empty cells of the area stay as the driver left them.
    for (auto [col, row] : {std::pair{5, 4}, {75, 4}, {5, 21}, {75, 21}, {5, 5}, {75, 20}, {6, 19}, {40, 20}, {1, 1}})
        EXPECT_EQ(ScreenText(con(), col, row, 1), "#") << col << "," << row;
    EXPECT_EQ(AttrAt(con(), 6, 19), 0x2E);
}

TEST_F(StatusWindowTest, StandaloneExitRestoresTheScreen) {
    DrawStatusWindow(f.scan);
    ExitScanner(f.scan);
    // Above the closing lines the screen is back as it was.
    EXPECT_EQ(ScreenText(con(), 1, 4, 80), std::string(80, '#'));
    // Columns 5 to 75 are the full width of the window, frame included.
    EXPECT_EQ(ScreenText(con(), 5, 12, 71), std::string(71, '#'));
    // The closing lines, written from row 25 on, have scrolled up.
    EXPECT_EQ(ScreenText(con(), 1, 21, 23), "Thanks for using KALDO.");
    EXPECT_EQ(ScreenText(con(), 1, 23, 29), "Kaldo Scanner ended normally.");
    EXPECT_EQ(AttrAt(con(), 1, 23), 0x2E);  // in the colours found under the cursor
}

TEST_F(StatusWindowTest, ExitPromptAndKeyWait) {
    f.scan.run.launchedByDriver = true;
    DrawStatusWindow(f.scan);
    ExitScanner(f.scan);
    EXPECT_EQ(f.at(3, 17, 26), "Hit any key to exit . . . ");
    // No keys are scripted in this test, so the single fallback is the key the exit prompt waited
    // for.
    EXPECT_EQ(f.hc.keys.FallbacksGiven(), 1u);
    EXPECT_TRUE(f.saw("Hit any key to exit . . . "));
}

// The figure is right-aligned in six columns and stops at 999999, so a budget of 1000000 can't
// push the text after it to the right.
TEST_F(StatusWindowTest, FreeMemoryFigureHasSixColumns) {
    const std::pair<std::size_t, const char*> cases[] = {{0, "     0"},       {999, "   999"},
                                                         {123456, "123456"},  {999999, "999999"},
                                                         {1000000, "999999"}, {ScanMemory::DefaultBudget, "999999"}};
    DrawStatusWindow(f.scan);
    for (const auto& [budget, text] : cases) {
        f.scan.memory.SetBudget(budget);
        ShowFreeMemory(f.scan);
        EXPECT_EQ(f.at(35, 18, 6), text) << budget;
        EXPECT_EQ(f.at(41, 18, 7), " bytes]") << budget;
        EXPECT_EQ(AttrAt(con(), 39, 21), Attr(14, 1));
    }
    // Text written next is in the text colours again.
    WriteText(f.hc.con, "x");
    // Screen column 45 is window column 41, the cell right after the figure, so this also shows
    // where the cursor was left.
    EXPECT_EQ(AttrAt(con(), 45, 21), Attr(0, 7));
}

TEST_F(StatusWindowTest, StatusTextReachesTheMessageHookUnlessBlank) {
    DrawStatusWindow(f.scan);
    StatusText(f.scan, 3, 15, "Question? ");
    // Blanks out the question on the screen but sends no message, which is why two messages are
    // expected from three calls.
    StatusText(f.scan, 3, 15, std::string(41, ' '));
    StatusText(f.scan, 4, 5, "  12", StatusKind::Progress);
    ASSERT_EQ(f.messages.size(), 2u);
    EXPECT_EQ(f.messages[0], (std::pair{StatusKind::Info, std::string("Question? ")}));
    EXPECT_EQ(f.messages[1], (std::pair{StatusKind::Progress, std::string("  12")}));
    EXPECT_EQ(f.at(3, 15, 10), std::string(10, ' '));
    EXPECT_EQ(f.at(4, 5, 4), "  12");
}

}  // namespace
}  // namespace kaldo
