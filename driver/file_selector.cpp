// F7: the input file selector. A mask prompt, a scan of the mask's directory, and a grid
// of 25 cells per page over the matching files followed by the subdirectories.
#include "driver/file_selector.h"

#include <algorithm>
#include <string>
#include <vector>

#include "console/dos_dir.h"
#include "console/dos_path.h"

namespace kaldo {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }
bool IsDriveOnly(std::string_view d) { return d.size() == 2 && d[1] == ':'; }
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

std::string SelectorDefaultDirectory(const ParamBlock& p) {
    const std::string_view active = p.activeDirectory.view();
    std::string dir(active);
    if (!active.empty() && !IsDriveOnly(active) && !IsSeparator(active.back())) dir += '\\';
    dir = ExpandFullPath(dir);
    if (dir.empty() || !IsSeparator(dir.back())) dir += '/';
    return dir;
}

std::string CompleteSelectorMask(const ParamBlock& p, std::string_view typed, const std::string& defaultDir) {
    std::string mask(typed);
    if (!mask.empty()) {
        for (char& c : mask) c = Upper(c);
        if (mask.find('.') == std::string::npos) {
            mask += '.';
            mask += p.sourceInputExt.view();
        }
    } else {
        mask = "*.";
        mask += p.sourceInputExt.view();
    }
    if (mask.find(':') == std::string::npos) {
        const std::string_view active = p.activeDirectory.view();
        if (IsDriveOnly(active) || (!active.empty() && !IsSeparator(mask.front()))) mask = defaultDir + mask;
    }
    return ExpandFullPath(mask);
}

std::string StripDefaultDirectory(std::string_view fullName, const std::string& defaultDir) {
    if (fullName.size() < defaultDir.size()) return std::string(fullName);
    for (std::size_t k = 0; k < defaultDir.size(); ++k) {
        const char a = fullName[k], b = defaultDir[k];
        if (Upper(a) != Upper(b) && !(IsSeparator(a) && IsSeparator(b))) return std::string(fullName);
    }
    return std::string(fullName.substr(defaultDir.size()));
}

namespace {

constexpr int GridColumns = 5, GridRows = 5, PageCells = GridColumns * GridRows;
constexpr std::size_t CellWidth = 12;
constexpr std::size_t MaskLength = 56;

constexpr std::string_view KeyLine =
    "  Primary Key Options ==>  \x18 \x19 \x1A \x1B <Home> <End> <PgUp> <PgDn> <Ret> <Esc>";

bool IsDirectory(const DirEntry& e) { return (e.attr & Attr::Directory) != 0; }
bool IsParent(const DirEntry& e) { return IsDirectory(e) && e.name == ".."; }

// The directory's own name: a name with a "." keeps it (the listing splits names at it).
std::string_view HostName(const DirEntry& e) {
    std::string_view h = e.hostPath;
    const auto at = h.find_last_of('/');
    return at == std::string_view::npos ? h : h.substr(at + 1);
}

std::string CellText(const DirEntry& e) {
    std::string text;
    if (IsDirectory(e)) {
        text = IsParent(e) ? std::string("..") : std::string(HostName(e));
        text += '\\';
    } else {
        text = e.name + "." + e.ext;
    }
    if (text.size() > CellWidth) text.resize(CellWidth);
    return text;
}

std::string DirectoryOf(std::string_view mask) {
    const auto at = mask.find_last_of("\\/");
    return at == std::string_view::npos ? std::string() : std::string(mask.substr(0, at + 1));
}

std::string PatternOf(std::string_view mask) { return std::string(mask.substr(DirectoryOf(mask).size())); }

// The directory above: characters go from the end until it is empty or ends with a
// separator or ":" (its own trailing separator goes first).
std::string ParentOf(std::string dir) {
    if (!dir.empty()) dir.pop_back();
    while (!dir.empty() && !IsSeparator(dir.back()) && dir.back() != ':') dir.pop_back();
    return dir;
}

struct Grid {
    std::size_t pageStart = 0;
    int count = 0;     // cells filled on this page
    bool more = false; // entries follow this page
    int col = 0, row = 0;
};

void ShowCell(DriverState& st, const std::vector<DirEntry>& list, const Grid& g, int c, int r, bool selected) {
    const std::size_t index = g.pageStart + static_cast<std::size_t>(GridColumns * r + c);
    if (index >= list.size()) return;
    SelectColours(st, selected ? ColourPair::WindowReversed : ColourPair::Window);
    WriteAt(st.con, 15 * c + 1, r + 1, CellText(list[index]));
}

void ShowPage(DriverState& st, const std::vector<DirEntry>& list, Grid& g) {
    Console& con = st.con;
    SelectColours(st, ColourPair::Window);
    ClrScr(con);
    WriteAt(con, 1, 7, KeyLine);
    g.count = static_cast<int>(std::min<std::size_t>(PageCells, list.size() - g.pageStart));
    g.more = g.pageStart + PageCells < list.size();
    for (int k = 0; k < g.count; ++k) ShowCell(st, list, g, k % GridColumns, k / GridColumns, false);
    if (g.more) {
        SelectColours(st, ColourPair::Window);
        WriteAt(con, 1, 6, "More...");
    }
    g.col = 0;
    g.row = 0;
}

void Notice(DriverState& st, std::string_view text) {
    SelectColours(st, ColourPair::Window);
    GotoXY(st.con, 1, 6);
    ClrEol(st.con);
    WriteText(st.con, text);
    ReadDriverKey(st);
}

enum class GridExit : std::uint8_t { Escaped, Chosen };

// Walks the grid until Return or Esc; on Return, index is the entry chosen.
GridExit WalkGrid(DriverState& st, const std::vector<DirEntry>& list, std::size_t& index) {
    Grid g;
    ShowPage(st, list, g);
    for (;;) {
        ShowCell(st, list, g, g.col, g.row, true);
        int key = ReadDriverKey(st);
        if (key >= 256) key -= 256;  // the scan code stands for the key; plain codes act alike
        ShowCell(st, list, g, g.col, g.row, false);
        const int at = GridColumns * g.row + g.col;
        switch (key) {
            case Key::Home: g.col = 0; g.row = 0; break;
            case Key::End:
                g.col = (g.count - 1) % GridColumns;
                g.row = (g.count - 1) / GridColumns;
                break;
            case Key::Up:
                if (g.row > 0) --g.row;
                break;
            case Key::Down:
                if (g.row < GridRows - 1 && at + GridColumns < g.count) ++g.row;
                break;
            case Key::Left:
                if (g.col > 0) {
                    --g.col;
                } else if (g.row > 0) {
                    g.col = GridColumns - 1;
                    --g.row;
                }
                break;
            case Key::Right:
                if (at + 1 < g.count) {
                    g.col = (at + 1) % GridColumns;
                    g.row = (at + 1) / GridColumns;
                }
                break;
            case Key::PgUp:
                if (g.pageStart > 0) {
                    g.pageStart -= PageCells;
                    ShowPage(st, list, g);
                }
                break;
            case Key::PgDn:
                if (g.more) {
                    g.pageStart += PageCells;
                    ShowPage(st, list, g);
                }
                break;
            case Key::Enter: index = g.pageStart + static_cast<std::size_t>(at); return GridExit::Chosen;
            case Key::Esc: return GridExit::Escaped;
            default: Beep(st.con); break;
        }
    }
}

// The mask prompt: false when the user left with Esc, else the typed mask (empty for
// Return).
bool AskMask(DriverState& st, const std::string& defaultDir, std::string& typed) {
    Console& con = st.con;
    SelectColours(st, ColourPair::Window);
    ClrScr(con);
    WriteAt(con, 5, 2, " Enter mask:");
    WriteLn(con);
    WriteLn(con);
    WriteText(con, "   Default mask is " + defaultDir + "*." + st.params.sourceInputExt.str());
    GotoXY(con, 18, 2);
    NormalCursor(st);
    int key = ReadDriverKey(st);
    // An extended or control key cannot stand as the first character of a mask.
    while (key != Key::Esc && key != Key::Enter && (key >= 256 || key < 32)) {
        Beep(con);
        key = ReadDriverKey(st);
    }
    typed.clear();
    if (key == Key::Esc) {
        HideCursor(st);
        return false;
    }
    if (key != Key::Enter) {
        // Held in a buffer wider than the prompt: a long default directory is not cut.
        PStr<255> mask{};
        mask.assign(defaultDir);
        GotoXY(con, 18, 2);
        EditTextField(st, key, mask, MaskLength, false, false);
        typed = mask.str();
    }
    HideCursor(st);
    return true;
}

}  // namespace

