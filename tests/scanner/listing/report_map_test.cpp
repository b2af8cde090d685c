// The procedure/function map, the file reference listing and the unit XREF file listing.
#include <gtest/gtest.h>

#include <string>

#include "scanner/listing/reports.h"
#include "tests/scanner/listing/xref_fixture.h"

namespace kaldo::test {
namespace {

const std::string MapHead =
    "\n  Procedure/Function Map:\n\n"
    "Page/Line#     Lv     Procedure/Function Name                        File #\n";
const std::string FilesHead =
    "\n  File Reference Listing\n\n"
    "File #     File Name                                  Date           Time\n";

// Text longer than n is returned whole; taking the larger of the two sizes keeps resize from
// cutting it.
std::string Pad(std::string s, std::size_t n) {
    s.resize(std::max(n, s.size()), ' ');
    return s;
}
// File names are padded to 50, but by no more than 45 blanks.
std::string FileName(std::string s) { return s + std::string(s.size() < 50 ? std::min<std::size_t>(50 - s.size(), 45) : 0, ' '); }

// A procedure A containing a function B, then a procedure C.
constexpr std::string_view NestedProgram =
    "program Map;\n"          // 1
    "procedure A;\n"          // 2
    "  function B: Integer;\n"  // 3
    "  begin\n"
    "    B := 1\n"
    "  end;\n"
    "begin\n"
    "end;\n"
    "procedure C;\n"          // 9
    "begin\n"
    "end;\n"
    "begin\n"
    "  A; C\n"
    "end.\n";

// The Lv column counts the program as 1, so A and C are 2 and B, inside A, is 3. The kind word
// starts 1, 3 and 6 blanks after the level, and FUNCTION is padded to the nine letters of
// PROCEDURE so that names at one depth line up.
TEST(ProcedureMap, RoutinesInBodyOrderIndentedByDepth) {
    XrefScan x;
    ASSERT_EQ(x.Parse(NestedProgram), 0);
    // File 0 is listed under this name. "MAP" would need 47 blanks to reach 50 but gets 45, the
    // most that the padding adds.
    x.scan.run.inputFile = "MAP";
    x.scan.incl.FileTable[0].dateTime = "Dec 21, 1990    9:05:06 AM";
    x.scan.page.XrefActive = true;  // the reports follow the cross-reference
    WriteProcedureMap(x.scan);
    // The listing is off: no page for the program, page 0 for every routine.
    EXPECT_EQ(x.Listing(), MapHead +                                                              //
                               Pad("    /    1      1 PROGRAM MAP", 70) + " 0\n" +    //
                               Pad("  0 /    2      2   PROCEDURE A", 70) + " 0\n" +           //
                               Pad("  0 /    3      3      FUNCTION  B", 70) + " 0\n" +        //
                               Pad("  0 /    9      2   PROCEDURE C", 70) + " 0\n" +           //
                               FilesHead + "   0    " + FileName("MAP") + "Dec 21, 1990    9:05:06 AM\n");
}

// A map built by hand: pages, include files and every kind word.
struct HandMap {
    XrefScan x;
    // The level given here is one less than the one printed: P1 is declared at level 1 and listed
    // as 2, because the program itself takes the first.
    IdentEntry* Routine(std::string_view name, IdentClass cls, std::uint16_t line, int level) {
        x.At(line, level);
        return x.Declare(name, cls, DataType::Undefnd);
    }
    // The node comes from the scan's own memory and is not linked yet; the caller hangs it into
    // the tree through firstChild or nextSibling.
    ProcMapNode* Node(IdentEntry* e, std::uint16_t page, std::uint8_t file) {
        ProcMapNode* n = x.scan.memory.New<ProcMapNode>();
        n->entry = e;
        n->page = page;
        n->fileNumber = file;
        return n;
    }
    HandMap() {
        // Program has to run first, since the next line already follows the root pointer
        // ProcMap[1].
        x.Program("PROG");
        x.scan.parse.ProcMap[1]->page = 1;
        IdentEntry* p1 = Routine("P1", IdentClass::Procedr, 5, 1);
        // Each flag puts one word before the kind: EXTERNAL for P1, VIRTUAL for M1 and INTERRUPT
        // for C1. F1 has no flag and shows the plain row.
        p1->isExternal = true;
        IdentEntry* f1 = Routine("F1", IdentClass::Functn, 8, 1);
        IdentEntry* m1 = Routine("M1", IdentClass::MthdPrc, 9, 2);
        m1->isVirtual = true;
        IdentEntry* c1 = Routine("C1", IdentClass::Cnstrct, 30, 1);
        c1->isInterrupt = true;
        ProcMapNode* root = x.scan.parse.ProcMap[1];
        root->entry->declLine = {1, 0};
        // The tree is the root with children P1, F1 and C1, and M1 below F1. The listing goes down
        // before it goes across, so M1 comes between F1 and C1.
        root->firstChild = Node(p1, 2, 0);
        root->firstChild->nextSibling = Node(f1, 3, 1);
        root->firstChild->nextSibling->firstChild = Node(m1, 3, 1);
        root->firstChild->nextSibling->nextSibling = Node(c1, 12, 2);
        FileTableEntry* t = x.scan.incl.FileTable;
        x.scan.run.inputFile = "PROG";
        t[0].dateTime = "Dec 21, 1990    9:05:06 AM";
        // The date texts are exactly 26 characters, with blanks in place of missing digits: "Dec
        // 1, 1990" is 12, then 3 blanks, then 11 for the time.
        t[1] = {"/src/LIB.INC", false, MakePStr<26>("Dec  1, 1990   10:00:00 AM")};
        t[2] = {"/src/OBJ.INC", false, MakePStr<26>("Dec  2, 1990   11:00:00 AM")};
        t[3] = {"/src/DECLS.INC", false, MakePStr<26>("Dec  3, 1990   12:00:00 AM")};
        // The table holds files 0 to 3, but no routine is placed in file 3, so the map must leave
        // that one out.
        x.scan.incl.CurrentFileNumber = 3;
        x.scan.page.XrefActive = true;
    }
};

TEST(ProcedureMap, PagesKindWordsAndIncludeFilesThatHoldRoutines) {
    const std::string expected =
        MapHead + Pad("  1 /    1      1 PROGRAM PROG", 70) + " 0\n" +
        Pad("  2 /    5      2   EXTERNAL PROCEDURE P1", 70) + " 0\n" +
        Pad("  3 /    8      2   FUNCTION  F1", 70) + " 1\n" +
        Pad("  3 /    9      3      VIRTUAL METHODPRC M1", 70) + " 1\n" +
        Pad(" 12 /   30      2   INTERRUPT CONSTRCTR C1", 70) + " 2\n" + FilesHead + "   0    " + FileName("PROG") +
        "Dec 21, 1990    9:05:06 AM\n" + "   1    " + FileName("/src/LIB.INC") + "Dec  1, 1990   10:00:00 AM\n" +
        "   2    " + FileName("/src/OBJ.INC") + "Dec  2, 1990   11:00:00 AM\n";
    // Extended line numbers keep the column 10 wide: the same text.
    for (LineNumberMode numbers : {LineNumberMode::Relative, LineNumberMode::Extended}) {
        // A new map for each mode keeps the text and the file marks of the first pass out of the
        // second.
        HandMap m;
        // With the source listing on, the program's own row shows its page 1; with the listing off
        // that column stays blank.
        m.x.scan.Params.sourceListing = SourceListingMode::Continuous;
        m.x.scan.Params.lineNumbers = numbers;
        WriteProcedureMap(m.x.scan);
        EXPECT_EQ(m.x.Listing(), expected);
        // Only files met while listing routines are marked, and file 3 has none.
        EXPECT_FALSE(m.x.scan.incl.FileTable[3].listedInMap);
    }
}

TEST(ProcedureMap, LongNamesAreNeverCut) {
    HandMap m;
    m.x.scan.Params.sourceListing = SourceListingMode::Continuous;
    // This name has 55 characters, more than the field of 50, and must still be followed by one
    // blank before the date.
    m.x.scan.incl.FileTable[1].name = "/a/very/long/directory/name/that/goes/on/and/on/LIB.INC";
    WriteProcedureMap(m.x.scan);
    EXPECT_NE(m.x.Listing().find("   1    /a/very/long/directory/name/that/goes/on/and/on/LIB.INC Dec  1, 1990"),
              std::string::npos);
    // A name one short of the field is padded to it; one that fills or passes it gets one blank.
    for (std::size_t length : {49u, 50u, 51u, 70u}) {
        HandMap f;
        f.x.scan.Params.sourceListing = SourceListingMode::Continuous;
        // The slash and "/LIB" make up the 5 characters taken off, so the whole name has exactly
        // the wanted length.
        const std::string name = "/" + std::string(length - 5, 'D') + "/LIB";
        f.x.scan.incl.FileTable[1].name = name;
        WriteProcedureMap(f.x.scan);
        // At 49 the padding itself gives one blank, and from 50 on the fixed one takes over, so
        // all four lengths end in a single blank. Searching for name, gap and date together also
        // shows that no letter was lost.
        const std::string gap = length < 50 ? std::string(50 - length, ' ') : " ";
        EXPECT_NE(f.x.Listing().find("   1    " + name + gap + "Dec  1, 1990"), std::string::npos) << length;
    }
}

// Many real programs start with USES or their declarations: their routines still make a map.
TEST(ProcedureMap, ASourceWithoutHeadingListsItsRoutinesUnderTheUndeclaredRoot) {
    XrefScan x;
    ASSERT_EQ(x.Parse(NestedProgram.substr(NestedProgram.find('\n') + 1)), 0);
    x.scan.run.inputFile = "MAP";
    x.scan.incl.FileTable[0].dateTime = "Dec 21, 1990    9:05:06 AM";
    x.scan.page.XrefActive = true;
    WriteProcedureMap(x.scan);
    EXPECT_EQ(x.Listing(), MapHead +                                                  //
                               Pad("                1 PROGRAM <Undeclared>", 70) + " 0\n" +  //
                               Pad("  0 /    1      2   PROCEDURE A", 70) + " 0\n" +         //
                               Pad("  0 /    2      3      FUNCTION  B", 70) + " 0\n" +      //
                               Pad("  0 /    8      2   PROCEDURE C", 70) + " 0\n" +         //
                               FilesHead + "   0    " + FileName("MAP") + "Dec 21, 1990    9:05:06 AM\n");

    HandMap none;  // a root without entry and no routines: the root line alone
    none.x.scan.parse.ProcMap[1]->entry = nullptr;
    // Without routines nothing refers to files 1 and 2, so only file 0, which holds the root,
    // remains in the file listing.
    none.x.scan.parse.ProcMap[1]->firstChild = nullptr;
    WriteProcedureMap(none.x.scan);
    EXPECT_EQ(none.x.Listing(), MapHead + Pad("                1 PROGRAM <Undeclared>", 70) + " 0\n" + FilesHead +
                                    "   0    " + FileName("PROG") + "Dec 21, 1990    9:05:06 AM\n");
}

TEST(UnitXrefList, OnlyFilesThatWereRead) {
    XrefScan x;
    x.scan.page.XrefActive = true;
    // With no units the heading is left out as well. As nothing is written here, the listing
    // checked at the end holds only the second call's text.
    WriteUnitXrefList(x.scan);
    EXPECT_EQ(x.Listing(), "");  // no unit XREF file at all

    UnitRecord* last = nullptr;
    // CRT.XRF has no date text, which marks a file that was not read, so it gets no row although
    // it stands between two that do.
    for (auto [name, when] : {std::pair<const char*, const char*>{"SYSTEM.XRF", "Dec  1, 1990    9:00:00 AM"},
                              {"CRT.XRF", ""},
                              {"A_UNIT_WITH_A_NAME_LONGER_THAN_FORTY_CHARS.XRF", "Dec  2, 1990    9:00:00 AM"}}) {
        // Records are appended in order: the first becomes the head UsedUnits, and each later one
        // is hung on the previous record's next.
        UnitRecord* u = x.scan.memory.New<UnitRecord>();
        u->fileName = name;
        u->dateTimeText = when;
        (last ? last->next : x.scan.run.UsedUnits) = u;
        last = u;
    }
    WriteUnitXrefList(x.scan);
    // Names here are cut, unlike in the file reference listing: the last has 46 characters and
    // keeps its first 40, losing "RS.XRF".
    EXPECT_EQ(x.Listing(), "\n  Unit XREF File Listing\n\n"
                           "   File Name                                 Date          Time\n" +
                               Pad("SYSTEM.XRF", 40) + " Dec  1, 1990    9:00:00 AM\n" +
                               std::string("A_UNIT_WITH_A_NAME_LONGER_THAN_FORTY_CHA") +
                               " Dec  2, 1990    9:00:00 AM\n");
}

}  // namespace
}  // namespace kaldo::test
