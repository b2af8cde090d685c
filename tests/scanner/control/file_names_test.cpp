/*
 * Checks how a directory is put in front of a name, how a path is split into parts, and how a
 * listing's name is made from the output setting. Each test sends a table of literal cases through
 * the function and prints the failing case's input, so a new form needs just a new row. The names
 * are text throughout: no test creates a file, and backslash, slash and drive colon are told apart
 * by spelling alone.
 */
#include "scanner/core/file_names.h"

#include <gtest/gtest.h>

namespace kaldo {
namespace {

struct PrefixCase {
    const char* dir;
    const char* name;
    bool fileSearch;
    const char* expected;
};

TEST(DirectoryPrefix, FollowsTheDriveRootAndDirectoryForms) {
    // A bare drive or a lone separator gets no backslash after it, so "D:" gives D:TEST.PAS. Other
    // directories are joined with a backslash even when they are written with slashes: src/pas
    // gives src/pas\MAIN.PAS.
    const PrefixCase cases[] = {
        {"", "MAIN.PAS", false, "MAIN.PAS"},
        {"D:", "TEST.PAS", false, "D:TEST.PAS"},
        {"\\", "TEST.PAS", false, "\\TEST.PAS"},
        {"/", "TEST.PAS", false, "/TEST.PAS"},
        {"C:\\SRC", "MAIN.PAS", false, "C:\\SRC\\MAIN.PAS"},
        {"src/pas", "MAIN.PAS", false, "src/pas\\MAIN.PAS"},
        {"C:\\SRC", "\\MAIN.PAS", false, "\\MAIN.PAS"},  // starts at the root: unchanged
        {"C:\\SRC", "/MAIN.PAS", false, "/MAIN.PAS"},
        {"C:\\SRC", "E:MAIN.PAS", false, "E:MAIN.PAS"},  // holds a drive: unchanged
        {"D:", "E:MAIN.PAS", false, "E:MAIN.PAS"},
        // ".." under a drive: the listing name keeps the drive form, the file search falls
        // to the directory form.
        {"D:", "..\\TEST.PAS", false, "D:..\\TEST.PAS"},
        {"D:", "..\\TEST.PAS", true, "D:\\..\\TEST.PAS"},
        {"\\", "..\\TEST.PAS", true, "\\\\..\\TEST.PAS"},
        {"C:\\SRC", "..\\TEST.PAS", true, "C:\\SRC\\..\\TEST.PAS"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DirectoryPrefix(c.dir, c.name, c.fileSearch), c.expected)
            << "dir=" << c.dir << " name=" << c.name << " search=" << c.fileSearch;
}

// The three parts put together give the path back: the directory keeps its last separator or
// colon, and the extension keeps its dot. In /home/u/my.proj/main.pas the dot of my.proj belongs
// to the directory, so the extension is .pas.
TEST(SplitName, TakesDirectoryNameAndExtensionOfTheLastComponent) {
    struct Case {
        const char* path;
        const char* dir;
        const char* name;
        const char* ext;
    } cases[] = {
        {"C:\\SRC\\MAIN.PAS", "C:\\SRC\\", "MAIN", ".PAS"},
        {"/home/u/my.proj/main.pas", "/home/u/my.proj/", "main", ".pas"},
        {"LST\\*.LIS", "LST\\", "*", ".LIS"},
        {"D:OUT", "D:", "OUT", ""},
        {"*", "", "*", ""},
        {"", "", "", ""},
    };
    for (const auto& c : cases) {
        NameParts p = SplitName(c.path);
        EXPECT_EQ(p.dir, c.dir) << c.path;
        EXPECT_EQ(p.name, c.name) << c.path;
        EXPECT_EQ(p.ext, c.ext) << c.path;
    }
}

// outputFile goes into both calls. LST\* becomes LST\MAIN.LST, with the input's name in the star's
// place and the default extension added, while *.LIS keeps its own extension.
TEST(ListingName, StarFormsAndExtensions) {
    struct Case {
        const char* outputFile;
        const char* expected;  // for input MAIN and sourceOutputExt LST
    } cases[] = {
        {"*", "MAIN.LST"},
        {"*.LIS", "MAIN.LIS"},
        {"LST\\*.LIS", "LST\\MAIN.LIS"},
        {"LST\\*", "LST\\MAIN.LST"},
        {"X*.L", "XMAIN.L"},
        {"OUT", "OUT.LST"},
        {"OUT.TXT", "OUT.TXT"},
        {"LST.D\\OUT", "LST.D\\OUT.LST"},  // a dot in a directory is no extension
    };
    for (const auto& c : cases)
        EXPECT_EQ(WithListingExtension(ListingBaseName(c.outputFile, "MAIN"), c.outputFile, "LST"), c.expected)
            << c.outputFile;
}

}  // namespace
}  // namespace kaldo
