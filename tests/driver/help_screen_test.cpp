// The help screens: the function-key summary, each field's help window with its record,
// the generated help file against every window, and help files that lack records.
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver/help.h"
#include "tests/support/headless_console.h"

namespace kaldo {
namespace {

using test::HeadlessConsole;

// A help file in a private directory, built from records.
class ScratchHelpFile {
public:
    // Writes the records one after another, as field numbers index them, and then extraBytes
    // filler bytes, which make a last record that is cut short. The stream closes when the
    // constructor ends, so the file is complete once the object exists.
    explicit ScratchHelpFile(const std::vector<HelpRecord>& records, std::size_t extraBytes = 0) {
        std::string templ = (std::filesystem::temp_directory_path() / "kaldo-help-XXXXXX").string();
        // Throws because a constructor cannot use the ASSERT macros, which return from the
        // function.
        if (!::mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
        dir_ = templ;
        path_ = dir_ + "/KALDO.HLP";
        std::ofstream out(path_, std::ios::binary);
        for (const HelpRecord& r : records) out.write(reinterpret_cast<const char*>(RecordBytes(r)), HelpRecordSize);
        out << std::string(extraBytes, 'x');
    }
    ~ScratchHelpFile() {
        // Uses the error code form, since an exception leaving a destructor would end the program.
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    const std::string& Path() const { return path_; }

private:
    std::string dir_, path_;
};

// linesInUse is the number of lines given, even if that is more than a record can hold; only the
// first HelpLinesPerRecord are stored. An empty list gives a record with no lines.
HelpRecord Record(std::vector<std::string> lines) {
    HelpRecord r{};
    r.linesInUse = static_cast<std::uint8_t>(lines.size());
    for (std::size_t k = 0; k < lines.size() && k < HelpLinesPerRecord; ++k) r.lines[k].assign(lines[k]);
    return r;
}

// Sixty records; record n holds "help n line k" for k = 1..lines[n].
std::vector<HelpRecord> NumberedRecords(std::size_t count = FieldCount) {
    std::vector<HelpRecord> out;
    for (std::size_t n = 0; n < count; ++n) {
        std::vector<std::string> lines;
        for (std::size_t k = 1; k <= HelpLinesFitting(FieldHelpWindows[n]); ++k)
            lines.push_back("help " + std::to_string(n) + " line " + std::to_string(k));
        out.push_back(Record(lines));
    }
    return out;
}

// The colours are chosen to tell the parts apart: text 0 on 7 gives attribute 0x70, and a title in
// 15 gives 0x1F on the frame's background 1 but would give 0x4F on its own background 4.
void Colour(ParamBlock& p) {
    p.frameForeground = 14;
    p.frameBackground = 1;
    p.titleForeground = 15;
    p.titleBackground = 4;
    p.textForeground = 0;
    p.textBackground = 7;
}

// Fills a line to the full row width, so characters left over behind it fail the comparison. Text
// longer than width is cut.
std::string Padded(std::string_view text, std::size_t width) {
    std::string s(text);
    s.resize(width, ' ');
    return s;
}

// The screen while the help window waits for its key: the key script's first key is
// read inside the window, so the test looks at the display's last presented image.
struct HelpView {
    // The default "x" is the one key that closes the window. The colours are set before any help
    // is shown, since the windows take them from hc.params.
    explicit HelpView(std::string keys = "x") : hc(std::move(keys)) { Colour(hc.params); }
    HeadlessConsole hc;
    // Still holds the window after the help function has returned and the console's own screen has
    // been restored.
    const ScreenImage& Shown() const { return hc.display.Image(); }
};

// Stops at the right edge of the screen, so a run that would pass it is returned shorter than
// asked.
std::string ShownText(const ScreenImage& img, int col, int row, int length) {
    std::string out;
    for (int c = col; c < col + length && c <= ScreenWidth; ++c) out.push_back(static_cast<char>(img.at(c, row).ch));
    return out;
}

// Returns the rows between the two frame lines, without the side frames: for rows 9 to 16 these
// are rows 10 to 15, and element 0 is row 10. The 69 columns are the window's 71 less its two
// edges.
std::vector<std::string> ShownInside(const ScreenImage& img, int top, int bottom) {
    std::vector<std::string> rows;
    for (int row = top + 1; row < bottom; ++row) rows.push_back(ShownText(img, HelpWindowLeft + 1, row, 69));
    return rows;
}

TEST(FunctionKeyHelp, ShowsItsTwelveLinesAndRestoresTheScreen) {
    HelpView v("abc");  // keys typed ahead close the window once, and none is left over
    WriteAt(v.hc.con, 1, 10, "underneath");
    // A full copy of characters and attributes, taken before the window opens, to compare with the
    // screen after it closes.
    const ScreenImage before = v.hc.con.Video;
    ShowFunctionKeyHelp(v.hc.con, v.hc.params);

    const ScreenImage& img = v.Shown();
    // Inside the corners are 49 columns and the title has 24 characters, so 25 are left for the
    // line: 12 on the left and 13 on the right.
    EXPECT_EQ(ShownText(img, 15, 4, 51), "\xC9" + std::string(12, '\xCD') + " Help for Function Keys " +
                                             std::string(13, '\xCD') + "\xBB");
    EXPECT_EQ(ShownText(img, 15, 19, 1), "\xC8");
    const char* lines[] = {
        "  <F1>     This Help Screen",
        "  <F2>     Help Screens for Program Fields",
        "  <F3>     Source Listing Header Description",
        "  <F4>     Cross Reference Header Description",
        "  <F5>     Screen Control Features",
        "  <F6>     Printer/Page Control Features",
        "  <F7>     Input File Selector",
        "  <F8>     File Control Features",
        "  <F9>     Read Combination from Database File",
        "  <F10>    Save Combination to Database File",
        "<ALT><F9>  Scan the input file",
        "",
        "       Hit any key to continue: ",
        "",
    };
    // The inside is compared over its full height, rows 5 to 18, so the blank rows around the
    // prompt are checked too.
    for (int k = 0; k < 14; ++k) EXPECT_EQ(ShownText(img, 16, 5 + k, 49), Padded(lines[k], 49)) << "row " << 5 + k;
    EXPECT_EQ(img.at(16, 5).attr, 0x70) << "window text colours";
    // The display keeps the cursor shape from the wait for the key, while con.Cursor below gives
    // the state after the return, when the cursor is hidden again.
    EXPECT_EQ(v.hc.display.Shape(), CursorShape::Normal) << "the cursor shows while the key is awaited";

    EXPECT_EQ(v.hc.keys.Consumed(), 3u);
    EXPECT_EQ(v.hc.con.Cursor, CursorShape::Hidden);
    // Compares the complete screen memory, so a single wrong colour left by the window fails as
    // well.
    EXPECT_EQ(std::memcmp(&v.hc.con.Video, &before, sizeof before), 0);
    EXPECT_EQ(v.hc.con.WindowDepth, 1);
}

// Compares each window as a whole: frame, cut and centred title, all inside rows and the colours.
// One open help file serves all cases, so records are also read in turn from the same HelpFile.
TEST(FieldHelp, EachFieldOpensItsWindowWithItsRecord) {
    ScratchHelpFile file(NumberedRecords());
    HelpFile help;
    std::string error;
    ASSERT_TRUE(OpenHelpFile(help, file.Path(), error)) << error;
    struct Case {
        int field;
        const char* title;
        int top, bottom;
    } cases[] = {
        {0, " Active Directory ", 8, 22},
        {6, " Reserved Word Embolding (\"DStrike\"/\"ULine\"/\"Dbl&ULn\"/\"Off\") ", 12, 21},
        {8, " Line Numbers (\"Extended\"/\"Relative\"/\"Procedural\"/\"Off\") ", 14, 25},
        {12, " Auto Commenting (\"On\"/\"Off\") ", 9, 16},
        {13, " Active Procedures (\"On/\"Off\") ", 8, 17},
        {17, " Source Paging (\"On\"/\"Off) ", 13, 20},
        {29, " Procs/Funcs (\"All\"/\"Remote\"/\"Local\"/\"LclPbl\"/\"LclPvt\"/\"None\") ", 16, 25},
        {32, " Procedure Table List (\"On\"/\"Off\") ", 7, 16},
        {46, " Printer Column Width ", 14, 25},  // Printer Control item 3
        {52, " PRINT Spooler ", 18, 25},
        {59, " Create XREF File (\"Yes\"/\"No\"/\"Opt\") ", 17, 25},
    };
    for (const Case& c : cases) {
        HelpView v;
        ShowFieldHelp(v.hc.con, v.hc.params, help, c.field);
        const ScreenImage& img = v.Shown();
        // The frame: its corners, and the title (cut to 60 characters) centred on the top edge.
        std::string title = std::string(c.title).substr(0, 60);
        // The window is 71 columns wide. " Active Directory " has 18 characters, so (71 - 18) / 2
        // = 26 columns lie before it; a title cut to 60 has 5. The odd column goes to the right.
        const int titleCol = HelpWindowLeft + (71 - static_cast<int>(title.size())) / 2;
        EXPECT_EQ(ShownText(img, titleCol, c.top, static_cast<int>(title.size())), title) << c.field;
        EXPECT_EQ(ShownText(img, 5, c.top, 1), "\xC9") << c.field;
        EXPECT_EQ(ShownText(img, 75, c.top, 1), "\xBB") << c.field;
        EXPECT_EQ(ShownText(img, 5, c.bottom, 1), "\xC8") << c.field;
        EXPECT_EQ(ShownText(img, 75, c.bottom, 1), "\xBC") << c.field;
        EXPECT_EQ(img.at(titleCol, c.top).attr, 0x1F) << "title colour on the frame's background";

        // The record's lines from the first row inside the frame, then the prompt.
        std::vector<std::string> expect;
        // The same function sized the records in NumberedRecords, so the window is expected to
        // show the whole record.
        const std::size_t lines = HelpLinesFitting(FieldHelpWindows[static_cast<std::size_t>(c.field)]);
        for (std::size_t k = 1; k <= lines; ++k)
            expect.push_back(Padded("help " + std::to_string(c.field) + " line " + std::to_string(k), 69));
        // The prompt follows directly after the last line and is not fixed to the bottom row; what
        // remains of the window must be blank. For field 12, five lines and the prompt fill all
        // six rows.
        expect.push_back(Padded(FieldHelpPrompt, 69));
        while (expect.size() < static_cast<std::size_t>(c.bottom - c.top - 1)) expect.push_back(std::string(69, ' '));
        EXPECT_EQ(ShownInside(img, c.top, c.bottom), expect) << c.field;
        EXPECT_EQ(v.hc.con.WindowDepth, 1) << c.field;
    }
}

// A record that is missing, cut short or damaged must still open the window and wait for a key,
// with two message lines in place of the text. An empty record is no error: the prompt simply
// stands in the first row.
TEST(FieldHelp, RecordsThatCannotBeShownGiveAMessageInTheWindow) {
    std::vector<HelpRecord> records = NumberedRecords(46);  // fields 46..59 are missing
    records[4] = Record({});
    // Only the count is changed; the stored lines stay sound, so the count alone must be enough to
    // reject the record.
    records[5].linesInUse = 13;  // no record holds more than twelve lines
    struct Case {
        const char* what;
        int field;
        std::vector<std::string> lines;
    } cases[] = {
        {"empty record", 4, {}},
        {"damaged record", 5, {std::string(HelpMissingLine1), std::string(HelpDamagedLine2)}},
        {"beyond the end", 50, {std::string(HelpMissingLine1), std::string(HelpMissingLine2)}},
        {"partial last record", 46, {std::string(HelpMissingLine1), std::string(HelpMissingLine2)}},
    };
    for (const Case& c : cases) {
        // The 500 bytes follow record 45, so field 46 begins inside the file but its record is
        // incomplete. The string_view makes this a comparison of text; two char pointers would be
        // compared by address.
        ScratchHelpFile file(records, std::string_view(c.what) == "partial last record" ? 500 : 0);
        HelpFile help;
        std::string error;
        // Opening succeeds even with a short file or a partial last record; the trouble is found
        // when the field's record is read.
        ASSERT_TRUE(OpenHelpFile(help, file.Path(), error)) << error;
        HelpView v;
        ShowFieldHelp(v.hc.con, v.hc.params, help, c.field);
        const HelpWindow& w = FieldHelpWindows[static_cast<std::size_t>(c.field)];
        std::vector<std::string> shown = ShownInside(v.Shown(), w.top, w.bottom);
        for (std::size_t k = 0; k < c.lines.size(); ++k) EXPECT_EQ(shown[k], Padded(c.lines[k], 69)) << c.what;
        // The prompt comes right after the message, so its row is the number of message lines: 0
        // for the empty record, 2 for the others.
        EXPECT_EQ(shown[c.lines.size()], Padded(FieldHelpPrompt, 69)) << c.what;
        EXPECT_EQ(v.hc.con.WindowDepth, 1) << c.what;
    }
}

// Checks the real help text that the build produced, not made-up records, so a text that no longer
// suits its window is found here.
TEST(FieldHelp, GeneratedHelpFileFitsEveryWindow) {
    const std::string path = std::string(KALDO_BINARY_DIR) + "/share/kaldo/KALDO.HLP";
    ASSERT_TRUE(std::filesystem::exists(path)) << "the build generates " << path;
    EXPECT_EQ(std::filesystem::file_size(path), FieldCount * HelpRecordSize);
    // The build puts a second copy beside the programs; only its size is checked, the contents are
    // read from the first.
    EXPECT_EQ(std::filesystem::file_size(std::string(KALDO_BINARY_DIR) + "/bin/KALDO.HLP"), FieldCount * HelpRecordSize);
    HelpFile help;
    std::string error;
    ASSERT_TRUE(OpenHelpFile(help, path, error)) << error;
    for (int n = 0; n < static_cast<int>(FieldCount); ++n) {
        // ReadHelpRecord leaves what it read in help.record, which is valid only after Ok, so a
        // failure ends the test.
        ASSERT_EQ(ReadHelpRecord(help, static_cast<std::size_t>(n)), HelpReadResult::Ok) << n;
        // A copy, because ShowFieldHelp is handed the same HelpFile and the expected text must not
        // depend on what it does to help.record.
        const HelpRecord record = help.record;
        EXPECT_GT(record.linesInUse, 0) << "field " << n << " has help text";
        HelpView v;
        ShowFieldHelp(v.hc.con, v.hc.params, help, n);
        const HelpWindow& w = FieldHelpWindows[static_cast<std::size_t>(n)];
        std::vector<std::string> shown = ShownInside(v.Shown(), w.top, w.bottom);
        // Nothing scrolled or wrapped: line k stands on inside row k, the prompt right below.
        for (std::size_t k = 0; k < record.linesInUse; ++k)
            EXPECT_EQ(shown[k], Padded(record.lines[k].view(), 69)) << "field " << n << " line " << k + 1;
        // Since the lines count from element 0, the element at linesInUse is the row just below
        // the text, which the window must still have room for.
        EXPECT_EQ(shown[record.linesInUse], Padded(FieldHelpPrompt, 69)) << "field " << n;
    }
}

}  // namespace
}  // namespace kaldo
