/*
 * Compares a text with a stored file and reports a mismatch as a diff of one region.
 * ExpectMatchesGoldenFile reads the file whole, returns quietly on equality, and otherwise either
 * rewrites it or fails, with UnifiedDiff describing the change. UnifiedDiff cuts both texts into
 * lines, trims what they share at both ends and prints the rest through AppendShown. The lines are
 * views into the caller's texts, which must outlive them.
 */
#include "tests/support/golden.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace kaldo::test {

namespace {

std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    // Empty text gives no lines, and a final LF adds no empty line: "a\nb\n" gives two.
    while (start < text.size()) {
        std::size_t nl = text.find('\n', start);
        if (nl == std::string_view::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, nl - start + 1));  // keeps the LF: a missing last LF shows
        start = nl + 1;
    }
    return lines;
}

void AppendShown(std::string& out, char mark, std::string_view line) {
    out.push_back(mark);
    for (char c : line) {
        if (c == '\r') out += "\\r";
        else if (c == '\n') continue;
        else out.push_back(c);
    }
    // SplitLines leaves only a text's last line without LF, so the note marks that case; testing
    // empty() first keeps back() valid.
    if (line.empty() || line.back() != '\n') out += "\\ (no newline at end)";
    out.push_back('\n');
}

bool UpdateRequested() {
    const char* v = std::getenv("KALDO_UPDATE_GOLDEN");
    return v != nullptr && std::string_view(v) == "1";
}

}  // namespace

std::string UnifiedDiff(std::string_view expected, std::string_view actual, int contextLines, int maxLines) {
    if (expected == actual) return {};
    auto a = SplitLines(expected);
    auto b = SplitLines(actual);
    // For "a\nb\nc\n" against "a\nx\nc\n", first becomes 1 and ta and tb stop at 2, leaving only b
    // and x as the region.
    std::size_t first = 0;
    while (first < a.size() && first < b.size() && a[first] == b[first]) ++first;
    // Common tail, not reaching back into the common head.
    std::size_t ta = a.size(), tb = b.size();
    while (ta > first && tb > first && a[ta - 1] == b[tb - 1]) --ta, --tb;

    // Clamping comes before the cast, since a negative int would turn into a huge size_t.
    auto ctx = static_cast<std::size_t>(std::max(contextLines, 0));
    auto cap = static_cast<std::size_t>(std::max(maxLines, 1));
    std::size_t from = first > ctx ? first - ctx : 0;
    std::size_t endA = std::min(ta, first + cap), endB = std::min(tb, first + cap);
    // Context follows only when the expected side is shown to its end; if it was cut, afterA
    // equals endA and the last loop prints nothing.
    std::size_t afterA = endA == ta ? std::min(a.size(), ta + ctx) : endA;

    std::string out = "--- expected\n+++ actual\n@@ first difference at line " + std::to_string(first + 1) +
                      " @@\n";
    for (std::size_t i = from; i < first; ++i) AppendShown(out, ' ', a[i]);
    for (std::size_t i = first; i < endA; ++i) AppendShown(out, '-', a[i]);
    if (endA < ta) out += "-... (" + std::to_string(ta - endA) + " more lines differ)\n";
    for (std::size_t i = first; i < endB; ++i) AppendShown(out, '+', b[i]);
    if (endB < tb) out += "+... (" + std::to_string(tb - endB) + " more lines differ)\n";
    for (std::size_t i = endA; i < afterA; ++i) AppendShown(out, ' ', a[i]);
    return out;
}

void ExpectMatchesGoldenFile(std::string_view actual, const std::string& goldenPath) {
    std::string expected;
    bool found = false;
    {
        // Binary mode keeps CR and LF bytes as stored, and the block closes the file before it may
        // be reopened for writing.
        std::ifstream in(goldenPath, std::ios::binary);
        if (in) {
            found = true;
            std::ostringstream ss;
            ss << in.rdbuf();
            expected = ss.str();
        }
    }
    // Without found, a missing file would pass for an empty actual, since expected is empty then
    // too.
    if (found && expected == actual) return;
    if (UpdateRequested()) {
        std::ofstream out(goldenPath, std::ios::binary | std::ios::trunc);
        out.write(actual.data(), static_cast<std::streamsize>(actual.size()));
        ASSERT_TRUE(out.good()) << "could not rewrite golden file " << goldenPath;
        // A rewrite still fails the test, so a run in update mode cannot pass unnoticed. For a new
        // file expected is empty and the diff shows only added lines.
        ADD_FAILURE() << "golden file rewritten (KALDO_UPDATE_GOLDEN=1): " << goldenPath
                      << "\nread every changed line before committing it:\n"
                      << UnifiedDiff(expected, actual);
        return;
    }
    if (!found) {
        ADD_FAILURE() << "golden file missing: " << goldenPath;
        return;
    }
    ADD_FAILURE() << "output differs from golden file " << goldenPath << "\n" << UnifiedDiff(expected, actual);
}

}  // namespace kaldo::test
