// The database as the driver uses it: loading at start, the key selector in both modes,
// F9 and F10 with appends, replacements and deletions, played with scripted keys.
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver/driver_state.h"
#include "tests/driver/db_support.h"
#include "tests/support/headless_console.h"

namespace kaldo {
namespace {

using test::KeyedRecord;
using test::ScratchDatabase;
using test::ScreenText;

// Plays scripted keys through the driver's database operations on a headless console and checks
// the screen, the driver state and the bytes of the database file. A test builds a DbDriver, which
// writes a scratch database and normally opens it, then queues keys and calls the operation. The
// keys must be queued before the call, because the operation reads them until it returns; a script
// that runs out supplies Esc, so a selector still closes. Shown() is the image at the last key
// read, whereas ScreenText and AttrAt look at the console itself. The keys defined here start with
// a zero byte, so their length is passed explicitly; without it the strings would be empty.
const std::string Up("\0\x48", 2), Down("\0\x50", 2), Right("\0\x4d", 2), Del("\0\x53", 2);
// A plain char, so scripts wrap it as std::string(1, Esc); adding it to a string literal would
// move the pointer by 27 instead of appending a key.
constexpr char Esc = 27;

// Expected images go through the same function that ScratchDatabase::Write uses, so both sides of
// a comparison have the same record layout.
std::string Bytes(const std::vector<ParamBlock>& r) { return ScratchDatabase::Bytes(r); }

// A driver on a headless console over a scratch database, loaded as at start.
struct DbDriver {
    // The file and the sought key must be in place before OpenDatabase runs, since it picks the
    // record to load by that key. With open false the file is still written but not loaded, which
    // lets a test replace its bytes first; result then stays NotFound.
    explicit DbDriver(const std::vector<ParamBlock>& records, std::string soughtKey = "SYSTEM", bool open = true)
        : st(hc.con) {
        // An empty record list leaves a zero-length KALDO.DB rather than no file.
        f.Write(records);
        st.soughtKey.assign(soughtKey);
        if (open) result = OpenDatabase(st, f.Path());
        // Taken after loading, so Beeps() leaves out the beep for a key that was not found.
        beepsAtStart = hc.con.BeepCount;
    }
    // Plays keys through one operation; the screen shown while its last key was read is
    // hc.display.Image().
    void Keys(std::string_view keys) { hc.keys.Push(keys); }
    // Beeps since the driver was built. Tests of the loading itself read hc.con.BeepCount, because
    // this difference would hide what they look for.
    int Beeps() const { return hc.con.BeepCount - beepsAtStart; }
    const ScreenImage& Shown() const { return hc.display.Image(); }
    // Lists the unused slots too, as empty strings, so a key left behind in a slot after a
    // deletion makes the comparison fail.
    std::vector<std::string> Table() const {
        std::vector<std::string> k;
        for (std::size_t i = 0; i < DatabaseSlots; ++i) k.push_back(st.db.keys[i].str());
        return k;
    }

