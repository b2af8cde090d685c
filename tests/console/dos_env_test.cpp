/*
 * Tests how a path list is taken apart and which environment source it comes from. TakeAll drains
 * a list entry by entry and keeps the empty ones, while WalkDirs goes through FirstPathDir and
 * NextPathDir, which skip them.
 */
#include "console/dos_env.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "dos_test_support.h"

namespace kaldo {
namespace {

using testing::ScopedEnv;

// The list is taken by value because TakePathEntry removes what it returns; the caller's list
// stays whole.
std::vector<std::string> TakeAll(PathList list) {
    std::vector<std::string> out;
    while (!list.Empty()) out.push_back(list.TakePathEntry());
    return out;
}

std::vector<std::string> WalkDirs(PathList fresh) {
    std::vector<std::string> out;
    PathList state;
    // An empty string ends the walk, which works only because empty entries are never handed out.
    for (std::string d = FirstPathDir(state, std::move(fresh)); !d.empty(); d = NextPathDir(state)) out.push_back(d);
    return out;
}

ParamBlock WithDosPath(std::string_view dosPath) {
    ParamBlock p;
    // Clears every field so that none is indeterminate. It has to come before the assignment,
    // which it would otherwise wipe out.
    std::memset(&p, 0, sizeof p);
    p.dosPath.assign(dosPath);
    return p;
}

TEST(PathList, TakePathEntrySplitsAtTheFirstSeparator) {
    struct Case {
        const char* list;
        char sep;
        std::vector<std::string> entries;
    };
    // An empty entry between two separators counts, but a single trailing separator adds none. The
    // last row shows that only the given separator splits: with ':' the drive colons cut the text
    // and ';' stays inside an entry.
    const Case cases[] = {
        {"", ';', {}},
        {"C:\\DOS", ';', {"C:\\DOS"}},
        {"C:\\DOS;C:\\TP", ';', {"C:\\DOS", "C:\\TP"}},
        {"C:\\DOS;;C:\\TP", ';', {"C:\\DOS", "", "C:\\TP"}},
        {"C:\\DOS;", ';', {"C:\\DOS"}},
        {"/usr/bin:/bin", ':', {"/usr/bin", "/bin"}},
        {"C:\\DOS;C:\\TP", ':', {"C", "\\DOS;C", "\\TP"}},
    };
    for (const Case& c : cases) EXPECT_EQ(TakeAll(PathList(c.list, c.sep)), c.entries) << c.list;
}

TEST(PathList, PathDirsPassOverEmptyEntriesAndEndEmpty) {
    EXPECT_EQ(WalkDirs(PathList("C:\\DOS;C:\\TP", ';')), (std::vector<std::string>{"C:\\DOS", "C:\\TP"}));
    EXPECT_EQ(WalkDirs(PathList(":/a::/b:", ':')), (std::vector<std::string>{"/a", "/b"}));
    EXPECT_TRUE(WalkDirs(PathList("", ':')).empty());

    PathList state;
    EXPECT_EQ(FirstPathDir(state, PathList("X;Y", ';')), "X");
    // The "Y" still waiting in state is dropped, so the next call reports the end, and goes on
    // doing so when repeated.
    EXPECT_EQ(FirstPathDir(state, PathList("Z", ';')), "Z") << "a new search starts over";
    EXPECT_EQ(NextPathDir(state), "");
    EXPECT_EQ(NextPathDir(state), "");
}

TEST(Environment, GetEnvGivesTheWholeValueOfThatVariableOnly) {
    // This name ends in "PATH", so a lookup that matched only the tail of a name could return
    // "/wrong" for PATH.
    ScopedEnv xpath("KALDO_TEST_XPATH", "/wrong");
    ScopedEnv comspec("KALDO_TEST_COMSPEC", "C:\\COMMAND.COM");
    ScopedEnv slashes("KALDO_TEST_DIRS", "/usr/local/bin:/usr/bin");
    ::unsetenv("KALDO_TEST_ABSENT");
    EXPECT_EQ(GetEnv("KALDO_TEST_COMSPEC"), "C:\\COMMAND.COM");
    EXPECT_EQ(GetEnv("KALDO_TEST_DIRS"), "/usr/local/bin:/usr/bin");
    EXPECT_EQ(GetEnv("KALDO_TEST_ABSENT"), "");
    EXPECT_EQ(GetEnv("PATH"), std::getenv("PATH") ? std::getenv("PATH") : "");
}

TEST(Environment, ScannerPrefersDosPathDriverTakesPath) {
    ScopedEnv path("PATH", "/usr/bin:/bin");
    EXPECT_EQ(WalkDirs(ScannerPathList(WithDosPath("C:\\DOS;C:\\TP"))),
              (std::vector<std::string>{"C:\\DOS", "C:\\TP"}));
    // An empty dosPath falls back to PATH, and the separator changes with the source: ';' for
    // dosPath, ':' for PATH.
    EXPECT_EQ(WalkDirs(ScannerPathList(WithDosPath(""))), (std::vector<std::string>{"/usr/bin", "/bin"}));
    EXPECT_EQ(WalkDirs(DriverPathList()), (std::vector<std::string>{"/usr/bin", "/bin"}));
}

TEST(Environment, NoPathGivesAnEmptyList) {
    std::optional<std::string> old;
    // The value is copied before unsetenv, which may invalidate the pointer from getenv. The
    // optional keeps an unset PATH apart from an empty one, so an unset one is not created at the
    // end.
    if (const char* p = std::getenv("PATH")) old = p;
    ::unsetenv("PATH");
    EXPECT_TRUE(DriverPathList().Empty());
    EXPECT_TRUE(ScannerPathList(WithDosPath("")).Empty());
    if (old) ::setenv("PATH", old->c_str(), 1);
}

}  // namespace
}  // namespace kaldo
