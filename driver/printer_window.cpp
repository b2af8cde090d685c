// F6: the Printer Control window. Nine items: the port, the page geometry, the margins,
// the start and end command strings and the print spooler.
#include "driver/printer_window.h"

#include <array>
#include <cstdio>
#include <string>

#include "console/dos_spooler.h"
#include "driver/help.h"
#include "params/field_numbers.h"
#include "params/labels.h"

namespace kaldo {

// Checks printer command strings and runs the key loop that edits the printer settings in place in
// st.params, so Esc ends the window but undoes nothing. Each pass highlights the selected item,
// reads a key and either moves the selection or hands the key to OnSpace, OnDigit or
// EditCommandString; the next pass redraws the item, so these handlers need not show their result.
// Item numbers 1..9 index the Items table and choose the switch cases, so table, labels and cases
// must stay in step. A command string stays in the editor until CommandStringErrorColumn finds
// nothing wrong.
int CommandStringErrorColumn(std::string_view text) {
    const std::size_t len = text.size();
    // Only the upper end is checked, so p must be at least 1: with p = 0 the index would wrap to a
    // huge value.
    auto at = [&](std::size_t p) { return p <= len ? text[p - 1] : '\0'; };  // 1-based
    std::size_t p = 1;
    while (p <= len) {
        const char c = at(p);
        if (c == '#') {
            // The doubled sign is tested before the digits are counted; otherwise a final "##"
            // would be reported as a "#" with too few characters.
            if (p + 1 <= len && at(p + 1) == '#') {
                p += 2;
                continue;
            }
            // All three digits must lie within the text. In "#27" p is 1 and len is 3, so 4 > 3
            // returns column 1; "#027" passes and moves p on by 4.
            if (p + 3 > len) return static_cast<int>(p);
            int value = 0;
            for (std::size_t k = p + 1; k <= p + 3; ++k) {
                if (at(k) < '0' || at(k) > '9') return static_cast<int>(p);
                value = value * 10 + (at(k) - '0');
            }
            // Three digits can reach 999. "#255" passes, while "#256" is reported at its "#", not
            // at a digit.
            if (value > 255) return static_cast<int>(p);
            p += 4;
        } else if (c == '^') {
            // A "^" at the end yields NUL, which fails the range test below like any other wrong
            // character. Lower case fails too: "^A" passes, "^a" does not.
            const char next = p + 1 <= len ? at(p + 1) : '\0';
            if (next != '^' && (next < 'A' || next > ']')) return static_cast<int>(p);
            p += 2;
        } else if (c == '@') {
            // The longest run is tried first. "@@@@" is read as three plus one, and the fourth,
            // being alone at the end, returns column 4.
            if (p + 2 <= len && at(p + 1) == '@' && at(p + 2) == '@') p += 3;
            else if (p + 1 <= len && at(p + 1) == '@') p += 2;
            else if (p == len) return static_cast<int>(p);
            else p += 1;
        } else {
            p += 1;
        }
    }
    return 0;
}

// Returns true when the string is wrong, so the caller repeats the edit while it holds. The
// message is written over row 8 and left there for the caller to blank.
bool CheckCommandString(DriverState& st, std::string_view text) {
    const int col = CommandStringErrorColumn(text);
    if (col == 0) return false;
    Console& con = st.con;
    SelectColours(st, ColourPair::Window);
    WriteAt(con, 7, 8, "\aError in CmdStr (Col ");
    WriteText(con, std::to_string(col));
    WriteText(con, "). Hit any key and try again.");
    ReadDriverKey(st);
    return true;
}

namespace {

constexpr int ItemCount = 9;

struct PrinterItem {
    std::uint8_t col, row;
    std::string_view hint;  // at (57,9)
};

// Entry 0 is a placeholder, so an item number is its own index.
constexpr std::array<PrinterItem, ItemCount + 1> Items{{
    {0, 0, ""},
    {29, 1, "<Spc> "},
    {29, 2, "<0..9> "},
    {29, 3, "<0..9> "},
    {69, 1, "<0..9> "},
    {69, 2, "<0..9> "},
    {69, 3, "<0..9> "},
    {27, 5, "<Spc> "},
    {27, 6, "<Spc> "},
    {27, 7, "<Spc> "},
}};

constexpr std::string_view KeyLine = "  Primary Key Options ==>  \x18  \x19   <Home>  <End>  <Esc>";
constexpr std::array<std::string_view, 3> LabelRows{
    "Printer Device Port     :          Top Margin Setting    <0 - 9>:",
    "Lines Per Page <10-255> :          Bottom Margin Setting <0 - 9>:",
    "Printer Col Wth <50-248>:          Left Margin Setting   <0 -20>:",
};
// The rows are written from column 3, so 65 characters end at column 67 and the right-hand values
// at 69 follow after one blank.
static_assert(LabelRows[0].size() == 65 && LabelRows[1].size() == 65 && LabelRows[2].size() == 65);
constexpr std::string_view CommandHint = "\"@\" = ESCAPE, \"^\" = CTRL, \"#nnn\" = ASCII values.";
constexpr std::string_view BlankHint = "                                                  ";
// Has to cover the 48 characters of CommandHint, or its tail would remain when the selection
// leaves items 7 and 8.
static_assert(BlankHint.size() == 50);

bool IsCommandItem(int item) { return item == 7 || item == 8; }

// Returns a reference into p, so edits reach the parameters directly. Every item but 7 yields the
// end sequence, so test with IsCommandItem first.
PStr<40>& CommandOf(ParamBlock& p, int item) {
    return item == 7 ? p.printerStartSequence : p.printerEndSequence;
}

// Right-aligned in three places, so a 9 written over 248 leaves no old digits behind.
void WriteNumber(Console& con, int value) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%3d", value);
    WriteText(con, buf);
}

void WriteItem(DriverState& st, int item) {
    Console& con = st.con;
    const ParamBlock& p = st.params;
    GotoXY(con, Items[item].col, Items[item].row);
    switch (item) {
        case 1: WriteText(con, Label(p.printerPort)); break;
        case 2: WriteNumber(con, p.linesPerPage); break;
        case 3: WriteNumber(con, p.printerColumnWidth); break;
        case 4: WriteNumber(con, p.topMargin); break;
        case 5: WriteNumber(con, p.bottomMargin); break;
        case 6: WriteNumber(con, p.leftMargin); break;
        case 7:
        case 8: {
            const std::string_view text = item == 7 ? p.printerStartSequence.view() : p.printerEndSequence.view();
            WriteText(con, text);
            // Filling up to 40 erases the rest of a longer earlier string: 12 characters are
            // followed by 28 blanks.
            for (std::size_t k = text.size(); k < 40; ++k) WriteChar(con, ' ');
            break;
        }
        // Reads effectiveSpooler rather than the stored p.printSpooler; OnSpace sets the two
        // together.
        case 9: WriteText(con, Label(st.effectiveSpooler)); break;
        default: break;
    }
}

void ShowItem(DriverState& st, int item, bool selected) {
    SelectColours(st, selected ? ColourPair::WindowReversed : ColourPair::Window);
    WriteItem(st, item);
}

// Edits a command string until it passes the check.
void EditCommandString(DriverState& st, int item, int firstKey) {
    Console& con = st.con;
    PStr<40>& text = CommandOf(st.params, item);
    GotoXY(con, Items[item].col, Items[item].row);
    EditTextField(st, firstKey, text, 40, false, true);
    // The edit works on the stored string itself, so leaving early would keep a bad sequence in
    // the parameters.
    while (CheckCommandString(st, text.view())) {
        SelectColours(st, ColourPair::Window);
        // With a two-digit column the message takes 52 characters, more than BlankHint covers,
        // hence 54 blanks.
        WriteAt(con, 7, 8, std::string(54, ' '));
        GotoXY(con, Items[item].col, Items[item].row);
        // text[0] exists here, because an empty string passes the check and ends the loop.
        EditTextField(st, static_cast<unsigned char>(text[0]), text, 40, false, true);
    }
}

// A small yellow-on-red notice that waits for Esc.
void EscNotice(DriverState& st, std::string_view line1) {
    Console& con = st.con;
    OpenWindow(con, 27, 15, 52, 18, 0, 14, 4, "", 14, 14, 4);
    WriteLn(con, line1);
    WriteText(con, " Press ESC to continue.");
    while (ReadDriverKey(st) != Key::Esc) {
    }
    CloseWindow(con);
}

void OnSpace(DriverState& st, int item) {
    ParamBlock& p = st.params;
    switch (item) {
        case 1:
            // Steps through the ports up to value 4: 3 becomes 4, and 4 wraps to LPT1. Testing
            // with >= also brings a stored value beyond the range, such as 9, back to LPT1.
            p.printerPort = static_cast<std::uint8_t>(p.printerPort) >= 4
                                ? PrinterPort::LPT1
                                : static_cast<PrinterPort>(static_cast<std::uint8_t>(p.printerPort) + 1);
            break;
        case 7:
        case 8: CommandOf(p, item).clear(); break;
        case 9:
            if (PrintSpoolerInstalled()) {
                st.effectiveSpooler = st.effectiveSpooler == OnOff::On ? OnOff::Off : OnOff::On;
                p.printSpooler = st.effectiveSpooler;
            } else {
                EscNotice(st, "  PRINT not installed.");
            }
            break;
        // The numeric items have nothing to toggle; returning here skips the modified flag below.
        default: Beep(st.con); return;
    }
    st.parametersModified = true;
}

void OnDigit(DriverState& st, int item, int key) {
    Console& con = st.con;
    ParamBlock& p = st.params;
    st.parametersModified = true;
    const std::uint8_t digit = static_cast<std::uint8_t>(key - '0');
    // The digit already typed is passed on to EnterNumber, so the key that opened the entry counts
    // as part of the number.
    auto enter = [&](int minimum, int maximum) {
        GotoXY(con, Items[item].col, Items[item].row);
        return EnterNumber(st, key, false, minimum, maximum);
    };
    switch (item) {
        case 1: Beep(con); break;
        case 2: {
            const int v = enter(10, 255);
            // 0 lies outside 10..255, so it can only mean that the entry was given up, and the old
            // value stays.
            if (v != 0) p.linesPerPage = static_cast<std::uint8_t>(v);
            break;
        }
        case 3: {
            const int v = enter(50, 248);
            if (v != 0) p.printerColumnWidth = static_cast<std::int16_t>(v);
            break;
        }
        // One key sets this margin without an entry field: '7' - '0' stores 7.
        case 4: p.topMargin = digit; break;
        case 5: p.bottomMargin = digit; break;
        case 6: p.leftMargin = static_cast<std::uint8_t>(enter(0, 20)); break;  // Esc gives 0
        case 7:
        case 8: EditCommandString(st, item, key); break;
        default: break;
    }
}

}  // namespace

