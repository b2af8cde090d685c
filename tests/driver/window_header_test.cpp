// The listing header editor played with scripted keys: the line-count prompt, centring
// with the marks and the cursor, field placement limits, protected columns, line cuts,
// clearing, word moves, and the cross-reference block.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver/header_editor.h"
#include "tests/driver/window_support.h"

namespace kaldo {
namespace {

using namespace test;

// Each test starts from a blank source header and plays one script, whose first key answers the
// line-count prompt and whose later keys reach the editor. A placed field lives in two places that
// must agree: a mark with its column and line, and a run of its letter in the stored text, such as
// PPP for the page field. On the screen the run is replaced by sample text. Header lines and
// columns count from 1, and a mark with column 0 is not placed. Centring is on at the start, so
// tests that need fixed columns switch it off with Ctrl-L.
constexpr char CtrlF = 6, CtrlP = 16, CtrlD = 4, CtrlK = 11, CtrlL = 12, Tab = 9;

// A header block with no text and no fields.
void BlankHeader(ParamBlock& p, ListingHeader which, std::uint8_t count) {
    HeaderBlock hb = HeaderBlockOf(p, which);
    hb.lineCount = count;
    // All slots are cleared, not just the first count lines, because a slot beyond the count can
    // still hold text.
    for (int l = 0; l < HeaderLineSlots; ++l) hb.lines[l].clear();
    // marks holds pointers, so this assignment reaches the marks in p itself.
    for (HeaderMark* m : hb.marks) *m = HeaderMark{0, 0};
}

std::string Line(ParamBlock& p, int line, ListingHeader which = ListingHeader::Source) {
    return HeaderBlockOf(p, which).lines[line - 1].str();
}
// Gives the full-width form the editor stores: Padded(35, "Hello") is 35 blanks, the word and 35
// more blanks, 75 characters in all.
std::string Padded(int blanksBefore, const std::string& text) {
    std::string s(static_cast<std::size_t>(blanksBefore), ' ');
    s += text;
    s.resize(HeaderWidth, ' ');
    return s;
}
HeaderMark& PageMark(ParamBlock& p) { return p.sourceHeaderPageMark; }
HeaderMark& FileMark(ParamBlock& p) { return p.sourceHeaderFileMark; }

// Screen cell of header column c on line l (the edit grid starts at column 3, row 3, and
// line l is its row l + 1).
int ScreenCol(int c) { return c + 2; }
int ScreenRow(int l) { return l + 3; }

// Keys that put the cursor on column c of a line from column 1.
std::string ToColumn(int c) {
    // The count is relative, so it also serves from other columns: ToColumn(10 - 2) is seven
    // Rights, which lead from column 3, just after "ab", to column 10.
    std::string k;
    for (int i = 1; i < c; ++i) k += kRight;
    return k;
}

// Only the source header is blanked here; a test of the cross-reference header has to blank that
// block itself.
struct HeaderRig : WindowRig {
    HeaderRig() { BlankHeader(st.params, ListingHeader::Source, 1); }
    void Run(const std::string& script, ListingHeader which = ListingHeader::Source) {
        Keys(script);
        EditListingHeader(st, which);
        // Catches an editor that ended before the script did, which would otherwise leave the
        // later checks looking at an earlier state.
        EXPECT_TRUE(this->keys.Exhausted());
    }
};

// Five letters leave 75 - 5 = 70 columns, 35 on each side, so the word ends up in columns 36 to
// 40.
TEST(HeaderEditor, TypedWordStaysCentredAndTheCursorFollowsIt) {
    HeaderRig r;
    r.Run(std::string("1Hello") + kEsc);
    EXPECT_EQ(Line(r.st.params, 1), Padded(35, "Hello"));
    EXPECT_EQ(r.Last().cursorCol, ScreenCol(41));  // just right of the word
    EXPECT_EQ(TextAt(r.Last().image, ScreenCol(36), ScreenRow(1), 5), "Hello");
    EXPECT_TRUE(r.st.parametersModified);
}

TEST(HeaderEditor, CentringMovesTheTextItsMarkAndTheCursorTogether) {
    // A stored "Hello" in columns 1..5 (first 1, trail 70) goes to column 36.
    HeaderRig r;
    r.st.params.sourceHeaderLines[0].assign("Hello");
    // The Down matters: as the line-count test shows, an Esc straight after the count leaves
    // stored text where it was.
    r.Run(std::string("1") + kDown + kEsc);
    EXPECT_EQ(Line(r.st.params, 1), Padded(35, "Hello"));

    // Typed with centring off, a page field placed after "Hi", then centring turned on:
    // the five columns move by 35, the mark with them and the cursor too.
    HeaderRig k;
    // "Hi" fills columns 1 and 2, and Ctrl-P puts PPP in columns 3 to 5 with the cursor still on
    // 3. Centring five columns adds (75 - 5) / 2 = 35, so the mark and the cursor both go from 3
    // to 38.
    k.Run(std::string("1") + CtrlL + "Hi" + CtrlP + CtrlL + kEsc);
    EXPECT_EQ(Line(k.st.params, 1), Padded(35, "HiPPP"));
    EXPECT_EQ(PageMark(k.st.params).column, 38);
    EXPECT_EQ(PageMark(k.st.params).line, 1);
    EXPECT_EQ(k.Last().cursorCol, ScreenCol(38));
    const ScreenImage& img = k.Last().image;
    EXPECT_EQ(TextAt(img, ScreenCol(36), ScreenRow(1), 5), "HiPag");
    const ParamBlock& p = k.st.params;
    // Column 37 is the "i" of the typed text and 38 the first column of the field, so the change
    // of colours must fall exactly between them.
    EXPECT_EQ(AttrOf(img, ScreenCol(37), ScreenRow(1)), Attr(p.textForeground, p.textBackground));
    EXPECT_EQ(AttrOf(img, ScreenCol(38), ScreenRow(1)), Attr(p.textBackground, p.textForeground));
}

// The file field is 12 columns wide. From 64 it ends in 75, the last column; from 65 it would need
// column 76, so it is refused with a beep and the line stays blank.
TEST(HeaderEditor, AFieldIsPlacedOnlyWhereItFitsAndASecondPressRemovesIt) {
    struct Case {
        int column;
        bool placed;
    } cases[] = {{64, true}, {65, false}, {1, true}};
    for (const Case& c : cases) {
        HeaderRig r;
        r.Run(std::string("1") + CtrlL + ToColumn(c.column) + CtrlF + kEsc);
        SCOPED_TRACE(c.column);
        EXPECT_EQ(FileMark(r.st.params).column, c.placed ? c.column : 0);
        EXPECT_EQ(r.Beeps(), c.placed ? 0 : 1);
        EXPECT_EQ(Line(r.st.params, 1), c.placed ? Padded(c.column - 1, std::string(12, 'F')) : Padded(0, ""));
        if (c.placed) {
            EXPECT_EQ(TextAt(r.Last().image, ScreenCol(c.column), ScreenRow(1), 12), "Filename.Ext");
        }
    }
    // Anywhere on the line, the second Ctrl-F takes the field away again.
    HeaderRig r;
    // Home takes the cursor away from the field first, which shows that removal does not depend on
    // standing on it.
    r.Run(std::string("1") + CtrlL + ToColumn(64) + CtrlF + kHome + CtrlF + kEsc);
    EXPECT_EQ(FileMark(r.st.params).column, 0);
    EXPECT_EQ(Line(r.st.params, 1), Padded(0, ""));
    EXPECT_EQ(TextAt(r.Last().image, ScreenCol(64), ScreenRow(1), 12), std::string(12, ' '));
}

TEST(HeaderEditor, AFieldNeedsBlankColumns) {
    HeaderRig r;
    // Home puts the cursor on the "a", so the date field would cover typed text and must be
    // refused.
    r.Run(std::string("1") + CtrlL + "ab" + kHome + CtrlD + kEsc);
    EXPECT_EQ(r.st.params.sourceHeaderDateMark.column, 0);
    EXPECT_EQ(r.Beeps(), 1);
}

// Expected columns follow from one blank more or less. Del on column 9 removes a blank and pulls
// the field from 10 to 9, while an "x" inserted at column 5 pushes it to 11. A key that would
// damage the field beeps and changes neither the mark nor the line.
TEST(HeaderEditor, ProtectedColumnsRefuseDeleteBackspaceAndTyping) {
    // "ab" in columns 1..2 and the page field in 10..12, centring off.
    const std::string setup = std::string("1") + CtrlL + "ab" + ToColumn(10 - 2) + CtrlP;
    struct Case {
        const char* what;
        int cursor;
        std::string key;
        int beeps;
        int markAfter;
        std::string lineAfter;
    } cases[] = {
        {"Del on the field's first column", 10, kDel, 1, 10, "ab       PPP"},
        {"Del on its last column", 12, kDel, 1, 10, "ab       PPP"},
        {"Del left of it pulls it along", 9, kDel, 0, 9, "ab      PPP"},
        {"Backspace right of its last column", 13, std::string(1, kBackspace), 1, 10, "ab       PPP"},
        {"Backspace on its first column removes the blank before it", 10, std::string(1, kBackspace), 0, 9,
         "ab      PPP"},
        {"Backspace on column 1", 1, std::string(1, kBackspace), 1, 10, "ab       PPP"},
        {"typing inside it", 11, "x", 1, 10, "ab       PPP"},
        {"inserting before it pushes it right", 5, "x", 0, 11, "ab  x     PPP"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HeaderRig r;
        // The setup leaves the cursor out at the field, so Home is needed before ToColumn can
        // count from column 1.
        r.Run(setup + kHome + ToColumn(c.cursor) + c.key + kEsc);
        EXPECT_EQ(r.Beeps(), c.beeps);
        EXPECT_EQ(PageMark(r.st.params).column, c.markAfter);
        EXPECT_EQ(Line(r.st.params, 1), Padded(0, c.lineAfter));
    }
}

TEST(HeaderEditor, InsertingBeforeAFieldThatEndsInTheLastColumnIsRefused) {
    HeaderRig r;
    // The field fills columns 64 to 75, so one more character would push its end to 76. The key is
    // refused although columns 1 to 63 are blank.
    r.Run(std::string("1") + CtrlL + ToColumn(64) + CtrlF + kHome + "x" + kEsc);
    EXPECT_EQ(r.Beeps(), 1);
    EXPECT_EQ(FileMark(r.st.params).column, 64);
    EXPECT_EQ(Line(r.st.params, 1), Padded(63, std::string(12, 'F')));
}

TEST(HeaderEditor, CtrlKCutsTheLineAndTheFieldsRightOfTheCursor) {
    HeaderRig r;
    // The page field takes columns 3 to 5, End goes to 6 and the file field takes 6 to 17. Cutting
    // from column 1 therefore has to drop both marks, not only the letters.
    r.Run(std::string("1") + CtrlL + "ab" + CtrlP + kEnd + CtrlF + kHome + CtrlK + kEsc);
    EXPECT_EQ(PageMark(r.st.params).column, 0);
    EXPECT_EQ(FileMark(r.st.params).column, 0);
    EXPECT_EQ(Line(r.st.params, 1), Padded(0, ""));
    EXPECT_EQ(TextAt(r.Last().image, ScreenCol(1), ScreenRow(1), 20), std::string(20, ' '));
}

TEST(HeaderEditor, AltCClearsEveryLineAndMarkAndHomesTheCursor) {
    HeaderRig r;
    ParamBlock& p = r.st.params;
    p.sourceHeaderLines[4].assign("fifth line, not shown");
    p.sourceHeaderTimeMark = HeaderMark{40, 5};
    r.Run(std::string("2") + CtrlL + "one" + kDown + "two" + CtrlP + kAltC + kEsc);
    for (int l = 1; l <= HeaderLineSlots; ++l) EXPECT_EQ(Line(p, l), Padded(0, "")) << l;
    EXPECT_EQ(PageMark(p).column, 0);
    EXPECT_EQ(p.sourceHeaderTimeMark.column, 0);
    EXPECT_EQ(r.Last().cursorCol, ScreenCol(1));
    EXPECT_EQ(r.Last().cursorRow, ScreenRow(1));
    EXPECT_EQ(TextAt(r.Last().image, ScreenCol(1), ScreenRow(2), 10), std::string(10, ' '));
}

// The words start in columns 1, 5 and 11, and the last one ends in 15, so End goes to 16.
TEST(HeaderEditor, CursorMoves) {
    //                      1234567890123456
    const std::string text = "one two   three";
    struct Case {
        const char* what;
        int from;
        std::string key;
        int to;
    } cases[] = {
        {"Ctrl-Right to the next word", 1, kCtrlRight, 5},
        {"Ctrl-Right over a wide gap", 5, kCtrlRight, 11},
        {"Ctrl-Right from the last word stops on column 75", 11, kCtrlRight, 75},
        {"Ctrl-Right from column 75 wraps", 75, kCtrlRight, 1},
        {"Ctrl-Left from inside a word to its start", 13, kCtrlLeft, 11},
        {"Ctrl-Left to the previous word", 11, kCtrlLeft, 5},
        {"Ctrl-Left from column 1 wraps", 1, kCtrlLeft, 75},
        {"End is just right of the text", 1, kEnd, 16},
        {"Tab goes to the next multiple of ten", 3, std::string(1, Tab), 10},
        {"Tab from 10 goes to 20", 10, std::string(1, Tab), 20},
        {"Tab stops at 75", 72, std::string(1, Tab), 75},
        {"Left from column 1 wraps", 1, kLeft, 75},
        {"Right from column 75 wraps", 75, kRight, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HeaderRig r;
        r.st.params.sourceHeaderLines[0].assign(text);
        // One Left from column 1 wraps to 75, which saves 74 Rights. The cases that start at 75
        // thus rely on the wrap that the Left case checks.
        const std::string to = c.from == 75 ? kLeft : ToColumn(c.from);
        // With centring on, the text would be moved and the column numbers of the table would no
        // longer hold.
        r.Run(std::string("1") + CtrlL + to + c.key + kEsc);
        EXPECT_EQ(r.Last().cursorCol, ScreenCol(c.to));
    }
    // A blank line has no text to stand right of, so End goes back to column 1 even from column
    // 30.
    HeaderRig blank;
    blank.Run(std::string("1") + ToColumn(30) + kEnd + kEsc);
    EXPECT_EQ(blank.Last().cursorCol, ScreenCol(1)) << "End on a blank line";
}

TEST(HeaderEditor, OverwriteModeReplacesAndTypingWrapsToTheNextLine) {
    HeaderRig r;
    r.st.params.sourceHeaderLines[0].assign("abc");
    r.Run(std::string("2") + CtrlL + kIns + "X" + kLeft + kLeft + kLeft + "yz" + kEsc);
    EXPECT_EQ(Line(r.st.params, 1), "Xbc" + std::string(70, ' ') + "yz");
    EXPECT_EQ(Line(r.st.params, 2), Padded(0, ""));
    EXPECT_EQ(r.Last().cursorRow, ScreenRow(2)) << "from column 75 to column 1 of the next line";
    EXPECT_EQ(r.Last().cursorCol, ScreenCol(1));
    EXPECT_EQ(TextAt(r.Last().image, ScreenCol(23), ScreenRow(2) + 2, 28), "Overwrite Mode              ");
    // This is the screen right after the line count, so it shows the modes the editor starts in:
    // inserting and centring.
    EXPECT_EQ(TextAt(r.At(1).image, ScreenCol(23), ScreenRow(2) + 2, 28), " Insert Mode     Center Mode");
}

// In "9x3" the 9 is above the limit of 5 and "x" is no digit; both are passed over without a beep,
// and the 3 is taken.
TEST(HeaderEditor, LineCountPrompt) {
    struct Case {
        const char* what;
        std::string keys;
        int countAfter;
        bool edited;
    } cases[] = {
        {"0 ends without the editor", "0", 0, false},
        {"Esc ends without the editor", std::string(1, kEsc), 2, false},
        {"Return keeps the count and edits", std::string(1, kEnter) + kEsc, 2, true},
        {"a digit sets the count and edits", std::string("4") + kEsc, 4, true},
        {"other keys are ignored", std::string("9x3") + kEsc, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HeaderRig r;
        ParamBlock& p = r.st.params;
        p.sourceHeaderLineCount = 2;
        p.sourceHeaderLines[0].assign("kept");
        p.sourceHeaderPageMark = HeaderMark{70, 3};
        r.Run(c.keys);
        EXPECT_EQ(p.sourceHeaderLineCount, c.countAfter);
        // Entering the editor is enough to set the flag, even when Return and Esc change no text.
        EXPECT_EQ(r.st.parametersModified, c.edited);
        EXPECT_EQ(r.Beeps(), 0);
        EXPECT_EQ(p.sourceHeaderPageMark.column, 70);
        EXPECT_EQ(Line(p, 1), c.edited ? Padded(0, "kept") : "kept") << "a shown line keeps its full width";
        const ScreenImage& prompt = r.At(0).image;
        EXPECT_EQ(TextAt(prompt, 30, 4, 20), "Present Header is: 2");
        EXPECT_EQ(TextAt(prompt, 27, 6, 26), "Number of lines? <0 - 5>: ");
        EXPECT_EQ(TextAt(prompt, 27, 2, 27), " Header for Source Listing ");
    }
}

TEST(HeaderEditor, DamagedCountKeepsAskingButEscLeaves) {
    HeaderRig r;
    r.st.params.sourceHeaderLineCount = 9;
    // A stored 9 is outside 0 to 5, so Return cannot keep it and the prompt asks again, twice
    // here. Esc leaves with the 9 still stored.
    r.Run(std::string(1, kEnter) + kEnter + kEsc);
    EXPECT_EQ(r.st.params.sourceHeaderLineCount, 9);
    EXPECT_FALSE(r.st.parametersModified);
}

TEST(HeaderEditor, CrossReferenceHeaderIsItsOwnBlock) {
    HeaderRig r;
    BlankHeader(r.st.params, ListingHeader::CrossReference, 1);
    // A full copy taken before the edit, so the source line can be compared afterwards.
    const ParamBlock before = r.st.params;
    r.Run(std::string("1") + "XR" + kEsc, ListingHeader::CrossReference);
    // Two letters leave 73 columns; the half is rounded down, giving 36 blanks on the left and 37
    // on the right.
    EXPECT_EQ(Line(r.st.params, 1, ListingHeader::CrossReference), Padded(36, "XR"));
    EXPECT_EQ(r.st.params.sourceHeaderLines[0].str(), before.sourceHeaderLines[0].str());
    EXPECT_EQ(TextAt(r.At(0).image, 22, 2, 36), " Header for Cross Reference Listing ");
    // The key window's frame and its bottom legend.
    EXPECT_EQ(TextAt(r.At(0).image, 15, 23, 47), " ^F : File \xB3 ^P : Page  \xB3 ^D : Date \xB3 ^T : Time");
}

}  // namespace
}  // namespace kaldo
