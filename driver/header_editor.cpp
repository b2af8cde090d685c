// F3 and F4: the listing header editor. The key window explains the keys, the header
// window asks for the number of lines and then holds the edit grid with its rulers.
#include "driver/header_editor.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace kaldo {

// The marks are returned as pointers into p, so placing or clearing a field changes the record
// directly, and p must outlive the result. Their order of file, page, date, time has to agree with
// HeaderFieldKinds, because the editor uses one index for both tables.
HeaderBlock HeaderBlockOf(ParamBlock& p, ListingHeader which) {
    if (which == ListingHeader::Source)
        return HeaderBlock{p.sourceHeaderLineCount,
                           p.sourceHeaderLines,
                           {&p.sourceHeaderFileMark, &p.sourceHeaderPageMark, &p.sourceHeaderDateMark,
                            &p.sourceHeaderTimeMark}};
    return HeaderBlock{p.xrefHeaderLineCount,
                       p.xrefHeaderLines,
                       {&p.xrefHeaderFileMark, &p.xrefHeaderPageMark, &p.xrefHeaderDateMark,
                        &p.xrefHeaderTimeMark}};
}

namespace {

// The codes are box-drawing characters of the PC character set: B3 is the vertical bar, C4 the
// horizontal one, C5 a crossing and C2 a downward tee. They must line up from row to row, which
// KeyWindowSound checks.
constexpr std::array<std::string_view, 10> KeyWindowLines{{
    "    Cursor Movement     \xB3      Other Commands",
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC5"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4 ",
    "       \x18  \x19  \x1A  \x1B       \xB3  <Del> :Delete char   ",
    "      <Ctrl> \x1A  \x1B       \xB3  <Ins> :Ins/Ovrwrt Mode",
    "     ^I  :Cursor Tab    \xB3   ^K   :Del line @ Cur",
    "   <Home>:Begin of Line \xB3   ^L   :Center Mode",
    "   <End> :End of Text   \xB3 <Alt>C :Clear display ",
    "   <BkSp>:Destruct Del  \xB3  <Esc> :Exit Header",
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC5"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4 ",
    " ^F : File \xB3 ^P : Page  \xB3 ^D : Date \xB3 ^T : Time",
}};

// Evaluated while compiling, so a changed key text that shifts a bar or outgrows 50 columns stops
// the build instead of spoiling the window. Indexes count from 0: index 24 is column 25.
constexpr bool KeyWindowSound() {
    for (std::string_view l : KeyWindowLines)
        if (l.size() > 50) return false;
    // The bars of the two halves stand in column 25.
    for (int k : {0, 2, 3, 4, 5, 6, 7})
        if (KeyWindowLines[k][24] != '\xB3') return false;
    return KeyWindowLines[1].size() == 50 && KeyWindowLines[8].size() == 50 && KeyWindowLines[1][24] == '\xC5' &&
           KeyWindowLines[8][11] == '\xC2' && KeyWindowLines[9][11] == '\xB3' && KeyWindowLines[9][24] == '\xB3' &&
           KeyWindowLines[9][36] == '\xB3';
}
static_assert(KeyWindowSound());

constexpr std::string_view Ruler =
    "....:....1....:....2....:....3....:....4....:....5....:....6....:....7....:";
// The ruler has to be exactly as wide as the edit grid, since its digits mark columns 10, 20 and
// so on for the text lines between its two copies.
static_assert(Ruler.size() == HeaderWidth);

// A control letter's code is its place in the alphabet, so Ctrl-I is the same key code as Tab.
constexpr int CtrlI = 9, CtrlK = 11, CtrlL = 12;

// The state of one editing session, passed to every editing step. Columns and lines count from 1
// here, while the characters of a line count from 0, hence the many "- 1" in the indexing below.
struct Editor {
    DriverState& st;
    HeaderBlock hb;
    int n;              // lines edited, 1..5
    int col = 1;        // cursor column 1..75
    int line = 1;       // cursor line 1..n
    bool insert = true;
    bool centre = true;
    unsigned dirty = 0;  // bit k: line k+1 changed since it was last shown
};

// The 75 columns of a header line, padded with blanks: a line the editor touches keeps
// its full width.
char* Columns(Editor& ed, int line) {
    // The line number must be within 1..HeaderLineSlots; it is not checked here. Merely showing a
    // line comes through here too, so that also sets its stored length to the full width.
    HeaderLine& l = ed.hb.lines[line - 1];
    const std::size_t len = l.size();
    for (std::size_t k = len; k < HeaderWidth; ++k) l.s[k] = ' ';
    l.len = HeaderWidth;
    return l.s;
}

HeaderMark& Mark(Editor& ed, std::size_t k) { return *ed.hb.marks[k]; }
// Columns count from 1, which leaves 0 free to mean that the field is not in the header.
bool Placed(const HeaderMark& m) { return m.column != 0; }
bool OnLine(const HeaderMark& m, int line) { return Placed(m) && m.line == line; }

// The field of the line whose columns include col, or -1.
int FieldCovering(Editor& ed, int line, int col) {
    for (std::size_t k = 0; k < HeaderFieldKinds.size(); ++k) {
        const HeaderMark& m = Mark(ed, k);
        // The end is exclusive: a field of width 8 at column 10 covers columns 10 to 17.
        if (OnLine(m, line) && col >= m.column && col < m.column + HeaderFieldKinds[k].width)
            return static_cast<int>(k);
    }
    return -1;
}

void MarkDirty(Editor& ed, int line) {
    // A field can be removed from a line slot beyond the n lines on display; such a line has
    // nothing to redraw and gets no bit.
    if (line >= 1 && line <= ed.n) ed.dirty |= 1u << (line - 1);
}

void ShowLine(Editor& ed, int line) {
    if (line < 1 || line > ed.n) return;
    Console& con = ed.st.con;
    ed.dirty &= ~(1u << (line - 1));
    SelectColours(ed.st, ColourPair::Window);
    GotoXY(con, 1, line + 1);
    WriteText(con, std::string_view(Columns(ed, line), HeaderWidth));
    SelectColours(ed.st, ColourPair::WindowReversed);
    for (std::size_t k = 0; k < HeaderFieldKinds.size(); ++k) {
        const HeaderMark& m = Mark(ed, k);
        const HeaderFieldKind& f = HeaderFieldKinds[k];
        // A mark too far right for its field is left undrawn, so its sample does not run past the
        // grid.
        if (OnLine(m, line) && m.column <= f.HighestStart()) WriteAt(con, m.column, line + 1, f.sample);
    }
    SelectColours(ed.st, ColourPair::Window);
}

void ShowMode(Editor& ed) {
    SelectColours(ed.st, ColourPair::Window);
    // Both mode texts are 17 characters long, so each fully covers the other and the centring text
    // after them starts in the same column. Eleven blanks erase "Center Mode".
    WriteAt(ed.st.con, 23, ed.n + 3, ed.insert ? " Insert Mode     " : "Overwrite Mode   ");
    WriteText(ed.st.con, ed.centre ? "Center Mode" : "           ");
}

// Moves the text of the cursor line to the middle of the grid, its marks and the cursor
// with it, and shows the line. Only while centring is on; a blank line stays as it is.
void Centre(Editor& ed) {
    if (!ed.centre) return;
    char* s = Columns(ed, ed.line);
    int first = 0, last = 0;
    for (int c = 1; c <= HeaderWidth; ++c) {
        if (s[c - 1] == ' ') continue;
        if (first == 0) first = c;
        last = c;
    }
    if (first == 0) return;
    const int trail = HeaderWidth - last;
    // Splits the blank columns evenly, an odd one going to the right. Text in columns 1 to 5 has
    // first 1 and trail 70: (1 + 70 + 1) / 2 - 1 = 35, so it moves to columns 36 to 40 with 35
    // blanks on either side. A second pass then gives 0, so centred text stays put.
    const int distance = (first + trail + 1) / 2 - first;
    if (distance != 0) {
        // The shifted line is built apart because the old and new places may overlap and the
        // columns left behind must turn blank.
        char moved[HeaderWidth];
        std::memset(moved, ' ', sizeof moved);
        std::memcpy(moved + first - 1 + distance, s + first - 1, static_cast<std::size_t>(last - first + 1));
        std::memcpy(s, moved, sizeof moved);
        for (std::size_t k = 0; k < HeaderFieldKinds.size(); ++k) {
            HeaderMark& m = Mark(ed, k);
            if (!OnLine(m, ed.line)) continue;
            // A mark whose letters are gone may lie outside the text: keep it inside the grid.
            const int movedCol = std::clamp(m.column + distance, 1, HeaderFieldKinds[k].HighestStart());
            m.column = static_cast<std::uint8_t>(movedCol);
        }
        ed.col = std::clamp(ed.col + distance, 1, HeaderWidth);
    }
    // The line is drawn even when nothing moved. With centring off or a blank line the function
    // has already returned, so callers that change text also mark the line dirty or show it
    // themselves.
    ShowLine(ed, ed.line);
}

// Marks of the line at or right of col move by delta (one column either way).
void ShiftMarks(Editor& ed, int col, int delta) {
    for (std::size_t k = 0; k < HeaderFieldKinds.size(); ++k) {
        HeaderMark& m = Mark(ed, k);
        if (OnLine(m, ed.line) && m.column >= col) m.column = static_cast<std::uint8_t>(m.column + delta);
    }
}

void ClearMark(HeaderMark& m) { m = HeaderMark{0, 0}; }

// Removes a field from a line by column: its mark cleared, its columns blanked.
void RemoveField(Editor& ed, std::size_t k) {
    // The line comes from the mark, not from the cursor, so a field is removed wherever it stands.
    // The line and column limits keep a damaged mark from blanking cells outside the text. The gap
    // stays open; text to its right does not move up.
    HeaderMark& m = Mark(ed, k);
    if (m.line >= 1 && m.line <= HeaderLineSlots) {
        char* s = Columns(ed, m.line);
        const int from = std::max<int>(m.column, 1);
        const int to = std::min(m.column + HeaderFieldKinds[k].width - 1, HeaderWidth);
        for (int c = from; c <= to; ++c) s[c - 1] = ' ';
        MarkDirty(ed, m.line);
    }
    ClearMark(m);
}

// The same key places and removes a field, so each kind appears at most once in a header. To move
// a field, the user presses its key twice: once to take it away and once at the new place.
void PlaceOrRemoveField(Editor& ed, std::size_t k) {
    if (Placed(Mark(ed, k))) {
        RemoveField(ed, k);
        return;
    }
    const HeaderFieldKind& f = HeaderFieldKinds[k];
    char* s = Columns(ed, ed.line);
    bool room = ed.col <= f.HighestStart();
    // The whole width must be blank, as placing a field never pushes text aside. Testing room
    // first keeps the scan from starting when the field would run beyond the last column.
    for (int c = ed.col; room && c < ed.col + f.width; ++c) room = s[c - 1] == ' ';
    if (!room) {
        Beep(ed.st.con);
        return;
    }
    Mark(ed, k) = HeaderMark{static_cast<std::uint8_t>(ed.col), static_cast<std::uint8_t>(ed.line)};
    // The letters hold the field's columns in the text itself, so centring and the search for
    // blank room treat it like any other text.
    for (int c = ed.col; c < ed.col + f.width; ++c) s[c - 1] = f.letter;
    MarkDirty(ed, ed.line);
    Centre(ed);
}

void DeleteUnderCursor(Editor& ed) {
    // Single characters of a field cannot be deleted, as its mark and width would no longer fit
    // the text; its own key removes it whole.
    if (FieldCovering(ed, ed.line, ed.col) >= 0) {
        Beep(ed.st.con);
        return;
    }
    char* s = Columns(ed, ed.line);
    // With the cursor in column 75 the count is 0 and only the blank below is written.
    std::memmove(s + ed.col - 1, s + ed.col, static_cast<std::size_t>(HeaderWidth - ed.col));
    s[HeaderWidth - 1] = ' ';
    // Marks must follow their letters: with the cursor at 10, a field at 20 is now at 19.
    ShiftMarks(ed, ed.col, -1);
    MarkDirty(ed, ed.line);
    Centre(ed);
}

void DeleteLeftOfCursor(Editor& ed) {
    if (ed.col == 1 || FieldCovering(ed, ed.line, ed.col - 1) >= 0) {
        Beep(ed.st.con);
        return;
    }
    char* s = Columns(ed, ed.line);
    // With the cursor at 10, columns 10 to 75, 66 characters, move one to the left over column 9.
    std::memmove(s + ed.col - 2, s + ed.col - 1, static_cast<std::size_t>(HeaderWidth - ed.col + 1));
    s[HeaderWidth - 1] = ' ';
    // The cursor steps back before the marks shift, so a field that began right at the old cursor
    // column is included: from 10 it goes to 9.
    --ed.col;
    ShiftMarks(ed, ed.col, -1);
    MarkDirty(ed, ed.line);
    Centre(ed);
}

void CutLine(Editor& ed) {
    char* s = Columns(ed, ed.line);
    for (int c = ed.col; c <= HeaderWidth; ++c) s[c - 1] = ' ';
    for (std::size_t k = 0; k < HeaderFieldKinds.size(); ++k) {
        HeaderMark& m = Mark(ed, k);
        if (OnLine(m, ed.line) && m.column >= ed.col) ClearMark(m);
    }
    // Shown before centring, because Centre returns without drawing when the cut has left the line
    // blank or centring is off.
    ShowLine(ed, ed.line);
    Centre(ed);
}

void ClearAll(Editor& ed) {
    // Clears all the slots, including those beyond the n lines on display, so no old text
    // reappears if the line count is raised later.
    for (int l = 1; l <= HeaderLineSlots; ++l) std::memset(Columns(ed, l), ' ', HeaderWidth);
    for (std::size_t k = 0; k < HeaderFieldKinds.size(); ++k) ClearMark(Mark(ed, k));
    for (int l = 1; l <= ed.n; ++l) ShowLine(ed, l);
    ed.col = 1;
    ed.line = 1;
}

void TypeCharacter(Editor& ed, char ch) {
    if (FieldCovering(ed, ed.line, ed.col) >= 0) {
        Beep(ed.st.con);
        return;
    }
    char* s = Columns(ed, ed.line);
    if (ed.insert) {
        // A field at or right of the cursor that already ends in the last column cannot
        // make room: the insertion would push the text into it.
        for (std::size_t k = 0; k < HeaderFieldKinds.size(); ++k) {
            const HeaderMark& m = Mark(ed, k);
            // A field of width 8 at column 68 ends in column 75: 68 + 8 = 76 is over 75 and the
            // key is refused. At column 67 it can still move once.
            if (OnLine(m, ed.line) && m.column >= ed.col && m.column + HeaderFieldKinds[k].width > HeaderWidth) {
                Beep(ed.st.con);
                return;
            }
        }
        // Opens a gap at the cursor; whatever stood in column 75 drops off the end of the line.
        std::memmove(s + ed.col, s + ed.col - 1, static_cast<std::size_t>(HeaderWidth - ed.col));
        s[ed.col - 1] = ch;
        ShiftMarks(ed, ed.col, +1);
        MarkDirty(ed, ed.line);
        // Centring here, before the cursor advances, carries the cursor along with the character
        // just typed. It also has to happen before a wrap, which makes another line the current
        // one.
        Centre(ed);
    } else {
        s[ed.col - 1] = ch;
        MarkDirty(ed, ed.line);
    }
    if (ed.col < HeaderWidth) {
        ++ed.col;
    } else {
        ed.col = 1;
        ed.line = ed.line < ed.n ? ed.line + 1 : 1;
    }
    Centre(ed);
}

// The column after the last character, where typing would continue: 41 when the text ends in
// column 40, but 75 when it ends in column 75. A blank line gives 1.
int EndColumn(Editor& ed) {
    const char* s = Columns(ed, ed.line);
    for (int c = HeaderWidth; c >= 1; --c)
        if (s[c - 1] != ' ') return std::min(c + 1, HeaderWidth);
    return 1;
}

// Skips blanks to the left, then goes to the start of that word. With "AB CD" from column 1 and
// the cursor at 4, the result is 1. Column 1 wraps to the last column.
int WordLeft(Editor& ed) {
    if (ed.col == 1) return HeaderWidth;
    const char* s = Columns(ed, ed.line);
    int c = ed.col - 1;
    while (c > 1 && s[c - 1] == ' ') --c;
    while (c > 1 && s[c - 2] != ' ') --c;
    return c;
}

// Leaves the current word, then skips the blanks after it: in "AB CD" it goes from column 1 to 4.
// With no further word it stops in the last column, and from there it wraps to 1.
int WordRight(Editor& ed) {
    if (ed.col == HeaderWidth) return 1;
    const char* s = Columns(ed, ed.line);
    int c = ed.col;
    while (c < HeaderWidth && s[c - 1] != ' ') ++c;
    while (c < HeaderWidth && s[c - 1] == ' ') ++c;
    return c;
}

// One key of the editor; false on Esc.
bool EditorKey(Editor& ed, int key) {
    Console& con = ed.st.con;
    // Command keys are tried first, then the field keys, then printable characters; what is left
    // beeps. A refused key still returns true, as only Esc ends the session.
    switch (key) {
        case Extended(Key::Left): ed.col = ed.col == 1 ? HeaderWidth : ed.col - 1; return true;
        case Extended(Key::Right): ed.col = ed.col == HeaderWidth ? 1 : ed.col + 1; return true;
        case Extended(Key::Home): ed.col = 1; return true;
        case Extended(Key::End): ed.col = EndColumn(ed); return true;
        case Extended(Key::CtrlLeft): ed.col = WordLeft(ed); return true;
        case Extended(Key::CtrlRight): ed.col = WordRight(ed); return true;
        // Up and Down stop at the first and last line and centre the line they arrive on, which
        // may shift the cursor's column as well.
        case Extended(Key::Up):
            if (ed.line > 1) --ed.line;
            Centre(ed);
            return true;
        case Extended(Key::Down):
            if (ed.line < ed.n) ++ed.line;
            Centre(ed);
            return true;
        case Extended(Key::Ins):
            ed.insert = !ed.insert;
            ShowMode(ed);
            return true;
        case Extended(Key::Del): DeleteUnderCursor(ed); return true;
        case Extended(Key::AltC): ClearAll(ed); return true;
        // Tab stops are the ruler's digits: column 1 goes to 10 and 10 to 20, while 70 would give
        // 80 and is held at 75.
        case CtrlI: ed.col = std::min((ed.col / 10 + 1) * 10, HeaderWidth); return true;
        // Return only moves the cursor; it neither splits nor adds a line, and on the last line it
        // just goes back to column 1.
        case Key::Enter:
            if (ed.line < ed.n) ++ed.line;
            ed.col = 1;
            return true;
        case CtrlL:
            ed.centre = !ed.centre;
            ShowMode(ed);
            Centre(ed);
            return true;
        case Key::Backspace: DeleteLeftOfCursor(ed); return true;
        case CtrlK: CutLine(ed); return true;
        case Key::Esc: return false;
        default: break;
    }
    for (std::size_t k = 0; k < HeaderFieldKinds.size(); ++k)
        if (key == HeaderFieldKinds[k].key) {
            PlaceOrRemoveField(ed, k);
            return true;
        }
    if (key >= 32 && key <= 126) {
        TypeCharacter(ed, static_cast<char>(key));
        return true;
    }
    Beep(con);
    return true;
}

void RunEditor(DriverState& st, HeaderBlock hb, int n) {
    Console& con = st.con;
    const ParamBlock& p = st.params;
    // Set on entry, before any key, since showing the lines already pads them to full width.
    st.parametersModified = true;
    SelectColours(st, ColourPair::Window);
    ClrScr(con);
    // Columns 3 to 77 are the 75 of the grid, and rows 3 to n + 5 make n + 3: a ruler, the n
    // lines, the second ruler and the mode line. With n = 2 that is rows 3 to 7.
    OpenWindow(con, 3, 3, 77, n + 5, 2, p.frameForeground, p.frameBackground, "", p.titleForeground,
               p.textForeground, p.textBackground);
    Editor ed{st, hb, n};
    SelectColours(st, ColourPair::Window);
    WriteAt(con, 1, 1, Ruler);
    WriteAt(con, 1, n + 2, Ruler);
    for (int l = 1; l <= n; ++l) ShowLine(ed, l);
    ShowMode(ed);
    for (;;) {
        for (int l = 1; l <= n; ++l)
            if ((ed.dirty & (1u << (l - 1))) != 0) ShowLine(ed, l);
        // The cursor is placed after the redrawing, because writing the lines moves it.
        GotoXY(con, ed.col, ed.line + 1);
        if (!EditorKey(ed, ReadDriverKey(st))) break;
    }
    CloseWindow(con);
}

}  // namespace

