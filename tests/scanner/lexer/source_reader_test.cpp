#include "scanner/core/source_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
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
                      ReaderCase{"a\n\x1a" "b", {"a"}}, ReaderCase{"x\ry\n", {"x", "y"}},
                      ReaderCase{"x\r\ry\r", {"x", "", "y"}}, ReaderCase{"a\r\n\rb", {"a", "", "b"}},
                      ReaderCase{std::string(140, 'q') + "\r\nz", {std::string(140, 'q'), "z"}},
                      ReaderCase{std::string(MaxSourceLine + 9, 'q') + "\r\nz", {std::string(MaxSourceLine, 'q'), "z"}},
                      ReaderCase{std::string(MaxSourceLine, 'q') + "\r\n", {std::string(MaxSourceLine, 'q')}}));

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

// A CR alone ends a line as a CR LF does, also where the reader's 64 KiB pieces of a file
// meet: a line of filler ends just before, at or just after the first piece's last byte.
TEST(SourceLines, ACarriageReturnAloneEndsALine) {
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "kaldo_reader_cr.pas";
    for (std::size_t n = 65536 - 3; n <= 65536 + 1; ++n) {
        const std::string filler(1000, 'q');
        std::string text;
        while (text.size() + filler.size() + 1 < n) text += filler + "\n";
        const std::size_t last = n - text.size() - 1;  // the line whose CR is byte n - 1
        for (const char* rest : {"\rz\r\n", "\r\nz\r"}) {
            std::ofstream(path, std::ios::binary) << text + std::string(last, 'w') + rest;
            SourceReader r;
            ASSERT_TRUE(r.Open(path.string()));
            std::vector<std::string> lines;
            SourceLine line{};
            while (r.ReadLine(line)) lines.push_back(line.str());
            ASSERT_GE(lines.size(), 2u) << n;
            EXPECT_EQ(lines[lines.size() - 2], std::string(last, 'w')) << n << " " << rest;
            EXPECT_EQ(lines.back(), "z") << n;
        }
    }
    std::filesystem::remove(path);
}

// A text that is valid UTF-8 with non-ASCII characters is read as its characters in code
// page 437, one column each; any other text byte for byte. A character that code page 437
// lacks stands as Unmapped, and the reader keeps it for its column.
struct EncodingCase {
    const char* what;
    std::string text;
    std::string line;                  // the first line as read
    std::vector<char32_t> originals;   // by column, for each Unmapped in it
};

TEST(SourceLines, ReadInTheirEncoding) {
    const std::string U = std::string(1, Unmapped);
    const EncodingCase cases[] = {
        {"ASCII", "begin end.\n", "begin end.", {}},
        {"box drawing and accents", "{ \u2554\u2550\u2557 Caf\u00e9 }\r\n", "{ \xC9\xCD\xBB Caf\x82 }", {}},
        {"no-break space and sharp s", "'\u00a0\u00df'", "'\xFF\xE1'", {}},
        {"Cyrillic and an emoji", "{\u0416x\U0001F600}", "{" + U + "x" + U + "}", {U'\u0416', U'\U0001F600'}},
        // The glyphs of control bytes are not taken for them: the byte would act as one.
        {"smiley and house glyphs", "'\u263a\u2302'", "'" + U + U + "'", {U'\u263A', U'\u2302'}},
        {"code page 437 bytes", "{ \xC9\xCD\xBB Caf\x82 }", "{ \xC9\xCD\xBB Caf\x82 }", {}},
        {"UTF-8 then a stray byte", "\u00e9\n\xE9\n", "\xC3\xA9", {}},
        {"an overlong form", "\xC0\xAF", "\xC0\xAF", {}},
        {"a surrogate", "\xED\xA0\x80", "\xED\xA0\x80", {}},
        {"a character cut by the end", "a\xE2\x95", "a\xE2\x95", {}},
        {"a byte order mark", "\xEF\xBB\xBF{ \u00e9 }", "{ \x82 }", {}},
        {"a byte order mark in ASCII text", "\xEF\xBB\xBF" "begin", "begin", {}},
        {"a stray byte after a Ctrl-Z", "\u00e9\x1a\xFF", "\x82", {}},
    };
    for (const EncodingCase& c : cases) {
        SourceReader r;
        r.OpenMemory(c.text);
        SourceLine line{};
        ASSERT_TRUE(r.ReadLine(line)) << c.what;
        EXPECT_EQ(line.str(), c.line) << c.what;
        std::vector<char32_t> originals;
        for (std::size_t i = 0; i < line.size(); ++i)
            if (line[i] == Unmapped) originals.push_back(r.Originals() ? r.Originals()[i] : 0);
        EXPECT_EQ(originals, c.originals) << c.what;
        EXPECT_EQ(r.Originals() != nullptr, !c.originals.empty()) << c.what;
    }
}

