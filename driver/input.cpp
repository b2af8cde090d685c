// The input routines every driver screen shares: the colour pairs, the cursor shapes,
// the one-line text editor, the number entry and the error line.
#include <algorithm>
#include <cstdio>
#include <string_view>

#include "driver/driver_state.h"

namespace kaldo {

// Sets the colours for whatever is written next. A reversed pair is the same two colours with
// foreground and background swapped.
void SelectColours(DriverState& st, ColourPair pair) {
    const ParamBlock& p = st.params;
    int fg = p.mainForeground, bg = p.mainBackground;
    switch (pair) {
        case ColourPair::Main: fg = p.mainForeground; bg = p.mainBackground; break;
        case ColourPair::MainReversed: fg = p.mainBackground; bg = p.mainForeground; break;
        case ColourPair::Window: fg = p.textForeground; bg = p.textBackground; break;
        case ColourPair::WindowReversed: fg = p.textBackground; bg = p.textForeground; break;
    }
    TextColor(st.con, fg);
    TextBackground(st.con, bg);
}

void NormalCursor(DriverState& st) { SetCursorShape(st.con, CursorShape::Normal); }
void InsertCursor(DriverState& st) { SetCursorShape(st.con, CursorShape::Insert); }
void HideCursor(DriverState& st) { SetCursorShape(st.con, CursorShape::Hidden); }

// An extended key arrives as a 0 followed by a second code, so both are read here and callers see
// one number. The mask keeps plain keys within 0..255, and callers take 256 and up as extended.
int ReadDriverKey(DriverState& st) {
    const int c = ReadKey(st.con);
    if (c != 0) return c & 0xFF;
    return Extended(ReadKey(st.con) & 0xFF);
}

namespace {

int UpperCase(int c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }

// Writes text[from, len) at column col of row, then `spaces` blanks.
void WriteRest(DriverState& st, const TextRef& t, std::size_t from, int col, int row, int spaces) {
    // The blanks wipe cells left over on screen when the text has just become shorter.
    GotoXY(st.con, col, row);
    const std::size_t len = std::min<std::size_t>(t.len, t.capacity);
    if (from < len) WriteText(st.con, std::string_view(t.s + from, len - from));
    for (int k = 0; k < spaces; ++k) WriteChar(st.con, ' ');
}

}  // namespace

// Edits text in place, starting at the cursor, which the caller must have put on the field's first
// column. The first key overwrites the first character and the rest of the old text stays; it is
// not redrawn, so it should already be on screen. firstKey is stored as given, since upper-casing
// applies only to keys read in the loop.
void EditTextField(DriverState& st, int firstKey, TextRef text, int maxLength, bool mainColours, bool keepCase) {
    Console& con = st.con;
    const ColourPair normal = mainColours ? ColourPair::Main : ColourPair::Window;
    const ColourPair reversed = mainColours ? ColourPair::MainReversed : ColourPair::WindowReversed;
    // The limit is held within 1..capacity, so a maxLength of 0 or less still allows one
    // character.
    const std::size_t maxLen =
        std::clamp<std::size_t>(maxLength > 0 ? static_cast<std::size_t>(maxLength) : 1, 1, text.capacity);
    const int first = WhereX(con);
    const int row = WhereY(con);
    std::size_t len = std::min<std::size_t>(text.len, text.capacity);

    SelectColours(st, normal);
    WriteChar(con, static_cast<char>(firstKey));
    text.s[0] = static_cast<char>(firstKey);
    if (len == 0) len = 1;
    text.len = static_cast<std::uint8_t>(len);

    // i is both the index of the character under the cursor and its offset from first; it stays
    // within 0..len.
    std::size_t i = 1;
    bool insert = false;
    NormalCursor(st);
    for (;;) {
        // Redrawing the tail leaves the cursor at its end, so each pass puts it back at i.
        GotoXY(con, first + static_cast<int>(i), row);
        int key = ReadDriverKey(st);
        if (!keepCase && key < 256) key = UpperCase(key);
        const int col = first + static_cast<int>(i);  // the cursor's column
        if (key == Extended(Key::Left)) {
            if (i == 0) { Beep(con); continue; }
            // Stepping left repaints the character in the reversed pair; stepping right repaints
            // it in the normal one.
            SelectColours(st, reversed);
            GotoXY(con, col - 1, row);
            WriteChar(con, text.s[i - 1]);
            --i;
        } else if (key == Extended(Key::Right)) {
            if (len <= i) { Beep(con); continue; }
            SelectColours(st, normal);
            WriteChar(con, text.s[i]);
            ++i;
        } else if (key == Extended(Key::Ins)) {
            insert = !insert;
            if (insert) InsertCursor(st); else NormalCursor(st);
        } else if (key == Extended(Key::Del)) {
            if (len <= i) { Beep(con); continue; }
            // With "ABCD" and i = 1 this gives "ACD"; the one blank written after the tail clears
            // the old D.
            std::copy(text.s + i + 1, text.s + len, text.s + i);
            text.len = static_cast<std::uint8_t>(--len);
            SelectColours(st, reversed);
            WriteRest(st, text, i, col, row, 1);
        } else if (key == Key::Backspace) {
            if (i == 0) { Beep(con); continue; }
            // With "ABCD" and i = 2 the B goes, the tail is redrawn one column to the left and i
            // becomes 1.
            std::copy(text.s + i, text.s + len, text.s + i - 1);
            text.len = static_cast<std::uint8_t>(--len);
            SelectColours(st, reversed);
            WriteRest(st, text, i - 1, col - 1, row, 1);
            --i;
        } else if (key >= 33 && key <= 122) {
            // Only codes 33 to 122 get here, so a space ends in the beep below. The check leaves i
            // below maxLen for the writes that follow.
            if (i + 1 > maxLen) { Beep(con); continue; }
            const char c = static_cast<char>(key);
            SelectColours(st, normal);
            if (i == len) {
                text.s[len] = c;
                text.len = static_cast<std::uint8_t>(++len);
                WriteChar(con, c);
            } else if (insert) {
                if (len >= maxLen) len = maxLen - 1;  // a full text drops its last character
                // Copying from the end is needed because the ranges overlap. With a limit of 8 and
                // 8 characters, len first drops to 7, the tail moves up one and len returns to 8.
                std::copy_backward(text.s + i, text.s + len, text.s + len + 1);
                text.s[i] = c;
                text.len = static_cast<std::uint8_t>(++len);
                WriteRest(st, text, i, col, row, 0);
            } else {
                text.s[i] = c;
                WriteChar(con, c);
            }
            ++i;
        } else if (key == 11) {  // Ctrl-K: cut the text after the cursor
            SelectColours(st, reversed);
            GotoXY(con, col, row);
            // The blanking needs the old len, so it comes before the cut.
            for (std::size_t k = i; k < len; ++k) WriteChar(con, ' ');
            len = i;
            text.len = static_cast<std::uint8_t>(len);
        } else if (key == Key::Enter) {
            // Enter is the only way out, and the edits are already in text, so there is no earlier
            // value to go back to.
            break;
        } else {
            Beep(con);
        }
    }
    SelectColours(st, reversed);
    HideCursor(st);
}

// Builds a number from firstKey, which must be a digit, and the digits typed after it. Esc returns
// 0, which a caller can tell from an entry only when minimum is above 0.
int EnterNumber(DriverState& st, int firstKey, bool mainColours, int minimum, int maximum) {
    Console& con = st.con;
    NormalCursor(st);
    const int x = WhereX(con), y = WhereY(con);
    SelectColours(st, mainColours ? ColourPair::MainReversed : ColourPair::WindowReversed);
    int value = firstKey - '0';
    bool escaped = false;
    for (;;) {
        GotoXY(con, x, y);
        char buf[16];
        std::snprintf(buf, sizeof buf, "%3d", value);
        WriteText(con, buf);
        int key = ReadDriverKey(st);
        if (key >= 256) key = ' ';  // an extended key counts as a space
        if (key >= '0' && key <= '9') {
            // The test looks at the value before the new digit, so it can overshoot: with a
            // maximum of 126, 99 followed by 5 becomes 995. Enter then refuses it and starts again
            // from 0.
            if (value < maximum) value = value * 10 + (key - '0');
            else Beep(con);
        } else if (key == Key::Esc) {
            escaped = true;
            break;
        } else if (key == Key::Enter) {
            if (value >= minimum && value <= maximum) break;
            Beep(con);
            value = 0;
        } else {
            Beep(con);
        }
    }
    HideCursor(st);
    return escaped ? 0 : value;
}

void ReportError(DriverState& st, std::string_view message) {
    GotoXY(st.con, 10, 12);  // stays put when the window is lower than 12 rows
    // At most 40 characters are shown, in whatever colours are currently selected.
    WriteText(st.con, message.substr(0, 40));
    Beep(st.con);
}

}  // namespace kaldo
