// F8: the File Control window. Items 1..5 are texts edited in place, items 6 and 7 show
// the XREF file options as the record holds them.
#include "driver/file_window.h"

#include <array>

#include "console/dos_env.h"
#include "driver/help.h"
#include "params/field_numbers.h"
#include "params/labels.h"

namespace kaldo {

// The cut to 40 characters comes before the replacement, and as each ":" becomes exactly one ";",
// the length does not change again. "/usr/bin:/bin" gives "/usr/bin;/bin"; an empty value gives an
// empty list.
std::string DosPathFromEnvPath(std::string_view envPath) {
    std::string out(envPath.substr(0, 40));
    for (char& c : out)
        if (c == ':') c = ';';
    return out;
}

namespace {

constexpr int ItemCount = 7;
constexpr int CtrlR = 18;

struct FileItem {
    std::uint8_t col, row;
    std::string_view hint;  // at (57,10)
};

// Slot 0 is a filler, so an item number from 1 to 7 indexes the table directly. Each hint is six
// characters wide, blanks included, so writing one wipes out the one before it.
constexpr std::array<FileItem, ItemCount + 1> Items{{
    {0, 0, ""},
    {16, 1, "<^R>  "},
    {18, 4, "      "},
    {18, 5, "      "},
    {48, 4, "      "},
    {48, 5, "      "},
    {25, 7, "<Spc> "},
    {25, 8, "<Spc> "},
}};

constexpr std::string_view KeyLine = "  Primary Key Options ==>  \x18  \x19   <Home>  <End>  <Esc>";

bool IsText(int item) { return item >= 1 && item <= 5; }

// Returns a reference into the record itself, so an edit made through it needs no copying back.
// Anything outside 1 to 4 falls to includeXrefExt, so callers check IsText first.
TextRef TextOf(ParamBlock& p, int item) {
    switch (item) {
        case 1: return RefTo(p.dosPath);
        case 2: return RefTo(p.sourceInputExt);
        case 3: return RefTo(p.sourceOutputExt);
        case 4: return RefTo(p.unitXrefExt);
        default: return RefTo(p.includeXrefExt);
    }
}

void ShowItem(DriverState& st, int item, bool selected) {
    Console& con = st.con;
    ParamBlock& p = st.params;
    const FileItem& i = Items[item];
    SelectColours(st, selected ? ColourPair::WindowReversed : ColourPair::Window);
    GotoXY(con, i.col, i.row);
    if (IsText(item)) {
        const TextRef t = TextOf(p, item);
        // Holding the stored length to the capacity keeps a damaged length byte from making the
        // display read beyond the text's array.
        const std::size_t len = std::min<std::size_t>(t.len, t.capacity);
        WriteText(con, std::string_view(t.s, len));
        // Padded to the field's width, so a shortened text leaves nothing behind.
        for (std::size_t k = len; k < t.capacity; ++k) WriteChar(con, ' ');
    } else {
        WriteText(con, Label(item == 6 ? p.readXrefFile : p.createXrefFile));
    }
    // The hint is written on every call, selected or not, so the item drawn last decides which one
    // stays visible. The key loop therefore redraws the item it leaves before the one it enters.
    SelectColours(st, ColourPair::Window);
    WriteAt(con, 57, 10, i.hint);
}

void EditItem(DriverState& st, int item, int firstKey) {
    GotoXY(st.con, Items[item].col, Items[item].row);
    // The path may grow to 40 characters and an extension to 3; typed characters become upper
    // case.
    EditTextField(st, firstKey, TextOf(st.params, item), item == 1 ? 40 : 3, false, false);
}

void NoPathNotice(DriverState& st) {
    Console& con = st.con;
    OpenWindow(con, 27, 15, 52, 18, 0, 14, 4, "", 14, 14, 4);
    WriteLn(con, "   No PATH provided.   ");
    WriteText(con, " Press ESC to continue.");
    // Every key but Esc is read and dropped, so the notice cannot be passed by accident.
    while (ReadDriverKey(st) != Key::Esc) {
    }
    CloseWindow(con);
}

}  // namespace

// All changes go straight into the record as they are made. Esc only closes the window and undoes
// nothing; parametersModified tells the rest of the driver that a save may be due.
void FileControlWindow(DriverState& st) {
    Console& con = st.con;
    ParamBlock& p = st.params;
    OpenWindow(con, 6, 8, 74, 19, 0, p.frameForeground, p.frameBackground, " File Control Window ", p.titleForeground,
               p.textForeground, p.textBackground);
    SelectColours(st, ColourPair::Window);
    WriteAt(con, 1, 10, KeyLine);
    WriteAt(con, 3, 1, "Path String:");
    WriteAt(con, 3, 3, "         File Extension Defaults");
    WriteAt(con, 3, 4, "Source Input :            XREF Unit File   :");
    WriteAt(con, 3, 5, "Source Output:            XREF Include File:");
    WriteAt(con, 3, 7, "Read Unit XREF File:");
    WriteAt(con, 3, 8, "Create an XREF File:");
    for (int item = 1; item <= ItemCount; ++item) ShowItem(st, item, false);
    int item = 1;
    for (;;) {
        ShowItem(st, item, true);
        const int key = ReadDriverKey(st);
        int next = item;
        if (key == Key::Esc) break;
        switch (key) {
            // The help number is counted up from dosPath, so the seven fields must be numbered
            // consecutively in the order of the items here: item 3 asks for dosPath + 2.
            case Extended(Key::F2): ShowFieldHelp(con, st.params, st.help, field::dosPath + item - 1); break;
            case Extended(Key::Home): next = 1; break;
            case Extended(Key::End): next = ItemCount; break;
            case Extended(Key::Up): next = item == 1 ? ItemCount : item - 1; break;
            case Extended(Key::Down): next = item == ItemCount ? 1 : item + 1; break;
            // Right edits the text already there by passing its own first character as the key
            // that started the edit. The cast keeps a character above 127 from turning into a
            // negative key code.
            case Extended(Key::Right):
                st.parametersModified = true;
                if (IsText(item)) {
                    const TextRef t = TextOf(p, item);
                    // An empty text has no first character to start the edit with.
                    if (t.len == 0) Beep(con);
                    else EditItem(st, item, static_cast<unsigned char>(t.s[0]));
                }
                break;
            case CtrlR:
                st.parametersModified = true;
                if (item != 1) {
                    Beep(con);
                } else if (const std::string path = GetEnv("PATH"); !path.empty()) {
                    p.dosPath.assign(DosPathFromEnvPath(path));
                } else {
                    NoPathNotice(st);
                }
                break;
            case Key::Space:
                st.parametersModified = true;
                if (item == 1) p.dosPath.clear();
                else Beep(con);
                break;
            default:
                // This test comes before the range check so that unused extended keys pass
                // silently, while unusable plain keys beep.
                if (key >= 256) break;  // other extended keys are ignored
                if (key >= 33 && key <= 122) {
                    st.parametersModified = true;
                    // The starting key is folded to upper case here, before the editor gets it:
                    // "p" (112) is passed as "P" (80).
                    if (IsText(item)) EditItem(st, item, key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key);
                } else {
                    Beep(con);
                }
                break;
        }
        // Only a real move redraws the old item in plain colours; the new one is highlighted at
        // the top of the loop.
        if (next != item) {
            ShowItem(st, item, false);
            item = next;
        }
    }
    CloseWindow(con);
}

}  // namespace kaldo
