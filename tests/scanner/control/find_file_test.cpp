#include "scanner/core/find_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "console/dos_time.h"
#include "tests/scanner/control/control_fixture.h"

namespace kaldo {
namespace {

using test::ScratchDir;

struct FindCase {
    const char* what;
    const char* activeDirectory;
    const char* dosPath;
    const char* name;
    bool currentFirst;
    const char* expected;  // relative to the scratch directory; "" not found
};

// The scratch tree: main.pas, test.pas, unit1.xrf, sub/inc.pas, lib/a/util.pas,
// lib/b/util.pas, lib/b/other.pas, src/prog.pas, and a long directory name.
class FindFileTest : public ::testing::Test {
protected:
    // Some names exist twice on purpose: test.pas in the root and in src, util.pas in lib/a and
    // lib/b. The copy that is found shows which place was tried first.
    void SetUp() override {
        for (const char* f : {"main.pas", "test.pas", "UNIT1.XRF", "sub/inc.pas", "lib/a/util.pas", "lib/b/util.pas",
                              "lib/b/other.pas", "src/prog.pas", "src/test.pas"})
            dir.write(f);
    }
    FoundFile Find(const FindCase& c) {
        ParamBlock p{};
        p.activeDirectory = c.activeDirectory;
        p.dosPath = c.dosPath;
        // "PAS" is the extension for names that bring none, so MAIN can match main.pas, while
        // UNIT1.XRF keeps its own.
        return FindFile(p, c.name, "PAS", c.currentFirst);
    }
    // Its constructor makes the root current before SetUp runs, and its destructor goes back, so a
    // test may change the current directory without undoing it.
    ScratchDir dir;
};

TEST_F(FindFileTest, SearchesCurrentThenActiveDirectoryThenDosPath) {
    const FindCase cases[] = {
        {"default extension, case-insensitive", "", "", "MAIN", false, "main.pas"},
        {"extension given", "", "", "UNIT1.XRF", false, "UNIT1.XRF"},
        {"a drive as active directory", "D:", "", "TEST", false, "test.pas"},
        {"active directory", "src", "", "PROG", false, "src/prog.pas"},
        {"active directory before the current one", "src", "", "TEST", false, "src/test.pas"},
        {"current first", "src", "", "TEST", true, "test.pas"},
        {"backslash separator", "", "", "SUB\\INC", false, "sub/inc.pas"},
        {"slash separator", "", "", "sub/INC", false, "sub/inc.pas"},
        {"dosPath in order", "", "lib\\a;lib\\b", "UTIL", false, "lib/a/util.pas"},
        {"dosPath later entry", "", "lib\\a;lib/b/", "OTHER", false, "lib/b/other.pas"},
        {"dosPath with empty entries", "", ";;lib\\b", "OTHER", false, "lib/b/other.pas"},
        {"not anywhere", "", "lib\\a;lib\\b", "NOPE", false, ""},
        // A name at a drive or the root is looked for there only, never along dosPath.
        {"drive name, not there", "", "lib\\b", "C:\\NOWHERE\\OTHER", false, ""},
        {"root name, not there", "", "lib\\b", "\\NOWHERE\\OTHER", false, ""},
        {"drive-relative name, not there", "", "lib\\b", "C:OTHER", false, ""},
        {"dot-dot inside the name", "", "", "SUB\\..\\MAIN", false, "main.pas"},
    };
    for (const FindCase& c : cases) {
        FoundFile f = Find(c);
        if (*c.expected == '\0') {
            EXPECT_FALSE(f.found()) << c.what << ": found " << f.fullName;
        } else {
            // The comparison is exact, so the result must carry the spelling on disk and not that
            // of the request, and "SUB\..\MAIN" must come back with the ".." already resolved.
            EXPECT_EQ(f.fullName, dir.path(c.expected)) << c.what;
        }
    }
}

// Under a drive, a name with ".." is looked for from the drive's root ("D:\..\MAIN"),
// not from the current directory ("D:..\MAIN").
TEST_F(FindFileTest, DotDotUnderADriveStartsAtTheRoot) {
    // From sub, "..\MAIN" leads up to the main.pas of the scratch root. With "D:" in front the
    // same name must miss that file.
    std::filesystem::current_path(dir.path("sub"));
    EXPECT_EQ(Find({"", "", "", "..\\MAIN", false, ""}).fullName, dir.path("main.pas"));
    EXPECT_FALSE(Find({"", "D:", "", "..\\MAIN", false, ""}).found());
}

TEST_F(FindFileTest, ReturnsTheFilesDosStamp) {
    FoundFile f = Find({"", "", "", "MAIN", false, ""});
    ASSERT_TRUE(f.found());
    std::optional<DosStamp> stamp = FileDosStamp(dir.path("main.pas"));
    ASSERT_TRUE(stamp);
    EXPECT_EQ(f.date, stamp->date);
    EXPECT_EQ(f.time, stamp->time);
}

TEST_F(FindFileTest, LongPathsAreNotCut) {
    const std::string deep = std::string(70, 'd') + "/" + std::string(50, 'e');
    dir.write(deep + "/verylongname.pas");
    const std::string name = deep + "\\VERYLONGNAME";
    // FindCase holds bare pointers, so the long name lives in a variable of its own until the
    // search is done. It is 70 + 1 + 50 + 1 + 12 = 134 characters even without its extension.
    FindCase c{"long", "", "", name.c_str(), false, ""};
    FoundFile f = Find(c);
    EXPECT_EQ(f.fullName, dir.path(deep + "/verylongname.pas"));
}

TEST_F(FindFileTest, ADirectoryIsNotAFile) {
    // The directory has exactly the name that THING gets with the default extension, so only the
    // kind of the entry can rule it out.
    dir.mkdir("thing.pas");
    EXPECT_FALSE(Find({"", "", "", "THING", false, ""}).found());
}

// Asked to, the look that finds a file as written opens it: the descriptor is that file's.
// A file found in another case is found unopened; a directory or a FIFO of the name is no
// file, and is not waited on.
TEST_F(FindFileTest, TheLookThatFindsAFileCanOpenIt) {
    dir.mkdir("thing.pas");
    ASSERT_EQ(::mkfifo(dir.path("pipe.pas").c_str(), 0600), 0);
    struct OpenCase {
        const char* name;
        const char* expected;  // "" not found
        bool opened;
    };
    const OpenCase cases[] = {
        {"main.pas", "main.pas", true}, {"MAIN", "main.pas", false}, {"sub/inc.pas", "sub/inc.pas", true},
        {"THING", "", false},           {"pipe.pas", "", false},     {"NOPE", "", false},
    };
    for (const OpenCase& c : cases) {
        ParamBlock p{};
        int fd = 99;
        const FoundFile f = FindFile(p, c.name, "PAS", false, &fd);
        EXPECT_EQ(f.fullName, *c.expected ? dir.path(c.expected) : "") << c.name;
        EXPECT_EQ(fd >= 0, c.opened) << c.name;
        if (fd < 0) continue;
        struct stat opened, named;
        ASSERT_EQ(::fstat(fd, &opened), 0);
        ASSERT_EQ(::stat(f.fullName.c_str(), &named), 0);
        ASSERT_TRUE(f.seen);
        EXPECT_EQ(opened.st_ino, named.st_ino) << c.name;
        EXPECT_EQ(f.seen->st_ino, named.st_ino) << c.name;
        ::close(fd);
    }
}

}  // namespace
}  // namespace kaldo
