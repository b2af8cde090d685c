// Text output, keys and refresh on the emulated screen, in the manner of a PC text
// console: an output area with a cursor relative to it, wrap at its right edge and
// scroll at its bottom.
#include "console/console.h"

#include <time.h>

#include <algorithm>
#include <cstring>
#include <thread>

namespace kaldo {

namespace {

// Shortest time between two presentations made by KeyPressed; Refresh itself has no such limit.
constexpr auto PollPresentInterval = std::chrono::milliseconds(50);
constexpr int NoKeysAnswer = 'Y';  // with no keyboard, prompts take their first answer

int AreaWidth(const Console& con) { return con.winRight - con.winLeft + 1; }
int AreaHeight(const Console& con) { return con.winBottom - con.winTop + 1; }
// The area may reach column 81, which has no cell. Without this limit a fill or a scroll would run
// into the first cell of the next row.
int RightOnScreen(const Console& con) { return std::min<int>(con.winRight, ScreenWidth); }

// Both columns are inclusive, and nothing is written when fromCol is past toCol, as when ClrEol is
// called with the cursor in column 81. The blanks take the current colours.
void FillRow(Console& con, int row, int fromCol, int toCol) {
    const Cell blank{' ', con.TextAttr};
    for (int c = fromCol; c <= toCol; ++c) con.Video.at(c, row) = blank;
}

// Moves the area's rows up by one and clears its bottom row.
void ScrollUp(Console& con) {
    const int left = con.winLeft, right = RightOnScreen(con);
    // An area made of column 81 alone has no cells to move.
    if (left > right) return;
    const auto bytes = static_cast<std::size_t>(right - left + 1) * sizeof(Cell);
    // Going from the top down reads each row before it is overwritten.
    for (int row = con.winTop; row < con.winBottom; ++row)
        std::memmove(&con.Video.at(left, row), &con.Video.at(left, row + 1), bytes);
    FillRow(con, con.winBottom, left, right);
}

// The column is kept; returning to the left edge is left to CR or to the wrap in PutChar.
void LineFeed(Console& con) {
    if (con.curY < AreaHeight(con)) ++con.curY;
    else ScrollUp(con);
}

// The characters that move the cursor or sound instead of being written.
bool IsControl(std::uint8_t ch) { return ch == 7 || ch == 8 || ch == 10 || ch == 13; }

// Does not set con.changed; the callers do that once, after their last character.
void PutChar(Console& con, std::uint8_t ch) {
    switch (ch) {
    case 7:
        if (con.display) con.display->Bell();
        ++con.BeepCount;
        return;
    case 8:
        // Backspace only moves the cursor: it erases nothing and does not go back to the row
        // above.
        if (con.curX > 1) --con.curX;
        return;
    case 10:
        LineFeed(con);
        return;
    case 13:
        con.curX = 1;
        return;
    default:
        break;
    }
    const int col = con.winLeft + con.curX - 1;
    if (col <= ScreenWidth) con.Video.at(col, con.winTop + con.curY - 1) = Cell{ch, con.TextAttr};
    // The wrap comes at once after the last column is written, so filling the bottom right cell of
    // an 80-column area scrolls it. In an area reaching column 81 the cursor moves there instead
    // and nothing scrolls.
    if (con.curX < AreaWidth(con)) {
        ++con.curX;
    } else {
        con.curX = 1;
        LineFeed(con);
    }
}

}  // namespace

// A refused area leaves the old one and its cursor as they were. The range test comes before the
// casts, so the values fit in a byte.
void SetWindow(Console& con, int left, int top, int right, int bottom) {
    if (left < 1 || top < 1 || left > right || top > bottom || right > ScreenWidth + 1 || bottom > ScreenHeight)
        return;
    con.winLeft = static_cast<std::uint8_t>(left);
    con.winTop = static_cast<std::uint8_t>(top);
    con.winRight = static_cast<std::uint8_t>(right);
    con.winBottom = static_cast<std::uint8_t>(bottom);
    con.curX = 1;
    con.curY = 1;
    con.changed = true;
}

void ClrScr(Console& con) {
    for (int row = con.winTop; row <= con.winBottom; ++row) FillRow(con, row, con.winLeft, RightOnScreen(con));
    con.curX = 1;
    con.curY = 1;
    con.changed = true;
}

void ClrEol(Console& con) {
    FillRow(con, con.winTop + con.curY - 1, con.winLeft + con.curX - 1, RightOnScreen(con));
    con.changed = true;
}

void GotoXY(Console& con, int x, int y) {
    if (x < 1 || y < 1 || x > AreaWidth(con) || y > AreaHeight(con)) return;
    con.curX = static_cast<std::uint8_t>(x);
    con.curY = static_cast<std::uint8_t>(y);
    con.changed = true;
}

int WhereX(const Console& con) { return con.curX; }
int WhereY(const Console& con) { return con.curY; }

void TextColor(Console& con, int colour) {
    // Colour 20 gives (20 & 0x0F) | 0x80 = 0x84, blinking red. The mask 0x70 below keeps just the
    // background, so a colour of 0..15 also turns blinking off.
    int fg = colour > 15 ? (colour & 0x0F) | 0x80 : colour & 0x0F;
    con.TextAttr = static_cast<std::uint8_t>((con.TextAttr & 0x70) | fg);
}

void TextBackground(Console& con, int colour) {
    // The mask 0x8F keeps the foreground and the blink bit: 0x07 with background 1 becomes 0x17.
    con.TextAttr = static_cast<std::uint8_t>((con.TextAttr & 0x8F) | ((colour & 0x07) << 4));
}

void WriteText(Console& con, std::string_view text) {
    // Plain characters short of the area's last column go straight into the row's cells
    // (the status window writes a few on every listed line); the rest through PutChar.
    // Locals throughout: a cell's bytes may alias anything, so the loop reads nothing
    // back through `con` or `text`.
    const char* const chars = text.data();
    const std::size_t size = text.size();
    std::size_t i = 0;
    // Each round fetches the row again because PutChar may have moved the cursor to another one.
    // Twelve characters from column 1 of an area 10 wide: nine are stored here, PutChar writes the
    // tenth and wraps, and the next round stores two, leaving the cursor at 3.
    while (i < size) {
        const int width = AreaWidth(con), left = con.winLeft;
        Cell* row = &con.Video.at(1, con.winTop + con.curY - 1);
        const std::uint8_t attr = con.TextAttr;
        int x = con.curX;
        for (; i < size && x < width; ++i, ++x) {
            const auto ch = static_cast<std::uint8_t>(chars[i]);
            if (IsControl(ch)) break;
            if (const int col = left + x - 1; col <= ScreenWidth) row[col - 1] = Cell{ch, attr};
        }
        // The column must be stored before PutChar, which works from con.curX.
        con.curX = static_cast<decltype(con.curX)>(x);
        if (i < size) PutChar(con, static_cast<std::uint8_t>(chars[i++]));
    }
    con.changed = true;
}

void WriteChar(Console& con, char c) {
    PutChar(con, static_cast<std::uint8_t>(c));
    con.changed = true;
}

// Text that ends exactly in the area's last column has already wrapped, so the CR LF then leaves
// an empty line.
void WriteLn(Console& con, std::string_view text) {
    WriteText(con, text);
    WriteText(con, "\r\n");
}

// A position outside the area is ignored by GotoXY, and the text then goes to wherever the cursor
// was.
void WriteAt(Console& con, int x, int y, std::string_view text) {
    GotoXY(con, x, y);
    WriteText(con, text);
}

std::uint8_t AttrUnderCursor(const Console& con) {
    // In column 81 the attribute is taken from column 80, the last one with a cell.
    const int col = std::min(con.winLeft + con.curX - 1, ScreenWidth);
    return con.Video.at(col, con.winTop + con.curY - 1).attr;
}

void SetCursorShape(Console& con, CursorShape shape) {
    con.Cursor = shape;
    con.changed = true;
}

CoarseClock::time_point CoarseClock::now() noexcept {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return time_point(std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec));
}