void PrinterControlWindow(DriverState& st) {
    Console& con = st.con;
    const ParamBlock& p = st.params;
    OpenWindow(con, 3, 10, 77, 20, 0, p.frameForeground, p.frameBackground, " Printer Control Window ",
               p.titleForeground, p.textForeground, p.textBackground);
    SelectColours(st, ColourPair::Window);
    WriteAt(con, 1, 9, KeyLine);
    for (int r = 0; r < 3; ++r) WriteAt(con, 3, r + 1, LabelRows[static_cast<std::size_t>(r)]);
    WriteAt(con, 3, 5, "Start Printer Sequence:");
    WriteAt(con, 3, 6, "End Printer Sequence  :");
    WriteAt(con, 3, 7, "PRINT Spooler         :");
    for (int item = 1; item <= ItemCount; ++item) ShowItem(st, item, false);
    int item = 1;
    for (;;) {
        ShowItem(st, item, true);
        SelectColours(st, ColourPair::Window);
        WriteAt(con, 7, 8, IsCommandItem(item) ? CommandHint : BlankHint);
        WriteAt(con, 57, 9, Items[item].hint);
        const int key = ReadDriverKey(st);
        int next = item;
        // Tested ahead of the switch, since a break inside the switch would leave only the switch
        // and not the loop.
        if (key == Key::Esc) break;
        switch (key) {
            case Extended(Key::F2):
                // Item n uses help field printerPort + n - 1, so the nine field numbers must be
                // consecutive and in item order.
                ShowFieldHelp(con, st.params, st.help, field::printerPort + item - 1);
                break;
            case Extended(Key::Home): next = 1; break;
            case Extended(Key::End): next = ItemCount; break;
            case Extended(Key::Up): next = item == 1 ? ItemCount : item - 1; break;
            case Extended(Key::Down): next = item == ItemCount ? 1 : item + 1; break;
            case Extended(Key::Right):
                st.parametersModified = true;
                // An empty string has no first character to start the edit with.
                if (IsCommandItem(item) && !CommandOf(st.params, item).empty())
                    EditCommandString(st, item, static_cast<unsigned char>(CommandOf(st.params, item)[0]));
                else
                    Beep(con);
                break;
            case Key::Space: OnSpace(st, item); break;
            default:
                if (key >= 256) break;  // other extended keys are ignored
                // Digits come first because they also lie within 33..122, the range that starts a
                // command edit with '!' to 'z'. Space has its own case above, so it clears a
                // command string and cannot begin one.
                if (key >= '0' && key <= '9') {
                    OnDigit(st, item, key);
                } else if (key >= 33 && key <= 122) {
                    st.parametersModified = true;
                    if (IsCommandItem(item)) EditCommandString(st, item, key);
                    else Beep(con);
                } else {
                    Beep(con);
                }
                break;
        }
        // The old item is redrawn plain while item still names it; the top of the loop then
        // highlights the new one.
        if (next != item) {
            ShowItem(st, item, false);
            item = next;
        }
    }
    CloseWindow(con);
}

}  // namespace kaldo
