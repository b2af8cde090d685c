// No source text is lost unseen: a line longer than 132 characters is scanned and listed
// whole, and the rest of the line after the final period is listed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/scanner/control/batch_fixture.h"

namespace kaldo {
namespace {

using test::ListFiles;
using test::Outcome;
using test::ScratchDir;

const std::vector<std::string> Bare = {"-s", "createXrefFile=No", "-s", "sourceHeader=Off", "-s", "headerMarkers=Off",
                                       "-s", "lexicalLevels=Off", "-s", "blockLevels=Off", "-s", "blockDiagramming=Off",
                                       "-s", "crossReference=Comprehensive", "-s", "xrefHeader=Off", "-o", "-", "--encoding",
                                       "cp437"};

Outcome List(const std::string& text, std::vector<std::string> more = {}) {
    ScratchDir dir;
    dir.write("L.PAS", text);
    std::vector<std::string> words = Bare;
    words.insert(words.end(), more.begin(), more.end());
    words.push_back("L.PAS");
    return ListFiles(dir, words, 1);
}

TEST(LongLines, AreScannedAndListedWhole) {
    const std::string comment = "(* " + std::string(180, '=') + " *)";
    const std::string line = "  X := 1; " + comment + " Y := 2; { " + std::string(100, 'z') + " }";
    ASSERT_GT(line.size(), 300u);
    const Outcome o = List("program L;\nvar X, Y: Integer;\nbegin\n" + line + "\nend.\n");
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.out.find("   4 " + line + "\r\n"), std::string::npos) << o.out;
    // Y is assigned after the comment that ends past column 132: it is cross-referenced.
    const std::size_t y = o.out.find("\r\nY ");
    ASSERT_NE(y, std::string::npos);
    EXPECT_NE(o.out.find("* 4", y), std::string::npos) << o.out.substr(y, 200);
}

TEST(LongLines, TextAfterTheFinalPeriodIsListed) {
    const Outcome o = List("program L;\nbegin\nend. { the end of L }   \n");
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.out.find("   3 END {# PROGRAM L #}. { the end of L }   \r\n"), std::string::npos) << o.out;
    // Unit and program alike, and a period that ends the last line lists as before.
    const Outcome u = List("unit L;\ninterface\nimplementation\nend.\n", {"-s", "autoCommenting=Off"});
    EXPECT_NE(u.out.find("   4 END.\r\n"), std::string::npos) << u.out;
}

}  // namespace
}  // namespace kaldo

namespace kaldo {
namespace {

// Identifiers are significant to 63 characters: two that differ after the 20th character
// are two entries, each listed and cross-referenced with its whole name; a longer name
// pushes its cross-reference line's columns right.
TEST(LongIdentifiers, DifferAfterTheTwentiethCharacter) {
    const Outcome o = List(
        "program Long_Identifier_Names_Kept;\n"
        "var Initialize_String_Table_A, Initialize_String_Table_B: Integer;\n"
        "procedure Initialize_String_Table_Of_Sixty_Three_Characters_Or_More_Than_That;\n"
        "begin Initialize_String_Table_B := 2 end;\n"
        "begin\n"
        "  Initialize_String_Table_A := 1;\n"
        "  Initialize_String_Table_Of_Sixty_Three_Characters_Or_More_Than_That\n"
        "end.\n",
        {"-s", "procTableList=On"});
    EXPECT_EQ(o.status, 0) << o.out;
    EXPECT_EQ(o.out.find("already declared"), std::string::npos);
    EXPECT_NE(o.out.find("   6   Initialize_String_Table_A := 1;\r\n"), std::string::npos) << o.out;
    const std::string sixtyThree = "INITIALIZE_STRING_TABLE_OF_SIXTY_THREE_CHARACTERS_OR_MORE_THAN_";
    const char* const entries[] = {
        "INITIALIZE_STRING_TABLE_A Var                           Integer  Declared on line     2\r\n   * 6 \r\n",
        "INITIALIZE_STRING_TABLE_B Var                           Integer  Declared on line     2\r\n   & 4 \r\n",
    };
    for (const char* e : entries) EXPECT_NE(o.out.find(e), std::string::npos) << e << "\n" << o.out;
    EXPECT_NE(o.out.find(sixtyThree + " Procedr                       Declared on line     3\r\n     7 \r\n"),
              std::string::npos)
        << o.out;
    EXPECT_NE(o.out.find("PROCEDURE " + sixtyThree), std::string::npos) << "the procedure map";
    // The automatic comment keeps its 20-character cut.
    EXPECT_NE(o.out.find("END {# PROCEDURE Initialize_String_Ta #};"), std::string::npos) << o.out;
}

}  // namespace
}  // namespace kaldo