void InputFileSelector(DriverState& st, PStr<40>& result) {
    Console& con = st.con;
    const ParamBlock& p = st.params;
    result.clear();
    OpenWindow(con, 3, 8, 78, 16, 0, p.frameForeground, p.frameBackground, " Input File Selector ", p.titleForeground,
               p.textForeground, p.textBackground);
    const std::string defaultDir = SelectorDefaultDirectory(p);
    std::string typed;
    bool prompt = true;
    std::string mask;
    for (;;) {
        if (prompt) {
            if (!AskMask(st, defaultDir, typed)) break;
            mask = CompleteSelectorMask(p, typed, defaultDir);
            prompt = false;
        }
        SelectColours(st, ColourPair::Window);
        ClrScr(con);
        WriteAt(con, 5, 3, "Scanning directory.");
        const std::string dir = DirectoryOf(mask);
        std::vector<DirEntry> list = ReadDirectory(mask, Attr::AnyEntry);  // ordinary files only
        if (list.empty()) {
            WriteAt(con, 5, 4, "No files matched.");
            WriteLn(con);
            WriteText(con, "Hit <ESC> to exit or <RET> to try again: ");
            int key = 0;
            do key = ReadDriverKey(st);
            while (key != Key::Enter && key != Key::Esc);
            if (key == Key::Esc) break;
            prompt = true;
            continue;
        }
        for (DirEntry& d : ReadDirectory(dir + "*.*", Attr::Directory)) list.push_back(std::move(d));
        std::size_t index = 0;
        if (WalkGrid(st, list, index) == GridExit::Escaped) break;
        st.parametersModified = true;
        if (index >= list.size()) {
            Notice(st, "Can't find the file!");
            break;
        }
        const DirEntry& chosen = list[index];
        if (IsDirectory(chosen)) {
            // Down through the directory's own host path, so a name with a "." is kept whole.
            const std::string next = IsParent(chosen) ? ParentOf(dir) : chosen.hostPath + "/";
            mask = ExpandFullPath(next + PatternOf(mask));
            continue;
        }
        // The default directory comes off before the length is checked, so a file below it
        // is not cut short by the part that is dropped anyway.
        const std::string name = StripDefaultDirectory(BuildPath(chosen), defaultDir);
        if (name.size() > result.Capacity) {
            // Cut to the field's width it would name some other file.
            Notice(st, "Name too long for the input file field!");
            break;
        }
        result.assign(name);
        break;
    }
    CloseWindow(con);
}

}  // namespace kaldo
