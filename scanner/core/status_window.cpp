/*
 * Opens and paints the scanner's status window, then carries its texts, questions and key waits.
 * DrawStatusWindow has to come first, because it leaves the console window set to the rectangle
 * that later positions count from. StatusText and StatusField write to the console and pass text
 * that is not blank through Mirror to the message hook; set-up errors, details and questions take
 * the StatusText path. The current colours are console state shared by these functions, so a
 * writer sets its own before writing.
 */
#include "scanner/core/status_window.h"

#include <algorithm>
#include <string>

#include "console/cp437.h"
#include "scanner/core/justified.h"

namespace kaldo {

namespace {

// Code page 437 line-drawing characters.
constexpr char DblTopLeft = '\xC9', DblTopRight = '\xBB', DblBottomLeft = '\xC8', DblBottomRight = '\xBC';
constexpr char DblHorizontal = '\xCD', DblVertical = '\xBA', DblTeeLeft = '\xCC', DblTeeRight = '\xB9';
constexpr char SglHorizontal = '\xC4';

constexpr char Title[] = " Kaldo 5.50S Scanner Window ";
constexpr char FreeMemoryCaption[] = "[Free Memory:       bytes]";
// The caption starts at column 22 and "[Free Memory:" takes 13 columns, so the figure's field
// starts at 35. Six digits end at column 40, which leaves one space before "bytes]".
constexpr int FreeMemoryCol = 35, FreeMemoryRow = 18;

struct FixedText {
    int col, row;
    std::string_view text;
};
// Texts of rows 2..7 and 9..13, written in this order in the text colours.
constexpr FixedText WindowTexts[] = {
    {28, 2, "Source Code Files"},
    {3, 4, " Line          File Names"},
    {3, 5, "    1    Inp =                                                  "},
    {3, 6, "         Inc =                                                  "},
    {3, 7, "         Out =                                                  "},
    {22, 9, "Cross Reference (XREF) Files"},
    {3, 11, "Objects        File Names"},
    {3, 12, "         Inp =                                                  "},
    {3, 13, "         Out =                                                  "},
};
static_assert(sizeof(WindowTexts) / sizeof(WindowTexts[0]) == 9);
// The file rows carry their blanks so that writing them also clears columns 3 to 66; a launch by
// the driver clears nothing beforehand.
static_assert(WindowTexts[2].text.size() == 64 && WindowTexts[3].text.size() == 64 &&
              WindowTexts[4].text.size() == 64 && WindowTexts[7].text.size() == 64 && WindowTexts[8].text.size() == 64);

// A 0 for `left` or `right` leaves that end out. `count` must not be negative, since the cast
// would turn it into a huge length.
std::string Line(char left, char fill, int count, char right) {
    std::string s;
    if (left) s += left;
    s.append(static_cast<std::size_t>(count), fill);
    if (right) s += right;
    return s;
}

// Empty text counts as blank too.
bool Blank(std::string_view text) {
    return text.find_first_not_of(' ') == std::string_view::npos;
}

constexpr std::size_t SetupMessageWidth = 40;

}  // namespace

void UseTextColours(Scan& scan) {
    TextColor(scan.con, scan.Params.textForeground);
    TextBackground(scan.con, scan.Params.textBackground);
}

void UseFrameColours(Scan& scan) {
    TextColor(scan.con, scan.Params.frameForeground);
    TextBackground(scan.con, scan.Params.frameBackground);
}

void DrawStatusWindow(Scan& scan) {
    Console& con = scan.con;
    const ParamBlock& p = scan.Params;
    if (scan.hooks.screenUnseen) {
        // Nobody sees this screen: the window is opened as usual (the end of the run
        // restores the screen and status texts go into the window), but not drawn.
        if (!scan.run.launchedByDriver) SaveScreen(con);
        // The same rectangle as the drawn paths leave behind, so positions mean the same whether
        // or not the screen is seen.
        SetWindow(con, StatusLeft, StatusTop, StatusRight, scan.run.launchedByDriver ? StatusBottom : StatusBottom + 1);
        UseTextColours(scan);
        scan.run.statusWindowDrawn = true;
        return;
    }
    if (!scan.run.launchedByDriver) {
        // Must precede the clearing below, or the screen to restore would already be lost.
        SaveScreen(con);
        SetWindow(con, 1, 1, ScreenWidth, ScreenHeight);
        TextColor(con, p.mainForeground);
        TextBackground(con, p.mainBackground);
        ClrScr(con);
        SetWindow(con, StatusLeft, StatusTop, StatusRight, StatusBottom);
        UseTextColours(scan);
        ClrScr(con);
        // The frame is drawn against the whole screen, so its last column never wraps.
        SetWindow(con, 1, 1, ScreenWidth, ScreenHeight);
        UseFrameColours(scan);
        WriteAt(con, StatusLeft, StatusTop, Line(DblTopLeft, DblHorizontal, StatusWidth - 2, DblTopRight));
        // Screen rows 5 to 20 only; rows 4 and 21 are the horizontal edges with their corners.
        for (int row = StatusTop + 1; row < StatusBottom; ++row) {
            WriteAt(con, StatusLeft, row, std::string_view(&DblVertical, 1));
            WriteAt(con, StatusRight, row, std::string_view(&DblVertical, 1));
        }
        WriteAt(con, StatusLeft, StatusBottom, Line(DblBottomLeft, DblHorizontal, StatusWidth - 2, DblBottomRight));
        // One row more than the window, so that writing its bottom row never scrolls.
        SetWindow(con, StatusLeft, StatusTop, StatusRight, StatusBottom + 1);
    } else {
        SetWindow(con, StatusLeft, StatusTop, StatusRight, StatusBottom);
    }

    TextColor(con, p.titleForeground);
    TextBackground(con, p.titleBackground);
    WriteAt(con, 24, 1, Title);
    UseFrameColours(scan);
    const std::string separator = Line(DblTeeLeft, DblHorizontal, StatusWidth - 2, DblTeeRight);
    WriteAt(con, 1, 8, separator);
    WriteAt(con, 1, 14, separator);
    // Row 18 of the window is screen row 21, the bottom edge of the frame, so the caption overlays
    // the border and takes its colours.
    WriteAt(con, 22, FreeMemoryRow, FreeMemoryCaption);
    UseTextColours(scan);
    // 69 columns without ends: written from column 2 it stops at column 70, between the side
    // borders.
    const std::string rule = Line(0, SglHorizontal, StatusWidth - 2, 0);
    for (const FixedText& t : WindowTexts) {
        WriteAt(con, t.col, t.row, t.text);
        if (t.row == 2) WriteAt(con, 2, 3, rule);
        if (t.row == 9) WriteAt(con, 2, 10, rule);
    }
    scan.run.statusWindowDrawn = true;
}

void ShowFreeMemory(Scan& scan) {
    std::size_t free = scan.memory.Free();
    // A seventh digit would run into the caption's text, so 2500000 free bytes show as 999999.
    if (free > 999999) free = 999999;
    // Shown as often as the table grows: formatted without printf.
    char figure[24];
    UseFrameColours(scan);
    WriteAt(scan.con, FreeMemoryCol, FreeMemoryRow, JustifiedNumber(static_cast<long>(free), 6, figure));
    UseTextColours(scan);
}

namespace {

// Hands a status line to the message hook, which writes it where a terminal may read
// it: control bytes (from a source text or a file name) go as the glyphs the screen
// shows for them, never as terminal controls.
void Mirror(Scan& scan, StatusKind kind, std::string_view text) {
    // Compared as unsigned: where char is signed, a byte such as 0xC9 would be negative and pass
    // for a control.
    const auto control = [](char c) { return static_cast<unsigned char>(c) < 32 || c == 127; };
    if (std::none_of(text.begin(), text.end(), control)) {
        scan.hooks.message(kind, text);
        return;
    }
    std::string shown;
    for (char c : text) {
        if (control(c))
            AppendUtf8(shown, Cp437ToUnicode(static_cast<std::uint8_t>(c == 0 ? ' ' : c)));
        else
            shown += c;
    }
    scan.hooks.message(kind, shown);
}

}  // namespace

void StatusText(Scan& scan, int col, int row, std::string_view text, StatusKind kind) {
    // A detail leaves the console and its colours untouched; it reaches the hook alone.
    if (kind != StatusKind::Detail) {
        UseTextColours(scan);
        WriteAt(scan.con, col, row, text);
    }
    // Blank text erases on screen but makes no message. The hook may be unset, and Mirror calls it
    // without a test, so it is tested here.
    if (scan.hooks.message && !Blank(text)) Mirror(scan, kind, text);
}

void StatusField(Scan& scan, int col, int row, std::string_view label, std::string_view text, std::size_t room) {
    UseTextColours(scan);
    WriteAt(scan.con, col, row, text.substr(0, room));
    // The test is on `text` alone, because the label would make any line non-blank. "Inc =" and
    // "A.PAS" give "Inc = A.PAS", not cut to `room`.
    if (scan.hooks.message && !Blank(text)) {
        std::string line(label);
        line += ' ';
        line += text;
        Mirror(scan, StatusKind::Info, line);
    }
}

void ShowSetupError(Scan& scan, std::string_view text) {
    StatusText(scan, 3, MessageRow, text.substr(0, SetupMessageWidth), StatusKind::Error);
    Beep(scan.con);
    // Only a request: the function returns normally, and its caller has to act on the flag.
    scan.run.stopRequested = true;
}

void ReportDetail(Scan& scan, std::string_view text) {
    StatusText(scan, 1, 1, text, StatusKind::Detail);
}

// Loops until a key matches, so `answers` must not be empty, and a lower-case letter in it could
// never match the raised key.
char ReadAnswer(Scan& scan, std::string_view answers) {
    for (;;) {
        const int key = ReadKey(scan.con);
        if (key == 0) {  // an extended key: its scan code follows
            // Without this read the down arrow's scan code, 80, would be taken for the letter P.
            ReadKey(scan.con);
            continue;
        }
        char c = static_cast<char>(key);
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (answers.find(c) != std::string_view::npos) return c;
    }
}

char AskQuestion(Scan& scan, std::string_view question, std::string_view answers, std::size_t blank) {
    // Inside this function the name hides the Blank test above. Its 71 columns are the most that
    // can be erased.
    static constexpr std::string_view Blank(
        "                                                                       ");
    static_assert(Blank.size() == StatusWidth);
    StatusText(scan, 3, QuestionRow, question);
    const char answer = ReadAnswer(scan, answers);
    // Erases from column 3 on, so `blank` must be at least the question's length or its tail
    // stays. Being blank, this text does not reach the hook.
    StatusText(scan, 3, QuestionRow, Blank.substr(0, blank));
    return answer;
}

void WaitForKey(Scan& scan) {
    // The second read takes the scan code, which would otherwise answer the next ReadKey.
    if (ReadKey(scan.con) == 0) ReadKey(scan.con);
}

}  // namespace kaldo
