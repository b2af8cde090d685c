#include "console/dos_path.h"
#include "console/folder_listing.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "dos_test_support.h"

namespace kaldo {
namespace {

using testing::ScopedCwd;
using testing::ScratchTree;

std::string Backslashed(std::string s) {
    for (char& c : s)
        if (c == '/') c = '\\';
    return s;
}

class DosNames : public ::testing::Test {
protected:
    DosNames() : cwd_(tree_.Root()) {
        tree_.File("main.pas");
        tree_.File("src/main.pas");
        tree_.File("src/Unit1.PAS");
        tree_.File("Data.txt");
        tree_.File("data.txt");
        tree_.File("sub");  // a file whose name differs only in case from the directory SUB
        tree_.File("SUB/inner.inc");
    }
    ScratchTree tree_;
    ScopedCwd cwd_;
};

TEST_F(DosNames, ResolveExistingFindsFilesWhateverTheirCase) {
    struct Case {
        std::string name;
        std::optional<std::string> host;
    };
    const Case cases[] = {
        {"MAIN.PAS", "main.pas"},
        {"main.pas", "main.pas"},
        {"SRC\\Main.Pas", "src/main.pas"},
        {"SRC/MAIN.PAS", "src/main.pas"},
        {"src\\UNIT1.pas", "src/Unit1.PAS"},
        {".\\SRC\\..\\MAIN.PAS", "./src/../main.pas"},
        {"C:MAIN.PAS", "main.pas"},
        {"sub\\INNER.INC", "SUB/inner.inc"},  // the file "sub" is passed over for the directory
        {"data.txt", "data.txt"},              // as written first
        {"DATA.TXT", "Data.txt"},              // several fits: the lowest by character codes
        {"MISSING.PAS", std::nullopt},
        {"SRC\\MISSING\\MAIN.PAS", std::nullopt},
        {"SRC", std::nullopt},                 // a directory is not a file
        {"SRC\\", std::nullopt},
        {"src\\.", std::nullopt},            // ends at a directory
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        struct stat seen {};
        EXPECT_EQ(ResolveExisting(c.name, false, &seen), c.host) << c.name;
        // What the search saw is the file it found, not one it passed over.
        struct stat found {};
        if (c.host) {
            ASSERT_EQ(::stat(c.host->c_str(), &found), 0) << *c.host;
            EXPECT_EQ(seen.st_ino, found.st_ino) << c.name;
            EXPECT_TRUE(S_ISREG(seen.st_mode)) << c.name;
        }
    }
}

// Folder listings are kept between searches: a folder that gains a file, or another folder
// put in its place with the same time stamp, is read again. Both ways of keeping them:
// through the system's change notices, and by the folder's time.
TEST(DosNameListings, FolderChangesAreSeen) {
    for (const bool follow : {true, false}) {
        FollowFolderChanges(follow);
        ScratchTree tree;
        ScopedCwd cwd(tree.Root());
        const timespec past = {1000000000, 0};  // 2001: a listing made now is kept
        auto stamp = [&](const std::string& rel) {
            const timespec times[2] = {past, past};
            ASSERT_EQ(::utimensat(AT_FDCWD, tree.Path(rel).c_str(), times, 0), 0);
        };
        tree.File("old/alpha.pas");
        stamp("old");
        EXPECT_EQ(ResolveExisting("OLD\\ALPHA.PAS"), "old/alpha.pas") << follow;
        EXPECT_EQ(ResolveExisting("OLD\\BETA.PAS"), std::nullopt) << follow;
        // The kept listing answers for names spelled as written too, either way.
        EXPECT_EQ(ResolveExisting("old\\beta.pas"), std::nullopt) << follow;
        EXPECT_EQ(ResolveExisting("old\\alpha.pas"), "old/alpha.pas") << follow;

        tree.File("old/beta.pas");  // the folder's time moves on
        EXPECT_EQ(ResolveExisting("old\\beta.pas"), "old/beta.pas") << follow;
        EXPECT_EQ(ResolveExisting("OLD\\BETA.PAS"), "old/beta.pas") << follow;
        std::filesystem::remove(tree.Path("old/alpha.pas"));
        EXPECT_EQ(ResolveExisting("old\\alpha.pas"), std::nullopt) << follow;

        stamp("old");
        EXPECT_EQ(ResolveExisting("OLD\\GAMMA.PAS"), std::nullopt) << follow;
        std::filesystem::rename(tree.Path("old"), tree.Path("gone"));
        tree.File("old/gamma.pas");
        stamp("old");  // the same time as the listing kept for the first folder
        EXPECT_EQ(ResolveExisting("OLD\\GAMMA.PAS"), "old/gamma.pas") << follow;
        EXPECT_EQ(ResolveExisting("OLD\\ALPHA.PAS"), std::nullopt) << follow;
    }
    FollowFolderChanges(true);
}

// A folder that keeps changing while its listing is kept: whether the listing follows the
// system's change notices or is read again when the folder's time moves on, every search
// sees the folder as it stands.
TEST(DosNameListings, SearchesSeeAFolderAsItStands) {
    for (const bool follow : {true, false}) {
        FollowFolderChanges(follow);
        ScratchTree tree;
        ScopedCwd cwd(tree.Root());
        auto resolve = [](const char* name) { return ResolveExisting(name); };
        tree.File("work/Alpha.pas");
        EXPECT_EQ(resolve("WORK\\ALPHA.PAS"), "work/Alpha.pas") << follow;
        EXPECT_EQ(resolve("WORK\\BETA.PAS"), std::nullopt) << follow;
        tree.File("work/beta.PAS");
        EXPECT_EQ(resolve("WORK\\BETA.PAS"), "work/beta.PAS") << follow;
        std::filesystem::rename(tree.Path("work/Alpha.pas"), tree.Path("work/gamma.pas"));
        EXPECT_EQ(resolve("WORK\\ALPHA.PAS"), std::nullopt) << follow;
        EXPECT_EQ(resolve("WORK\\GAMMA.PAS"), "work/gamma.pas") << follow;
        tree.File("work/Alpha.PAS");  // a second spelling: the lower by character codes wins
        tree.File("work/ALPHA.pas");
        EXPECT_EQ(resolve("WORK\\alpha.Pas"), "work/ALPHA.pas") << follow;
        std::filesystem::remove(tree.Path("work/ALPHA.pas"));
        EXPECT_EQ(resolve("WORK\\alpha.Pas"), "work/Alpha.PAS") << follow;
        std::filesystem::remove(tree.Path("work/beta.PAS"));
        EXPECT_EQ(resolve("WORK\\BETA.PAS"), std::nullopt) << follow;
        tree.File("work/Sub/Inner.inc");
        EXPECT_EQ(resolve("WORK\\SUB\\INNER.INC"), "work/Sub/Inner.inc") << follow;
        // Another folder put in its place, and the first moved back under another name.
        std::filesystem::rename(tree.Path("work"), tree.Path("moved"));
        tree.File("work/delta.pas");
        EXPECT_EQ(resolve("WORK\\GAMMA.PAS"), std::nullopt) << follow;
        EXPECT_EQ(resolve("WORK\\DELTA.PAS"), "work/delta.pas") << follow;
        EXPECT_EQ(resolve("MOVED\\GAMMA.PAS"), "moved/gamma.pas") << follow;
    }
    FollowFolderChanges(true);
}

// Where the changes come as notices, a folder that gains files between searches is read
// once, not at every search (a run writing its listings beside its sources).
TEST(DosNameListings, AFolderFollowedThroughItsChangesIsReadOnce) {
    ScratchTree tree;
    ScopedCwd cwd(tree.Root());
    tree.File("src/main.pas");
    ASSERT_EQ(ResolveExisting("SRC\\MAIN.PAS"), "src/main.pas");
    const std::size_t reads = FolderReads();
    for (int i = 0; i < 40; ++i) {
        tree.File("src/p" + std::to_string(i) + ".lst");
        EXPECT_EQ(ResolveExisting("SRC\\P" + std::to_string(i) + ".LST"), "src/p" + std::to_string(i) + ".lst");
        EXPECT_EQ(ResolveExisting("SRC\\SYSTEM.XRF"), std::nullopt);
    }
    EXPECT_EQ(FolderReads(), reads);
}

TEST_F(DosNames, ResolveExistingFindsDirectoriesWhenAsked) {
    EXPECT_EQ(ResolveExisting("SRC", true), "src");
    EXPECT_EQ(ResolveExisting("src\\", true), "src");
    EXPECT_EQ(ResolveExisting("SUB", true), "SUB");
    EXPECT_EQ(ResolveExisting("MAIN.PAS", true), std::nullopt);
    EXPECT_EQ(ResolveExisting("\\", true), "/");
    struct stat seen {}, src {};
    EXPECT_EQ(ResolveExisting("SRC\\.", true, &seen), "src/.");
    ASSERT_EQ(::stat("src", &src), 0);
    EXPECT_EQ(seen.st_ino, src.st_ino);
    EXPECT_EQ(ResolveExisting("SUB\\..", true), "SUB/..");
}

TEST_F(DosNames, AbsoluteNamesWithEitherSeparatorAndADrive) {
    std::string root = tree_.Root();
    EXPECT_EQ(ResolveExisting(root + "/SRC/MAIN.PAS"), root + "/src/main.pas");
    // The scratch directory itself is not upper-cased: only the components below it.
    EXPECT_EQ(ResolveExisting("C:" + Backslashed(root) + "\\SRC\\MAIN.PAS"), root + "/src/main.pas");
}

TEST_F(DosNames, LongPathsWork) {
    std::string rel;
    for (int i = 0; i < 12; ++i) rel += "directory_level_" + std::to_string(i) + "_with_a_long_name/";
    std::string file = tree_.File(rel + "deep.pas");
    ASSERT_GT(file.size(), 255u);
    std::string upper = rel;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(ResolveExisting(Backslashed(upper) + "DEEP.PAS"), rel + "deep.pas");
    EXPECT_EQ(ToHostPath(upper + "NEW.LST"), rel + "NEW.LST");
    EXPECT_EQ(ExpandFullPath(rel + "x"), tree_.Root() + "/" + rel + "x");
}

TEST_F(DosNames, ToHostPathMatchesExistingDirectoriesKeepsTheLastName) {
    struct Case {
        const char* name;
        const char* host;
    };
    const Case cases[] = {
        {"SRC\\NEW.LST", "src/NEW.LST"},
        {"SRC\\MAIN.PAS", "src/MAIN.PAS"},
        {"OUT.LST", "OUT.LST"},
        {"NOSUCH\\Src\\x.lst", "NOSUCH/Src/x.lst"},
        {"C:SRC/a.lst", "src/a.lst"},
        {"SRC\\NEWDIR\\", "src/NEWDIR/"},
        {"SUB\\..\\src\\x.lst", "SUB/../src/x.lst"},  // every folder as written
        {"SUB\\..\\src\\", "SUB/../src/"},
        {"sub\\..\\SRC\\x.lst", "SUB/../src/x.lst"},  // "sub" is a file: the folder SUB is meant
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(ToHostPath(c.name), c.host) << c.name;
}

TEST_F(DosNames, ExpandFullPathFoldsDotsAgainstTheCurrentDirectory) {
    std::string root = tree_.Root();
    struct Case {
        std::string name;
        std::string full;
    };
    const Case cases[] = {
        {"MAIN.PAS", root + "/MAIN.PAS"},
        {"a\\.\\b\\..\\c", root + "/a/c"},
        {"a//b", root + "/a/b"},
        {"SRC\\", root + "/SRC/"},
        {"", root},
        {".", root},
        {"..", std::filesystem::path(root).parent_path().string()},
        {"C:\\SRC\\*.PAS", "/SRC/*.PAS"},
        {"\\x\\..\\..\\..\\y", "/y"},
        {"\\", "/"},
        {"C:", root},
    };
    for (const Case& c : cases) EXPECT_EQ(ExpandFullPath(c.name), c.full) << c.name;
}

TEST(FileNameOf, NameAfterTheLastSeparator) {
    struct Case {
        const char* path;
        const char* name;
    };
    const Case cases[] = {
        {"C:\\SRC\\MAIN.PAS", "MAIN.PAS"},
        {"MAIN.PAS", "MAIN.PAS"},
        {"C:MAIN.PAS", "MAIN.PAS"},
        {"/home/u/src/main.pas", "main.pas"},
        {"a\\b/c.inc", "c.inc"},
        {"SRC\\", ""},
        {"", ""},
        {"/x/verylongname.pas", "verylongname"},
    };
    for (const Case& c : cases) EXPECT_EQ(FileNameOf(c.path), c.name) << c.path;
}

}  // namespace
}  // namespace kaldo
