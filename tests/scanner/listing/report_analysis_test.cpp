// The code analysis and totals.
#include <gtest/gtest.h>

#include <string>

#include "tests/scanner/listing/xref_fixture.h"

namespace kaldo::test {
namespace {

// Character counts in comments and in the whole program, with the text expected for their share.
struct PercentCase {
    std::uint32_t comment, program;
    const char* expected;
};

class CommentPercentage : public ::testing::TestWithParam<PercentCase> {};

// The text is right-aligned, so " 100.00" has one leading blank and "   0.00" three. The figure is
// rounded, not cut: 2 of 3 is 66.666... and gives 66.67. The pair 0 and 0 guards against a
// division by zero.
TEST_P(CommentPercentage, SevenWideTwoDecimals) {
    EXPECT_EQ(CommentPercentageText(GetParam().comment, GetParam().program).view(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Shares, CommentPercentage,
                         ::testing::Values(PercentCase{250, 1000, "  25.00"}, PercentCase{1, 3, "  33.33"},
                                           PercentCase{2, 3, "  66.67"}, PercentCase{1000, 1000, " 100.00"},
                                           PercentCase{0, 1000, "   0.00"},
                                           // Nothing read at all: shown as none commented.
                                           PercentCase{0, 0, "   0.00"}));

// Counters set by hand, as a run of 1000 characters with 250 in comments leaves them.
void SetCounters(XrefScan& x) {
    // The six statement counts all differ, so two rows exchanged in the report would be noticed.
    // The zero for WHILE checks that an empty statement row is still printed.
    StatementCounters& st = x.scan.parse.Statements;
    st.ifCount = 3;
    st.forCount = 2;
    st.caseCount = 1;
    st.whileCount = 0;
    st.repeatCount = 4;
    st.gotoCount = 10;
    x.scan.tok.commentChars = 250;
    x.scan.tok.programChars = 1000;
    x.scan.listing.ListedLineCount = 42;
    XrefState& s = x.scan.xref;
    // The figures agree with each other: the class counts 1 + 4 + 2 and the usage bands 1 + 3 + 2
    // + 1 both come to these 7 identifiers.
    s.XrefCount = 7;
    s.ClassCount[static_cast<int>(IdentClass::Label)] = 1;
    s.ClassCount[static_cast<int>(IdentClass::Var)] = 4;
    s.ClassCount[static_cast<int>(IdentClass::Procedr)] = 2;
    s.TypeCount[static_cast<int>(DataType::Undefnd)] = 3;  // not a data type of the totals
    s.TypeCount[static_cast<int>(DataType::Integer)] = 3;
    s.TypeCount[static_cast<int>(DataType::Record)] = 1;
    s.TypeCount[static_cast<int>(DataType::Procedr)] = 2;  // neither
    // Index 0 counts identifiers never referenced, and index n from 1 to 9 those referenced 5n - 4
    // to 5n times, so index 2 is 6 to 10. Index 10 takes everything from 46 up.
    s.UsageHistogram[0] = 1;
    s.UsageHistogram[1] = 3;
    s.UsageHistogram[2] = 2;
    s.UsageHistogram[10] = 1;
    x.scan.page.XrefActive = true;
}

// Builds the usage table that ends the report. The arguments are already padded to five
// characters. The seven bands between 11 and 45 are fixed at zero, so it fits only counters that
// leave those bands empty.
std::string Bands(const char* b0, const char* b1, const char* b2, const char* b10) {
    std::string out = "    Identifier usage count:\n";
    out += std::string(b0) + " identifiers referenced no times.\n";
    out += std::string(b1) + " identifiers referenced  1 to  5 times.\n";
    out += std::string(b2) + " identifiers referenced  6 to 10 times.\n";
    const char* ranges[] = {"11 to 15", "16 to 20", "21 to 25", "26 to 30", "31 to 35", "36 to 40", "41 to 45"};
    for (const char* r : ranges) out += std::string("    0 identifiers referenced ") + r + " times.\n";
    out += std::string(b10) + " identifiers referenced 46 or more times.\n";
    return out;
}

TEST(CodeAnalysis, LabelsWidthsAndTotals) {
    XrefScan x;
    // The count of printed source lines appears only when there is a source listing; the last test
    // shows the report without it.
    x.scan.Params.sourceListing = SourceListingMode::Continuous;
    SetCounters(x);
    WriteCodeAnalysis(x.scan);
    // Statement rows appear even at zero, but object classes and data types only when their count
    // is not. The two data types left out of the totals stay away although both were counted.
    // Class names are padded to seven characters, data type names are not.
    EXPECT_EQ(x.Listing(),
              "\n"
              "Code Analysis:\n"
              "   Structured Statements Count\n"
              "     IF Statements:         3\n"
              "     FOR Statements:        2\n"
              "     CASE Statements:       1\n"
              "     WHILE Statements:      0\n"
              "     REPEAT Statements:     4\n"
              "     GOTO Statements:      10\n"
              "\n"
              "  Commented Percentages\n"
              "     Comment Characters:       250\n"
              "     Program Characters:      1000\n"
              "     Comment Percentage:     25.00%\n"
              "\n"
              "     42 lines of source printed.\n"
              "\n"
              "      7 Identifiers cross referenced.\n"
              "\n"
              "      1 of object type Label  \n"
              "      4 of object type Var    \n"
              "      2 of object type Procedr\n"
              "\n"
              "      3 of data type Integer\n"
              "      1 of data type Record\n"
              "\n" +
                  Bands("    1", "    3", "    2", "    1"));
}

// Figures wider than their columns are written whole, pushing what follows to the right.
TEST(CodeAnalysis, WideFiguresAreWrittenWhole) {
    XrefScan x;
    x.scan.Params.sourceListing = SourceListingMode::Continuous;
    SetCounters(x);
    // Each figure here has more digits than its column. The usage figure, for one, has five
    // places, so 100000 moves its text one character to the right.
    x.scan.parse.Statements.ifCount = 65535;
    x.scan.listing.ListedLineCount = 1234567;
    x.scan.xref.UsageHistogram[10] = 100000;
    WriteCodeAnalysis(x.scan);
    const std::string out = x.Listing();
    // The line ends around each text make it match only a complete line. The FOR row is included
    // to show that a wide figure shifts its own row and leaves the next one in place.
    for (const char* line : {"\n     IF Statements:      65535\n", "\n     FOR Statements:        2\n",
                             "\n  1234567 lines of source printed.\n",
                             "\n100000 identifiers referenced 46 or more times.\n"})
        EXPECT_NE(out.find(line), std::string::npos) << line << out;
}

// The counters stay as a new scan has them. With no characters read the percentage is 0.00, and
// the usage table is still written.
TEST(CodeAnalysis, WithoutSourceListingOrCharacters) {
    XrefScan x;
    x.scan.Params.sourceListing = SourceListingMode::Off;
    x.scan.page.XrefActive = true;
    WriteCodeAnalysis(x.scan);
    const std::string out = x.Listing();
    EXPECT_EQ(out.find("lines of source printed"), std::string::npos);
    // The identifier count follows the percentage after a single empty line, so the printed-lines
    // row disappears together with its spacing. The class and type lists are empty but keep their
    // separating lines, which gives three empty lines before the usage table.
    EXPECT_NE(out.find("     Comment Percentage:      0.00%\n\n      0 Identifiers cross referenced.\n\n\n\n"
                       "    Identifier usage count:\n"),
              std::string::npos)
        << out;
}

}  // namespace
}  // namespace kaldo::test
