/*
 * Checks how programs and data files are found when the program's own directory, PATH and the
 * working directory all offer candidates. The lookup tests build a scratch tree, move into its
 * work directory and replace PATH first, so the answers depend on that tree and not on the
 * machine.
 */
#include "console/dos_program.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "dos_test_support.h"

namespace kaldo {
namespace {

using testing::ScopedCwd;
using testing::ScopedEnv;
using testing::ScratchTree;

constexpr mode_t Exec = 0755;

TEST(FindProgram, OwnDirectoryThenAbsolutePathNeverTheWorkingDirectory) {
    ScratchTree tree;
    tree.File("work/kaldoscn", "planted", Exec);
    tree.File("own/kaldoscn", "own", Exec);
    tree.File("bin/kaldoscn", "bin", Exec);
    // This copy stands in a PATH directory listed before bin, so the seedparm lookup passes only
    // if the mode is checked as well as the name.
    tree.File("noexec/seedparm", "x", 0644);
    tree.File("bin/seedparm", "x", Exec);
    ScopedCwd cwd(tree.Path("work"));
    // ".", an empty entry and the working directory by its absolute name all name the planted copy.
    ScopedEnv path("PATH", ".::" + tree.Path("work") + ":../work:" + tree.Path("noexec") + ":" + tree.Path("bin"));

    EXPECT_EQ(FindProgram("kaldoscn", tree.Path("own")), tree.Path("own/kaldoscn"));
    // The empty directory is never created, so the search falls through to PATH, where the first
    // four entries all lead to the planted copy.
    EXPECT_EQ(FindProgram("kaldoscn", tree.Path("empty")), tree.Path("bin/kaldoscn"));
    EXPECT_EQ(FindProgram("kaldoscn", ""), tree.Path("bin/kaldoscn"));
    EXPECT_EQ(FindProgram("seedparm", ""), tree.Path("bin/seedparm")) << "not executable: passed over";
    EXPECT_EQ(FindProgram("missing", ""), "");
    // The working directory is taken when it is the program's own.
    EXPECT_EQ(FindProgram("kaldoscn", tree.Path("work")), tree.Path("work/kaldoscn"));
}

TEST(FindProgram, OwnDirectoryIsWhereTheTestBinaryIs) {
    std::string own = OwnDirectory();
    ASSERT_FALSE(own.empty());
    EXPECT_TRUE(std::filesystem::exists(own + "/console_tests"));
}

TEST(FindDataFile, CurrentDirectoryPathThenTheProgramsPlaces) {
    ScratchTree tree;
    tree.File("path/KALDO.HLP");
    tree.File("own/bin/kaldo.db");
    tree.File("own/bin/kaldo.hlp");
    tree.File("own/share/kaldo/extra.dat");
    tree.Dir("work");
    ScopedCwd cwd(tree.Path("work"));
    ScopedEnv path("PATH", tree.Path("path"));
    std::string own = tree.Path("own/bin");

    // The request is in upper case and the file in lower case, so both spellings have to be tried.
    EXPECT_EQ(FindDataFile("KALDO.DB", own), tree.Path("own/bin/kaldo.db"));
    // Both PATH and own/bin hold a match here, and PATH wins.
    EXPECT_EQ(FindDataFile("KALDO.HLP", own), tree.Path("path/KALDO.HLP"));
    // The file is under share, beside bin, so the search has to step up from the program's
    // directory.
    EXPECT_EQ(FindDataFile("EXTRA.DAT", own), tree.Path("own/share/kaldo/extra.dat"));
    EXPECT_EQ(FindDataFile("NONE.DAT", own), "");

    tree.File("work/kaldo.db");
    EXPECT_EQ(FindDataFile("KALDO.DB", own), tree.Path("work/kaldo.db"));
}

}  // namespace
}  // namespace kaldo
