// Runs the built seedparm program.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "params/defaults.h"
#include "console/param_db.h"
#include "tests/params/temp_dir.h"

namespace kaldo {
namespace {

// Runs the built program through the shell, as a user would, and checks its exit status, both
// output streams and the files it leaves. Each test makes its own temporary directory and hands it
// to the helper with an argument string. Runs within one test share that directory, so a later run
// meets the files of an earlier one.
struct Outcome {
    int status;
    std::string out, err;
};

// Runs seedparm with args (already quoted) in dir, capturing both output streams.
Outcome Seedparm(const test::TempDir& dir, const std::string& args) {
    // The captures sit in the directory under test, so they are removed once read, before a test
    // compares the directory's names.
    std::string out = dir.File(".out"), err = dir.File(".err");
    // The cd affects only the child shell; args stays outside the quotes so that the shell splits
    // it into words.
    std::string command = "cd '" + dir.path().string() + "' && '" KALDO_BINARY_DIR "/bin/seedparm' " + args + " >'" +
                          out + "' 2>'" + err + "'";
    int raw = std::system(command.c_str());
    // system() returns a wait status, not an exit code; -1 marks a shell that did not exit
    // normally.
    Outcome r{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, test::ReadBytes(out), test::ReadBytes(err)};
    std::filesystem::remove(out);
    std::filesystem::remove(err);
    return r;
}

bool HoldsTheDefaults(const std::string& path) {
    DbReadResult r = ReadDatabase(path);
    // Requiring exactly one record also makes records[0] below valid.
    if (!r.ok || r.records.size() != 1) return false;
    ParamBlock expected = DefaultParamBlock();
    return std::memcmp(&r.records[0], &expected, ParamBlockSize) == 0;
}

TEST(Seedparm, BuildsKaldoDbInTheCurrentDirectory) {
    test::TempDir dir;
    Outcome r = Seedparm(dir, "");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "seedparm: wrote KALDO.DB with the SYSTEM record\n");
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(HoldsTheDefaults(dir.File("KALDO.DB")));
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"KALDO.DB"});
}

TEST(Seedparm, RefusesToReplaceAFileWithoutForce) {
    test::TempDir dir;
    std::string db = dir.File("my.db");
    test::WriteBytes(db, "keep me", 7);
    Outcome r = Seedparm(dir, "my.db");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "seedparm: my.db already exists; use --force to replace it\n");
    EXPECT_EQ(test::ReadBytes(db), "keep me");

    // my.db still exists here, so this run must replace it.
    r = Seedparm(dir, "--force --quiet my.db");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(HoldsTheDefaults(db));
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"my.db"});
}

TEST(Seedparm, AnswersHelpAndVersionAndRejectsBadUsage) {
    test::TempDir dir;
    Outcome help = Seedparm(dir, "--help");
    EXPECT_EQ(help.status, 0);
    // rfind from position 0 is a prefix test: the help text after the usage line may vary.
    EXPECT_EQ(help.out.rfind("Usage: seedparm [--force] [--quiet] [PATH]\n", 0), 0u) << help.out;
    Outcome version = Seedparm(dir, "--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "seedparm 5.50S\n");

    Outcome bad = Seedparm(dir, "--frobnicate");
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err, "seedparm: unknown option --frobnicate (try --help)\n");
    Outcome two = Seedparm(dir, "a.db b.db");
    EXPECT_EQ(two.status, 1);
    EXPECT_EQ(two.err, "seedparm: more than one PATH given (try --help)\n");
    Outcome nowhere = Seedparm(dir, "missing/KALDO.DB");
    EXPECT_EQ(nowhere.status, 1);
    EXPECT_NE(nowhere.err.find("cannot create a temporary file in missing"), std::string::npos) << nowhere.err;
    // None of the five runs, refused ones included, may leave a file.
    EXPECT_TRUE(dir.Names().empty());
}

}  // namespace
}  // namespace kaldo
