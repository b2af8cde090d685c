// The Screen Control window: the snow setting and its test, each colour pair shown in its
// own colours, colour steps and wraps, the recolouring of the screen after a main colour
// changed, field help, and the notice on a monochrome display.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "driver/help.h"
#include "driver/screen_window.h"
#include "tests/driver/window_support.h"

namespace kaldo {
namespace {

using namespace test;

// Window column and row to screen: the inside of the frame starts at (4,11).
int Sx(int x) { return x + 3; }
int Sy(int y) { return y + 10; }

std::string Snow(const Shot& s) { return TextAt(s.image, Sx(32), Sy(1), 3); }

// A shot is taken before each key acts, so At(k) shows the result of keys 0 to k-1. The five keys
// give At(0) to At(4): the value at the start, then after Space, Esc, Space and Space.
TEST(ScreenWindow, SpaceOnTheSnowItemRunsTheTest) {
    WindowRig r;
    r.st.params.cgaSnow = CgaSnowMode::No;
    // Space starts the test, Esc cannot leave it, Space answers Yes, Space again gives No.
    r.Keys(std::string(" ") + kEsc + "  " + kEsc);
    ScreenControlWindow(r.st);
    // Had the first Esc closed the window, three keys would be left over here. A window that asks
    // for more keys than the script holds throws instead.
    EXPECT_TRUE(r.keys.Exhausted());
    EXPECT_EQ(Snow(r.At(0)), " No");
    EXPECT_EQ(Snow(r.At(1)), "???");
    EXPECT_EQ(Snow(r.At(2)), "???") << "Esc during the test stays in the window";
    EXPECT_EQ(Snow(r.At(3)), "Yes");
    EXPECT_EQ(Snow(r.At(4)), " No");
    EXPECT_EQ(r.st.params.cgaSnow, CgaSnowMode::No);
    EXPECT_FALSE(r.con.cgaSnow);
    EXPECT_EQ(r.Beeps(), 1) << "the bell for the refused Esc";
    // Expected although the setting ends at the No it started from, so the flag cannot be a
    // comparison of old and new values.
    EXPECT_TRUE(r.st.parametersModified);
    EXPECT_FALSE(r.st.coloursChanged);
}

TEST(ScreenWindow, ReturnDuringTheTestWritesTheSampleAndBeeps) {
    WindowRig r;
    r.st.params.cgaSnow = CgaSnowMode::No;
    r.Keys(std::string(" ") + kEnter + " " + kEsc);
    ScreenControlWindow(r.st);
    EXPECT_EQ(Snow(r.At(2)), "???");
    EXPECT_EQ(r.Beeps(), 1);
    // Had Return ended the test, this Space would have started it again, and the closing Esc would
    // have been refused with no key left to read.
    EXPECT_EQ(r.st.params.cgaSnow, CgaSnowMode::Yes) << "the test was still on for the second Space";
    EXPECT_TRUE(r.con.cgaSnow) << "the window layer follows the setting";

    WindowRig plain;  // Return without the test only beeps
    plain.Keys(std::string(1, kEnter) + kEsc);
    ScreenControlWindow(plain.st);
    EXPECT_EQ(plain.Beeps(), 1);
    EXPECT_FALSE(plain.st.parametersModified);
}

TEST(ScreenWindow, TheSelectedPairIsShownInItsOwnColours) {
    using Pick = int (*)(const ParamBlock&);
    // An item to select and the colours it must then have. The window opens on the snow item, so
    // that case needs no keys. The lambdas read the record after the window has closed.
    struct Case {
        const char* what;
        std::string keys;
        int x, y;          // the item
        int px, py;        // its partner (0: none)
        Pick fg, bg;       // selected: fg on bg; unselected: the reverse
    } cases[] = {
        {"snow", "", 32, 1, 0, 0, [](const ParamBlock& p) { return int{p.textBackground}; },
         [](const ParamBlock& p) { return int{p.textForeground}; }},
        {"main background", kDown + kDown, 32, 3, 32, 2, [](const ParamBlock& p) { return int{p.mainForeground}; },
         [](const ParamBlock& p) { return int{p.mainBackground}; }},
        {"frame foreground", kDown + kDown + kDown, 32, 4, 32, 5,
         [](const ParamBlock& p) { return int{p.frameForeground}; },
         [](const ParamBlock& p) { return int{p.frameBackground}; }},
        {"border", kEnd + kUp + kUp + kUp + kUp, 68, 1, 0, 0,
         [](const ParamBlock& p) { return int{p.mainForeground}; },
         [](const ParamBlock& p) { return int{p.borderColour}; }},
        {"title background", kEnd + kUp + kUp, 68, 3, 68, 2,
         [](const ParamBlock& p) { return int{p.titleForeground}; },
         [](const ParamBlock& p) { return int{p.titleBackground}; }},
        {"text background, reached by wrapping up", kUp, 68, 5, 68, 4,
         [](const ParamBlock& p) { return int{p.textForeground}; },
         [](const ParamBlock& p) { return int{p.textBackground}; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WindowRig r;
        r.st.params.borderColour = 2;
        r.Keys(c.keys + kEsc);
        ScreenControlWindow(r.st);
        const ParamBlock& p = r.st.params;
        // Swapping the arguments gives the reversed pair, but Attr keeps only three bits of a
        // background. With 14 on 1 the selected byte is 1*16+14 = 30; reversed, 14 becomes 14 & 7
        // = 6 and the byte is 6*16+1 = 97.
        const std::uint8_t selected = Attr(c.fg(p), c.bg(p)), unselected = Attr(c.bg(p), c.fg(p));
        EXPECT_EQ(AttrOf(r.Last().image, Sx(c.x), Sy(c.y)), selected);
        if (c.px != 0) {
            EXPECT_EQ(AttrOf(r.Last().image, Sx(c.px), Sy(c.py)), selected);
        }
        // At(0) is taken before the first key, while the snow item is still selected, so the item
        // under test must be reversed there. The snow case has no such shot.
        if (!c.keys.empty()) {
            EXPECT_EQ(AttrOf(r.At(0).image, Sx(c.x), Sy(c.y)), unselected);
        }
    }
}

TEST(ScreenWindow, ColoursStepAndWrap) {
    WindowRig r;
    ParamBlock& p = r.st.params;
    p.mainForeground = 15;
    p.mainBackground = 7;
    p.titleForeground = 3;
    // End lands on the text background in row 5 of the right column; three Ups pass the text
    // foreground and the title background and stop on the title foreground.
    r.Keys(kDown + " " + kDown + " " + kEnd + kUp + kUp + kUp + " " + kEsc);
    ScreenControlWindow(r.st);
    EXPECT_EQ(p.mainForeground, 0) << "15 wraps to 0";
    EXPECT_EQ(p.mainBackground, 0) << "7 wraps to 0";
    EXPECT_EQ(p.titleForeground, 4);
    EXPECT_EQ(TextAt(r.Last().image, Sx(68), Sy(2), 5), " Red ");
    EXPECT_EQ(TextAt(r.Last().image, Sx(32), Sy(2), 5), "Black");
}

TEST(ScreenWindow, OnlyAMainColourRecoloursTheScreen) {
    struct Case {
        const char* what;
        std::string keys;
        bool recoloured;
    } cases[] = {
        {"main foreground", kDown + " ", true},
        {"main background", kDown + kDown + " ", true},
        {"frame foreground", kDown + kDown + kDown + " ", false},
        {"border", kEnd + kUp + kUp + kUp + kUp + " ", false},
        {"text background", kEnd + " ", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WindowRig r;
        TextColor(r.con, 7);
        TextBackground(r.con, 0);
        // The two colours are set first because ClrScr fills the screen with the current ones.
        // That gives attribute 7, which the cases without recolouring must find again.
        ClrScr(r.con);
        WriteAt(r.con, 1, 1, "main form");
        const std::uint8_t before = AttrOf(r.con.Video, 1, 1);
        r.Keys(c.keys + kEsc);
        ScreenControlWindow(r.st);
        EXPECT_EQ(r.st.coloursChanged, c.recoloured);
        const ParamBlock& p = r.st.params;
        const std::uint8_t expected = c.recoloured ? Attr(p.mainForeground, p.mainBackground) : before;
        // The nine cells include the four corners. Cell (40,12) was under the window, so it also
        // shows that the picture put back on closing has the right colours.
        for (int row : {1, 12, 25})
            for (int col : {1, 40, 80}) EXPECT_EQ(AttrOf(r.con.Video, col, row), expected) << col << "," << row;
        EXPECT_EQ(TextAt(r.con.Video, 1, 1, 9), "main form") << "the characters stay";
    }
}

TEST(ScreenWindow, F2ShowsTheHelpOfTheItemsPair) {
    WindowRig r;
    r.Keys(kDown + kDown + kF2 + "x" + kEsc);
    ScreenControlWindow(r.st);
    // Shot 3 is taken when "x" is read, after Down, Down and F2, so the help is on the screen. The
    // "x" closes it, and Esc is left for the window itself.
    const std::string row = TextAt(r.At(3).image, 1, FieldHelpWindows[39].top, 80);
    EXPECT_NE(row.find(" Main Screen Colors "), std::string::npos) << row;
    EXPECT_EQ(TextAt(r.Last().image, Sx(32), Sy(3), 5), "Blue ") << "back in the window";
}

TEST(ScreenWindow, MonochromeDisplayShowsANoticeOnly) {
    WindowRig r(/*colours=*/false);
    const ParamBlock before = r.st.params;
    r.st.coloursChanged = true;  // left from an earlier visit
    // One key has to be enough: a second read would throw, so the notice must close on this Space.
    r.Keys(" ");
    ScreenControlWindow(r.st);
    EXPECT_EQ(TextAt(r.At(0).image, Sx(1), Sy(1), 55), "This option is designed only for color monitor systems.");
    EXPECT_EQ(TextAt(r.At(0).image, Sx(1), Sy(4), 28), "Hit any key to return . . . ");
    EXPECT_EQ(std::memcmp(&before, &r.st.params, sizeof before), 0);
    EXPECT_FALSE(r.st.parametersModified);
    EXPECT_FALSE(r.st.coloursChanged) << "cleared when the window opens";
    EXPECT_EQ(r.con.WindowDepth, 1);
}

}  // namespace
}  // namespace kaldo
