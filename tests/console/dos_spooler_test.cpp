/*
 * Runs the spooler calls against small shell scripts named lp that are written into a scratch tree
 * and reached through a replaced PATH. The recording script leaves its arguments in a file, which
 * shows both what was passed and whether anything ran at all.
 */
#include "console/dos_spooler.h"

#include <fstream>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "dos_test_support.h"

namespace kaldo {
namespace {

using testing::ScopedCwd;
using testing::ScopedEnv;
using testing::ScratchTree;

// A stand-in lp that records its arguments, one a line, in $KALDO_LP_ARGS.
constexpr const char* RecordingLp =
    "#!/bin/sh\n"
    "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$KALDO_LP_ARGS\"\n"
    "echo 'request id is fake-1 (1 file(s))'\n";

// Returns the lines without their newlines. A file that cannot be opened gives an empty list, so a
// script that never ran fails the comparison of arguments.
std::vector<std::string> Lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

TEST(Spooler, SubmitPassesTheFileAsOneArgumentAfterDashes) {
    ScratchTree tree;
    tree.File("bin/lp", RecordingLp, 0755);
    tree.Dir("work");
    ScopedCwd cwd(tree.Path("work"));
    ScopedEnv path("PATH", tree.Path("bin"));
    ScopedEnv args("KALDO_LP_ARGS", tree.Path("args"));

    ASSERT_TRUE(PrintSpoolerInstalled());
    // The first name would be read as options without the dashes before it. The second would be
    // split at its space, and would create work/x, if a shell expanded it.
    for (std::string file : {std::string("-my listing.lst"), tree.Path("work/a b;$(touch x).lst")}) {
        // Starting from a text that is not empty shows that success clears the error.
        std::string error = "stale";
        EXPECT_TRUE(SubmitToSpooler(file, error)) << error;
        EXPECT_EQ(error, "");
        EXPECT_EQ(Lines(tree.Path("args")), (std::vector<std::string>{"--", file}));
    }
    EXPECT_FALSE(std::filesystem::exists(tree.Path("work/x"))) << "no shell saw the name";
}

TEST(Spooler, FailureIsReportedWithLpsMessage) {
    ScratchTree tree;
    ScopedEnv path("PATH", tree.Path("bin"));
    std::string error;

    tree.File("bin/lp", "#!/bin/sh\necho 'lp: No default destination.' >&2\nexit 1\n", 0755);
    EXPECT_FALSE(SubmitToSpooler("x.lst", error));
    // The message comes from standard error, without its final newline.
    EXPECT_EQ(error, "lp: No default destination.");

    // This lp fails without a word, so the exit status has to supply the message.
    tree.File("bin/lp", "#!/bin/sh\nexit 3\n", 0755);
    EXPECT_FALSE(SubmitToSpooler("x.lst", error));
    EXPECT_EQ(error, "lp failed with exit status 3");
}

TEST(Spooler, LpOnlyFromAbsolutePathDirectories) {
    ScratchTree tree;
    tree.File("work/lp", RecordingLp, 0755);
    tree.File("noexec/lp", RecordingLp, 0644);
    ScopedCwd cwd(tree.Path("work"));
    ScopedEnv args("KALDO_LP_ARGS", tree.Path("args"));
    std::string error;
    // In turn: the current directory, two empty entries, an empty PATH, a relative path, and an
    // absolute directory whose lp is not executable.
    for (std::string list : {std::string("."), std::string(":"), std::string("") , std::string("../work"),
                             tree.Path("noexec")}) {
        ScopedEnv path("PATH", list);
        EXPECT_FALSE(PrintSpoolerInstalled()) << list;
        EXPECT_FALSE(SubmitToSpooler("x.lst", error)) << list;
        EXPECT_FALSE(error.empty());
    }
    // Either copy of the script would have created this file if it had been run.
    EXPECT_FALSE(std::filesystem::exists(tree.Path("args")));
    // The working directory named as an absolute PATH directory is the user's choice.
    ScopedEnv path("PATH", tree.Path("work"));
    EXPECT_TRUE(PrintSpoolerInstalled());
}

}  // namespace
}  // namespace kaldo
