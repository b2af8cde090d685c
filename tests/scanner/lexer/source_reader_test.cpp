#include "scanner/core/source_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kaldo {
namespace {

std::vector<std::string> ReadAll(std::string_view text) {
    SourceReader r;
    r.OpenMemory(text);
    std::vector<std::string> lines;
    SourceLine line{};
    while (r.ReadLine(line)) lines.push_back(line.str());
    return lines;
}

struct ReaderCase {
    std::string text;
    std::vector<std::string> lines;
};

class SourceLines : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(SourceLines, SplitAsATextFile) { EXPECT_EQ(ReadAll(GetParam().text), GetParam().lines); }

INSTANTIATE_TEST_SUITE_P(
    Cases, SourceLines,
    ::testing::Values(ReaderCase{"", {}}, ReaderCase{"a\nb", {"a", "b"}}, ReaderCase{"a\r\nb\r\n", {"a", "b"}},
                      ReaderCase{"\n\n", {"", ""}}, ReaderCase{"a\x1a" "b\nc", {"a"}},
                      ReaderCase{"a\n\x1a" "b", {"a"}}, ReaderCase{"x\ry\n", {"x\ry"}},
                      ReaderCase{std::string(140, 'q') + "\r\nz", {std::string(132, 'q'), "z"}},
                      ReaderCase{std::string(132, 'q') + "\r\n", {std::string(132, 'q')}}));

// A line end or a Ctrl-Z at every place in and around the blocks the reader looks at
// together: the line stops there, and after a Ctrl-Z nothing more is read.
TEST(SourceLines, StopAtEveryPlace) {
    for (std::size_t n = 0; n <= 48; ++n) {
        const std::string before(n, 'q');
        EXPECT_EQ(ReadAll(before + "\nz\x1a\n"), (std::vector<std::string>{before, "z"})) << n;
        // A Ctrl-Z that begins the text leaves no line at all.
        EXPECT_EQ(ReadAll(before + "\x1a" + "z\n"), n == 0 ? std::vector<std::string>{} : std::vector<std::string>{before})
            << n;
        EXPECT_EQ(ReadAll(before + "\r\n" + before + "x"), (std::vector<std::string>{before, before + "x"})) << n;
    }
}

}  // namespace
}  // namespace kaldo