    // Members are built in the order declared: st takes hc.con in its initializer, so hc must stay
    // above it. f comes first and is therefore destroyed last, which keeps the directory until the
    // driver state is gone.
    ScratchDatabase f;
    test::HeadlessConsole hc{"", Esc};  // a script that runs out presses Esc
    DriverState st;
    // Keeps this value when the constructor is told not to open the database.
    DbOpenResult result = DbOpenResult::NotFound;
    int beepsAtStart = 0;
};

// Columns and rows count from 1. Reading stops at the right edge of the screen, so a run that
// would pass it comes back shorter than length and fails to match a full-length expectation.
std::string ShownText(const ScreenImage& img, int col, int row, int length) {
    std::string out;
    for (int c = col; c < col + length && c <= ScreenWidth; ++c) out.push_back(static_cast<char>(img.at(c, row).ch));
    return out;
}

// Inside the selector window (6,4)-(38,19): text-area (x, y) is screen (6 + x, 4 + y).
std::string SelectorText(const ScreenImage& img, int x, int y, int length) { return ShownText(img, 6 + x, 4 + y, length); }

// Works on a copy, so the shared records stay as they are. The key is reset before the assignment
// because records are compared byte for byte: going from "SYSTEM" to "WIDE", the two spare
// characters must not depend on the old key.
ParamBlock WithKey(ParamBlock p, std::string_view key) {
    p.recordKey = DatabaseKey{};
    p.recordKey.assign(key);
    return p;
}

// The seeds 1, 2 and 3 give the records different input files (FILE1, FILE2, FILE3), reserved
// bytes and main colours, so a record can still be recognised after WithKey has changed its key.
const ParamBlock R0 = KeyedRecord("SYSTEM", 1), R1 = KeyedRecord("WIDE", 2), R2 = KeyedRecord("NARROW", 3);

// A key that is not found is no failure: OpenDatabase still returns Ok, beeps once and falls back
// to record 0. The loading line that follows names the sought key "GONE", not the key of the
// record actually loaded.
TEST(DatabaseStart, LoadsTheSoughtRecordOrRecordZero) {
    struct Case {
        const char* sought;
        std::vector<std::string> lines;  // from the first row of the window
        std::uint8_t current;
        int beeps;
    } cases[] = {
        {"SYSTEM", {"                Loading data base record with key: \"SYSTEM\""}, 0, 0},
        {"WIDE", {"                Loading data base record with key: \"WIDE\""}, 1, 0},
        {"GONE",
         {"                Unable to find key: \"GONE\"", "                Loading data base record with key: \"GONE\""},
         0, 1},
    };
    for (const Case& c : cases) {
        DbDriver d({R0, R1}, c.sought);
        ASSERT_EQ(d.result, DbOpenResult::Ok) << c.sought;
        for (std::size_t i = 0; i < c.lines.size(); ++i)
            EXPECT_EQ(ScreenText(d.hc.con, 1, static_cast<int>(i) + 1, static_cast<int>(c.lines[i].size())), c.lines[i]) << c.sought;
        EXPECT_EQ(d.st.db.currentRecord, c.current) << c.sought;
        // Compares the whole record, so a right record number with the wrong contents in params is
        // noticed.
        EXPECT_SAME_DATABASE(Bytes({d.st.params}), Bytes({c.current == 0 ? R0 : R1}));
        // Uses the raw count, since the beep happens while the constructor is still loading.
        EXPECT_EQ(d.hc.con.BeepCount, c.beeps) << c.sought;
    }
}

// Both kinds of damage give Fatal with one beep and leave the file as it was, while a missing file
// gives NotFound and is not created. The caller can thus tell a database to repair from one that
// does not exist yet.
TEST(DatabaseStart, DamagedOrMissingDatabaseIsNeverRewritten) {
    // One whole record is 1566 bytes; its first 700 form a file that is not empty but holds no
    // complete record.
    const std::string one = Bytes({R0});
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> lines;
    } cases[] = {
        {"short", one.substr(0, 700),
         {"Error in reading KALDO.DB file.", "KALDO.DB is damaged: 700 bytes are not whole 1566-byte records.",
          "Repair or remove it, then run SEEDPARM to build a new one."}},
        {"empty", "",
         {"Error in reading KALDO.DB file.", "KALDO.DB is empty: it holds no parameter record.",
          "Repair or remove it, then run SEEDPARM to build a new one."}},
    };
    for (const Case& c : cases) {
        // Not opened by the constructor, so that the damaged bytes are in the file before the
        // first load.
        DbDriver d({}, "SYSTEM", false);
        d.f.WriteBytes(c.bytes);
        d.result = OpenDatabase(d.st, d.f.Path());
        EXPECT_EQ(d.result, DbOpenResult::Fatal) << c.what;
        for (std::size_t i = 0; i < c.lines.size(); ++i)
            EXPECT_EQ(ScreenText(d.hc.con, 1, int(i) + 1, int(c.lines[i].size())), c.lines[i]) << c.what;
        EXPECT_EQ(d.hc.con.BeepCount, 1) << c.what;
        // For the 700-byte file the summary names no record, only the size, so the byte comparison
        // is what shows that the contents are unchanged.
        EXPECT_SAME_DATABASE(d.f.Contents(), c.bytes);
    }
    DbDriver missing({}, "SYSTEM", false);
    // The scratch directory does hold a KALDO.DB, so a different file name is needed to get the
    // missing case.
    EXPECT_EQ(OpenDatabase(missing.st, missing.f.Dir() + "/NONE.DB"), DbOpenResult::NotFound);
    EXPECT_FALSE(std::filesystem::exists(missing.f.Dir() + "/NONE.DB"));
}

// Reading offers the existing records. Writing adds one empty slot when there is one record (0-1)
// but none when there are two, where the range remains 0-1.
TEST(DatabaseSelector, OffersTheNumbersOfItsMode) {
    struct Case {
        const char* what;
        std::vector<ParamBlock> records;
        bool writing;
        const char* range;
        // An empty string stands for a row that must be blank, which proves that no further slot
        // is listed; " 1: " is an offered slot without a key.
        std::vector<std::string> listed;  // rows 1.. of the selector from column 9
    } cases[] = {
        {"one record, reading", {R0}, false, "     <0-0>  : Key Number", {" 0: SYSTEM", ""}},
        {"one record, writing: an empty slot for a new record", {R0}, true, "     <0-1>  : Key Number",
         {" 0: SYSTEM", " 1: ", ""}},
        {"two records, writing: no third", {R0, R1}, true, "     <0-1>  : Key Number", {" 0: SYSTEM", " 1: WIDE", ""}},
        {"three records, reading", {R0, R1, R2}, false, "     <0-2>  : Key Number",
         {" 0: SYSTEM", " 1: WIDE", " 2: NARROW"}},
    };
    for (const Case& c : cases) {
        DbDriver d(c.records);
        // Esc is the first key, so the image checked below is the selector as first drawn.
        d.Keys(std::string(1, Esc));
        EXPECT_EQ(SelectDatabaseKey(d.st, c.writing), NoSelection) << c.what;
        const ScreenImage& img = d.Shown();
        // The legend starts one row higher when writing, and its Esc line stands on row 15 instead
        // of 13. The key range is three rows below the top in both modes, so on row 10 or 11.
        const int legendTop = c.writing ? 7 : 8;
        EXPECT_EQ(ShownText(img, 41, legendTop + 3, 24), c.range) << c.what;
        EXPECT_EQ(ShownText(img, 41, legendTop + 1, 29), std::string("       ") + char(24) + "    : Cursor Movement")
            << c.what;
        EXPECT_EQ(ShownText(img, 41, c.writing ? 15 : 13, 31), "     <Esc>  : Escape/Do Nothing") << c.what;
        const std::string title = c.writing ? " Writing Database Selector " : " Reading Database Selector ";
        // The window covers columns 6 to 38, 33 in all, and both titles have 27 characters: (33 -
        // 27) / 2 = 3 puts the title at column 9.
        EXPECT_EQ(ShownText(img, 6 + (33 - 27) / 2, 4, 27), title) << c.what;
        for (std::size_t i = 0; i < c.listed.size(); ++i) {
            const std::string& want = c.listed[i];
            // Pads to the 12 columns read, so leftovers behind a short key fail as well: " 0:
            // SYSTEM" has 10 characters and needs two blanks. Entries in listed must not be longer
            // than 12, or the subtraction wraps.
            EXPECT_EQ(SelectorText(img, 9, int(i) + 1, 12), want + std::string(12 - want.size(), ' ')) << c.what;
        }
        // The text starts at x 9 and " 0: " takes four columns, so x 13 in the first row is the
        // first letter of record 0's key.
        EXPECT_EQ(img.at(6 + 13, 5).attr, 0x07) << "the selection is shown reversed";
        // A depth of 1 is the state with no window open; the legend and the selector each have to
        // be closed on the way out.
        EXPECT_EQ(d.hc.con.WindowDepth, 1) << "both windows closed";
    }
}

// Each refused key beeps once and leaves the selector open; moving to a slot and the closing Esc
// are silent. An extended key such as Right is two bytes in the script but counts as one key,
// hence one beep.
TEST(DatabaseSelector, KeysThatAreRefused) {
    struct Case {
        const char* what;
        std::vector<ParamBlock> records;
        bool writing;
        std::string keys;
        int beeps;
    } cases[] = {
        {"record 0 cannot be renamed or deleted", {R0, R1}, true, Right + "A" + Del + std::string(1, Esc), 3},
        {"reading mode edits nothing", {R0, R1}, false, "1" + Right + "A" + Del + std::string(1, Esc), 3},
        {"a number beyond the highest", {R0, R1}, false, "2" + std::string(1, Esc), 1},
        {"Right on an empty slot", {R0}, true, "1" + Right + std::string(1, Esc), 1},
        {"other keys", {R0}, true, " \t" + std::string("\0\x3b", 2) + std::string(1, Esc), 3},
    };
    for (const Case& c : cases) {
        DbDriver d(c.records);
        d.Keys(c.keys);
        EXPECT_EQ(SelectDatabaseKey(d.st, c.writing), NoSelection) << c.what;
        // In the reading case "1" moves the selection silently, then Right, A and Del give the
        // three beeps. In the range case the highest number is 1, so "2" is refused.
        EXPECT_EQ(d.Beeps(), c.beeps) << c.what;
        EXPECT_EQ(d.st.db.keys[0].str(), "SYSTEM") << c.what;
        EXPECT_EQ(d.st.db.recordCount, c.records.size()) << c.what;
        // A flag left set here would mean that a refused Del had still marked a record for
        // deletion.
        EXPECT_FALSE(d.st.db.deleteFlag) << c.what;
    }
}

// With three records, Up from 0 goes to 2 and the third Down returns to 0. A digit only moves the
// selection, as "2" followed by Up ends on 1; Return is what accepts it.
TEST(DatabaseSelector, UpAndDownWrapAndDigitsSelect) {
    struct Case {
        std::string keys;
        std::uint8_t result;
    } cases[] = {
        {Down + "\r", 1}, {Down + Down + "\r", 2}, {Down + Down + Down + "\r", 0},
        {Up + "\r", 2},   {"2\r", 2},             {"2" + Up + "\r", 1},
    };
    for (const Case& c : cases) {
        DbDriver d({R0, R1, R2});
        d.Keys(c.keys);
        EXPECT_EQ(SelectDatabaseKey(d.st, false), c.result) << c.keys;
        EXPECT_EQ(d.st.db.currentRecord, c.result);
        // Accepting a record in reading mode moves currentRecord, soughtKey and params together;
        // here SelectDatabaseKey alone does that, without ReadCombination.
        EXPECT_EQ(d.st.soughtKey, d.st.db.keys[c.result]);
        EXPECT_EQ(d.st.params.recordKey, d.st.db.keys[c.result]);
    }
}

// Return on the unnamed slot 1 must not end the call, or a record without a key could be written.
// The Esc that follows closes the selector, and the image is taken while that key is awaited, so
// the message is still visible.
TEST(DatabaseSelector, ReturnOnAnEmptySlotSaysSoAndStaysOpen) {
    DbDriver d({R0});
    d.Keys("1\r" + std::string(1, Esc));
    EXPECT_EQ(SelectDatabaseKey(d.st, true), NoSelection);
    EXPECT_EQ(SelectorText(d.Shown(), 9, 12, 16), "Empty key entry.");
    EXPECT_EQ(d.Beeps(), 1);

    DbDriver again({R0});
    again.Keys("1\r" + Up + std::string(1, Esc));  // the next key blanks the message
    SelectDatabaseKey(again.st, true);
    // Sixteen blanks cover exactly the length of "Empty key entry.".
    EXPECT_EQ(SelectorText(again.Shown(), 9, 12, 16), std::string(16, ' '));
}

TEST(SaveCombination, AppendsANewRecordThenOffersNoMoreSlots) {
    DbDriver d({R0});
    // Makes the combination differ from R0 in more than its key, so writing the old record again
    // would not pass for an append.
    d.st.params.inputFile.assign("NEW.PAS");
    d.st.parametersModified = true;
    d.Keys("1wide\r\r");  // select the empty slot, name it (typed in lower case), write it
    SaveCombination(d.st);
    // Built from the state after the save, so the next checks show that the file and the
    // parameters in memory agree, both under the new key in upper case.
    const ParamBlock expect = WithKey(d.st.params, "WIDE");
    EXPECT_EQ(d.st.params.recordKey.str(), "WIDE");
    EXPECT_SAME_DATABASE(d.f.Contents(), Bytes({R0, expect}));
    EXPECT_EQ(d.st.db.recordCount, 2);
    EXPECT_EQ(d.Table(), (std::vector<std::string>{"SYSTEM", "WIDE", ""}));
    EXPECT_EQ(d.st.soughtKey.str(), "WIDE");
    EXPECT_EQ(d.st.db.currentRecord, 1);
    EXPECT_FALSE(d.st.parametersModified);

    // Opens the selector again on the same driver, so the record count and keys left by the save
    // decide what is offered.
    d.Keys(std::string(1, Esc));
    SelectDatabaseKey(d.st, true);
    EXPECT_EQ(ShownText(d.Shown(), 41, 10, 24), "     <0-1>  : Key Number");
    EXPECT_EQ(SelectorText(d.Shown(), 9, 3, 4), "    ") << "no slot 2 is offered";
}

// The slot's key wins over the key inside the parameters: R2 carries NARROW, yet it is written as
// SYSTEM or WIDE. Only typing a new key in the selector changes it, and then the first Return ends
// the typing and the second one writes.
TEST(SaveCombination, ReplacesAnExistingRecordUnderItsKey) {
    struct Case {
        const char* what;
        std::string keys;
        std::size_t record;
        const char* key;
    } cases[] = {
        {"onto record 0, which stays SYSTEM", "\r", 0, "SYSTEM"},
        {"onto record 1", Down + "\r", 1, "WIDE"},
        {"onto record 1 renamed", Down + "SLIM\r\r", 1, "SLIM"},  // a letter replaces the first character
    };
    for (const Case& c : cases) {
        DbDriver d({R0, R1});
        d.st.params = R2;  // the combination on screen came from elsewhere
        d.Keys(c.keys);
        SaveCombination(d.st);
        const ParamBlock expect = WithKey(R2, c.key);
        // Starts from the original records and swaps in one, so the comparison also proves that
        // the neighbour was not touched.
        std::vector<ParamBlock> after{R0, R1};
        after[c.record] = expect;
        EXPECT_SAME_DATABASE(d.f.Contents(), Bytes(after));
        EXPECT_EQ(d.st.db.recordCount, 2) << c.what;
        EXPECT_EQ(d.st.db.keys[c.record].str(), c.key) << c.what;
    }
}

// A confirmed deletion removes the record from the file and moves the later ones down by one. It
// takes effect even if the selector is then left with Esc, and it is combined with a write if a
// slot is chosen. Both y and Y confirm.
TEST(SaveCombination, DeletesThroughTheRewriteFile) {
    const ParamBlock Saved = WithKey(R2, "SYSTEM");  // the combination on screen, written as record 0
    struct Case {
        const char* what;
        std::vector<ParamBlock> records;
        std::string keys;
        std::vector<ParamBlock> after;
        std::vector<std::string> table;
    } cases[] = {
        {"delete record 1, then Esc: the deletion still stands", {R0, R1}, Down + Del + "y" + std::string(1, Esc), {R0},
         {"SYSTEM", "", ""}},
        {"delete record 1 of three, then write record 0", {R0, R1, R2}, Down + Del + "Y" + Up + "\r", {Saved, R2},
         {"SYSTEM", "NARROW", ""}},
        {"a refused deletion changes nothing", {R0, R1}, Down + Del + "n" + std::string(1, Esc), {R0, R1},
         {"SYSTEM", "WIDE", ""}},
    };
    for (const Case& c : cases) {
        DbDriver d(c.records);
        // Differs from record 0, so the file shows whether a write took place: after an Esc record
        // 0 must still be R0, after Return it must be Saved.
        d.st.params = R2;
        d.Keys(c.keys);
        SaveCombination(d.st);
        const std::vector<ParamBlock>& after = c.after;
        EXPECT_SAME_DATABASE(d.f.Contents(), Bytes(after));
        // The rewrite file must be gone on every path, including the refused deletion.
        EXPECT_FALSE(std::filesystem::exists(d.f.TempPath())) << c.what;
        EXPECT_EQ(d.Table(), c.table) << c.what;
        EXPECT_EQ(d.st.db.recordCount, after.size()) << c.what;
        EXPECT_EQ(d.hc.con.WindowDepth, 1) << c.what;
    }
}

// After record 1 is deleted, the open selector has to show NARROW as number 1, the number a digit
// key or Return will now act on.
TEST(SaveCombination, DeletionListsTheKeysAgain) {
    DbDriver d({R0, R1, R2});
    d.Keys(Down + Del + "y" + std::string(1, Esc));
    SaveCombination(d.st);
    const ScreenImage& img = d.Shown();  // as the Esc was read
    EXPECT_EQ(SelectorText(img, 9, 1, 12), " 0: SYSTEM  ");
    EXPECT_EQ(SelectorText(img, 9, 2, 12), " 1: NARROW  ");
    // Reads from x 1 rather than 9, so anything left in front of the old third entry fails too.
    EXPECT_EQ(SelectorText(img, 1, 3, 30), std::string(30, ' '));
    EXPECT_EQ(SelectorText(img, 1, 12, 27), std::string(27, ' ')) << "the question is cleared with the window";
}

// If the rewrite fails, neither the deletion nor the write that follows may take effect, in the
// file or in the key table.
TEST(SaveCombination, FailedRewriteIsReportedAndSavesNothing) {
    DbDriver d({R0, R1, R2});
    // Read before the limit is set, as the image the file must still have afterwards.
    const std::string before = d.f.Contents();
    d.st.params = R2;
    d.Keys(Down + Del + "y" + "\r");  // delete record 1, then write slot 1 (NARROW's new number)
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    // Writing past the limit raises SIGXFSZ, which by default ends the process; ignored, it lets
    // the write fail with an error that the driver can report.
    auto handler = ::signal(SIGXFSZ, SIG_IGN);
    rlimit lim = old;
    // The first record of 1566 bytes fits, the second would reach 3132. Only the soft limit is
    // lowered, so the old one can be restored.
    lim.rlim_cur = 2000;  // the rewrite file cannot take two records
    ::setrlimit(RLIMIT_FSIZE, &lim);
    // The limit holds for the whole process, so it surrounds just this call and is lifted before
    // the checks.
    SaveCombination(d.st);
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, handler);

