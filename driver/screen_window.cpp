// F5: the Screen Control window. Item 1 is the CGA snow setting with its test; items 2..10
// are colours, shown in the colours they set so that every change is seen at once.
#include "driver/screen_window.h"

#include <array>
#include <string_view>

#include "driver/help.h"
#include "params/field_numbers.h"
#include "params/labels.h"

namespace kaldo {

// Runs the key loop that changes colours and the snow setting directly in st.params, and repaints
// the screen afterwards if a main colour changed. The Items table drives it: each colour entry
// names its parameter through a member pointer, so WriteValue, ShowItem and OnSpace serve them
// all. ScreenWindow carries the pending snow test between key presses, and Esc is refused while it
// is pending. OnSpace records main colour changes in st.coloursChanged, which is read once the
// window is closed.
void RecolourScreen(DriverState& st) {
    // The border takes the main background too; a terminal has no border to set.
    const auto attr = static_cast<std::uint8_t>(st.params.mainBackground * 16 + st.params.mainForeground);
    // Only the attributes change and the characters stay. Background 1 with foreground 14 gives 1
    // * 16 + 14 = 30.
    for (auto& row : st.con.Video.cells)
        for (Cell& cell : row) cell.attr = attr;
    // The cells were written directly, not through the console's write functions, so the change
    // has to be reported here.
    MarkChanged(st.con);
}

namespace {

constexpr int ItemCount = 10;

using ColourField = LeI16 ParamBlock::*;

struct ScreenItem {
    std::uint8_t col, row;
    ColourField value;      // null for item 1 (the snow setting)
    int highest;            // last colour before wrapping to 0
    int partner;            // the other half of its colour pair, 0 when none
    std::uint8_t help;      // help field number
    ColourField shownFg;    // selected: shownFg on shownBg; unselected: the reverse
    ColourField shownBg;
};

// Item 1 names the text colours swapped, because ShowItem reverses the pair for an unselected
// item: it then looks like ordinary window text, and reversed when selected.
constexpr std::array<ScreenItem, ItemCount + 1> Items{{
    {0, 0, nullptr, 0, 0, 0, nullptr, nullptr},
    {32, 1, nullptr, 0, 0, field::cgaSnow, &ParamBlock::textBackground, &ParamBlock::textForeground},
    {32, 2, &ParamBlock::mainForeground, 15, 3, field::mainColours, &ParamBlock::mainForeground,
     &ParamBlock::mainBackground},
    {32, 3, &ParamBlock::mainBackground, 7, 2, field::mainColours, &ParamBlock::mainForeground,
     &ParamBlock::mainBackground},
    {32, 4, &ParamBlock::frameForeground, 15, 5, field::frameColours, &ParamBlock::frameForeground,
     &ParamBlock::frameBackground},
    {32, 5, &ParamBlock::frameBackground, 7, 4, field::frameColours, &ParamBlock::frameForeground,
     &ParamBlock::frameBackground},
    {68, 1, &ParamBlock::borderColour, 7, 0, field::borderColour, &ParamBlock::mainForeground,
     &ParamBlock::borderColour},
    {68, 2, &ParamBlock::titleForeground, 15, 8, field::titleColours, &ParamBlock::titleForeground,
     &ParamBlock::titleBackground},
    {68, 3, &ParamBlock::titleBackground, 7, 7, field::titleColours, &ParamBlock::titleForeground,
     &ParamBlock::titleBackground},
    {68, 4, &ParamBlock::textForeground, 15, 10, field::textColours, &ParamBlock::textForeground,
     &ParamBlock::textBackground},
    {68, 5, &ParamBlock::textBackground, 7, 9, field::textColours, &ParamBlock::textForeground,
     &ParamBlock::textBackground},
}};

// Partners must name each other and share a help number: item 2 names 3, so 3 must name 2. With a
// one-sided link, changing one half would leave the other displayed in the old colours.
constexpr bool ItemsSound() {
    for (int k = 2; k <= ItemCount; ++k) {
        const ScreenItem& i = Items[k];
        if (i.partner != 0 && Items[i.partner].partner != k) return false;
        if (i.partner != 0 && Items[i.partner].help != i.help) return false;
    }
    return true;
}
static_assert(ItemsSound());

// Written from column 3, the 29-character left labels end at column 31. The seven blanks after
// them, columns 32 to 38, are the room for a left-hand value.
constexpr std::array<std::string_view, 5> LabelRows{
    "Does your CGA produce snow?         System Exit Frame Color     :",
    "Main Screen Foreground Color:       WindowTitle Foreground Color:",
    "Main Screen Background Color:       WindowTitle Background Color:",
    "WindowFrame Foreground Color:       Window Text Foreground Color:",
    "WindowFrame Background Color:       Window Text Background Color:",
};
constexpr std::string_view KeyLine = "  Primary Key Options ==>  \x18  \x19   <Home>  <End>  <Spc>  <Esc>";

struct ScreenWindow {
    DriverState& st;
    bool snowTest = false;
};

void WriteValue(ScreenWindow& w, int item) {
    const ParamBlock& p = w.st.params;
    const ScreenItem& i = Items[item];
    GotoXY(w.st.con, i.col, i.row);
    if (i.value == nullptr) WriteText(w.st.con, w.snowTest ? "???" : Label(p.cgaSnow));
    else WriteText(w.st.con, ColourLabel(p.*i.value));
}

void ShowItem(ScreenWindow& w, int item, bool selected) {
    const ParamBlock& p = w.st.params;
    const ScreenItem& i = Items[item];
    const int fg = p.*i.shownFg, bg = p.*i.shownBg;
    TextColor(w.st.con, selected ? fg : bg);
    TextBackground(w.st.con, selected ? bg : fg);
    // Changing one half of a pair alters how both look, so the partner is redrawn in the same
    // colours. The item comes last, which leaves the output position after its own value.
    if (i.partner != 0) WriteValue(w, i.partner);
    WriteValue(w, item);
}

void OnSpace(ScreenWindow& w, int item) {
    DriverState& st = w.st;
    ParamBlock& p = st.params;
    st.parametersModified = true;
    if (item == 1) {
        if (p.cgaSnow == CgaSnowMode::Yes) {
            p.cgaSnow = CgaSnowMode::No;
        } else if (w.snowTest) {
            p.cgaSnow = CgaSnowMode::Yes;
            w.snowTest = false;
        } else {
            w.snowTest = true;
        }
        // The console keeps its own flag, which must follow the parameter; it stays false while
        // the test is pending.
        st.con.cgaSnow = p.cgaSnow == CgaSnowMode::Yes;
        return;
    }
    const ScreenItem& i = Items[item];
    const int v = p.*i.value;
    // With highest 7, 3 becomes 4 and 7 wraps to 0. A stored value out of range, such as -5 or
    // 300, also restarts at 0.
    p.*i.value = static_cast<std::int16_t>(v >= i.highest || v < 0 ? 0 : v + 1);
    // RecolourScreen uses only these two colours, so changes to the others need no repaint of the
    // whole screen.
    if (i.value == &ParamBlock::mainForeground || i.value == &ParamBlock::mainBackground) st.coloursChanged = true;
}

}  // namespace

void ScreenControlWindow(DriverState& st) {
    Console& con = st.con;
    const ParamBlock& p = st.params;
    // Cleared on entry, so the test at the end sees only changes made during this visit.
    st.coloursChanged = false;
    NormalCursor(st);
    OpenWindow(con, 3, 10, 77, 18, 0, p.frameForeground, p.frameBackground, " Screen Control Window ",
               p.titleForeground, p.textForeground, p.textBackground);
    // This path has its own exit, so it must close the window and hide the cursor itself.
    if (!st.colourDisplay) {
        WriteAt(con, 1, 1, "This option is designed only for color monitor systems.");
        WriteAt(con, 1, 4, "Hit any key to return . . . ");
        ReadDriverKey(st);
        CloseWindow(con);
        HideCursor(st);
        return;
    }
    ScreenWindow w{st};
    SelectColours(st, ColourPair::Window);
    WriteAt(con, 1, 7, KeyLine);
    for (std::size_t r = 0; r < LabelRows.size(); ++r) WriteAt(con, 3, static_cast<int>(r) + 1, LabelRows[r]);
    for (int item = 1; item <= ItemCount; ++item) ShowItem(w, item, false);
    int item = 1;
    for (;;) {
        ShowItem(w, item, true);
        const int key = ReadDriverKey(st);
        int next = item;
        if (key == Key::Esc) {
            // Holds whichever item is selected, since moving away from item 1 leaves the test
            // pending. Space on item 1 ends it with Yes, and a second Space gives No.
            if (!w.snowTest) break;
            WriteChar(con, '\a');  // the test must be answered first
            continue;
        }
        switch (key) {
            case Extended(Key::F2):
                ShowFieldHelp(con, st.params, st.help, Items[item].help);
                NormalCursor(st);
                break;
            case Extended(Key::Home): next = 1; break;
            case Extended(Key::End): next = ItemCount; break;
            case Extended(Key::Up): next = item == 1 ? ItemCount : item - 1; break;
            case Extended(Key::Down): next = item == ItemCount ? 1 : item + 1; break;
            case Key::Space: OnSpace(w, item); break;
            case Key::Enter:
                if (item == 1 && w.snowTest) {
                    con.cgaSnow = false;
                    // Writes the same text to the same place a thousand times, which leaves the
                    // picture unchanged but gives snow on a CGA time to be seen.
                    for (int k = 0; k < 1000; ++k) WriteAt(con, Items[1].col, Items[1].row, "???");
                }
                Beep(con);
                break;
            default:
                if (key < 256) Beep(con);  // other extended keys are ignored
                break;
        }
        if (next != item) {
            ShowItem(w, item, false);
            item = next;
        }
    }
    CloseWindow(con);
    // Recolouring paints every cell, so it must follow CloseWindow; done earlier it would also
    // overwrite the colours of the open window.
    if (st.coloursChanged) RecolourScreen(st);
    HideCursor(st);
}

}  // namespace kaldo
