/*
 * Drives the console without a terminal and checks the cells, attributes, cursor and key handling.
 * Writing changes only the console's own screen image, and the display sees it when Refresh, a key
 * read or a due poll presents it. Cursor positions count from the corner of the current area,
 * while the helpers that read cells use screen positions, so tests with a smaller area have to
 * convert between them. Keys come from a script with a fallback key, which keeps reads from
 * waiting.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>

#include "console/console.h"
#include "tests/support/headless_console.h"

namespace kaldo {
namespace {

using test::AttrAt;
using test::HeadlessConsole;
using test::ScreenRow;
using test::ScreenText;

TEST(Screen, WritesInCurrentColoursAndAdvances) {
    HeadlessConsole h;
    TextColor(h.con, 14);
    TextBackground(h.con, 1);
    WriteAt(h.con, 3, 2, "Hi");
    EXPECT_EQ(ScreenText(h.con, 3, 2, 2), "Hi");
    // Yellow 14 is the low half and background 1 the high half: 1 * 16 + 14 = 0x1E.
    EXPECT_EQ(AttrAt(h.con, 4, 2), 0x1E);
    EXPECT_EQ(WhereX(h.con), 5);
    EXPECT_EQ(WhereY(h.con), 2);
    EXPECT_EQ(AttrUnderCursor(h.con), 0x00);  // the cell at the cursor has not been written
    GotoXY(h.con, 4, 2);
    EXPECT_EQ(AttrUnderCursor(h.con), 0x1E);
}

TEST(Screen, ColoursKeepTheOtherHalfAndSixteenAddsBlink) {
    struct Case {
        int fg, bg;
        std::uint8_t attr;
    };
    // The attribute is blink * 128 + background * 16 + colour. For 16 + 14 on 1 that is 0x80 +
    // 0x10 + 0x0E = 0x9E. A background has only three bits, so 9 is cut to 1.
    const Case cases[] = {
        {7, 0, 0x07}, {15, 1, 0x1F}, {16 + 14, 1, 0x9E}, {31, 7, 0xFF}, {4, 9, 0x14},  // background 9 keeps 1
    };
    for (const Case& c : cases) {
        HeadlessConsole h;
        // The background is set first, so the result also shows that TextColor leaves it alone.
        TextBackground(h.con, c.bg);
        TextColor(h.con, c.fg);
        EXPECT_EQ(h.con.TextAttr, c.attr) << c.fg << " on " << c.bg;
    }
    HeadlessConsole h;
    TextColor(h.con, 20);  // blinking red
    TextBackground(h.con, 2);
    EXPECT_EQ(h.con.TextAttr, 0xA4);  // the background keeps the blink bit
    TextColor(h.con, 4);
    EXPECT_EQ(h.con.TextAttr, 0x24);  // and a plain colour clears it
}

TEST(Screen, WrapsAtTheAreaEdgeAndScrollsOnlyTheArea) {
    HeadlessConsole h;
    WriteAt(h.con, 1, 1, "outside above");
    WriteAt(h.con, 1, 5, "outside below");
    SetWindow(h.con, 11, 2, 15, 4);  // 5 wide, 3 high
    TextBackground(h.con, 1);
    ClrScr(h.con);
    // The area has 15 cells for these 17 characters. The fifth C fills the last one and scrolls
    // the area by a row, so both D's land on the new bottom row.
    WriteText(h.con, "AAAAABBBBBCCCCCDD");
    // Row 1 scrolled away; B and C moved up; DD on the bottom row, cleared in the colours.
    EXPECT_EQ(ScreenText(h.con, 11, 2, 5), "BBBBB");
    EXPECT_EQ(ScreenText(h.con, 11, 3, 5), "CCCCC");
    EXPECT_EQ(ScreenText(h.con, 11, 4, 5), "DD   ");
    // Nothing was written in this cell, so its attribute comes from the clearing, in colour 7 on
    // background 1.
    EXPECT_EQ(AttrAt(h.con, 15, 4), 0x17);
    EXPECT_EQ(ScreenText(h.con, 1, 1, 13), "outside above");
    EXPECT_EQ(ScreenText(h.con, 1, 5, 13), "outside below");
    // Counted inside the area: column 3 of row 3 here is column 13 of screen row 4.
    EXPECT_EQ(WhereX(h.con), 3);
    EXPECT_EQ(WhereY(h.con), 3);
}

TEST(Screen, WritingTheLastCellOfTheScreenScrolls) {
    HeadlessConsole h;
    WriteAt(h.con, 1, 1, "top");
    WriteAt(h.con, 80, 25, "x");
    // Filling the last cell wraps the cursor at once, which scrolls everything up, so the x is
    // found on row 24.
    EXPECT_EQ(ScreenText(h.con, 80, 24, 1), "x");
    // Row 1 now holds the old row 2, which was never written and so contains zero characters, not
    // spaces.
    EXPECT_EQ(ScreenText(h.con, 1, 1, 3), std::string(3, '\0'));
    EXPECT_EQ(WhereX(h.con), 1);
    EXPECT_EQ(WhereY(h.con), 25);
}

TEST(Screen, OneColumnWiderAreaWritesTheLastColumnWithoutScrolling) {
    HeadlessConsole h;
    WriteAt(h.con, 1, 1, "top");
    // With 81 columns the cursor can rest in column 81 after the last visible cell is filled, so
    // there is no wrap and no scroll.
    SetWindow(h.con, 1, 1, 81, 25);
    WriteAt(h.con, 80, 25, "x");
    EXPECT_EQ(ScreenText(h.con, 80, 25, 1), "x");
    EXPECT_EQ(ScreenText(h.con, 1, 1, 3), "top");
    EXPECT_EQ(WhereX(h.con), 81);
    // Writing does not present anything by itself.
    EXPECT_EQ(h.display.Presents(), 0);
    Refresh(h.con);
    EXPECT_EQ(h.display.CursorCol(), 80);  // the cursor past the screen shows at its edge
}

TEST(Screen, ControlCharactersActAsOnAPcConsole) {
    HeadlessConsole h;
    SetWindow(h.con, 1, 1, 10, 3);
    // The backspace only moves the cursor, and the X then replaces the c.
    WriteText(h.con, "abc\bX");
    EXPECT_EQ(ScreenText(h.con, 1, 1, 3), "abX");
    WriteText(h.con, "\rZ");
    EXPECT_EQ(ScreenText(h.con, 1, 1, 3), "ZbX");
    WriteText(h.con, "\n");
    EXPECT_EQ(WhereX(h.con), 2);  // LF keeps the column
    EXPECT_EQ(WhereY(h.con), 2);
    WriteText(h.con, "\b\b\b");
    EXPECT_EQ(WhereX(h.con), 1);  // BS stops at the left edge and erases nothing
    WriteText(h.con, "\a");
    EXPECT_EQ(h.display.Bells(), 1);
    EXPECT_EQ(h.con.BeepCount, 1);
    EXPECT_EQ(ScreenText(h.con, 1, 2, 1), std::string(1, '\0'));
    WriteLn(h.con, "line");
    WriteLn(h.con);
    EXPECT_EQ(WhereY(h.con), 3);  // the second CR LF scrolled the 3-row area
    // The text was written on row 2 and moved up with the scroll, replacing what row 1 held.
    EXPECT_EQ(ScreenText(h.con, 1, 1, 4), "line");
}

// Text written as a whole lands exactly as the same characters written one by one: in
// areas of one column, of the full screen, one column wider than it and in between,
// with control characters, wraps at the right edge and scrolls at the bottom.
TEST(Screen, TextAsAWholeActsAsItsCharactersOneByOne) {
    struct Area {
        int left, top, right, bottom;
    };
    const Area areas[] = {{1, 1, 80, 25}, {1, 1, 81, 25}, {5, 2, 14, 4}, {40, 10, 40, 12},
                          {70, 20, 81, 25}, {3, 24, 79, 25}};
    const char alphabet[] = "abcXYZ 019#\a\b\n\r\xB3\xDB";
    // The seed is fixed, so a failure repeats with the same texts.
    unsigned seed = 12345;
    // The multiplication may wrap, which is well defined for unsigned. The low bits of such a
    // generator repeat after a few steps, so only the bits above 16 are used.
    auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    for (const Area& a : areas) {
        HeadlessConsole whole, single;
        for (HeadlessConsole* h : {&whole, &single}) {
            // Every cell gets a visible filler before the area is set, so stray writes show.
            // Filling row 25 scrolls the screen, but on both consoles alike.
            for (int row = 1; row <= 25; ++row) WriteAt(h->con, 1, row, std::string(80, '.'));
            SetWindow(h->con, a.left, a.top, a.right, a.bottom);
        }
        for (int piece = 0; piece < 300; ++piece) {
            std::string text;
            // Lengths run from 0 to 29, so empty texts are tried too.
            const unsigned length = next() % 30;
            // The size less one leaves out the literal's closing zero.
            for (unsigned k = 0; k < length; ++k) text += alphabet[next() % (sizeof alphabet - 1)];
            const int colour = static_cast<int>(next() % 16);
            TextColor(whole.con, colour);
            TextColor(single.con, colour);
            WriteText(whole.con, text);
            for (char c : text) WriteChar(single.con, c);
            // The whole image is compared, characters and attributes, so a write outside the area
            // fails as well.
            ASSERT_EQ(std::memcmp(&whole.con.Video, &single.con.Video, sizeof(ScreenImage)), 0)
                << "area " << a.left << "," << a.top << "-" << a.right << "," << a.bottom << " piece " << piece;
            ASSERT_EQ(WhereX(whole.con), WhereX(single.con));
            ASSERT_EQ(WhereY(whole.con), WhereY(single.con));
            ASSERT_EQ(whole.con.BeepCount, single.con.BeepCount);
        }
    }
}

TEST(Screen, ClearsAndCursorMovesStayInsideTheArea) {
    HeadlessConsole h;
    for (int row = 1; row <= 5; ++row) WriteAt(h.con, 1, row, std::string(20, '#'));
    SetWindow(h.con, 5, 2, 14, 4);
    TextBackground(h.con, 2);
    GotoXY(h.con, 4, 2);
    ClrEol(h.con);
    // Column 4 of the area is screen column 8. Clearing from there to the area's edge at 14 blanks
    // seven cells and leaves 15 to 20.
    EXPECT_EQ(ScreenText(h.con, 1, 3, 20), "#######       ######");
    EXPECT_EQ(AttrAt(h.con, 14, 3), 0x27);
    GotoXY(h.con, 11, 1);  // outside: ignored
    GotoXY(h.con, 0, 1);
    GotoXY(h.con, 1, 4);
    EXPECT_EQ(WhereX(h.con), 4);
    EXPECT_EQ(WhereY(h.con), 2);
    ClrScr(h.con);
    // The whole width of the area is blank now, columns 5 to 14, with the cells on both sides
    // kept.
    EXPECT_EQ(ScreenText(h.con, 1, 2, 20), "####          ######");
    EXPECT_EQ(ScreenText(h.con, 1, 5, 20), std::string(20, '#'));
    EXPECT_EQ(WhereX(h.con), 1);
    SetWindow(h.con, 10, 10, 5, 12);  // invalid: the area stays
    EXPECT_EQ(h.con.winLeft, 5);
    // One column beyond the 81 that are allowed, so this call is ignored too.
    SetWindow(h.con, 1, 1, 82, 25);
    EXPECT_EQ(h.con.winRight, 14);
}

TEST(Keys, ReadKeyPresentsFirstAndScriptEndsInTheFallback) {
    // The length is given because the script contains a zero byte, at which a plain literal would
    // end. The zero and the semicolon together are the F1 key.
    HeadlessConsole h(std::string("a\0;", 3), 'N');
    WriteText(h.con, "shown");
    EXPECT_EQ(ReadKey(h.con), 'a');
    EXPECT_EQ(h.display.Presents(), 1);
    EXPECT_EQ(test::ScreenText(h.con, 1, 1, 5), "shown");
    // An extended key takes two reads: first the 0, then the code.
    EXPECT_EQ(ReadKey(h.con), 0);
    EXPECT_EQ(ReadKey(h.con), Key::F1);
    EXPECT_TRUE(h.keys.Exhausted());
    EXPECT_FALSE(KeyPressed(h.con));
    // Once the script is used up, every read returns the fallback, so a test cannot hang waiting
    // for a key.
    EXPECT_EQ(ReadKey(h.con), 'N');
    EXPECT_EQ(ReadKey(h.con), 'N');
    // Keys pushed later come before the fallback again.
    h.keys.Push("z");
    EXPECT_TRUE(KeyPressed(h.con));
    EXPECT_EQ(ReadKey(h.con), 'z');
}

TEST(Keys, PollThatDoesNotSeeTheScriptLeavesItForReads) {
    HeadlessConsole h("YN", 'Y', /*pollSeesKeys=*/false);
    // Both keys are still waiting, but polls are told not to see them, so code that polls for an
    // interruption does not use up the answers meant for reads.
    EXPECT_FALSE(KeyPressed(h.con));
    WaitKeyAndFlush(h.con);  // takes one key; the poll sees nothing to flush
    EXPECT_EQ(ReadKey(h.con), 'N');
}