// Asks for the line count and hands over to RunEditor while the key window stays open below as a
// reminder. The cursor is visible for the question and the editing and is hidden again on the way
// out.
void EditListingHeader(DriverState& st, ListingHeader which) {
    Console& con = st.con;
    const ParamBlock& p = st.params;
    HeaderBlock hb = HeaderBlockOf(st.params, which);
    NormalCursor(st);
    OpenWindow(con, 14, 13, 65, 24, 0, p.frameForeground, p.frameBackground, " Key Options for Listing ",
               p.titleForeground, p.textForeground, p.textBackground);
    for (std::size_t k = 0; k < KeyWindowLines.size(); ++k) WriteAt(con, 1, static_cast<int>(k) + 1, KeyWindowLines[k]);
    OpenWindow(con, 2, 2, 78, 11, 0, p.frameForeground, p.frameBackground,
               which == ListingHeader::Source ? " Header for Source Listing " : " Header for Cross Reference Listing ",
               p.titleForeground, p.textForeground, p.textBackground);
    WriteAt(con, 28, 2, "Present Header is: ");
    WriteText(con, std::to_string(hb.lineCount));
    WriteAt(con, 14, 6, "Strike RETURN key to enter unchanged; ESC to exit.");
    int key = 0;
    do {
        WriteAt(con, 25, 4, "Number of lines? <0 - 5>: ");
        do key = ReadDriverKey(st);
        while (key != Key::Enter && key != Key::Esc && (key < '0' || key > '5'));
        // The digit's code becomes its value, "3" (51) - "0" (48) = 3. Return leaves the stored
        // count as it was.
        if (key != Key::Enter && key != Key::Esc) hb.lineCount = static_cast<std::uint8_t>(key - '0');
        // Esc always leaves, even while a damaged count keeps the question open.
    } while (hb.lineCount > HeaderLineSlots && key != Key::Esc);
    // Except after Esc, the loop has brought the count within the line slots, so the editor gets 1
    // to 5 lines. A count of 0 leaves nothing to edit.
    if (hb.lineCount != 0 && key != Key::Esc) RunEditor(st, hb, hb.lineCount);
    // Two calls, one for the header window and one for the key window opened before it.
    CloseWindow(con);
    CloseWindow(con);
    HideCursor(st);
}

}  // namespace kaldo
