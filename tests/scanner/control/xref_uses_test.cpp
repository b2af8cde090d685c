/*
 * Runs whole scans of small Pascal programs to check how the units of a USES clause are resolved
 * through their XREF files. Sources go into a scratch directory, an XrefScan scans the main
 * program, and the tests then read the identifier table, the used unit list and the messages it
 * leaves behind. A unit that needs an XREF file of its own must go through WriteUnit before the
 * main program is scanned. Turning off the dataDirectoryXref hook takes the standard units' files
 * out of the search.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/scanner/control/xref_fixture.h"

namespace kaldo {
namespace {

using test::ScratchDir;
using test::WriteUnit;
using test::XrefScan;
namespace fs = std::filesystem;

// Line and mode must match in the same reference, so a use of another mode on that line does not
// count. The empty list that Refs gives for a nil entry yields false.
bool HasMode(const std::vector<std::pair<int, RefMode>>& refs, int line, RefMode mode) {
    for (const auto& r : refs)
        if (r.first == line && r.second == mode) return true;
    return false;
}

// The standard units' files come from the program's data directory (the test binary's
// own directory holds the build's copies).
TEST(StandardUnitsTest, StandardRoutinesAreRemoteProceduresOfTheirUnits) {
    ScratchDir dir;
    dir.write("main.pas",
              "program Main;\n"                      // 1
              "uses Crt, Dos;\n"                     // 2
              "var S: SearchRec;\n"                  // 3
              "begin\n"                              // 4
              "  WriteLn('x');\n"                    // 5
              "  ClrScr;\n"                          // 6
              "  Crt.ClrScr;\n"                      // 7
              "  FindFirst('*.*', AnyFile, S);\n"    // 8
              "  WriteLn(S.Name);\n"                 // 9
              "  System.WriteLn;\n"                  // 10
              "end.\n");
    XrefScan main;
    ASSERT_TRUE(main.Run("main.pas"));
    EXPECT_EQ(main.AllErrors(), 0);

    struct Expect {
        const char* name;
        const char* unit;
        std::vector<int> lines;
    } cases[] = {
        {"WRITELN", "SYSTEM", {5, 9, 10}},
        {"CLRSCR", "CRT", {6, 7}},
        {"FINDFIRST", "DOS", {8}},
    };
    for (const auto& c : cases) {
        const IdentEntry* e = main.Find(c.name);
        ASSERT_NE(e, nullptr) << c.name;
        EXPECT_EQ(e->identClass, IdentClass::Procedr) << c.name;
        EXPECT_EQ(main.OwnerName(e), c.unit) << c.name;
        // The main program declares none of these names, so a nonzero declaration line must have
        // come from the unit's XREF file.
        EXPECT_NE(e->declLine.line, 0) << c.name;
        std::vector<int> lines;
        for (const auto& r : XrefScan::Refs(e)) lines.push_back(r.first);
        EXPECT_EQ(lines, c.lines) << c.name;
    }
    // A call looks the same for value and VAR parameters, so this mode shows that the parameter
    // list of FindFirst was read along with its name.
    EXPECT_TRUE(HasMode(XrefScan::Refs(main.Find("S")), 8, RefMode::VarArgument));
    EXPECT_EQ(main.Find("NAME"), nullptr);  // S.Name resolved through SearchRec's fields
    EXPECT_EQ(main.Find("ANYFILE")->identClass, IdentClass::Constnt);

    std::vector<std::string> files;
    for (const UnitRecord* u = main.f.scan.run.UsedUnits; u != nullptr; u = u->next) {
        EXPECT_TRUE(u->loaded);
        EXPECT_FALSE(u->dateTimeText.empty());
        files.push_back(u->fileName.str());
    }
    // SYSTEM comes first although the USES clause does not name it; the others follow in the order
    // of the clause.
    EXPECT_EQ(files, (std::vector<std::string>{"SYSTEM.XRF", "CRT.XRF", "DOS.XRF"}));
}

TEST(StandardUnitsTest, AFileInTheCurrentDirectoryComesBeforeTheDataDirectory) {
    ScratchDir dir;
    // This Crt declares Beeper and no ClrScr, so the classes found below tell which file was read:
    // BEEPER is known only here, and CLRSCR stays undefined because the standard file was not
    // consulted as well.
    WriteUnit(dir, "crt.pas", "unit Crt;\ninterface\nprocedure Beeper;\nimplementation\nend.\n");
    dir.write("main.pas", "program Main;\nuses Crt;\nbegin\n  Beeper;\n  ClrScr;\nend.\n");
    XrefScan main;
    ASSERT_TRUE(main.Run("main.pas"));
    EXPECT_EQ(main.Find("BEEPER")->identClass, IdentClass::Procedr);
    EXPECT_EQ(main.Find("CLRSCR")->identClass, IdentClass::Undefnd);
}

class MissingXrefTest : public ::testing::Test {
protected:
    // No XREF file is written for either unit. The assignment to Alpha checks that a unit name
    // stays a unit even when it is used like a variable.
    MissingXrefTest() { dir.write("main.pas", "program Main;\nuses Alpha, Beta;\nbegin\n  Alpha := 1;\nend.\n"); }
    ScratchDir dir;
};

TEST_F(MissingXrefTest, EachMissingFileIsReportedAndWaitsForAKey) {
    XrefScan main("abc");
    main.f.scan.hooks.dataDirectoryXref = false;  // no SYSTEM file either
    ASSERT_TRUE(main.Run("main.pas"));
    // Three reports: one for SYSTEM, which is looked for without being named, then one each for
    // Alpha and Beta. None of them ends the scan, since Run returned true.
    EXPECT_EQ(main.Errors(26), 3);
    EXPECT_EQ(main.f.hc.con.BeepCount, 3);
    EXPECT_TRUE(main.f.saw("Unable to find XREF file SYSTEM."));
    EXPECT_TRUE(main.f.saw("Unable to find XREF file ALPHA.XRF. Press a key to continue."));
    EXPECT_TRUE(main.f.saw("Unable to find XREF file BETA.XRF. Press a key to continue."));
    EXPECT_EQ(main.f.hc.keys.Consumed(), 3u);  // one key per prompt
    // Both prompt rows are blank again once the last key has been taken.
    EXPECT_EQ(main.f.at(3, 15, 65), std::string(65, ' '));
    EXPECT_EQ(main.f.at(3, 16, 65), std::string(65, ' '));
    EXPECT_EQ(main.f.scan.run.UsedUnits, nullptr);  // nothing was read: the list is empty
    EXPECT_EQ(main.Find("ALPHA")->identClass, IdentClass::Unit);
    EXPECT_EQ(main.Find("BETA")->identClass, IdentClass::Unit);
}

TEST_F(MissingXrefTest, ReadXrefFileNoLooksForNothing) {
    XrefScan main("abc");
    main.params().readXrefFile = YesNoOpt::No;
    ASSERT_TRUE(main.Run("main.pas"));
    EXPECT_EQ(main.AllErrors(), 0);
    // The script still holds all its keys, which shows that no prompt was put up.
    EXPECT_EQ(main.f.hc.keys.Consumed(), 0u);
    EXPECT_EQ(main.f.hc.con.BeepCount, 0);
    EXPECT_EQ(main.f.scan.run.UsedUnits, nullptr);
    EXPECT_EQ(main.Find("WRITELN"), nullptr);
    // The unit names are still cross-referenced as units.
    const IdentEntry* alpha = main.Find("ALPHA");
    // Must stop the test on nil, as the next lines dereference the entry; the same holds for the
    // check before `front()`.
    ASSERT_NE(alpha, nullptr);
    EXPECT_EQ(alpha->identClass, IdentClass::Unit);
    ASSERT_FALSE(XrefScan::Refs(alpha).empty());
    EXPECT_EQ(XrefScan::Refs(alpha).front().first, 2);  // the USES clause
}

TEST(UnitFileNameTest, TheDirectiveNamesTheFileAndTheUnitNameGetsNoReference) {
    ScratchDir dir;
    WriteUnit(dir, "util.pas", "unit Util;\ninterface\nprocedure Tool;\nimplementation\nend.\n");
    dir.mkdir("lib");
    fs::rename(dir.path("UTIL.XRF"), dir.path("lib/UTILITY.XRF"));  // keeps its date and time
    // The directive differs from the unit name, so finding the file proves that the directive was
    // used. Its `.tpu` gives way to `.XRF`, its lower case still matches, and the record below
    // keeps the name without `lib/`.
    dir.write("main.pas", "program Main;\nuses {$U lib/utility.tpu} Util;\nbegin\n  Tool;\nend.\n");
    XrefScan main;
    ASSERT_TRUE(main.Run("main.pas"));
    EXPECT_EQ(main.AllErrors(), 0);
    EXPECT_EQ(main.OwnerName(main.Find("TOOL")), "UTIL");
    // SYSTEM heads the list, so the unit from the USES clause is the second record.
    const UnitRecord* util = main.f.scan.run.UsedUnits->next;
    ASSERT_NE(util, nullptr);
    EXPECT_EQ(util->fileName.view(), "UTILITY.XRF");
    // The name found is the reader's unit entry, which is never cross-referenced.
    const IdentEntry* name = main.Find("UTIL");
    ASSERT_NE(name, nullptr);
    EXPECT_TRUE(XrefScan::Refs(name).empty());
    EXPECT_EQ(name->declLine.line, 0);
}

// The cut is made at the last dot, so `A.B.C` gives `A.B`. A dot that starts the name, or one that
// belongs to a directory step such as `..\`, does not begin an extension.
TEST(UnitFileNameTest, TheNameIsCutBeforeItsExtension) {
    struct Case {
        const char* directive;
        const char* name;
    } cases[] = {
        {"MYUNIT.TPU", "MYUNIT"}, {"LIB\\MYUNIT.TPU", "LIB\\MYUNIT"}, {"MYUNIT", "MYUNIT"},
        {".HIDDEN", ".HIDDEN"},   {"..\\MYUNIT", "..\\MYUNIT"},       {"A.B.C", "A.B"},
        {"..", ".."},
    };
    for (const auto& c : cases) EXPECT_EQ(CutUnitFileName(c.directive), c.name) << c.directive;
}

TEST(UsedUnitListTest, AHeadingWithoutUsesGivesBackAnUnreadSystemRecord) {
    ScratchDir dir;
    // The file exists but cannot be read as XREF data, so the scan reports error 28 instead of the
    // not-found error 26. Its record must then leave the list, which ends up nil.
    dir.write("SYSTEM.XRF", "not an XREF file");
    dir.write("main.pas", "program Main;\nbegin\nend.\n");
    XrefScan main;
    main.f.scan.hooks.dataDirectoryXref = false;
    ASSERT_TRUE(main.Run("main.pas"));
    EXPECT_EQ(main.Errors(28), 1);
    EXPECT_EQ(main.f.scan.run.UsedUnits, nullptr);
}

}  // namespace
}  // namespace kaldo
