/*
 * Checks text windows, the screen snapshot and raw screen copies on a console without a display.
 * Each test builds its own HeadlessConsole, so no state passes between tests. OpenWindow draws a
 * frame and title, clears the inside and moves output there; CloseWindow undoes the latest open,
 * so the two must be paired. WindowDepth starts at 1 for the bare screen and rises with each
 * window drawn. Results are read back from the cells: ScreenText gives raw code page 437 bytes,
 * AttrAt a colour byte and DumpScreen the page as Unicode text.
 */
#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "tests/support/headless_console.h"

namespace kaldo {
namespace {

using test::AttrAt;
using test::Cp437FromUtf8;
using test::DumpScreen;
using test::HeadlessConsole;
using test::ScreenText;

constexpr int Blue = 1, Yellow = 14, White = 15, Red = 4, Cyan = 3, LightGray = 7;

// Packs a colour pair as the screen stores it, foreground in the low four bits and background
// above: White on Blue is 1 << 4 | 15 = 0x1F. A foreground over 15 would spill into the
// background.
std::uint8_t Attr(int fg, int bg) { return static_cast<std::uint8_t>(bg << 4 | fg); }

TEST(OpenWindow, DoubleFrameWithCentredTitleAndClearedInside) {
    HeadlessConsole h;
    // The corners come as left, top, right, bottom. The number after them picks the frame: 0
    // single, 1 double, 2 none. Then follow the frame colours, the title with its foreground, and
    // the text colours.
    OpenWindow(h.con, 5, 18, 75, 24, 1, White, Blue, "ABC", Yellow, LightGray, Red);

    // Top line: corner, lines, the title at column 35 of the 71-wide frame, lines, corner.
    const std::string top = "\xC9" + std::string(33, '\xCD') + "ABC" + std::string(33, '\xCD') + "\xBB";
    EXPECT_EQ(ScreenText(h.con, 5, 18, 71), top);
    EXPECT_EQ(ScreenText(h.con, 5, 24, 71), "\xC8" + std::string(69, '\xCD') + "\xBC");
    for (int row = 19; row <= 23; ++row) {
        EXPECT_EQ(ScreenText(h.con, 5, row, 1), "\xBA") << row;
        EXPECT_EQ(ScreenText(h.con, 75, row, 1), "\xBA") << row;
        EXPECT_EQ(ScreenText(h.con, 6, row, 69), std::string(69, ' ')) << row;
    }
    EXPECT_EQ(AttrAt(h.con, 5, 18), Attr(White, Blue));
    // The title starts (71 - 3) / 2 = 34 cells into the frame, at screen column 5 + 34 = 39, and
    // its three letters end at 41. Column 42 is frame again.
    EXPECT_EQ(AttrAt(h.con, 39, 18), Attr(Yellow, Blue));  // title keeps the frame background
    EXPECT_EQ(AttrAt(h.con, 42, 18), Attr(White, Blue));
    EXPECT_EQ(AttrAt(h.con, 6, 19), Attr(LightGray, Red));
    EXPECT_EQ(AttrAt(h.con, 74, 23), Attr(LightGray, Red));
    // Nothing outside the rectangle is touched.
    EXPECT_EQ(ScreenText(h.con, 4, 18, 1), std::string(1, '\0'));
    // A fresh headless screen holds zero characters, not spaces, so a cell that had merely been
    // cleared would show up here.
    EXPECT_EQ(ScreenText(h.con, 76, 24, 1), std::string(1, '\0'));

    // Output goes to the inside, columns 6..74 and rows 19..23, from its top left.
    EXPECT_EQ(h.con.winLeft, 6);
    EXPECT_EQ(h.con.winTop, 19);
    EXPECT_EQ(h.con.winRight, 74);
    EXPECT_EQ(h.con.winBottom, 23);
    // Cursor positions count from the window's own top left, so 1, 1 here is screen column 6, row
    // 19.
    EXPECT_EQ(WhereX(h.con), 1);
    EXPECT_EQ(WhereY(h.con), 1);
    EXPECT_EQ(h.con.WindowDepth, 2);
    WriteText(h.con, "x");
    EXPECT_EQ(ScreenText(h.con, 6, 19, 1), "x");
}

TEST(OpenWindow, FrameReachingTheScreenCornerDoesNotScroll) {
    HeadlessConsole h;
    WriteAt(h.con, 1, 1, "keep");
    // Ordinary output to column 80 of row 25 would move the cursor on and scroll the page up a
    // line. The frame has to fill that cell without doing so, or its top line would be lost.
    OpenWindow(h.con, 1, 1, 80, 25, 0, White, Blue, "", Yellow, LightGray, Blue);
    EXPECT_EQ(ScreenText(h.con, 1, 1, 1), "\xDA");
    EXPECT_EQ(ScreenText(h.con, 80, 1, 1), "\xBF");
    EXPECT_EQ(ScreenText(h.con, 1, 25, 1), "\xC0");
    EXPECT_EQ(ScreenText(h.con, 80, 25, 1), "\xD9");
    EXPECT_EQ(ScreenText(h.con, 2, 25, 78), std::string(78, '\xC4'));
    CloseWindow(h.con);
    EXPECT_EQ(ScreenText(h.con, 1, 1, 4), "keep");
}

TEST(OpenWindow, TitleLongerThanTheWindowIsCutFromColumnOne) {
    HeadlessConsole h;
    // Columns 10 to 17 give eight cells for twelve letters. The title starts at the left edge and
    // covers both corners; the side lines below stay as usual.
    OpenWindow(h.con, 10, 5, 17, 8, 0, White, Blue, "ABCDEFGHIJKL", Yellow, LightGray, Blue);
    EXPECT_EQ(ScreenText(h.con, 10, 5, 8), "ABCDEFGH");
    EXPECT_EQ(ScreenText(h.con, 18, 5, 1), std::string(1, '\0'));
    EXPECT_EQ(ScreenText(h.con, 10, 6, 1), "\xB3");
}

TEST(OpenWindow, TitleIsCutToSixtyCharacters) {
    HeadlessConsole h;
    // All 70 characters would fit in the 80-wide window, so the cut comes from the title's own
    // limit and not from the width.
    const std::string title(70, 'T');
    OpenWindow(h.con, 1, 1, 80, 5, 0, White, Blue, title, Yellow, LightGray, Blue);
    // 60 characters centred on the 80-wide top line: columns 11..70.
    EXPECT_EQ(ScreenText(h.con, 10, 1, 62), "\xC4" + std::string(60, 'T') + "\xC4");
}

TEST(OpenWindow, NoFrameUsesTheWholeRectangleAndDrawsNoTitle) {
    HeadlessConsole h;
    OpenWindow(h.con, 20, 10, 29, 12, 2, White, Blue, "TITLE", Yellow, LightGray, Cyan);
    // Ten spaces on row 10 as well show that the title was left out and not written over the text
    // area.
    for (int row = 10; row <= 12; ++row) EXPECT_EQ(ScreenText(h.con, 20, row, 10), std::string(10, ' ')) << row;
    EXPECT_EQ(AttrAt(h.con, 20, 10), Attr(LightGray, Cyan));
    EXPECT_EQ(h.con.winLeft, 20);
    EXPECT_EQ(h.con.winTop, 10);
    EXPECT_EQ(h.con.winRight, 29);
    EXPECT_EQ(h.con.winBottom, 12);
}

TEST(OpenWindow, MonochromeDrawsInTheMainColours) {
    HeadlessConsole h({}, 'Y', true, /*colours=*/false);
    ASSERT_EQ(h.con.VideoType, 0);
    // The parameters change after the console exists, so colours copied at set-up would fail the
    // checks below.
    h.params.mainForeground = 15;
    h.params.mainBackground = 0;  // read when the window opens, not when the stack was set up
    OpenWindow(h.con, 5, 5, 20, 10, 1, Yellow, Blue, "T", Red, Yellow, Blue);
    EXPECT_EQ(AttrAt(h.con, 5, 5), Attr(15, 0));     // frame
    // Width 16 and a one-letter title give an offset of (16 - 1) / 2 = 7, hence column 12.
    EXPECT_EQ(AttrAt(h.con, 12, 5), Attr(15, 0));    // title
    EXPECT_EQ(AttrAt(h.con, 6, 6), Attr(15, 0));     // inside
    // Entry 1 is the bare screen, so the first window is entry 2. It must record the replaced
    // colours, since closing a later window returns to them.
    EXPECT_EQ(h.con.WindowStack[2].textForeground, 15);
    EXPECT_EQ(h.con.WindowStack[2].textBackground, 0);
}

TEST(OpenWindow, EntryHoldsTheWindowAsFirstDrawn) {
    HeadlessConsole h;
    OpenWindow(h.con, 5, 5, 20, 10, 0, White, Blue, "", Yellow, LightGray, Blue);
    const std::string drawn = DumpScreen(h.con);
    WriteText(h.con, "typed later");
    OpenWindow(h.con, 30, 5, 40, 10, 0, White, Blue, "", Yellow, LightGray, Blue);
    CloseWindow(h.con);
    // Closing the inner window gives back the screen as it was when it opened.
    EXPECT_EQ(ScreenText(h.con, 6, 6, 11), "typed later");
    // Rules out a restore from the outer window's picture taken at its opening, which lacks the
    // typed text.
    EXPECT_NE(DumpScreen(h.con), drawn);
    // Eleven characters were typed from column 1, so the restored cursor stands at 12.
    EXPECT_EQ(WhereX(h.con), 12);
    EXPECT_EQ(WhereY(h.con), 1);
}

TEST(CloseWindow, TwoWindowsRestoreScreenCursorAndColours) {
    HeadlessConsole h;
    TextColor(h.con, LightGray);
    TextBackground(h.con, 0);
    ClrScr(h.con);
    WriteAt(h.con, 10, 3, "main screen");
    const std::string before = DumpScreen(h.con);
    const std::uint8_t attrBefore = h.con.TextAttr;

    OpenWindow(h.con, 5, 5, 40, 15, 1, White, Blue, "One", Yellow, White, Blue);
    WriteText(h.con, "first");
    // Taken after the typing, because closing the second window must bring back the first one's
    // contents too.
    const std::string inFirst = DumpScreen(h.con);
    // Overlaps the first window and also reaches past it, so the restore has to repair both window
    // and bare screen.
    OpenWindow(h.con, 20, 8, 60, 20, 0, Red, Cyan, "Two", Yellow, 0, Cyan);
    WriteText(h.con, "second");

    CloseWindow(h.con);
    EXPECT_EQ(DumpScreen(h.con), inFirst);
    EXPECT_EQ(h.con.TextAttr, Attr(White, Blue));
    EXPECT_EQ(WhereX(h.con), 6);
    EXPECT_EQ(h.con.winLeft, 6);

    CloseWindow(h.con);
    EXPECT_EQ(DumpScreen(h.con), before);
    EXPECT_EQ(h.con.TextAttr, attrBefore);
    // The main screen's cursor stood after eleven characters written from column 10, so it returns
    // to 21.
    EXPECT_EQ(WhereX(h.con), 21);
    EXPECT_EQ(WhereY(h.con), 3);
    EXPECT_EQ(h.con.winLeft, 1);
    EXPECT_EQ(h.con.winRight, 80);
    EXPECT_EQ(h.con.WindowDepth, 1);
}

TEST(CloseWindow, WithNoWindowOpenWritesErrorAndChangesNothingElse) {
    HeadlessConsole h;
    GotoXY(h.con, 3, 4);
    CloseWindow(h.con);
    // The word goes out at the cursor like ordinary text, moving it from column 3 to 8. The bare
    // screen's entry is not popped.
    EXPECT_EQ(ScreenText(h.con, 3, 4, 5), "error");
    EXPECT_EQ(h.con.WindowDepth, 1);
    EXPECT_EQ(WhereX(h.con), 8);
    EXPECT_EQ(h.con.winRight, 80);
}

TEST(OpenWindow, AFifthWindowIsNotDrawnAndItsCloseIsMatched) {
    HeadlessConsole h;
    // Four windows on top of the bare screen bring the depth to its limit of 5.
    for (int i = 0; i < 4; ++i) OpenWindow(h.con, 1 + i, 1 + i, 30 + i, 10 + i, 0, White, Blue, "", 0, 7, 0);
    ASSERT_EQ(h.con.WindowDepth, 5);
    const std::string four = DumpScreen(h.con);
    // The refused open still has to be remembered, though neither screen nor depth shows it.
    // Callers can then pair each open with a close without asking whether the window appeared.
    OpenWindow(h.con, 40, 12, 70, 20, 0, White, Blue, "Fifth", 0, 7, 0);
    EXPECT_EQ(DumpScreen(h.con), four);
    EXPECT_EQ(h.con.WindowDepth, 5);
    CloseWindow(h.con);  // matches the fifth: the fourth stays open
    EXPECT_EQ(h.con.WindowDepth, 5);
    EXPECT_EQ(DumpScreen(h.con), four);
    CloseWindow(h.con);
    EXPECT_EQ(h.con.WindowDepth, 4);
}

TEST(ScreenSnapshot, SaveRestoreAndTheSecondSaveDoesNothing) {
    HeadlessConsole h;
    WriteText(h.con, "first");
    SaveScreen(h.con);
    EXPECT_FALSE(h.con.snapshotFree);
    ClrScr(h.con);
    WriteText(h.con, "second");
    // There is one snapshot slot, and a save while it is taken is ignored. Restoring frees it.
    SaveScreen(h.con);  // still holds "first"
    ClrScr(h.con);
    RestoreScreen(h.con);
    EXPECT_TRUE(h.con.snapshotFree);
    EXPECT_EQ(ScreenText(h.con, 1, 1, 5), "first");
    ClrScr(h.con);
    RestoreScreen(h.con);  // nothing held: the screen stays as it is
    EXPECT_EQ(ScreenText(h.con, 1, 1, 5), "     ");
}

TEST(ScreenCopies, CountIsInBytesAndCappedAtTheImage) {
    HeadlessConsole h;
    ScreenImage image{};
    for (auto& row : image.cells)
        for (auto& c : row) c = Cell{'#', 0x1F};
    // A cell is two bytes, character and colour, so 4 bytes fill two cells and the third keeps its
    // zero.
    CopyToScreen(h.con, image, 4);  // two cells
    EXPECT_EQ(ScreenText(h.con, 1, 1, 3), std::string("##") + '\0');
    // A page is 80 x 25 x 2 = 4000 bytes; the extra 96 must be dropped in both directions, as they
    // lie outside the image.
    CopyToScreen(h.con, image, 4096);  // the whole page, no more
    EXPECT_EQ(ScreenText(h.con, 80, 25, 1), "#");
    ScreenImage back{};
    CopyFromScreen(h.con, back, 4096);
    EXPECT_EQ(back.at(80, 25).attr, 0x1F);
}

TEST(DumpScreen, ShowsLineDrawingAsUnicode) {
    HeadlessConsole h;
    OpenWindow(h.con, 1, 1, 5, 3, 1, White, Blue, "", 0, 7, 0);
    const std::string dump = DumpScreen(h.con);
    // The window covers 5 of the 80 columns. The 75 untouched cells hold zero and are dumped as
    // spaces.
    EXPECT_EQ(dump.substr(0, dump.find('\n')), "╔═══╗" + std::string(75, ' '));
    EXPECT_EQ(Cp437FromUtf8("╔═╗"), "\xC9\xCD\xBB");
}

}  // namespace
}  // namespace kaldo
