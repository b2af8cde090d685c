// The two scanner programs as built, run without a terminal.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <fstream>

#include "console/handover.h"
#include "params/defaults.h"
#include "params/field_table.h"
#include "console/param_db.h"
#include "tests/scanner/control/control_fixture.h"

namespace kaldo {
namespace {

using test::ScratchDir;
using test::Slurp;

// What one run left behind. The status stays -1 unless the shell ended normally, so it can't be
// mistaken for an exit code, which is 0 to 255.
struct Outcome {
    int status = -1;
    std::string out, err;
};

// Runs a program of the build in the scratch directory with the given argument text
// (already quoted for the shell), standard input from /dev/null.
Outcome RunProgram(const ScratchDir& dir, const std::string& program, const std::string& args) {
    const std::string bin = std::string(KALDO_BINARY_DIR) + "/bin/" + program;
    // The program starts in the scratch directory, so relative names in args are found there, and
    // it does not start if the cd fails. Both output streams go to files that the next run in the
    // same directory overwrites.
    const std::string cmd =
        "cd '" + dir.root().string() + "' && '" + bin + "' " + args + " </dev/null >.stdout 2>.stderr";
    int rc = std::system(cmd.c_str());
    Outcome o;
    // std::system returns a wait status, not the exit code, so the code has to be taken out of it
    // before it can be compared with 0, 1 or 2.
    o.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    o.out = Slurp(dir.path(".stdout"));
    o.err = Slurp(dir.path(".stderr"));
    return o;
}

// The first word has to be #KD5.50S exactly: lower case, a missing "#" and a missing "S" are
// refused alike. The exit status is 0 even then, so the text on standard error is what shows the
// refusal.
TEST(Kaldoscn, RefusesToRunWithoutTheDriversTag) {
    ScratchDir dir;
    for (const char* args : {"", "'#kd5.50s' 1 26304", "KD5.50S", "'#KD5.50' 1 2"}) {
        Outcome o = RunProgram(dir, "kaldoscn", args);
        EXPECT_EQ(o.status, 0) << args;
        EXPECT_EQ(o.err, "This program must be called by KALDO 5.50S.\n") << args;
        EXPECT_EQ(o.out, "") << args;
    }
}

// The tag is right in these cases, so the run passes the first check and fails on the words after
// it, with a message of its own.
TEST(Kaldoscn, ABadParameterStringEndsTheRun) {
    ScratchDir dir;
    // A letter in the third word; a descriptor that is not open; one that is not a
    // hand-over image (standard input).
    for (const char* args : {"'#KD5.50S' 3 2630A", "'#KD5.50S' 250 26304", "'#KD5.50S' 0 26304"}) {
        Outcome o = RunProgram(dir, "kaldoscn", args);
        EXPECT_EQ(o.status, 0) << args;
        EXPECT_EQ(o.err, "Error in parameter string from KALDO 5.50S.\n") << args;
    }
}

// The tag alone is accepted. The run then gets as far as its set-up and stops at the empty input
// name, and the wait for a key ends although standard input is /dev/null.
TEST(Kaldoscn, WithoutAHandoverTheRecordIsEmpty) {
    ScratchDir dir;
    Outcome o = RunProgram(dir, "kaldoscn", "'#KD5.50S'");
    EXPECT_EQ(o.status, 0);
    EXPECT_NE(o.err.find("Input file needed.\n"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("Hit any key to exit . . . \n"), std::string::npos) << o.err;
}

TEST(Kaldoscn, RunsOnTheHandedOverRecord) {
    ScratchDir dir;
    dir.write("main.pas");
    ParamBlock p = DefaultParamBlock();
    p.inputFile = "MAIN";
    p.outputFile = "*.LIS";
    p.activeDirectory.clear();
    p.dosPath.clear();
    std::string error;
    // The descriptor stays open until the program has ended, because the program inherits it
    // through the shell and reads the record from it.
    int fd = CreateHandover(ScreenImage{}, 1, 1, p, error);
    ASSERT_GE(fd, 0) << error;
    std::string words = HandoverCommandTail(fd);
    // The tag is eight characters long, so this replaces exactly the tag and leaves the words
    // after it as they were.
    words.replace(0, 8, "'#KD5.50S'");  // "#" would start a shell comment
    Outcome o = RunProgram(dir, "kaldoscn", words);
    ::close(fd);
    EXPECT_EQ(o.status, 0);
    // The input was given as MAIN, but the star takes the name as found on disk, main.
    EXPECT_TRUE(std::filesystem::exists(dir.path("main.LIS"))) << o.err;
    EXPECT_NE(o.err.find("MAIN: Inp = " + dir.path("main.pas") + "\n"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("MAIN: Hit any key to exit . . . \n"), std::string::npos) << o.err;
}

class Kaldolist : public ::testing::Test {
protected:
    // Writes a database with the default record. dosPath is cleared so that a search for an input
    // does not go on into directories outside the scratch tree.
    Kaldolist() {
        dir.write("main.pas");
        std::string error;
        ParamBlock p = DefaultParamBlock();
        p.dosPath.clear();
        EXPECT_TRUE(WriteNewDatabase(dir.path("good.db"), p, false, error)) << error;
    }
    Outcome Run(const std::string& args) { return RunProgram(dir, "kaldolist", args); }
    ScratchDir dir;
};

TEST_F(Kaldolist, ListsFilesAndExitsZero) {
    // The pattern is quoted so that the shell passes the star on instead of expanding it.
    Outcome o = Run("-d good.db -q -o '*.LST' main.pas");
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, "");
    EXPECT_TRUE(std::filesystem::exists(dir.path("main.LST")));

    o = Run("-d good.db main.pas");  // the record's outputFile is empty: standard output
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.err.find("main.pas: Inp = " + dir.path("main.pas") + "\n"), std::string::npos) << o.err;
}

TEST_F(Kaldolist, ReportsEachFailureWithTheRightStatus) {
    ParamBlock scratch{};
    // Takes the reason from ApplySetting itself, so that the expected message for a bad --set
    // value follows its wording. The call has to fail, or setError would hold no reason.
    std::string setError;
    ASSERT_FALSE(ApplySetting(scratch, "sourceListing=Sideways", setError));
    { std::ofstream(dir.path("damaged.db"), std::ios::binary) << std::string(100, 'x'); }
    // Status 2 goes with a command line or database that can't be used, status 1 with a file that
    // could not be listed. The message is searched for as a part of standard error, so the two
    // database cases can stop before the reason.
    struct Case {
        const char* args;
        int status;
        std::string message;  // a line of standard error
    } cases[] = {
        {"--frobnicate main.pas", 2, "kaldolist: unknown option '--frobnicate'"},
        {"-d good.db", 2, "kaldolist: no input FILE given"},
        {"-d good.db -j 0 main.pas", 2, "kaldolist: option '-j' needs a number of at least 1, not '0'"},
        {"-d good.db -s sourceListing=Sideways main.pas", 2, "kaldolist: --set sourceListing=Sideways: " + setError},
        {"-d damaged.db main.pas", 2, "kaldolist: cannot read the parameter database damaged.db: "},
        {"-d missing.db main.pas", 2, "kaldolist: cannot read the parameter database missing.db: "},
        {"-d good.db -k OTHER main.pas", 2, "kaldolist: no record \"OTHER\" in the parameter database good.db"},
        {"-d good.db -q NOPE.PAS", 1, "NOPE.PAS: Unable to find input file."},
        {"-d good.db -q -o nodir/x.lst main.pas", 1, "main.pas: Error in creating output file."},
        {"-d good.db -q -o '*.pas' main.pas", 1, "main.pas: Error in creating output file."},
        {"-d good.db -s sourceListing=Off -s crossReference=Off -s createXrefFile=No main.pas", 1,
         "main.pas: A lister must be \"ON\"."},
    };
    for (const Case& c : cases) {
        Outcome o = Run(c.args);
        EXPECT_EQ(o.status, c.status) << c.args << "\n" << o.err;
        EXPECT_NE(o.err.find(c.message), std::string::npos) << c.args << "\n" << o.err;
    }
}

// NOPE fails first, yet the two files after it are still listed, and the one failure makes the
// status 1. With -q its message is all that standard error holds.
TEST_F(Kaldolist, ALaterSettingWinsAndAllFilesAreListed) {
    dir.write("second.pas");
    Outcome o =
        Run("-d good.db -q -s sourceListing=Off -s sourceListing=Continuous -o '*.OUT' NOPE main.pas second.pas");
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "NOPE: Unable to find input file.\n");
    EXPECT_TRUE(std::filesystem::exists(dir.path("main.OUT")));
    EXPECT_TRUE(std::filesystem::exists(dir.path("second.OUT")));
}

// Both options answer on standard output and succeed without a FILE.
TEST_F(Kaldolist, HelpAndVersion) {
    Outcome o = Run("--help");
    EXPECT_EQ(o.status, 0);
    EXPECT_NE(o.out.find("Usage: kaldolist [OPTION]... FILE..."), std::string::npos);
    EXPECT_NE(o.out.find("--jobs"), std::string::npos);
    o = Run("--version");
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, "kaldolist 5.50S\n");
}

}  // namespace
}  // namespace kaldo
