#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/scanner/parser/decl_fixture.h"

namespace kaldo::test {
namespace {

std::string ReadFixture(const std::string& name) {
    std::ifstream in(std::string(KALDO_SOURCE_DIR) + "/tests/fixtures/pascal/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every valid fixture parses to its end without a source error, in every cross-reference
// mode (Procedural and Off release each routine's locals as its scope closes). JOBS.PAS
// and CONSTEXP.PAS name fields of record types whose units' XREF files are not read here.
class ValidFixtures : public ::testing::TestWithParam<const char*> {};

TEST_P(ValidFixtures, ParseWithoutError) {
    const std::string source = ReadFixture(GetParam());
    ASSERT_FALSE(source.empty()) << GetParam();
    for (CrossRefMode mode : {CrossRefMode::Comprehensive, CrossRefMode::Procedural, CrossRefMode::Off}) {
        ParsedText t;
        t.scan.Params.crossReference = mode;
        EXPECT_EQ(t.Parse(source), 0) << GetParam() << " in mode " << static_cast<int>(mode);
        EXPECT_EQ(t.scan.parse.LexicalLevel, 1) << GetParam();
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, ValidFixtures,
                         ::testing::Values("BANNER.PAS", "CLOCK.PAS", "CONDS.PAS", "CONSTEXP.PAS", "DRAWING.PAS",
                                           "GEOMETRY.PAS", "JOBS.PAS", "KEYHOOK.PAS", "LEDGER.PAS", "LOWLEVEL.PAS",
                                           "NESTING.PAS", "QUEUEU.PAS", "SHAPES.PAS", "SORTS.PAS", "WORDS.PAS"));

TEST(BrokenFixtures, MissingSemicolonAfterAVariable) {
    ParsedText t;
    EXPECT_EQ(t.Parse(ReadFixture("bad/NOSEMI.PAS")), 13);
}

}  // namespace
}  // namespace kaldo::test
