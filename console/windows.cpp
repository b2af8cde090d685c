// Framed pop-up windows on a stack that saves and restores the screen under them, the
// scanner's whole-screen snapshot and the screen copies.
#include <algorithm>
#include <array>
#include <cstring>

#include "console/console.h"

namespace kaldo {

namespace {

constexpr std::size_t MaxTitle = 60;

struct FrameChars {
    std::uint8_t topLeft, topRight, bottomLeft, bottomRight, horizontal, vertical;
};
constexpr std::array<FrameChars, 2> FrameStyles{{
    {218, 191, 192, 217, 196, 179},  // 0 single line
    {201, 187, 200, 188, 205, 186},  // 1 double line
}};
static_assert(FrameStyles.size() == 2);

void Put(Console& con, std::uint8_t ch) { WriteChar(con, static_cast<char>(ch)); }

// A count of 0 or less writes nothing, which a frame two columns wide relies on: width - 2 is 0.
void PutRun(Console& con, std::uint8_t ch, int count) {
    for (int i = 0; i < count; ++i) Put(con, ch);
}

void SaveInto(Console& con, WindowEntry& entry) {
    CopyFromScreen(con, entry.savedScreen, sizeof(ScreenImage));
    entry.savedCursorX = con.curX;
    entry.savedCursorY = con.curY;
}

void DrawFrame(Console& con, const FrameChars& f, int width, int height) {
    GotoXY(con, 1, 1);
    Put(con, f.topLeft);
    PutRun(con, f.horizontal, width - 2);
    Put(con, f.topRight);
    for (int row = 2; row <= height - 1; ++row) {
        GotoXY(con, 1, row);
        Put(con, f.vertical);
        GotoXY(con, width, row);
        Put(con, f.vertical);
    }
    // At height 1 the bottom line would overwrite the top one.
    if (height < 2) return;
    GotoXY(con, 1, height);
    Put(con, f.bottomLeft);
    PutRun(con, f.horizontal, width - 2);
    Put(con, f.bottomRight);
}

}  // namespace

// Without a display the console counts as a colour one; 0 makes OpenWindow replace the colours it
// is given.
void DetectVideo(Console& con) { con.VideoType = (con.display && !con.display->HasColours()) ? 0 : 1; }

// Entry 1 stands for the whole screen and is the bottom of the stack, so CloseWindow refuses to go
// below depth 1. The console keeps a pointer to params, which must live as long as windows are
// opened.
void InitWindows(Console& con, const ParamBlock& params) {
    con.params = &params;
    con.mainForeground = params.mainForeground;
    con.mainBackground = params.mainBackground;
    con.WindowDepth = 1;
    con.windowOverflow = 0;
    WindowEntry& e = con.WindowStack[1];
    e.left = 1;
    e.top = 1;
    e.right = ScreenWidth;
    e.bottom = ScreenHeight;
    e.textBackground = params.mainBackground;
    e.textForeground = params.mainForeground;
}

void OpenWindow(Console& con, int left, int top, int right, int bottom, int frameStyle, int frameFg, int frameBg,
                std::string_view title, int titleFg, int textFg, int textBg) {
    // The stack holds the full screen and four windows; a further window would have no
    // entry to live in, so it is counted and left undrawn.
    if (con.WindowDepth >= WindowStackSize || con.WindowDepth < 1) {
        ++con.windowOverflow;
        return;
    }
    title = title.substr(0, std::min(title.size(), MaxTitle));

    if (con.VideoType == 0) {
        const int fg = con.params ? con.params->mainForeground : con.mainForeground;
        const int bg = con.params ? con.params->mainBackground : con.mainBackground;
        frameFg = textFg = titleFg = fg;
        frameBg = textBg = bg;
    }
    // The screen and cursor go into the entry of the window below, before anything is drawn,
    // because CloseWindow restores from the entry it returns to. Opening the first window fills
    // entry 1 and then uses entry 2.
    SaveInto(con, con.WindowStack[con.WindowDepth]);
    ++con.WindowDepth;

    const int width = right - left + 1, height = bottom - top + 1;
    SetWindow(con, left, top, right, bottom);
    if (frameStyle != 2) {
        TextColor(con, frameFg);
        TextBackground(con, frameBg);
        ClrScr(con);
        // The window is one column wider than the frame, so the corner written in column width is
        // not in its last column.
        SetWindow(con, left, top, right + 1, bottom);
        DrawFrame(con, FrameStyles[frameStyle == 1 ? 1 : 0], width, height);
        if (!title.empty()) {
            TextColor(con, titleFg);
            const int n = std::min(static_cast<int>(title.size()), width);
            // Centred on the top line: a title of 10 in a width of 30 starts at 20 / 2 + 1 = 11
            // and ends at 20.
            GotoXY(con, (width - n) / 2 + 1, 1);
            WriteText(con, title.substr(0, static_cast<std::size_t>(n)));
        }
        // From here on the text area is inside the frame; style 2 has no frame and keeps the whole
        // rectangle.
        SetWindow(con, left + 1, top + 1, right - 1, bottom - 1);
    }
    TextColor(con, textFg);
    TextBackground(con, textBg);
    ClrScr(con);

    WindowEntry& e = con.WindowStack[con.WindowDepth];
    e.left = con.winLeft;
    e.top = con.winTop;
    e.right = con.winRight;
    e.bottom = con.winBottom;
    e.textBackground = static_cast<std::int16_t>(textBg);
    e.textForeground = static_cast<std::int16_t>(textFg);
    SaveInto(con, e);
}

void CloseWindow(Console& con) {
    // Windows that found no entry were opened last, so they are closed first: after two of them,
    // two calls just count down and the third restores the screen.
    if (con.windowOverflow > 0) {
        --con.windowOverflow;
        return;
    }
    if (con.WindowDepth <= 1) {
        WriteText(con, "error");
        return;
    }
    --con.WindowDepth;
    const WindowEntry& e = con.WindowStack[con.WindowDepth];
    CopyToScreen(con, e.savedScreen, sizeof(ScreenImage));
    SetWindow(con, e.left, e.top, e.right, e.bottom);
    // The cursor position is relative to the window, so the window has to be set first.
    GotoXY(con, e.savedCursorX, e.savedCursorY);
    TextBackground(con, e.textBackground);
    TextColor(con, e.textForeground);
}

void SaveScreen(Console& con) {
    // A second save before RestoreScreen is ignored, and the first snapshot stays.
    if (!con.snapshotFree) return;
    con.snapshotFree = false;
    con.snapshot = std::make_unique<ScreenImage>();
    CopyFromScreen(con, *con.snapshot, sizeof(ScreenImage));
}

void RestoreScreen(Console& con) {
    // Without a held snapshot there is nothing to give back.
    if (con.snapshot) CopyToScreen(con, *con.snapshot, sizeof(ScreenImage));
    con.snapshot.reset();
    con.snapshotFree = true;
}

void CopyToScreen(Console& con, const ScreenImage& image, std::size_t count) {
    std::memcpy(&con.Video, &image, std::min(count, sizeof(ScreenImage)));
    con.changed = true;
}

void CopyFromScreen(Console& con, ScreenImage& image, std::size_t count) {
    std::memcpy(&image, &con.Video, std::min(count, sizeof(ScreenImage)));
}

}  // namespace kaldo
