// The console: an emulated 80 x 25 text screen (code page 437 characters with PC
// attributes) that every screen operation writes, a window stack of framed pop-ups,
// the keyboard in PC key codes, and the speaker. A Display mirrors the cells to a
// terminal (or nowhere, in tests and batch runs); a KeySource supplies keys.
// Both programs hold one Console and pass it first to every screen operation.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "params/param_block.h"

namespace kaldo {

// A monotonic clock read at the cost of a memory load (the kernel's coarse clock, a few
// milliseconds of resolution): enough to pace the screen's updates, cheap enough to be
// read on every keyboard poll.
struct CoarseClock {
    using duration = std::chrono::nanoseconds;
    using rep = duration::rep;
    using period = duration::period;
    using time_point = std::chrono::time_point<CoarseClock>;
    static constexpr bool is_steady = true;
    static time_point now() noexcept;
};

constexpr int ScreenWidth = 80;
constexpr int ScreenHeight = 25;

// One character cell: the code page 437 character and its attribute
// (foreground 0..15 in bits 0..3, background 0..7 in bits 4..6, blink in bit 7).
struct Cell {
    std::uint8_t ch;
    std::uint8_t attr;
};

// The whole screen, rows top to bottom (the 4000 bytes of the text page).
struct ScreenImage {
    Cell cells[ScreenHeight][ScreenWidth];
    // 1-based column and row.
    Cell& at(int col, int row) { return cells[row - 1][col - 1]; }
    const Cell& at(int col, int row) const { return cells[row - 1][col - 1]; }
};
static_assert(sizeof(ScreenImage) == 4000);

enum class CursorShape : std::uint8_t { Normal, Insert, Hidden };

// Where the screen is shown. Present receives the whole image and may write only the
// cells that changed since the last call.
class Display {
public:
    virtual ~Display() = default;
    virtual void Present(const ScreenImage& image, int cursorCol, int cursorRow, CursorShape shape) = 0;
    virtual void Bell() = 0;
    virtual bool HasColours() const { return true; }
    // A person is watching: delays and the beep's tone take real time.
    virtual bool Interactive() const { return false; }
};

// Keys as the PC keyboard gives them: one byte per call; an extended key is a 0 byte
// followed, on the next call, by its scan code.
class KeySource {
public:
    virtual ~KeySource() = default;
    virtual int ReadKey() = 0;      // waits for a key
    virtual bool KeyPressed() = 0;  // a key is waiting (never waits)
    // Whether KeyPressed can ever find a key (a script can hold its keys back from polls).
    virtual bool SeenByPolls() const { return true; }
};

// PC key codes (the byte after a 0 for extended keys).
namespace Key {
constexpr int Esc = 27, Enter = 13, Backspace = 8, Tab = 9, Space = 32;
constexpr int F1 = 59, F2 = 60, F3 = 61, F4 = 62, F5 = 63, F6 = 64, F7 = 65, F8 = 66, F9 = 67, F10 = 68;
constexpr int Home = 71, Up = 72, PgUp = 73, Left = 75, Right = 77, End = 79, Down = 80, PgDn = 81;
constexpr int Ins = 82, Del = 83, AltF9 = 112, CtrlLeft = 115, CtrlRight = 116, AltC = 46;
}  // namespace Key

// One entry of the window stack (entry 1 is the full screen).
struct WindowEntry {
    ScreenImage savedScreen;
    std::uint8_t savedCursorX, savedCursorY;
    std::uint8_t left, top, right, bottom;
    std::int16_t textBackground, textForeground;
};

constexpr int WindowStackSize = 5;

struct Console {
    ScreenImage Video{};                 // the emulated screen memory
    std::uint8_t VideoType = 1;          // 0 monochrome, 1 colour
    bool cgaSnow = false;                // kept for the snow-free copies; no effect here
    // Current output area in screen coordinates (1-based, inclusive) and the cursor in it.
    std::uint8_t winLeft = 1, winTop = 1, winRight = ScreenWidth, winBottom = ScreenHeight;
    std::uint8_t curX = 1, curY = 1;     // relative to the area, 1-based
    std::uint8_t TextAttr = 0x07;
    CursorShape Cursor = CursorShape::Normal;
    WindowEntry WindowStack[WindowStackSize + 1]{};  // entries 1..5 are used
    std::int16_t WindowDepth = 1;
    std::unique_ptr<ScreenImage> snapshot;  // held between SaveScreen and RestoreScreen
    bool snapshotFree = true;
    Display* display = nullptr;          // not owned; null: headless
    KeySource* keys = nullptr;           // not owned; null: no keys (ReadKey gives 'Y', polls see nothing)
    int BeepCount = 0;                   // beeps sounded, for tests and headless runs
    // Main screen colours taken by InitWindows (a monochrome display draws windows in them).
    std::int16_t mainForeground = 7, mainBackground = 0;
    // The program's ParamBlock given to InitWindows: a monochrome display reads the main
    // colours from it when each window opens (the driver loads its record after
    // InitWindows). It must outlive the console's use of it; null: the two fields above.
    const ParamBlock* params = nullptr;
    // Windows asked for while the stack was full: neither drawn nor saved, and the
    // matching CloseWindow calls only count them down.
    std::int16_t windowOverflow = 0;
    // Set by every change of the screen or cursor, cleared when it is presented.
    bool changed = true;
    CoarseClock::time_point lastPresent{};
};

// --- Text output in the manner of a PC text screen -----------------------------------
// Output area in screen coordinates, cursor to its top left. Ignored unless
// 1 <= left <= right <= 81 and 1 <= top <= bottom <= 25: right may be one column past
// the screen so that a frame can be drawn to the last column without scrolling (what is
// written in column 81 is not kept).
void SetWindow(Console& con, int left, int top, int right, int bottom);
void ClrScr(Console& con);                       // clears the area in the current colours, cursor to 1,1
void ClrEol(Console& con);                       // clears from the cursor to the area's right edge
void GotoXY(Console& con, int x, int y);         // relative to the area; ignored when outside it
int WhereX(const Console& con);
int WhereY(const Console& con);
void TextColor(Console& con, int colour);        // 0..15; 16 and up add blinking
void TextBackground(Console& con, int colour);   // 0..7
// Writes at the cursor in the current colours, advancing it; wraps at the area's right
// edge and scrolls the area at its bottom. CR, LF, BEL and BS act as on a PC console.
void WriteText(Console& con, std::string_view text);
void WriteChar(Console& con, char c);
void WriteLn(Console& con, std::string_view text = {});  // text, then CR LF
void WriteAt(Console& con, int x, int y, std::string_view text);  // GotoXY then WriteText
std::uint8_t AttrUnderCursor(const Console& con);
void SetCursorShape(Console& con, CursorShape shape);

// --- Keys, speaker, refresh --------------------------------------------------------------
int ReadKey(Console& con);      // presents the screen, then waits for one key byte
bool KeyPressed(Console& con);  // a key is waiting; presents the screen now and then
// Whether KeyPressed can ever find a key or present the screen; fixed while the console's
// display and key source stay.
bool PollsMatter(const Console& con);
void Delay(Console& con, int milliseconds);
void Refresh(Console& con);     // shows the screen on the display now
void MarkChanged(Console& con); // after writing con.Video directly, so the next poll presents it

// --- Framed windows and helpers ------------------------------------------------------
void DetectVideo(Console& con);  // monochrome when the display has no colours
void InitWindows(Console& con, const ParamBlock& params);  // keeps &params (see Console::params)
void OpenWindow(Console& con, int left, int top, int right, int bottom, int frameStyle, int frameFg, int frameBg,
                std::string_view title, int titleFg, int textFg, int textBg);
void CloseWindow(Console& con);  // writes "error" when no window is open
void SaveScreen(Console& con);     // whole-screen snapshot; does nothing while one is held
void RestoreScreen(Console& con);  // gives the snapshot back; does nothing when none is held
// Copy the first count bytes (at most the 4000 of the image) between screen and image.
void CopyToScreen(Console& con, const ScreenImage& image, std::size_t count);
void CopyFromScreen(Console& con, ScreenImage& image, std::size_t count);
void Beep(Console& con);           // the display's bell, BeepCount + 1, 300 ms when interactive
void WaitKeyAndFlush(Console& con);  // one key, then every key typed ahead is discarded

}  // namespace kaldo
