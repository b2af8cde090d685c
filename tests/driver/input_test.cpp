// The line editor, the number entry and the error line on a headless console.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/driver_state.h"
#include "params/defaults.h"
#include "tests/support/headless_console.h"

namespace kaldo {
namespace {

using test::HeadlessConsole;
using test::ScreenText;

// Each key is a zero byte followed by a scan code. The length 2 has to be given, because a string
// built from the bare literal would stop at the zero and be empty.
const std::string Left("\0\x4b", 2), Right("\0\x4d", 2), Ins("\0\x52", 2), Del("\0\x53", 2);

struct InputFixture {
    // The parameters are filled in before InitWindows receives them. Return is the fallback key,
    // so a script that runs out still ends the entry.
    explicit InputFixture(std::string keys) : hc(std::move(keys), '\r') {
        st.params = DefaultParamBlock();
        st.params.mainForeground = 15;
        st.params.mainBackground = 1;
        InitWindows(hc.con, st.params);
    }
    // Declared before st, whose initializer takes hc.con: members are built in the order of their
    // declaration.
    HeadlessConsole hc;
    DriverState st{hc.con};
};

struct EditCase {
    const char* name;
    std::string text;     // before the edit
    // Handed to the editor as a key already read, so it does not appear again in keys.
    int firstKey;
    std::string keys;     // typed after the first key; the script's end gives Return
    // May be lower than the 40 characters the string can hold. With 8, K and then EYNAME12 give
    // KEYNAME1, and the 2 is refused with a beep.
    int maxLength;
    bool keepCase;
    std::string expected;
    int beeps;
};

// Has to stand above EditCases, as do the key strings, because the objects of a file are
// initialised from top to bottom and the table copies them.
const std::string Forty(40, 'A');

// The first key overwrites the first character and leaves the cursor on the second. So in ABC a
// Right and a Backspace remove B, and Ctrl-K without a Left before it keeps A. Inserting into a
// full text pushes the last character out without a beep: 39 A's and a B, with Z inserted at the
// second place, become A, Z and 38 A's.
const std::vector<EditCase> EditCases = {
    {"LetterReplacesFirstCharacter", "ABCDE", 'X', "Y\r", 40, false, "XYCDE", 0},
    {"EmptyTextTakesTheFirstKey", "", 'M', "AIN\r", 40, false, "MAIN", 0},
    {"TypedKeysMadeUpperCase", "", 'P', "as\r", 40, false, "PAS", 0},
    {"KeepCaseKeepsThem", "", 'p', "as\r", 40, true, "pas", 0},
    {"FortyFirstCharacterRefused", Forty, 'A', std::string() + [] {
         // The cursor starts on the second of 40 characters, so 39 Rights put it just past the
         // last one. None of them beeps; the one beep is for the Z that finds no room.
         std::string r;
         for (int i = 0; i < 39; ++i) r += std::string("\0\x4d", 2);
         return r;
     }() + "Z\r", 40, false, Forty, 1},
    {"InsertInFullTextDropsLast", Forty.substr(0, 39) + "B", 'A', Ins + "Z\r", 40, false,
     "AZ" + Forty.substr(0, 38), 0},
    {"InsertInsideShortTextGrows", "ACD", 'A', Ins + "B\r", 40, false, "ABCD", 0},
    {"OverwriteReplacesUnderCursor", "ACD", 'A', "XY\r", 40, false, "AXY", 0},
    {"SpaceAndEscBeep", "AB", 'A', " \x1b\r", 40, false, "AB", 2},
    {"CtrlKAtStartEmpties", "ABC", 'A', Left + "\x0b\r", 40, false, "", 0},
    {"CtrlKAfterFirstKeepsIt", "ABC", 'A', "\x0b\r", 40, false, "A", 0},
    {"BackspaceRemovesLeftOfCursor", "ABC", 'A', Right + "\x08\r", 40, false, "AC", 0},
    {"BackspaceAtStartBeeps", "ABC", 'A', Left + "\x08\r", 40, false, "ABC", 1},
    {"DelRemovesUnderCursor", "ABC", 'A', Del + "\r", 40, false, "AC", 0},
    {"DelAtEndBeeps", "AB", 'A', Right + Del + "\r", 40, false, "AB", 1},
    {"RightAtEndBeeps", "A", 'A', Right + "\r", 40, false, "A", 1},
    {"MaxLengthBelowCapacity", "", 'K', "EYNAME12\r", 8, false, "KEYNAME1", 1},
    {"BraceIsNotTyped", "", 'A', "{\r", 40, false, "A", 1},
};

class EditTextFieldTest : public ::testing::TestWithParam<EditCase> {};

TEST_P(EditTextFieldTest, EditsTheText) {
    const EditCase& c = GetParam();
    InputFixture f(c.keys);
    PStr<40> text = MakePStr<40>(c.text);
    WriteAt(f.hc.con, 25, 5, c.text);  // the field as the form shows it
    // EditTextField is given no position, so the field begins where the cursor stands.
    GotoXY(f.hc.con, 25, 5);
    EditTextField(f.st, c.firstKey, text, c.maxLength, true, c.keepCase);
    EXPECT_EQ(text.str(), c.expected);
    EXPECT_EQ(f.hc.con.BeepCount, c.beeps);
    EXPECT_EQ(f.hc.con.Cursor, CursorShape::Hidden);
    // What the screen shows of the field is the text.
    EXPECT_EQ(ScreenText(f.hc.con, 25, 5, static_cast<int>(c.expected.size())), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, EditTextFieldTest, ::testing::ValuesIn(EditCases),
                         [](const auto& tc) { return std::string(tc.param.name); });

// The first key rewrites A with itself and moves to column 11, two Rights go on to 13 and Left
// returns to 12. Columns 10 and 11 are then left of the cursor, 12 and 13 are not, and the text is
// unchanged.
TEST(EditTextField, LeftOfCursorNormalRightOfItReversed) {
    InputFixture f(Right + Right + Left + "\r");
    PStr<40> text = MakePStr<40>("ABCD");
    // The whole text reversed first, as the main form's highlight leaves it.
    SelectColours(f.st, ColourPair::MainReversed);
    WriteAt(f.hc.con, 10, 3, "ABCD");
    GotoXY(f.hc.con, 10, 3);
    EditTextField(f.st, 'A', text, 40, true, false);
    const std::uint8_t normal = 0x1F, reversed = 0x71;  // 15 on 1; 1 on 15 shows as 1 on 7
    EXPECT_EQ(test::AttrAt(f.hc.con, 10, 3), normal);
    EXPECT_EQ(test::AttrAt(f.hc.con, 11, 3), normal);
    EXPECT_EQ(test::AttrAt(f.hc.con, 12, 3), reversed);  // stepped back over by Left
    EXPECT_EQ(test::AttrAt(f.hc.con, 13, 3), reversed);
    EXPECT_EQ(ScreenText(f.hc.con, 10, 3, 4), "ABCD");
}

// The shape is taken from the display because the console's own cursor is Hidden again once the
// editor has returned.
TEST(EditTextField, InsertShowsTheInsertCursor) {
    InputFixture f(Ins);
    PStr<40> text{};
    f.hc.keys.Push("X");
    f.hc.keys.Push("\r");
    EditTextField(f.st, 'A', text, 40, true, false);
    EXPECT_EQ(f.hc.display.Shape(), CursorShape::Insert);  // last shown while the keys were read
    EXPECT_EQ(text.str(), "AX");
}

struct NumberCase {
    const char* name;
    int firstKey;
    std::string keys;
    int expected;
    int beeps;
};

// The limits are 20 and 126. Typing 1, 2, 5 gives 125, still below the maximum, so 0 is appended;
// Return then refuses 1250 with a beep and the entry restarts, taking 126. Typing 1, 2, 6 reaches
// the maximum, so the next digit is refused at once and Return accepts 126.
const std::vector<NumberCase> NumberCases = {
    {"BelowMinimumRestartsAtZero", '7', "\r125\r", 125, 1},
    {"DigitAppendedWhileBelowMaximum", '1', "250\r126\r", 126, 1},
    {"DigitsBeepOnceAtMaximum", '1', "261\r", 126, 1},
    {"EscReturnsZero", '5', "0\x1b", 0, 0},
    {"ExtendedKeyBeepsAsASpace", '3', Left + "0\r", 30, 1},
    {"LetterBeeps", '4', "x0\r", 40, 1},
};

class EnterNumberTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(EnterNumberTest, ReturnsTheNumber) {
    const NumberCase& c = GetParam();
    InputFixture f(c.keys);
    GotoXY(f.hc.con, 29, 18);
    EXPECT_EQ(EnterNumber(f.st, c.firstKey, true, 20, 126), c.expected);
    EXPECT_EQ(f.hc.con.BeepCount, c.beeps);
    EXPECT_EQ(f.hc.con.Cursor, CursorShape::Hidden);
}

INSTANTIATE_TEST_SUITE_P(Cases, EnterNumberTest, ::testing::ValuesIn(NumberCases),
                         [](const auto& tc) { return std::string(tc.param.name); });

// Esc makes the entry return zero, but the digits stay on the screen: 52 fills columns 30 and 31
// of a field three wide, with a blank in column 29.
TEST(EnterNumber, ShowsTheValueRightAlignedInReversedColours) {
    InputFixture f("2\x1b");
    GotoXY(f.hc.con, 29, 18);
    EnterNumber(f.st, '5', true, 20, 126);
    EXPECT_EQ(ScreenText(f.hc.con, 29, 18, 3), " 52");
    EXPECT_EQ(test::AttrAt(f.hc.con, 30, 18), 0x71);  // 1 on 15 shows as 1 on 7
}

// The first window has 16 rows inside its frame, so the message goes to row 12, column 10. The
// second has only 4, so the message goes to the cursor instead.
TEST(ReportError, WritesAtRowTwelveOrWhereTheCursorIsInALowWindow) {
    InputFixture f("");
    const ParamBlock& p = f.st.params;
    OpenWindow(f.hc.con, 5, 4, 75, 21, 1, p.frameForeground, p.frameBackground, "", p.titleForeground,
               p.textForeground, p.textBackground);
    ReportError(f.st, "Seek error on KALDO.DB.");
    EXPECT_EQ(ScreenText(f.hc.con, 5 + 10, 4 + 12, 23), "Seek error on KALDO.DB.");
    EXPECT_EQ(f.hc.con.BeepCount, 1);
    CloseWindow(f.hc.con);

    OpenWindow(f.hc.con, 5, 4, 75, 9, 1, p.frameForeground, p.frameBackground, "", p.titleForeground,
               p.textForeground, p.textBackground);
    GotoXY(f.hc.con, 3, 2);
    // 45 characters are cut to 40; reading 41 columns shows that the next cell stays blank.
    ReportError(f.st, std::string(45, 'E'));
    EXPECT_EQ(ScreenText(f.hc.con, 5 + 3, 4 + 2, 41), std::string(40, 'E') + " ");
    EXPECT_EQ(f.hc.con.BeepCount, 2);
}

}  // namespace
}  // namespace kaldo
