/*
 * Tests the XREF files that carry a unit's identifiers from the scan that writes them to the scans
 * that use the unit. A unit is scanned with file creation on, then a program naming it in its uses
 * clause is scanned in the same scratch directory, and the entries, links and error counts of that
 * second scan are examined. Other tests touch, damage or block the file between the two steps,
 * load an include file's counterpart directly, or read through a cache shared by several scans.
 * The order matters throughout: a file has to exist before the scan that reads it.
 */
#include "scanner/symbols/xref_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <thread>
#include <utility>

#include "scanner/lexer/scan_idents.h"
#include "tests/scanner/control/xref_fixture.h"

namespace kaldo {
namespace {

using test::ScratchDir;
using test::Slurp;
using test::WriteUnit;
using test::XrefScan;
namespace fs = std::filesystem;

// The numbers at the right are source lines that the tests expect as declaration lines, so
// inserting a line here means changing the expected values as well.
constexpr std::string_view UtilUnit =
    "unit Util;\n"                                  // 1
    "interface\n"                                   // 2
    "type\n"                                        // 3
    "  TPoint = record X, Y: Integer end;\n"        // 4
    "  PNode = ^TNode;\n"                           // 5
    "  TNode = record Value: Integer; Next: PNode end;\n"  // 6
    "  TShape = object\n"                           // 7
    "    Origin: TPoint;\n"                         // 8
    "    procedure Move(DX, DY: Integer);\n"        // 9
    "    function Area: Real; virtual;\n"           // 10
    "  end;\n"                                      // 11
    "  TColor = (Red, Green);\n"                    // 12
    "const\n"                                       // 13
    "  Limit = 10;\n"                               // 14
    "var\n"                                         // 15
    "  Home: TPoint;\n"                             // 16
    "procedure Exchange(var A, B: Integer);\n"          // 17
    "function Dist(P: TPoint): Real;\n"             // 18
    "implementation\n"                              // 19
    "procedure Exchange(var A, B: Integer); begin end;\n"          // 20
    "function Dist(P: TPoint): Real; begin Dist := 0 end;\n"   // 21
    "procedure TShape.Move(DX, DY: Integer); begin end;\n"     // 22
    "function TShape.Area: Real; begin Area := 0 end;\n"       // 23
    "end.\n";                                       // 24

// Each statement exercises one kind of link into the unit: a field, a pointer's target, a method,
// a nested record, variable parameters, a constant and an enumeration value. Its line numbers are
// expected as reference lines.
constexpr std::string_view MainProgram =
    "program Main;\n"             // 1
    "uses Util;\n"                // 2
    "var\n"                       // 3
    "  P: TPoint;\n"              // 4
    "  N: TNode;\n"               // 5
    "  S: TShape;\n"              // 6
    "  I, J: Integer;\n"          // 7
    "  C: TColor;\n"              // 8
    "begin\n"                     // 9
    "  P.X := 1;\n"               // 10
    "  Home.Y := 2;\n"            // 11
    "  N.Next^.Value := 3;\n"     // 12
    "  S.Move(1, 2);\n"           // 13
    "  S.Origin.X := 5;\n"        // 14
    "  Exchange(I, J);\n"             // 15
    "  I := Limit;\n"             // 16
    "  C := Green;\n"             // 17
    "end.\n";                     // 18

// A line can hold several references to one identifier, so the whole list is searched for the pair
// of line and mode instead of stopping at the line's first entry.
bool HasMode(const std::vector<std::pair<int, RefMode>>& refs, int line, RefMode mode) {
    for (const auto& r : refs)
        if (r.first == line && r.second == mode) return true;
    return false;
}

class UnitXrefFileTest : public ::testing::Test {
protected:
    // Writes UTIL.XRF anew for every test, so a test may touch or damage it freely. The main
    // program is only stored here; each test scans it when its file is in the state wanted.
    UnitXrefFileTest() {
        xref = WriteUnit(dir, "util.pas", UtilUnit);
        dir.write("main.pas", MainProgram);
    }
    ScratchDir dir;
    std::string xref;
};

TEST_F(UnitXrefFileTest, WritesTheUnitsFileOwnerOnlyAndLeavesNothingElse) {
    ASSERT_EQ(xref, dir.path("UTIL.XRF"));
    struct stat st {};
    ASSERT_EQ(::stat(xref.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The file is a plain sequence of records of one size, headers included, so a remainder would
    // mean a partly written record.
    EXPECT_EQ(fs::file_size(xref) % IdentRecordSize, 0u);
    for (const auto& entry : fs::directory_iterator(dir.root()))
        EXPECT_TRUE(entry.path().filename() == "UTIL.XRF" || entry.path().extension() == ".pas") << entry.path();
    // The file's own date and time are its tag.
    const std::string bytes = Slurp(xref);
    // The unit header is the second record, after the general file header, and is copied out as
    // raw bytes of exactly one record.
    XrefUnitHeader unit;
    std::memcpy(&unit, bytes.data() + IdentRecordSize, IdentRecordSize);
    const DosStamp stamp = FileDosStamp(xref).value();
    EXPECT_EQ(unit.name.view(), "UTIL");
    EXPECT_EQ(unit.spelling.view(), "Util");
    // EXPECT_EQ takes its arguments by reference, so the header fields are first copied into plain
    // integers.
    EXPECT_EQ(std::uint16_t{unit.date}, stamp.date);
    EXPECT_EQ(std::uint16_t{unit.time}, stamp.time);
}

TEST_F(UnitXrefFileTest, AProgramUsingTheUnitSeesItsIdentifiersAsRemote) {
    XrefScan main;
    ASSERT_TRUE(main.Run("main.pas"));
    EXPECT_EQ(main.AllErrors(), 0);
    const Scan& scan = main.f.scan;

    // Declaration lines are those of the unit's interface: EXCHANGE is expected at 17, its heading
    // there, and not at 20, where its body stands. Reference lines are lines of the main program.
    struct Expect {
        const char* name;
        IdentClass cls;
        int declLine;
        int refLine;
    } cases[] = {
        {"EXCHANGE", IdentClass::Procedr, 17, 15}, {"HOME", IdentClass::Var, 16, 11},
        {"LIMIT", IdentClass::Constnt, 14, 16}, {"GREEN", IdentClass::ScalVal, 12, 17},
        {"TPOINT", IdentClass::Type, 4, 4},     {"TSHAPE", IdentClass::Type, 7, 6},
    };
    for (const auto& c : cases) {
        const IdentEntry* e = main.Find(c.name);
        ASSERT_NE(e, nullptr) << c.name;
        EXPECT_EQ(e->identClass, c.cls) << c.name;
        EXPECT_EQ(main.OwnerName(e), "UTIL") << c.name;
        EXPECT_NE(e->ownerUnit, scan.parse.CurrentUnit) << c.name;
        EXPECT_EQ(e->declLine.line, c.declLine) << c.name;
        EXPECT_EQ(RefFilter(scan, *e), RefRecording::Recorded) << c.name;
        EXPECT_TRUE(HasMode(XrefScan::Refs(e), c.refLine, RefMode::Use) ||
                    HasMode(XrefScan::Refs(e), c.refLine, RefMode::Assigned))
            << c.name;
    }
    // A remote identifier is not cross-referenced when only local ones are asked for.
    main.params().procScope = ScopeMode::Local;
    // The filter answers from the parameters as they are now, so changing the scope after the scan
    // turns Recorded into NotRecorded for the same entry.
    EXPECT_EQ(RefFilter(scan, *main.Find("EXCHANGE")), RefRecording::NotRecorded);

    // Fields, methods and parameters came along with their types and routines.
    EXPECT_EQ(XrefScan::Fields(main.Find("P")), "X,Y");
    EXPECT_EQ(XrefScan::Fields(main.Find("N")), "VALUE,NEXT");
    EXPECT_EQ(XrefScan::Fields(main.Find("S")), "ORIGIN,MOVE,AREA");
    // The type is reached through the variable's link and through the name table; both must lead
    // to one entry, not to two copies.
    EXPECT_EQ(main.Find("P")->typeEntry, main.Find("TPOINT"));
    const IdentEntry* swap = main.Find("EXCHANGE");
    ASSERT_NE(swap->firstParam, nullptr);
    EXPECT_EQ(swap->firstParam->identClass, IdentClass::VarParm);
    EXPECT_EQ(swap->firstParam->enclosingRoutine, swap);
    EXPECT_TRUE(HasMode(XrefScan::Refs(main.Find("I")), 15, RefMode::VarArgument));
    EXPECT_TRUE(HasMode(XrefScan::Refs(main.Find("J")), 15, RefMode::VarArgument));
    // Two steps from ORIGIN over MOVE reach AREA, the third member in declaration order.
    const IdentEntry* area = main.Find("S")->fields->nextField->nextField;
    EXPECT_EQ(area->identClass, IdentClass::MthdFnc);
    EXPECT_TRUE(area->isVirtual);
    // Every field name resolved: none became an undeclared identifier.
    for (const char* name : {"X", "Y", "VALUE", "NEXT", "MOVE", "ORIGIN"}) {
        const IdentEntry* e = main.Find(name);  // SYSTEM's Move is found as itself
        EXPECT_TRUE(e == nullptr || e->identClass != IdentClass::Undefnd) << name;
    }

    // The unit's file is listed.
    ASSERT_NE(scan.run.UsedUnits, nullptr);
    // The first record belongs to another unit, so UTIL stands second, in agreement with the unit
    // number 2 expected below.
    const UnitRecord* util = scan.run.UsedUnits->next;
    ASSERT_NE(util, nullptr);
    EXPECT_EQ(util->fileName.view(), "UTIL.XRF");
    EXPECT_TRUE(util->loaded);
    EXPECT_FALSE(util->dateTimeText.empty());
    EXPECT_TRUE(util->fromInterface);
    EXPECT_EQ(UsedUnitNumber(scan, util->unit), 2);
}

TEST_F(UnitXrefFileTest, ATouchedFileIsReportedAndStillRead) {
    // The tag inside the file still holds the old time. An hour is far more than the two-second
    // step of a DOS time, so the stamps surely differ.
    fs::last_write_time(xref, fs::last_write_time(xref) + std::chrono::hours(1));
    XrefScan main;
    ASSERT_TRUE(main.Run("main.pas"));
    EXPECT_EQ(main.Errors(27), 1);
    EXPECT_EQ(main.AllErrors(), 1);
    EXPECT_EQ(main.OwnerName(main.Find("EXCHANGE")), "UTIL");
    EXPECT_EQ(main.f.scan.tok.TokenKind, Token::Period);  // the scan went on to the end
}

TEST(UnitXrefDependencyTest, AChangedDependencyIsReportedAndItsLinksDropped) {
    ScratchDir dir;
    const std::string base = WriteUnit(dir, "base.pas",
                                       "unit Base;\ninterface\ntype TRec = record F: Integer end;\n"
                                       "implementation\nend.\n");
    // BASE has to be written first, because the scan of MID reads its file and records its stamp
    // as a dependency.
    WriteUnit(dir, "mid.pas", "unit Mid;\ninterface\nuses Base;\nvar R: TRec;\nimplementation\nend.\n");
    dir.write("prog.pas", "program Prog;\nuses Base, Mid;\nbegin\n  R.F := 1;\nend.\n");
    {
        XrefScan fresh;
        ASSERT_TRUE(fresh.Run("prog.pas"));
        EXPECT_EQ(fresh.AllErrors(), 0);
        EXPECT_EQ(XrefScan::Fields(fresh.Find("R")), "F");
        // R is declared in MID, but its field belongs to BASE: the link crosses from one XREF file
        // into another.
        EXPECT_EQ(fresh.OwnerName(fresh.Find("R")->fields), "BASE");
        // A field is reached through its record only, and R.F resolved, so no entry named F may
        // turn up on its own.
        EXPECT_EQ(fresh.Find("F"), nullptr);
    }
    // BASE.XRF rewritten later (here: touched): BASE's own tag and MID's record of it both fail.
    fs::last_write_time(base, fs::last_write_time(base) + std::chrono::hours(2));
    XrefScan stale;
    ASSERT_TRUE(stale.Run("prog.pas"));
    EXPECT_EQ(stale.Errors(27), 2);
    // MID itself is still entered, so R exists; only what it linked to in the changed file is
    // missing.
    ASSERT_NE(stale.Find("R"), nullptr);
    EXPECT_EQ(stale.Find("R")->fields, nullptr);  // record numbers of a changed file are not trusted
    EXPECT_EQ(stale.f.scan.tok.TokenKind, Token::Period);
}

// Damages applied to a good file; each must give error 28 and enter nothing.
struct Damage {
    const char* what;
    std::function<void(std::string&)> apply;
};

// Turns an identifier's record number into a byte offset. Numbers start at 1 and count after the
// header and dependency records, so with no dependencies record 1 lies at XrefHeaderRecords *
// IdentRecordSize.
std::size_t IdentOffset(const std::string& bytes, std::size_t record) {
    XrefHeaderRecord h;
    std::memcpy(&h, bytes.data(), IdentRecordSize);
    return (XrefHeaderRecords + h.dependencyCount + record - 1) * IdentRecordSize;
}

// The offset of the first identifier record whose slot at `slotOffset` holds a link.
std::size_t FirstLinked(const std::string& bytes, std::size_t slotOffset) {
    for (std::size_t r = 1; IdentOffset(bytes, r) < bytes.size(); ++r) {
        const std::size_t at = IdentOffset(bytes, r);
        if (bytes[at + slotOffset] != 0) return at;
    }
    // ADD_FAILURE marks the test failed but doesn't leave the function, so an offset still has to
    // be returned.
    ADD_FAILURE() << "no linked record";
    return IdentOffset(bytes, 1);
}

// Goes through EncodeXrefLink so that the slot itself is well formed and only the link's target is
// wrong.
void SetSlot(std::string& bytes, std::size_t at, XrefLink link) {
    const RecordSlot s = EncodeXrefLink(link);
    std::memcpy(bytes.data() + at, s.b, 4);
}

// Each damage is applied to a fresh copy of the good bytes, so the cases don't add up. The program
// is then scanned, and the file must be refused as a whole with a single error.
TEST_F(UnitXrefFileTest, DamagedFilesAreRefusedWithError28) {
    const std::string good = Slurp(xref);
    const std::size_t nextField = offsetof(IdentRecord, nextField);
    const Damage damages[] = {
        {"truncated", [](std::string& b) { b.resize(b.size() - 10); }},
        {"a record short", [](std::string& b) { b.resize(b.size() - IdentRecordSize); }},
        {"header only", [](std::string& b) { b.resize(IdentRecordSize); }},
        {"empty", [](std::string& b) { b.clear(); }},
        {"wrong signature", [](std::string& b) { b[1] = 'X'; }},
        {"unknown version", [](std::string& b) { b[30] = 9; }},
        {"link past the end",
         [&](std::string& b) { SetSlot(b, FirstLinked(b, nextField) + nextField, {0xFFFF, 0}); }},
        {"link to a missing dependency",
         [&](std::string& b) { SetSlot(b, FirstLinked(b, nextField) + nextField, {1, 200}); }},
        {"field list in a circle",
         [&](std::string& b) {
             const std::size_t at = FirstLinked(b, nextField);
             // The reverse of IdentOffset: the record's position in the file, less the headers and
             // the dependency count read from byte 34, plus 1. The first identifier record thus
             // gives 1. Dependency 0 in the link means this same file, so the record becomes its
             // own next field.
             const auto self = static_cast<std::uint16_t>((at / IdentRecordSize) - XrefHeaderRecords + 1 -
                                                          static_cast<std::uint8_t>(b[34]));
             SetSlot(b, at + nextField, {self, 0});
         }},
        {"class of a unit", [](std::string& b) { b[IdentOffset(b, 1) + 25] = 19; }},
        {"class out of range", [](std::string& b) { b[IdentOffset(b, 1) + 25] = 77; }},
        {"flag neither 0 nor 1", [](std::string& b) { b[IdentOffset(b, 1) + 90] = 2; }},
        {"name with a lower-case letter", [](std::string& b) { b[IdentOffset(b, 1) + 1] = 'a'; }},
        {"name length past its room", [](std::string& b) { b[IdentOffset(b, 1)] = 30; }},
        {"a pointer left in a slot", [](std::string& b) { b[IdentOffset(b, 1) + 21] = 1; }},
        {"counts that do not add up", [](std::string& b) { b[36] = static_cast<char>(b[36] + 1); }},
    };
    const fs::file_time_type stamp = fs::last_write_time(xref);
    for (const auto& d : damages) {
        std::string bytes = good;
        d.apply(bytes);
        {
            // The temporary stream is closed at the end of this statement, so its last write can't
            // change the time stamp set next.
            std::ofstream(xref, std::ios::binary | std::ios::trunc) << bytes;
        }
        fs::last_write_time(xref, stamp);  // only the contents are damaged
        XrefScan main;
        ASSERT_TRUE(main.Run("main.pas")) << d.what;
        EXPECT_EQ(main.Errors(28), 1) << d.what;
        // The program calls Exchange, so an entry exists even without the unit; its class tells
        // whether it came from the file or was made for an undeclared name.
        const IdentEntry* swap = main.Find("EXCHANGE");
        ASSERT_NE(swap, nullptr) << d.what;
        EXPECT_EQ(swap->identClass, IdentClass::Undefnd) << d.what;  // nothing was entered
        // Passes both when the unit has no record in the list and when it has one that isn't
        // marked as loaded.
        EXPECT_FALSE(main.f.scan.run.UsedUnits != nullptr && main.f.scan.run.UsedUnits->next != nullptr &&
                     main.f.scan.run.UsedUnits->next->loaded)
            << d.what;
    }
}

// Under Opt the answer comes from the keyboard: with "xy" the x is skipped and the y accepted, so
// both keys are consumed. Yes and No decide without a question and must consume none.
TEST(UnitXrefWriterTest, CreateXrefFileDecidesWhetherTheFileIsWritten) {
    struct Case {
        YesNoOpt create;
        const char* keys;
        bool written;
        bool asked;
    } cases[] = {
        {YesNoOpt::Yes, "", true, false},
        {YesNoOpt::No, "", false, false},
        {YesNoOpt::Opt, "xy", true, true},  // keys other than Y and N are passed over
        {YesNoOpt::Opt, "n", false, true},
    };
    for (const auto& c : cases) {
        // A new directory for each case, so a file written by an earlier one can't be mistaken for
        // this one's.
        ScratchDir dir;
        dir.write("util.pas", UtilUnit);
        XrefScan unit(c.keys);
        unit.params().createXrefFile = c.create;
        ASSERT_TRUE(unit.Run("util.pas"));
        EXPECT_EQ(fs::exists(dir.path("UTIL.XRF")), c.written) << static_cast<int>(c.create) << c.keys;
        EXPECT_EQ(unit.f.saw("Create the XREF file? <Y,N>: "), c.asked);
        EXPECT_EQ(unit.f.hc.keys.Consumed(), std::strlen(c.keys));
        if (c.asked) {
            // Thirty columns cover the 29 characters of the question and one cell more.
            EXPECT_EQ(unit.f.at(3, 15, 30), std::string(30, ' '));  // the question is blanked
        }
    }
}

TEST(UnitXrefWriterTest, AFailedWriteIsError29AndLeavesNoTemporaryFile) {
    ScratchDir dir;
    dir.write("util.pas", UtilUnit);
    // A file can't be renamed onto a directory, so the write fails at its very last step, when a
    // temporary file already exists.
    dir.mkdir("UTIL.XRF");  // the rename onto it fails
    XrefScan unit;
    unit.params().createXrefFile = YesNoOpt::Yes;
    ASSERT_TRUE(unit.Run("util.pas"));
    EXPECT_EQ(unit.Errors(29), 1);
    EXPECT_TRUE(fs::is_directory(dir.path("UTIL.XRF")));
    // The iterator leaves out the entries "." and "..", so a name with a leading dot would be a
    // leftover.
    for (const auto& entry : fs::directory_iterator(dir.root()))
        EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path();
}

TEST(UnitXrefWriterTest, ATextWithoutHeadingWritesAnIncludeXrefFileThatLoadsAsRemote) {
    ScratchDir dir;
    dir.write("incdefs.pas",
              "const IncMax = 5;\n"
              "type TItem = record Key: Integer end;\n"
              "procedure Bump(var V: Integer); begin end;\n");
    XrefScan text;
    text.params().createXrefFile = YesNoOpt::Yes;
    ASSERT_TRUE(text.Run("incdefs.pas"));
    ASSERT_TRUE(fs::exists(dir.path("incdefs.XRI")));

    XrefScan user;
    // This scan never calls Run, so the parse state and the predefined identifiers are set up by
    // hand before the file is loaded.
    user.f.scan.parse.Reset();
    EnterPredefined(user.f.scan);
    ASSERT_TRUE(LoadIncludeXref(user.f.scan, dir.path("incdefs.XRI")));
    const IdentEntry* bump = user.Find("BUMP");
    ASSERT_NE(bump, nullptr);
    EXPECT_EQ(bump->identClass, IdentClass::Procedr);
    EXPECT_EQ(bump->declLine.line, 3);
    EXPECT_EQ(user.OwnerName(bump), "INCDEFS");
    ASSERT_NE(bump->firstParam, nullptr);
    EXPECT_EQ(bump->firstParam->identClass, IdentClass::VarParm);
    EXPECT_EQ(XrefScan::Fields(user.Find("TITEM")), "KEY");
    EXPECT_EQ(user.Find("INCMAX")->identClass, IdentClass::Constnt);
    // The include XREF file is no unit: a unit search refuses it.
    UnitRecord record{};
    // The same file was accepted by LoadIncludeXref just above, so the refusal comes from its kind
    // and not from its contents.
    EXPECT_FALSE(LoadUnitXref(user.f.scan, dir.path("incdefs.XRI"), record));
    EXPECT_EQ(user.Errors(28), 1);
}

TEST(UnitXrefLinkTest, LinksRoundTripThroughTheirSlots) {
    // Covers both ends of each part: record 0 to 0xFFFF and dependency 0 to 255.
    const XrefLink links[] = {{0, 0}, {1, 0}, {0x1234, 7}, {0xFFFF, 255}};
    for (const XrefLink& l : links) {
        XrefLink back;
        ASSERT_TRUE(DecodeXrefLink(EncodeXrefLink(l), back));
        EXPECT_EQ(back.record, l.record);
        EXPECT_EQ(back.dependency, l.dependency);
    }
    XrefLink back;
    // Not every four bytes form a link: decoding reports failure for this slot, and the reader
    // needs that to refuse a damaged file.
    EXPECT_FALSE(DecodeXrefLink(RecordSlot{{1, 0, 0, 1}}, back));
}

// A batch run reads XREF files through one cache: what it gives is what reading the file
// gives, a file rewritten since is read again, and a damaged one is reported every time.
TEST(XrefFileCacheTest, GivesWhatTheFileHoldsNow) {
    ScratchDir dir;
    auto writeUnit = [&](std::string_view constant) {
        dir.write("util.pas", "unit Util;\ninterface\nconst " + std::string(constant) + " = 1;\nimplementation\nend.\n");
        // The writer isn't given the cache, so nothing tells the cache of the new file; it has to
        // notice the change from the file itself.
        XrefScan writer;
        writer.params().createXrefFile = YesNoOpt::Yes;
        ASSERT_TRUE(writer.Run("util.pas"));
        ASSERT_TRUE(fs::exists(dir.path("UTIL.XRF")));
    };
    dir.write("prog.pas", "program Prog;\nuses Util;\nbegin\nend.\n");
    XrefFileCache cache;
    auto owners = [&](std::string_view a, std::string_view b) {
        XrefScan user;
        user.f.scan.hooks.xrefFiles = &cache;
        // ASSERT_TRUE would not compile here, since it returns without a value and this lambda
        // returns a pair.
        EXPECT_TRUE(user.Run("prog.pas"));
        EXPECT_EQ(user.Errors(28), 0);
        // A name that isn't found yields an empty owner, so the pair shows which of the two
        // constants the scan saw.
        return std::make_pair(user.OwnerName(user.Find(a)), user.OwnerName(user.Find(b)));
    };
    writeUnit("First");
    // Only a file older than its time stamps' tick is kept.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    // The first round reads the file and the second can take it from the cache; both must give the
    // same answer.
    for (int run = 0; run < 2; ++run)
        EXPECT_EQ(owners("FIRST", "SECOND"), std::make_pair(std::string("UTIL"), std::string())) << run;

    writeUnit("Second");
    EXPECT_EQ(owners("FIRST", "SECOND"), std::make_pair(std::string(), std::string("UTIL")));

    dir.write("UTIL.XRF", std::string(2 * IdentRecordSize, 'x'));
    // Two rounds show that a refused file is neither kept as good nor passed over in silence the
    // next time.
    for (int run = 0; run < 2; ++run) {
        XrefScan user;
        user.f.scan.hooks.xrefFiles = &cache;
        user.Run("prog.pas");
        EXPECT_EQ(user.Errors(28), 1) << run;
    }
}

}  // namespace
}  // namespace kaldo