// Characters count as columns: a line holds as many whatever their bytes, and what does
// not fit is counted.
TEST(SourceLines, Utf8LinesHoldCharacters) {
    std::string text;
    for (std::size_t i = 0; i < MaxSourceLine + 8; ++i) text += "\u2550";
    text += "\r\nz";
    SourceReader r;
    r.OpenMemory(text);
    SourceLine line{};
    ASSERT_TRUE(r.ReadLine(line));
    EXPECT_EQ(line.str(), std::string(MaxSourceLine, '\xCD'));
    EXPECT_EQ(r.Overflow(), 8u);
    ASSERT_TRUE(r.ReadLine(line));
    EXPECT_EQ(line.str(), "z");
    EXPECT_EQ(r.Overflow(), 0u);
}

// A file is checked whole before its first line is read: a character across the reader's
// buffer, and a byte that is not UTF-8 far into the file (the whole file is then bytes).
TEST(SourceLines, FilesAreCheckedWhole) {
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "kaldo_reader_utf8.pas";
    auto firstLines = [&](const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
        SourceReader r;
        EXPECT_TRUE(r.Open(path.string()));
        std::vector<std::string> lines;
        SourceLine line{};
        while (r.ReadLine(line)) lines.push_back(line.str());
        return lines;
    };
    std::string filler;
    while (filler.size() < 70000) filler += "{ filler line of ASCII text }\n";
    const std::string across = std::string(65535 - 1, ' ') + "\n" + "\u2550\u2550\n";
    auto lines = firstLines("\u00e9\n" + filler + "\u00e9\n");
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.front(), "\x82");
    EXPECT_EQ(lines.back(), "\x82");
    lines = firstLines(across);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "\xCD\xCD");
    lines = firstLines("\u00e9\n" + filler + "\xE9\n");
    EXPECT_EQ(lines.front(), "\xC3\xA9");
    EXPECT_EQ(lines.back(), "\xE9");
    std::filesystem::remove(path);
}

// A file that grows or shrinks between the look that found it and its reading is read
// whole as it is then, also where its old or new size meets the reader's 64 KiB pieces.
TEST(SourceLines, AFileChangedAfterItsLookIsReadAsItIsThen) {
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "kaldo_reader_change.pas";
    auto text = [](std::size_t size) {
        std::string t;
        for (std::size_t line = 0; t.size() < size; ++line) t += std::to_string(line) + " filler line\n";
        t.resize(size - 1);
        return t + "\n";
    };
    const std::pair<std::size_t, std::size_t> sizes[] = {
        {10, 100}, {100, 10}, {10, 70000}, {70000, 10}, {65536, 65537}, {65537, 65536}, {100, 65536}, {65536, 100},
    };
    for (const auto& [before, after] : sizes) {
        std::ofstream(path, std::ios::binary) << text(before);
        const int fd = ::open(path.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        struct stat seen;
        ASSERT_EQ(::fstat(fd, &seen), 0);
        std::ofstream(path, std::ios::binary) << text(after);  // the same file, rewritten
        SourceReader r;
        r.Open(fd, seen);
        std::string read;
        SourceLine line{};
        while (r.ReadLine(line)) read += line.str() + "\n";
        EXPECT_EQ(read, text(after)) << before << " then " << after;
    }
    std::filesystem::remove(path);
}

}  // namespace
}  // namespace kaldo