    EXPECT_SAME_DATABASE(d.f.Contents(), before);
    EXPECT_FALSE(std::filesystem::exists(d.f.TempPath()));
    // The deleted key is back in its old place and NARROW is number 2 again, so the table matches
    // the unchanged file.
    EXPECT_EQ(d.Table(), (std::vector<std::string>{"SYSTEM", "WIDE", "NARROW"}));
    EXPECT_EQ(ScreenText(d.hc.con, 10, 12, 33), "Error in rewriting KALDO.DB file.");
}

// The warning comes with the selector and costs the single beep; it does not block the choice.
// Reading then replaces the parameters, clears the modified flag and returns to field 0.
TEST(ReadCombination, WarnsOfUnsavedChangesAndReadsTheChosenRecord) {
    DbDriver d({R0, R1});
    d.st.parametersModified = true;
    // Any field other than 0 would do, so that the reset can be seen.
    d.st.currentField = 7;
    d.Keys(Down + "\r");
    ReadCombination(d.st);
    EXPECT_EQ(SelectorText(d.hc.display.Image(), 1, 13, 30), "WARNING: Parameters not saved.");
    EXPECT_EQ(d.Beeps(), 1);
    EXPECT_SAME_DATABASE(Bytes({d.st.params}), Bytes({R1}));
    EXPECT_FALSE(d.st.parametersModified);
    EXPECT_EQ(d.st.db.currentRecord, 1);
    EXPECT_EQ(d.st.soughtKey.str(), "WIDE");
    EXPECT_EQ(d.st.currentField, 0);
    // The whole screen takes the record's main colours (R1: 2 on 2), apart from field 0's
    // highlight.
    EXPECT_EQ(test::AttrAt(d.hc.con, 80, 25), 0x22);
    // An attribute holds the background in its high half and the foreground in its low half: seed
    // 2 gives 2 for both, so 2 * 16 + 2 = 0x22.
    EXPECT_EQ(test::AttrAt(d.hc.con, 1, 1), 0x22);
}

// Down moves the selection on screen only. Until Return accepts it, currentRecord stays 0 and the
// unsaved parameters and their flag are kept.
TEST(ReadCombination, EscReadsNothing) {
    DbDriver d({R0, R1});
    d.st.params = R2;
    d.st.parametersModified = true;
    d.Keys(Down + std::string(1, Esc));
    ReadCombination(d.st);
    EXPECT_SAME_DATABASE(Bytes({d.st.params}), Bytes({R2}));
    EXPECT_TRUE(d.st.parametersModified);
    EXPECT_EQ(d.st.db.currentRecord, 0);
}

}  // namespace
}  // namespace kaldo