void MarkChanged(Console& con) { con.changed = true; }

// The time and the flag are updated even with no display. The cursor is passed in screen
// coordinates, held to column 80.
void Refresh(Console& con) {
    con.lastPresent = CoarseClock::now();
    con.changed = false;
    if (!con.display) return;
    const int col = std::min(con.winLeft + con.curX - 1, ScreenWidth);
    con.display->Present(con.Video, col, con.winTop + con.curY - 1, con.Cursor);
}

// Presents without regard to con.changed or the poll interval, so a prompt is on the screen before
// the wait begins.
int ReadKey(Console& con) {
    Refresh(con);
    return con.keys ? con.keys->ReadKey() : NoKeysAnswer;
}

bool KeyPressed(Console& con) {
    // The clock is read only when there is a change to show. A change that comes too soon after
    // the last presentation stays marked for a later poll.
    if (con.changed && con.display) {
        if (CoarseClock::now() - con.lastPresent >= PollPresentInterval) Refresh(con);
    }
    return con.keys != nullptr && con.keys->KeyPressed();
}

bool PollsMatter(const Console& con) { return con.display != nullptr || (con.keys != nullptr && con.keys->SeenByPolls()); }

void Delay(Console& con, int milliseconds) {
    // Without an interactive display the call returns at once and does not present the screen
    // either.
    if (milliseconds <= 0 || !con.display || !con.display->Interactive()) return;
    Refresh(con);
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// BeepCount goes up even with no display, as for a BEL character in PutChar, which has no delay.
void Beep(Console& con) {
    if (con.display) con.display->Bell();
    ++con.BeepCount;
    Delay(con, 300);
}

// With no key source ReadKey answers at once and KeyPressed is false, so this returns without
// waiting.
void WaitKeyAndFlush(Console& con) {
    ReadKey(con);
    while (KeyPressed(con)) ReadKey(con);
}

}  // namespace kaldo
