/*
 * Runs the directory search and the PATH search against real files in a scratch tree, with the
 * current directory moved into it so that relative masks apply there. Most tests turn the entries
 * found into path strings through Paths and compare the whole list, which checks selection,
 * spelling and order at once.
 */
#include "console/dos_dir.h"

#include <vector>

#include <gtest/gtest.h>

#include "console/dos_time.h"
#include "dos_test_support.h"

namespace kaldo {
namespace {

using testing::ScopedCwd;
using testing::ScopedEnv;
using testing::ScratchTree;

std::vector<std::string> Paths(const std::vector<DirEntry>& list) {
    std::vector<std::string> out;
    for (const DirEntry& e : list) out.push_back(BuildPath(e));
    return out;
}

using Names = std::vector<std::string>;

TEST(ReadDirectory, StarDotStarSortsByNameThenExtension) {
    ScratchTree tree;
    tree.File("B.PAS");
    tree.File("A.PAS");
    tree.File("A.INC");
    ScopedCwd cwd(tree.Root());
    EXPECT_EQ(Paths(ReadDirectory("*.*", Attr::AnyEntry)), (Names{"A.INC", "A.PAS", "B.PAS"}));
}

TEST(ReadDirectory, NamesCompareInUpperCase) {
    ScratchTree tree;
    tree.File("b.pas");
    tree.File("a.pas");
    tree.File("B.INC");
    tree.File("_x.pas");  // "_" sorts after the letters only once they are upper case
    ScopedCwd cwd(tree.Root());
    // "B.INC" and "b.pas" have equal names once in upper case, so INC goes before PAS. The entries
    // still show the spelling on disk.
    EXPECT_EQ(Paths(ReadDirectory("*.*", Attr::AnyEntry)), (Names{"a.pas", "B.INC", "b.pas", "_x.pas"}));
}

TEST(ReadDirectory, WildcardsMatchNameAndExtensionCaseInsensitively) {
    ScratchTree tree;
    for (const char* f : {"main.pas", "MAIN.BAK", "unit1.pas", "unit12.pas", "readme", "a.tar.gz", "notes.",
                          "mapmain.pas"})
        tree.File(f);
    ScopedCwd cwd(tree.Root());
    struct Case {
        const char* mask;
        Names found;
    };
    // "?" stands for exactly one character, so "UNIT?.PAS" leaves out unit12.pas, and a mask must
    // cover the whole name: "MAIN.PA" finds nothing. A "*" may also stand before other characters,
    // as in "M*N.*". The file "notes." comes back as "notes", since its extension is empty.
    const Case cases[] = {
        {"*.PAS", {"main.pas", "mapmain.pas", "unit1.pas", "unit12.pas"}},
        {"UNIT?.PAS", {"unit1.pas"}},
        {"*.*", {"a.tar.gz", "MAIN.BAK", "main.pas", "mapmain.pas", "notes", "readme", "unit1.pas", "unit12.pas"}},
        {"*", {"notes", "readme"}},  // no "." in the mask: names without an extension
        {"*.GZ", {"a.tar.gz"}},      // the extension is after the last "."
        {"A.TAR.*", {"a.tar.gz"}},
        {"M*N.*", {"MAIN.BAK", "main.pas", "mapmain.pas"}},
        {"*MAIN.PAS", {"main.pas", "mapmain.pas"}},
        {"README", {"readme"}},
        {"MAIN.P?S", {"main.pas"}},
        {"MAIN.PA", {}},
        {"?.PAS", {}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(Paths(ReadDirectory(c.mask, Attr::AnyEntry)), c.found) << c.mask;
}

TEST(ReadDirectory, SelectionDecidesFilesDirectoriesAndHiddenEntries) {
    ScratchTree tree;
    tree.File("main.pas");
    tree.File(".profile");
    // Mode 0444 takes away write permission, which is what shows up as the ReadOnly attribute
    // below.
    tree.File("locked.pas", "x", 0444);
    tree.Dir("OLD.SRC");
    tree.Dir("units");
    ScopedCwd cwd(tree.Root());

    std::vector<DirEntry> files = ReadDirectory("*.*", Attr::AnyEntry);
    // This stops the test on a wrong count, since the lines after it index into the list.
    ASSERT_EQ(Paths(files), (Names{"locked.pas", "main.pas"}));
    EXPECT_EQ(files[0].attr, Attr::Archive | Attr::ReadOnly);
    EXPECT_EQ(files[1].attr, Attr::Archive);

    std::vector<DirEntry> dirs = ReadDirectory("*.*", Attr::Directory);
    // A directory loses its extension in the listing, so "OLD.SRC" appears as "OLD" and only
    // hostPath still leads to it. The parent entry is listed, but "." is not.
    ASSERT_EQ(Paths(dirs), (Names{"..", "OLD", "units"}));
    EXPECT_EQ(dirs[0].attr, Attr::Directory);
    EXPECT_EQ(dirs[1].name, "OLD");
    EXPECT_EQ(dirs[1].ext, "");
    EXPECT_EQ(dirs[1].size, 0u);
    EXPECT_EQ(dirs[1].hostPath, "OLD.SRC") << "the host name stays reachable";

    // Hidden together with AnyEntry widens the selection: the ordinary files stay in the list. A
    // leading dot marks the hidden file and does not start an extension.
    std::vector<DirEntry> hidden = ReadDirectory("*.*", Attr::Hidden | Attr::AnyEntry);
    ASSERT_EQ(Paths(hidden), (Names{".profile", "locked.pas", "main.pas"}));
    EXPECT_EQ(hidden[0].attr, Attr::Hidden | Attr::Archive);
    EXPECT_EQ(hidden[0].ext, "");

    // Attribute bits take the entries that carry one of them and the same archive bit.
    EXPECT_EQ(Paths(ReadDirectory("*.*", Attr::ReadOnly | Attr::Archive)), (Names{"locked.pas"}));
}

TEST(ReadDirectory, RootHasNoParentEntry) {
    for (const DirEntry& e : ReadDirectory("/*.*", Attr::Directory)) EXPECT_NE(e.name, "..");
}

TEST(ReadDirectory, MaskDirectoryAndDriveAreKeptInTheEntry) {
    ScratchTree tree;
    tree.File("src/main.pas", "hello");
    ScopedCwd cwd(tree.Root());
    // The drive and directory stay as typed in the mask, while hostPath drops the drive and takes
    // the spelling on disk. BuildPath therefore gives a mixed form: typed directory, real file
    // name.
    std::vector<DirEntry> list = ReadDirectory("C:SRC\\*.PAS", Attr::AnyEntry);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].drive, "C");
    EXPECT_EQ(list[0].dir, "SRC\\");
    EXPECT_EQ(BuildPath(list[0]), "C:SRC\\main.pas");
    EXPECT_EQ(list[0].hostPath, "src/main.pas");
    EXPECT_EQ(list[0].size, 5u);
    // The file's time depends on when the test runs, so the expected stamp is read from the file
    // itself.
    std::optional<DosStamp> stamp = FileDosStamp("src/main.pas");
    ASSERT_TRUE(stamp);
    EXPECT_EQ(list[0].date, stamp->date);
    EXPECT_EQ(list[0].time, stamp->time);

    std::string abs = tree.Root() + "/SRC/*.PAS";
    ASSERT_EQ(ReadDirectory(abs, Attr::AnyEntry).size(), 1u);
    EXPECT_EQ(ReadDirectory(abs, Attr::AnyEntry)[0].hostPath, tree.Root() + "/src/main.pas");
    // A directory that does not exist and a mask with no name after the separator both give an
    // empty list.
    EXPECT_TRUE(ReadDirectory("NOSUCH\\*.*", Attr::AnyEntry).empty());
    EXPECT_TRUE(ReadDirectory("SRC\\", Attr::AnyEntry).empty());
}

TEST(FindOnPath, CurrentDirectoryThenPathInOrder) {
    ScratchTree tree;
    tree.File("work/here.db");
    tree.File("first/kaldo.db");
    tree.File("second/KALDO.DB");
    tree.File("second/only.hlp");
    tree.Dir("empty");
    // Only here.db lies in the current directory. Both first and second hold the database under
    // different spellings, so the result shows which PATH entry was searched first.
    ScopedCwd cwd(tree.Path("work"));
    // Empty entries and an entry ending with a separator.
    ScopedEnv path("PATH", "::" + tree.Path("empty") + "/:" + tree.Path("first") + "/:" + tree.Path("second"));

    // A file found in the current directory is returned with its full path, and an entry ending in
    // "/" adds no second slash. A name found nowhere gives an empty string.
    EXPECT_EQ(FindOnPath("HERE.DB"), tree.Path("work/here.db"));
    EXPECT_EQ(FindOnPath("KALDO.DB"), tree.Path("first/kaldo.db"));
    EXPECT_EQ(FindOnPath("ONLY.HLP"), tree.Path("second/only.hlp"));
    EXPECT_EQ(FindOnPath("NONE.HLP"), "");
}

}  // namespace
}  // namespace kaldo
