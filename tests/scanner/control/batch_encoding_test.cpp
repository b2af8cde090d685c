// The listing's encoding: a source stored as UTF-8 and the same source in code page 437
// list alike, the listing goes out as UTF-8 or code page 437 as asked, and a character
// that code page 437 lacks comes back where it stood.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "console/cp437.h"
#include "tests/scanner/control/batch_fixture.h"

namespace kaldo {
namespace {

using test::ListFiles;
using test::Outcome;
using test::ScratchDir;
using test::Slurp;

const std::vector<std::string> Layout = {"-s", "createXrefFile=No", "-s", "blockDiagramming=Graphic",
                                         "-s", "crossReference=Comprehensive", "-o", "-"};

std::string Listing(const ScratchDir& dir, std::string_view encoding, const std::string& file) {
    std::vector<std::string> words = Layout;
    words.insert(words.end(), {"--encoding", std::string(encoding), file});
    const Outcome o = ListFiles(dir, words, 1);
    EXPECT_EQ(o.status, 0) << file << ": " << o.err;
    // The page header and footer name the folder the file was found in.
    std::string text = o.out;
    for (std::size_t at; (at = text.find(dir.root().string())) != std::string::npos;)
        text.replace(at, dir.root().string().size(), "<DIR>");
    // The file reference listing shows the files' own dates and times.
    static const std::regex stamp(R"([A-Z][a-z][a-z] [ 0-9][0-9], [0-9]{4} +[ 0-9][0-9]:[0-9][0-9]:[0-9][0-9] [AP]M)");
    return std::regex_replace(text, stamp, "<STAMP>");
}

// Code page 437 text as UTF-8, control bytes (line ends, form feeds) as they are.
std::string AsUtf8(std::string_view cp437) {
    std::string out;
    for (char c : cp437) {
        const Utf8Code& e = Cp437Utf8Table[static_cast<unsigned char>(c)];
        out.append(e.bytes, e.size);
    }
    return out;
}

// The fixture stored in `folder`, listed in a scratch directory of its own.
std::string FixtureListing(const char* folder, std::string_view encoding) {
    ScratchDir dir;
    const std::filesystem::path fixtures = std::filesystem::path(KALDO_SOURCE_DIR) / "tests/fixtures/pascal";
    std::filesystem::copy_file(fixtures / folder / "BOXES.PAS", dir.root() / "BOXES.PAS");
    return Listing(dir, encoding, "BOXES.PAS");
}

// The first line where two listings differ, or "".
std::string FirstDifference(const std::string& a, const std::string& b) {
    std::size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
    if (at == a.size() && at == b.size()) return {};
    const std::size_t from = a.rfind('\n', at) == std::string::npos ? 0 : a.rfind('\n', at) + 1;
    return a.substr(from, a.find('\n', at) - from) + " | " + b.substr(from, b.find('\n', at) - from);
}

TEST(ListingEncoding, Utf8AndCodePage437SourcesListAlike) {
    const std::string utf8Bytes = FixtureListing("utf8", "cp437");
    const std::string cp437Bytes = FixtureListing("cp437", "cp437");
    const std::string utf8Text = FixtureListing("utf8", "utf-8");
    const std::string cp437Text = FixtureListing("cp437", "utf-8");
    EXPECT_EQ(FirstDifference(utf8Bytes, cp437Bytes), "");
    EXPECT_EQ(FirstDifference(utf8Text, cp437Text), "");
    EXPECT_EQ(FirstDifference(cp437Text, AsUtf8(cp437Bytes)), "");
    // Characters count as columns: the lines hold them whole (a line of the source passes
    // 132 bytes), the diagram is drawn in line-drawing characters, and the right-hand
    // comments stay lined up.
    EXPECT_NE(utf8Text.find("Bottom = '\u2514" + [] {
        std::string s;
        for (int i = 0; i < 58; ++i) s += "\u2500";
        return s;
    }() + "\u2518';"), std::string::npos);
    EXPECT_NE(utf8Text.find("\u250C\u2500\u2500\u2500\u2500\u2500\u2500\u2500>BEGIN"), std::string::npos);
    EXPECT_NE(utf8Text.find("*) WriteLn(Sign);"), std::string::npos);
    const std::size_t name = utf8Text.find("'Caf\u00e9 Gr\u00f6\u00dfe \u00bd';      { right");
    const std::size_t sign = utf8Text.find("'\u00b1\u00b0\u00b2';               { lined");
    ASSERT_NE(name, std::string::npos);
    ASSERT_NE(sign, std::string::npos);
    EXPECT_EQ(utf8Text.find("Error"), std::string::npos);
}

// Characters that code page 437 lacks keep their column and come back unchanged in a
// UTF-8 listing (a "?" in a code page 437 one): in comments, strings, the cross-reference
// lines around them, and the report of an unknown symbol.
TEST(ListingEncoding, CharactersMissingFromCodePage437ComeBack) {
    ScratchDir dir;
    dir.write("U.PAS",
              "program U;\n"
              "const Hello = '\u041f\u0440\u0438\u0432\u0435\u0442 \u263a'; { \u20ac \U0001F600 end }\n"
              "begin\n"
              "  WriteLn(Hello) (* \u2554\u2550\u2557 \u0416 *)\n"
              "end.\n");
    dir.write("E.PAS", "program E;\nvar X: Integer;\nbegin\n  X := 1 \u0416 2 { \u00e9 }\nend.\n");
    const std::string text = Listing(dir, "utf-8", "U.PAS");
    EXPECT_NE(text.find("CONST Hello = '\u041f\u0440\u0438\u0432\u0435\u0442 \u263a'; { \u20ac \U0001F600 end }\r\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("WriteLn(Hello) (* \u2554\u2550\u2557 \u0416 *)\r\n"), std::string::npos);
    const std::string bytes = Listing(dir, "cp437", "U.PAS");
    EXPECT_NE(bytes.find("CONST Hello = '?????? ?'; { ? ? end }\r\n"), std::string::npos);
    EXPECT_NE(bytes.find("WriteLn(Hello) (* \xC9\xCD\xBB ? *)\r\n"), std::string::npos);
    EXPECT_EQ(bytes.find('\x1a'), std::string::npos);

    std::vector<std::string> words = Layout;
    words.insert(words.end(), {"--encoding", "utf-8", "E.PAS"});
    const Outcome o = ListFiles(dir, words, 1);
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.out.find("5:\"\u0416\" is an unknown symbol.\r\n"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("\"  X := 1 \u0416\"\r\n"), std::string::npos);
    EXPECT_NE(o.out.find("          ^5\r\n"), std::string::npos);
    // The message line has no room for the character: it says "?", never the stand-in.
    EXPECT_NE(o.err.find("Error 5:\"?\" is an unknown symbol."), std::string::npos) << o.err;
}

TEST(ListingEncoding, HypertextShowsEveryCharacter) {
    ScratchDir dir;
    dir.write("H.PAS", "program H;\n{ \u2554\u2550\u2557 Caf\u00e9 \u041f\u0440\u0438\u0432\u0435\u0442 }\nbegin\nend.\n");
    const Outcome o = ListFiles(dir, {"--html", "site", "-o", "*.LST", "H.PAS"}, 1);
    EXPECT_EQ(o.status, 0) << o.err;
    const std::string page = Slurp((dir.root() / "site" / "H.html").string());
    EXPECT_NE(page.find("{ \u2554\u2550\u2557 Caf\u00e9 \u041f\u0440\u0438\u0432\u0435\u0442 }"), std::string::npos);
}

TEST(ListingEncoding, OptionTakesTheTwoEncodings) {
    const std::pair<const char*, std::optional<ListingEncoding>> cases[] = {
        {"utf-8", ListingEncoding::Utf8}, {"UTF-8", ListingEncoding::Utf8}, {"cp437", ListingEncoding::Cp437},
        {"latin1", std::nullopt},         {"", std::nullopt},
    };
    for (const auto& [value, want] : cases) {
        const std::string word = std::string("--encoding=") + value;
        std::vector<std::string_view> args = {word, "A.PAS"};
        BatchOptions options;
        std::string error;
        EXPECT_EQ(ParseBatchArguments(args, options, error), want.has_value()) << value;
        if (want) {
            EXPECT_EQ(options.encoding, *want) << value;
        }
    }
    BatchOptions options;
    EXPECT_EQ(options.encoding, ListingEncoding::Locale);
}

}  // namespace
}  // namespace kaldo
