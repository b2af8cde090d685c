// The scanner's status window: one framed window over screen columns 5..75, rows 4..21,
// showing the files, running line numbers, free memory and a message area. Positions
// given to these operations are 1-based and relative to the window's top-left corner.
#pragma once

#include <cstddef>
#include <string_view>

#include "scanner/core/scan.h"

namespace kaldo {

// The window's rectangle on the screen.
constexpr int StatusLeft = 5, StatusTop = 4, StatusRight = 75, StatusBottom = 21;
constexpr int StatusWidth = StatusRight - StatusLeft + 1;  // 71

// Rows of the message area.
constexpr int QuestionRow = 15, MessageRow = 16, KeyWaitRow = 17;

// Draws the window: standalone it saves the screen, clears it and draws the frame;
// launched by the driver it writes inside the driver's frame and clears nothing.
void DrawStatusWindow(Scan& scan);

// Free dynamic memory at row 18, column 35, right-aligned in 6 (at most 999999), in the
// frame colours; the text colours are current again afterwards.
void ShowFreeMemory(Scan& scan);

// The one way status texts reach the window: writes `text` at (col, row) in the window's
// text colours and passes it, when it is not blank, to the run's message hook as a line.
void StatusText(Scan& scan, int col, int row, std::string_view text, StatusKind kind = StatusKind::Info);

// A file-name field: the first `room` characters of `text` at (col, row) on screen, and
// the whole "label text" as the hook's line (a name alone says little in a batch run's
// messages).
void StatusField(Scan& scan, int col, int row, std::string_view label, std::string_view text, std::size_t room = 255);

// A screen field from `col` on shows at most this many characters before the right frame.
constexpr std::size_t StatusFieldRoom(int col) {
    return col < StatusWidth ? static_cast<std::size_t>(StatusWidth - col) : 0;
}

// A set-up message (at most 40 characters) at column 3, row 16 of the status window,
// with a beep; sets stopRequested.
void ShowSetupError(Scan& scan, std::string_view text);

// A host-side reason (a path and the system's error) passed to the message hook only.
void ReportDetail(Scan& scan, std::string_view text);

// The one way a status-window question reads its answer: keys until one of `answers`
// (upper case; a letter answers in either case). An extended key, a NUL and its scan
// code, is passed over whole, so its scan code never answers.
char ReadAnswer(Scan& scan, std::string_view answers);

// A question at column 3 of the question row: shows it, reads the answer (ReadAnswer) and
// blanks the first `blank` columns of the row again. Returns the answer.
char AskQuestion(Scan& scan, std::string_view question, std::string_view answers, std::size_t blank);

// Waits for one key; an extended key is read whole.
void WaitForKey(Scan& scan);

// Text colours and frame colours of the window, from the ParamBlock.
void UseTextColours(Scan& scan);
void UseFrameColours(Scan& scan);

}  // namespace kaldo
