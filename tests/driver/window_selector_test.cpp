// The input file selector over temporary directories: the mask prompt and its completion,
// full and overfull pages with PgDn and PgUp, walking up with ".." and down into
// subdirectories, names stripped of the default directory, and the refusals.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "driver/file_selector.h"
#include "tests/driver/window_support.h"

namespace kaldo {
namespace {

using namespace test;

// Window column and row to screen: the inside of the frame starts at (4,9).
int Sx(int x) { return x + 3; }
int Sy(int y) { return y + 8; }
// Both c and r count from 0. Cells start every 15 columns and show 12 characters, so cell (4,4)
// starts at window column 61, row 5, which is screen (64,13).
std::string Cell(const Shot& s, int c, int r) { return TextAt(s.image, Sx(15 * c + 1), Sy(r + 1), 12); }
// Pads a name to the width that Cell reads: "A00.PAS" gets five blanks. A longer text would be
// cut.
std::string Shown(const std::string& text) {
    std::string s = text;
    s.resize(12, ' ');
    return s;
}

std::string Cwd() { return std::filesystem::current_path().string(); }

// Runs the selector over a key script and returns what it stored. The result starts as
// "untouched", so a test expecting "" shows that leaving without a file clears it. Each run must
// also use up its keys and return to window depth 1.
std::string Select(WindowRig& r, const std::string& keys) {
    r.Keys(keys);
    PStr<40> result{};
    result.assign("untouched");
    InputFileSelector(r.st, result);
    EXPECT_TRUE(r.keys.Exhausted());
    EXPECT_EQ(r.con.WindowDepth, 1);
    return result.str();
}

// Calls the two path functions without a window. The drive letter goes, backslashes become slashes
// and the directory gets a closing slash. What was typed is put in upper case and gets the default
// extension if it has none: "main" becomes "/SRC/MAIN.PAS", while "foo.inc" keeps its own
// extension.
TEST(FileSelector, DefaultDirectoryAndMaskCompletion) {
    ParamBlock p{};
    p.sourceInputExt.assign("PAS");
    struct Case {
        const char* active;
        const char* typed;
        std::string defaultDir, mask;
    } cases[] = {
        {"C:\\SRC", "", "/SRC/", "/SRC/*.PAS"},
        {"C:\\SRC\\", "main", "/SRC/", "/SRC/MAIN.PAS"},
        {"C:\\SRC", "\\tp\\x", "/SRC/", "/TP/X.PAS"},      // from the root: no default directory
        {"C:\\SRC", "d:foo.inc", "/SRC/", Cwd() + "/FOO.INC"},  // names a drive
        {"", "", Cwd() + "/", Cwd() + "/*.PAS"},
        {"", "sub\\*.*", Cwd() + "/", Cwd() + "/SUB/*.*"},
        {"C:", "x.inc", Cwd() + "/", Cwd() + "/X.INC"},      // a drive only
        {"/tmp/../usr", "", "/usr/", "/usr/*.PAS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.active) + " | " + c.typed);
        p.activeDirectory.assign(c.active);
        const std::string dir = SelectorDefaultDirectory(p);
        EXPECT_EQ(dir, c.defaultDir);
        EXPECT_EQ(CompleteSelectorMask(p, c.typed, dir), c.mask);
    }
}

TEST(FileSelector, StripsTheDefaultDirectoryIgnoringCase) {
    EXPECT_EQ(StripDefaultDirectory("/SRC/MAIN.PAS", "/src/"), "MAIN.PAS");
    EXPECT_EQ(StripDefaultDirectory("\\SRC\\MAIN.PAS", "/SRC/"), "MAIN.PAS");
    EXPECT_EQ(StripDefaultDirectory("/SRC/SUB/A.PAS", "/SRC/"), "SUB/A.PAS");
    // The closing slash is part of what must match, so "/SRC/" is no prefix of "/SRCX/A.PAS". The
    // case after it is shorter than the prefix and must come back whole.
    EXPECT_EQ(StripDefaultDirectory("/SRCX/A.PAS", "/SRC/"), "/SRCX/A.PAS");
    EXPECT_EQ(StripDefaultDirectory("/SR", "/SRC/"), "/SR");
}

TEST(FileSelector, MaskPromptAndTheBareNameOfAFileInTheActiveDirectory) {
    TempDir t;
    t.File("MAIN.PAS");
    t.File("NOTES.TXT");
    WindowRig r;
    r.st.params.activeDirectory.assign(t.Path());
    // The first Return accepts the default mask, the second takes the first cell, which is
    // selected when the grid opens.
    EXPECT_EQ(Select(r, std::string(1, kEnter) + kEnter), "MAIN.PAS");
    const Shot& prompt = r.At(0);
    EXPECT_EQ(TextAt(prompt.image, Sx(5), Sy(2), 12), " Enter mask:");
    const std::string line = "   Default mask is " + t.Path() + "/*.PAS";
    EXPECT_EQ(TextAt(prompt.image, Sx(1), Sy(4), static_cast<int>(line.size())), line);
    EXPECT_EQ(prompt.cursorCol, Sx(18));
    EXPECT_EQ(prompt.cursorRow, Sy(2));
    const Shot& grid = r.At(1);
    // NOTES.TXT does not match *.PAS, so ".." follows directly and the third cell is empty.
    EXPECT_EQ(Cell(grid, 0, 0), Shown("MAIN.PAS"));
    EXPECT_EQ(Cell(grid, 1, 0), Shown("..\\"));
    EXPECT_EQ(Cell(grid, 2, 0), Shown(""));
    EXPECT_EQ(TextAt(grid.image, Sx(1), Sy(7), 34), "  Primary Key Options ==>  \x18 \x19 \x1A \x1B");
    const ParamBlock& p = r.st.params;
    EXPECT_EQ(AttrOf(grid.image, Sx(1), Sy(1)), Attr(p.textBackground, p.textForeground));
    EXPECT_EQ(AttrOf(grid.image, Sx(16), Sy(1)), Attr(p.textForeground, p.textBackground));
    EXPECT_TRUE(r.st.parametersModified);
}

TEST(FileSelector, ATypedMaskIsUpperCaseAndGetsTheDefaultExtension) {
    TempDir t;
    t.File("low.pas");
    t.File("TOP.PAS");
    WindowRig r;
    r.st.params.activeDirectory.assign(t.Path());
    // "/" replaces the first character of the default directory; the cursor goes on to
    // its end and "l*" is added: the mask is the directory in upper case, "L*" and ".PAS".
    std::string keys = "/";
    // The prompt holds the directory and its closing slash. For a path of 16 characters that makes
    // 17; "/" has already moved the cursor past the first, so 16 Rights reach the end.
    for (std::size_t k = 1; k < t.Path().size() + 1; ++k) keys += kRight;
    keys += std::string("l*") + kEnter + kEnter;
    EXPECT_EQ(Select(r, keys), "low.pas") << "found case-insensitively, the default directory stripped";
    const Shot& grid = r.Last();
    EXPECT_EQ(Cell(grid, 0, 0), Shown("low.pas"));
    EXPECT_EQ(Cell(grid, 1, 0), Shown("..\\"));
}

TEST(FileSelector, FullAndOverfullPages) {
    // A page has 5 by 5 cells. 24 files and ".." fill it exactly; with 25 files the 26th entry,
    // "..", falls to a second page.
    struct Case {
        int files;  // the listing holds these and ".."
        bool more;
    } cases[] = {{24, false}, {25, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.files + 1);
        TempDir t;
        // The leading zero keeps the names in numeric order when sorted, so A00 comes first and
        // A24 is the 25th.
        for (int k = 0; k < c.files; ++k) t.File("A" + std::string(k < 10 ? "0" : "") + std::to_string(k) + ".PAS");
        WindowRig r;
        r.st.params.activeDirectory.assign(t.Path());
        // Return, PgDn, then PgUp, then Return on the first cell.
        const std::string result = Select(r, std::string(1, kEnter) + kPgDn + kPgUp + kEnter);
        EXPECT_EQ(result, "A00.PAS");
        const Shot& first = r.At(1);
        EXPECT_EQ(TextAt(first.image, Sx(1), Sy(6), 7), c.more ? "More..." : "       ");
        EXPECT_EQ(Cell(first, 4, 4), Shown(c.more ? "A24.PAS" : "..\\"));
        const Shot& afterPgDn = r.At(2);
        if (c.more) {
            EXPECT_EQ(Cell(afterPgDn, 0, 0), Shown("..\\")) << "one cell on the second page";
            EXPECT_EQ(Cell(afterPgDn, 1, 0), Shown(""));
            EXPECT_EQ(TextAt(afterPgDn.image, Sx(1), Sy(6), 7), "       ");
        } else {
            EXPECT_EQ(Cell(afterPgDn, 0, 0), Shown("A00.PAS")) << "PgDn does nothing";
            EXPECT_EQ(Cell(afterPgDn, 4, 4), Shown("..\\"));
        }
        EXPECT_EQ(Cell(r.At(3), 0, 0), Shown("A00.PAS"));
        // PgDn without a further page is ignored silently, unlike an unknown key, which beeps.
        EXPECT_EQ(r.Beeps(), 0);
    }
}

TEST(FileSelector, GridMoves) {
    TempDir t;
    for (const char* n : {"A.PAS", "B.PAS", "C.PAS", "D.PAS", "E.PAS", "F.PAS", "G.PAS"}) t.File(n);
    // A B C D E / F G .. : eight cells.
    struct Case {
        const char* what;
        std::string keys;
        int col, row;  // the selected cell afterwards
        int beeps;
    } cases[] = {
        {"End to the last filled cell", kEnd, 2, 1, 0},
        {"Down where the cell below is filled", kDown, 0, 1, 0},
        {"Down is refused below the last row of entries", kDown + kDown, 0, 1, 0},
        {"Down is refused where the cell below is empty", kRight + kRight + kRight + kDown, 3, 0, 0},
        {"Right from column 4 to the next row", kRight + kRight + kRight + kRight + kRight, 0, 1, 0},
        {"Left from column 0 to column 4 of the row above", kDown + kLeft, 4, 0, 0},
        {"Left from the first cell stays", kLeft, 0, 0, 0},
        {"Right stops at the last filled cell", kEnd + kRight, 2, 1, 0},
        {"Up from the top row stays", kRight + kUp, 1, 0, 0},
        {"plain codes act as the keys with the same scan codes", "PM", 1, 1, 0},  // 80 Down, 77 Right
        {"other keys beep", "x" + kEnd + kHome, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WindowRig r;
        r.st.params.activeDirectory.assign(t.Path());
        EXPECT_EQ(Select(r, std::string(1, kEnter) + c.keys + kEsc), "");
        const ParamBlock& p = r.st.params;
        const std::uint8_t reversed = Attr(p.textBackground, p.textForeground);
        // Comparing the reversed state of each cell with the expected position demands exactly one
        // selected cell, so a highlight left behind on the old cell fails too. These two rows hold
        // all eight entries.
        for (int row = 0; row < 2; ++row)
            for (int col = 0; col < 5; ++col)
                EXPECT_EQ(AttrOf(r.Last().image, Sx(15 * col + 1), Sy(row + 1)) == reversed,
                          col == c.col && row == c.row)
                    << col << "," << row;
        EXPECT_EQ(r.Beeps(), c.beeps);
    }
    // Return takes the selected entry.
    WindowRig r;
    r.st.params.activeDirectory.assign(t.Path());
    EXPECT_EQ(Select(r, std::string(1, kEnter) + kDown + kRight + kEnter), "G.PAS");
}

TEST(FileSelector, UpWithDotDotThenAFileThere) {
    TempDir t;
    t.File("TOP.PAS");
    t.File("sub/LOW.PAS");
    WindowRig r;
    r.st.params.activeDirectory.assign(t.Path() + "/sub");
    // The subdirectory lists LOW.PAS and "..", so Right selects "..", Return goes up and the last
    // Return takes TOP.PAS. Shot 3 is the parent: the file first, then "..", then the
    // subdirectory.
    EXPECT_EQ(Select(r, std::string(1, kEnter) + kRight + kEnter + kEnter), t.Path() + "/TOP.PAS")
        << "outside the default directory the full name is kept";
    const Shot& parent = r.At(3);
    EXPECT_EQ(Cell(parent, 0, 0), Shown("TOP.PAS"));
    EXPECT_EQ(Cell(parent, 1, 0), Shown("..\\"));
    EXPECT_EQ(Cell(parent, 2, 0), Shown("sub\\"));
}

TEST(FileSelector, DownIntoASubdirectory) {
    // The long name shows that the length is judged after stripping. The temporary path has 16
    // characters, the slash 1, the name 28 and "/MAIN.PAS" 9, together 54 and over the field's 40;
    // stripped, 28 + 9 = 37 fit.
    struct Case {
        const char* dir;
        std::string cell;
    } cases[] = {
        {"OLD.SRC", "OLD.SRC\\"},  // a dotted name is entered whole
        // Its full name is over 40 characters; without the default directory it fits.
        {"a-rather-long-directory-name", "a-rather-lon"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dir);
        TempDir t;
        t.File("A.PAS");
        t.File(std::string(c.dir) + "/MAIN.PAS");
        WindowRig r;
        r.st.params.activeDirectory.assign(t.Path());
        // Two Rights pass A.PAS and ".." to reach the subdirectory; Return enters it and the last
        // Return takes its first file.
        const std::string result = Select(r, std::string(1, kEnter) + kRight + kRight + kEnter + kEnter);
        EXPECT_EQ(result, std::string(c.dir) + "/MAIN.PAS");
        EXPECT_EQ(Cell(r.At(2), 2, 0), Shown(c.cell));
    }
}

TEST(FileSelector, NoMatchingFiles) {
    TempDir t;
    t.File("README.TXT");
    t.Dir("sub");  // subdirectories alone are no match
    WindowRig r;
    r.st.params.activeDirectory.assign(t.Path());
    r.st.params.inputFile.assign("KEPT");
    // Return on the prompt: no match; Return tries again (the prompt), Return: no match, Esc.
    EXPECT_EQ(Select(r, std::string(1, kEnter) + "x" + kEnter + kEnter + kEsc), "");
    const Shot& none = r.At(1);
    EXPECT_EQ(TextAt(none.image, Sx(5), Sy(4), 17), "No files matched.");
    EXPECT_EQ(TextAt(none.image, Sx(1), Sy(5), 41), "Hit <ESC> to exit or <RET> to try again: ");
    EXPECT_EQ(TextAt(r.At(3).image, Sx(5), Sy(2), 12), " Enter mask:");
    // Nothing was chosen, so the record must not count as changed.
    EXPECT_FALSE(r.st.parametersModified);

    WindowRig esc;  // Esc on the prompt
    esc.st.params.activeDirectory.assign(t.Path());
    EXPECT_EQ(Select(esc, std::string(1, kEsc)), "");
}

TEST(FileSelector, ANameTooLongForTheFieldIsNotCut) {
    TempDir t;
    const std::string name = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789XY.PAS";  // 42 characters
    t.File(name);
    WindowRig r;
    r.st.params.activeDirectory.assign(t.Path());
    // Stripping the directory still leaves 42 characters, two more than the result holds, so the
    // selector shows a message and returns "" instead of a shortened name. The "x" answers the
    // message.
    EXPECT_EQ(Select(r, std::string(1, kEnter) + kEnter + "x"), "");
    EXPECT_EQ(TextAt(r.Last().image, Sx(1), Sy(6), 39), "Name too long for the input file field!");
    EXPECT_EQ(Cell(r.At(1), 0, 0), Shown("ABCDEFGHIJKL"));
}

}  // namespace
}  // namespace kaldo
