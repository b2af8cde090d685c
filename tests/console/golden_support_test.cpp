// The golden-file helper every listing test relies on.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/golden.h"

namespace kaldo {
namespace {

using test::ExpectMatchesGolden;
using test::UnifiedDiff;

// Writes a golden file named after the running test, so tests do not overwrite each other's. Call
// it only inside a test, since there is no current test info elsewhere. Binary mode keeps CR LF as
// given.
std::string TempGolden(const std::string& text) {
    std::string path = ::testing::TempDir() + "golden_" +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".lst";
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(UnifiedDiff, ShowsTheFirstDifferenceWithContext) {
    const std::string expected = "1\n2\n3\n4\n5\n6\n7\n8\n";
    const std::string actual = "1\n2\n3\n4\nfive\r\n6\n7\n8\n";
    EXPECT_EQ(UnifiedDiff(expected, actual, 2),
              "--- expected\n+++ actual\n@@ first difference at line 5 @@\n"
              " 3\n 4\n-5\n+five\\r\n 6\n 7\n");
    EXPECT_EQ(UnifiedDiff(expected, expected), "");
}

TEST(UnifiedDiff, MissingLastNewlineAndExtraLinesShow) {
    EXPECT_EQ(UnifiedDiff("a\nb\n", "a\nb", 1), "--- expected\n+++ actual\n@@ first difference at line 2 @@\n"
                                                 " a\n-b\n+b\\ (no newline at end)\n");
    // Lines with no partner appear as additions only, and the difference starts at the first of
    // them.
    EXPECT_EQ(UnifiedDiff("a\n", "a\nb\nc\n", 1),
              "--- expected\n+++ actual\n@@ first difference at line 2 @@\n a\n+b\n+c\n");
}

TEST(UnifiedDiff, LongDifferencesAreCut) {
    std::string a, b;
    for (int i = 0; i < 100; ++i) a += "x" + std::to_string(i) + "\n", b += "y" + std::to_string(i) + "\n";
    // The last argument limits the differing lines shown on each side: 100 differ, 5 are shown and
    // 95 are counted.
    const std::string diff = UnifiedDiff(a, b, 3, 5);
    EXPECT_NE(diff.find("-... (95 more lines differ)"), std::string::npos) << diff;
    EXPECT_NE(diff.find("+... (95 more lines differ)"), std::string::npos);
}

TEST(Golden, MatchPassesAndMismatchFailsWithTheDiff) {
    ::unsetenv("KALDO_UPDATE_GOLDEN");
    const std::string path = TempGolden("PROGRAM P;\r\nBEGIN\r\nEND.\r\n");
    ExpectMatchesGolden("PROGRAM P;\r\nBEGIN\r\nEND.\r\n", path);
    // This macro passes only when the statement raises exactly one non-fatal failure containing
    // the given text.
    EXPECT_NONFATAL_FAILURE(ExpectMatchesGolden("PROGRAM Q;\r\nBEGIN\r\nEND.\r\n", path), "+PROGRAM Q;\\r");
    EXPECT_EQ(ReadAll(path), "PROGRAM P;\r\nBEGIN\r\nEND.\r\n");  // never rewritten without the switch
    EXPECT_NONFATAL_FAILURE(ExpectMatchesGolden("x", path + ".missing"), "golden file missing");
}

TEST(Golden, UpdateSwitchRewritesAndStillReports) {
    const std::string path = TempGolden("old\n");
    ::setenv("KALDO_UPDATE_GOLDEN", "1", 1);
    // Rewriting still counts as a failure, so a run with the switch left on cannot pass unnoticed.
    EXPECT_NONFATAL_FAILURE(ExpectMatchesGolden("new\n", path), "golden file rewritten");
    ::unsetenv("KALDO_UPDATE_GOLDEN");
    EXPECT_EQ(ReadAll(path), "new\n");
    // With the switch off again, the rewritten file matches like any other.
    ExpectMatchesGolden("new\n", path);
    std::remove(path.c_str());
}

TEST(Golden, RelativePathsAreUnderTheSourceTree) {
    // A relative name is joined to the source directory set by the build, so the result does not
    // depend on where the tests are started.
    EXPECT_EQ(test::SourcePath("tests/x.lst"), std::string(KALDO_SOURCE_DIR) + "/tests/x.lst");
    EXPECT_EQ(test::SourcePath("/abs/x.lst"), "/abs/x.lst");
}

}  // namespace
}  // namespace kaldo
