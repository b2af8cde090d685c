// The File Control window: the path read from the environment with Ctrl-R (its ":"
// separators stored as ";", cut to 40), the notice when there is none, the extensions'
// three-character limit, Space and Right, and the XREF options shown only.
#include <string>

#include <gtest/gtest.h>

#include "driver/file_window.h"
#include "tests/driver/window_support.h"

namespace kaldo {
namespace {

using namespace test;

// Each window test fills a parameter block in a WindowRig, queues the whole key script and then
// lets FileControlWindow run until the closing Esc. The results are read from the parameter block,
// the beep count and the recorded screens. At(n) is the screen after n keys have been taken, with
// a cursor key counting as one, and Last() is the screen on which the final Esc was awaited. The
// control keys are the letter's place in the alphabet, so R is 18 and K is 11.
constexpr char CtrlR = 18, CtrlK = 11;

// Window column and row to screen: the inside of the frame starts at (7,9).
int Sx(int x) { return x + 6; }
int Sy(int y) { return y + 8; }

// In the long case the first three directories take 15, 14 and 9 characters. With two separators
// that makes exactly 40, so the cut falls just before the next ";".
TEST(FileWindow, EnvironmentPathBecomesADosPath) {
    struct Case {
        const char* env;
        const char* dos;
    } cases[] = {
        {"/usr/bin:/bin", "/usr/bin;/bin"},
        {"/bin", "/bin"},
        {"/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin", "/usr/local/sbin;/usr/local/bin;/usr/sbin"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(DosPathFromEnvPath(c.env), c.dos) << c.env;
}

TEST(FileWindow, CtrlRTakesTheFirst40CharactersOfPath) {
    ScopedPath path("/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin");
    WindowRig r;
    r.st.params.dosPath.assign("OLD");
    // The std::string is needed because adding two char values would give a number, not a two-key
    // script.
    r.Keys(std::string(1, CtrlR) + kEsc);
    FileControlWindow(r.st);
    EXPECT_EQ(r.st.params.dosPath.str(), "/usr/local/sbin;/usr/local/bin;/usr/sbin");
    EXPECT_EQ(TextAt(r.Last().image, Sx(16), Sy(1), 40), "/usr/local/sbin;/usr/local/bin;/usr/sbin");
    EXPECT_TRUE(r.st.parametersModified);
    EXPECT_EQ(r.Beeps(), 0);
}

TEST(FileWindow, CtrlRWithoutPathShowsANoticeAndKeepsThePath) {
    ScopedPath path("");
    WindowRig r;
    r.st.params.dosPath.assign("C:\\TP");
    // Ctrl-R opens the notice, "x" is ignored by it, and the first Esc closes the notice but not
    // the window. Down then moves to an extension, where Ctrl-R beeps, and the last Esc leaves the
    // window.
    r.Keys(std::string(1, CtrlR) + "x" + kEsc + kDown + CtrlR + kEsc);
    FileControlWindow(r.st);
    EXPECT_TRUE(r.keys.Exhausted());
    const ScreenImage& notice = r.At(1).image;
    EXPECT_EQ(TextAt(notice, 28, 16, 23), "   No PATH provided.   ");
    EXPECT_EQ(TextAt(notice, 28, 17, 23), " Press ESC to continue.");
    EXPECT_EQ(AttrOf(notice, 28, 16), Attr(14, 4));
    EXPECT_EQ(TextAt(r.At(3).image, Sx(3), Sy(8), 20), "Create an XREF File:") << "closed again";
    EXPECT_EQ(r.st.params.dosPath.str(), "C:\\TP");
    EXPECT_EQ(r.Beeps(), 1) << "Ctrl-R on an extension";
}

// For the Ctrl-K case, the first Right both opens the edit and moves: two of them go from column 1
// to column 3, and the cut there leaves "C:" of "C:\TP".
TEST(FileWindow, TextItems) {
    struct Case {
        const char* what;
        std::string keys;
        std::string dosPath, inputExt, outputExt;
        int beeps;
    } cases[] = {
        {"an extension takes three characters; a fourth beeps", kDown + "abcd" + kEnter, "C:\\TP", "ABC", "LST", 1},
        {"Right edits from the text's own first character", kRight + kRight + std::string(1, CtrlK) + kEnter, "C:",
         "PAS", "LST", 0},
        {"Space empties the path", " ", "", "PAS", "LST", 0},
        {"Space on an extension beeps", kDown + kDown + " ", "C:\\TP", "PAS", "LST", 1},
        {"typed text is upper case", kDown + kDown + "x" + kEnter, "C:\\TP", "PAS", "XST", 0},
        {"Up from the path wraps to the last item, where typing does nothing", kUp + "x" + " ", "C:\\TP", "PAS",
         "LST", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WindowRig r;
        r.st.params.dosPath.assign("C:\\TP");
        r.Keys(c.keys + kEsc);
        FileControlWindow(r.st);
        EXPECT_TRUE(r.keys.Exhausted());
        EXPECT_EQ(r.st.params.dosPath.str(), c.dosPath);
        EXPECT_EQ(r.st.params.sourceInputExt.str(), c.inputExt);
        EXPECT_EQ(r.st.params.sourceOutputExt.str(), c.outputExt);
        EXPECT_EQ(r.Beeps(), c.beeps);
        // The flag is expected even where no text changed, as with Space on an extension.
        EXPECT_TRUE(r.st.parametersModified);
    }
}

TEST(FileWindow, LayoutAndTheXrefOptions) {
    WindowRig r;
    ParamBlock& p = r.st.params;
    p.readXrefFile = YesNoOpt::Opt;
    p.createXrefFile = YesNoOpt::File;
    // End jumps to the last item, so the first and last screens show the highlight and the key
    // hint before and after the move.
    r.Keys(kEnd + std::string(1, kEsc));
    FileControlWindow(r.st);
    const ScreenImage& first = r.At(0).image;
    EXPECT_EQ(TextAt(first, Sx(3), Sy(4), 14), "Source Input :");
    EXPECT_EQ(TextAt(first, Sx(29), Sy(4), 18), "XREF Unit File   :");
    EXPECT_EQ(TextAt(first, Sx(18), Sy(4), 3), "PAS");
    EXPECT_EQ(TextAt(first, Sx(48), Sy(5), 3), "XRI");
    // The trailing blank checks that the three-letter value is padded to the four columns that
    // "File" needs.
    EXPECT_EQ(TextAt(first, Sx(25), Sy(7), 4), "Opt ");
    EXPECT_EQ(TextAt(first, Sx(57), Sy(10), 6), "<^R>  ");
    EXPECT_EQ(AttrOf(first, Sx(16), Sy(1)), Attr(p.textBackground, p.textForeground));
    const ScreenImage& last = r.Last().image;
    EXPECT_EQ(TextAt(last, Sx(25), Sy(8), 4), "File");
    EXPECT_EQ(TextAt(last, Sx(57), Sy(10), 6), "<Spc> ");
    EXPECT_EQ(AttrOf(last, Sx(25), Sy(8)), Attr(p.textBackground, p.textForeground));
    EXPECT_EQ(AttrOf(last, Sx(16), Sy(1)), Attr(p.textForeground, p.textBackground));
    // Moving between items alone must not mark the parameters as modified.
    EXPECT_FALSE(r.st.parametersModified);
}

}  // namespace
}  // namespace kaldo