TEST(Keys, WaitKeyAndFlushDiscardsTypeAhead) {
    HeadlessConsole h("abc");
    WaitKeyAndFlush(h.con);
    EXPECT_TRUE(h.keys.Exhausted());
    // One key ends the wait and the other two are thrown away, so all three count as consumed.
    EXPECT_EQ(h.keys.Consumed(), 3u);
}

TEST(Keys, WithoutAKeyboardWaitsPassAndPollsSeeNothing) {
    Console con;
    // A console with no keyboard attached answers Y at once instead of blocking.
    EXPECT_EQ(ReadKey(con), 'Y');
    EXPECT_FALSE(KeyPressed(con));
    WaitKeyAndFlush(con);
    Beep(con);
    EXPECT_EQ(con.BeepCount, 1);
}

TEST(Keys, PollingPresentsOnlyChangesAndNotOnEveryCall) {
    HeadlessConsole h;
    // Presents whatever is pending first, so the count taken next is a fair starting point.
    Refresh(h.con);
    const int after = h.display.Presents();
    for (int i = 0; i < 1000; ++i) KeyPressed(h.con);
    EXPECT_EQ(h.display.Presents(), after);  // nothing changed
    WriteText(h.con, "progress");
    // Moving the last present back in time stands for a pause of 100 milliseconds without
    // sleeping.
    h.con.lastPresent -= std::chrono::milliseconds(100);
    KeyPressed(h.con);
    EXPECT_EQ(h.display.Presents(), after + 1);
    WriteText(h.con, "more");
    KeyPressed(h.con);  // just presented: waits for the interval
    EXPECT_EQ(h.display.Presents(), after + 1);
}

TEST(Speaker, BeepAndDelayDoNotSleepHeadless) {
    HeadlessConsole h;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 10; ++i) Beep(h.con);
    Delay(h.con, 5000);
    // The limit is far below what a real delay of 5000 and ten audible beeps would take, yet
    // leaves room for a slow machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(h.con.BeepCount, 10);
    EXPECT_EQ(h.display.Bells(), 10);
}

TEST(Screen, CursorShapeReachesTheDisplay) {
    HeadlessConsole h;
    SetCursorShape(h.con, CursorShape::Insert);
    GotoXY(h.con, 7, 3);
    // The shape and position are stored in the console until this call hands them to the display.
    Refresh(h.con);
    EXPECT_EQ(h.display.Shape(), CursorShape::Insert);
    EXPECT_EQ(h.display.CursorCol(), 7);
    EXPECT_EQ(h.display.CursorRow(), 3);
    // A row is returned at its full width even though nothing was written on it.
    EXPECT_EQ(ScreenRow(h.con, 3).size(), 80u);
}

}  // namespace
}  // namespace kaldo
