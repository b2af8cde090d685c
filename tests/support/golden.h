// Golden-file comparison for listings and other long texts.
#pragma once

#include <string>
#include <string_view>

namespace kaldo::test {

// Compares actual with the file at goldenPath (absolute) byte for byte. On a difference
// the test fails with a unified-style diff of the first differing lines. With
// KALDO_UPDATE_GOLDEN=1 in the environment the file is rewritten with actual instead
// (the test still notes it). Use that only after reading every changed line of the
// diff: a golden file holds the expected output worked out by hand, not whatever the
// program happens to write.
void ExpectMatchesGoldenFile(std::string_view actual, const std::string& goldenPath);

// A unified-style diff of two texts (lines split at LF, CR shown as "\r"): the first
// differing region with contextLines of context, at most maxLines lines of each side.
// Empty when the texts are equal.
std::string UnifiedDiff(std::string_view expected, std::string_view actual, int contextLines = 3,
                        int maxLines = 40);

#ifdef KALDO_SOURCE_DIR
// A path relative to the source tree (an absolute path is kept as it is).
inline std::string SourcePath(const std::string& path) {
    if (!path.empty() && path.front() == '/') return path;
    return std::string(KALDO_SOURCE_DIR) + "/" + path;
}

// As ExpectMatchesGoldenFile, with goldenPath relative to the source tree.
inline void ExpectMatchesGolden(std::string_view actual, const std::string& goldenPath) {
    ExpectMatchesGoldenFile(actual, SourcePath(goldenPath));
}
#endif

}  // namespace kaldo::test
