// The 7.0 standard units and SYSTEM's 7.0 additions, read from the build's XREF files: a
// 5.5 source does not see the additions; a source of the later dialect sees them from its
// first later construct on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scanner/lexer/later_dialect.h"
#include "tests/scanner/control/xref_fixture.h"

namespace kaldo {
namespace {

using test::ScratchDir;
using test::XrefScan;

std::vector<int> Lines(const IdentEntry* e) {
    std::vector<int> lines;
    for (const auto& r : XrefScan::Refs(e)) lines.push_back(r.first);
    return lines;
}

// Low and Break are both used without any declaration the scan can see, and nothing in this source
// belongs to the later dialect.
TEST(LaterUnitsTest, A55SourceDoesNotSeeTheAdditions) {
    ScratchDir dir;
    dir.write("old.pas",
              "program Old;\n"               // 1
              "var I: Integer;\n"            // 2
              "begin\n"                      // 3
              "  I := Low;\n"                // 4: its own Low, from a unit not read
              "  if I = 0 then Break\n"      // 5
              "end.\n");
    XrefScan scan;
    ASSERT_TRUE(scan.Run("old.pas"));
    for (const char* name : {"LOW", "BREAK"}) {
        const IdentEntry* e = scan.Find(name);
        ASSERT_NE(e, nullptr) << name;
        // A name that is not declared still gets an entry, of class Undefnd and owned by the
        // program itself. Class and owner together tell it from SYSTEM's routine of the same name.
        EXPECT_EQ(e->identClass, IdentClass::Undefnd) << name;
        EXPECT_EQ(scan.OwnerName(e), "OLD") << name;
    }
}

TEST(LaterUnitsTest, ALaterSourceSeesTheAdditionsAndTheNewUnits) {
    ScratchDir dir;
    dir.write("new.pas",
              "program New;\n"                                             // 1
              "uses Strings, WinDos;\n"                                    // 2
              "var P: PChar; R: TSearchRec; A: array[1..3] of Integer;\n"  // 3
              "    I: Integer;\n"                                          // 4
              "begin\n"                                                    // 5
              "  for I := Low(A) to High(A) do\n"                          // 6
              "    if StrLen(P) = 0 then Break else Continue;\n"           // 7
              "  FindFirst(P, faAnyFile, R)\n"                             // 8
              "end.\n");
    XrefScan scan;
    ASSERT_TRUE(scan.Run("new.pas"));
    // Checked first, since one undeclared name would be counted here even if it is missing from
    // the table below.
    EXPECT_EQ(scan.AllErrors(), 0);
    struct Expect {
        const char* name;
        const char* unit;
        // Source lines counted from 1, as in the comments beside the text. The whole list is
        // compared, so a reference too many fails as well as one too few.
        std::vector<int> lines;
    } cases[] = {
        {"PCHAR", "SYSTEM", {3}},      {"LOW", "SYSTEM", {6}},    {"HIGH", "SYSTEM", {6}},
        {"BREAK", "SYSTEM", {7}},      {"CONTINUE", "SYSTEM", {7}}, {"STRLEN", "STRINGS", {7}},
        {"TSEARCHREC", "WINDOS", {3}}, {"FINDFIRST", "WINDOS", {8}}, {"FAANYFILE", "WINDOS", {8}},
    };
    for (const auto& c : cases) {
        const IdentEntry* e = scan.Find(c.name);
        ASSERT_NE(e, nullptr) << c.name;
        EXPECT_EQ(scan.OwnerName(e), c.unit) << c.name;
        EXPECT_EQ(Lines(e), c.lines) << c.name;
    }
}

// Every name the hiding knows is one that SYSTEM's file declares.
TEST(LaterUnitsTest, EveryHiddenNameIsInSystem) {
    ScratchDir dir;
    // The const parameter is a construct of the later dialect. It stands before the main block, so
    // the additions are visible by the time the generated statements name them.
    std::string text = "program Names;\nprocedure P(const X: Integer); begin end;\nbegin\n";
    // One assignment for each hidden name. X is not declared in the main block, which does no harm
    // here: the test looks at the owner of the names and does not ask for a scan without errors.
    for (std::string_view name : LaterSystemNames) text += "  X := " + std::string(name) + ";\n";
    text += "end.\n";
    dir.write("names.pas", text);
    XrefScan scan;
    ASSERT_TRUE(scan.Run("names.pas"));
    for (std::string_view name : LaterSystemNames) {
        const IdentEntry* e = scan.Find(name);
        // A null entry would mean that the scan recorded nothing under this name, and the owner
        // could not be read.
        ASSERT_NE(e, nullptr) << name;
        EXPECT_EQ(scan.OwnerName(e), "SYSTEM") << name;
    }
}

}  // namespace
}  // namespace kaldo
