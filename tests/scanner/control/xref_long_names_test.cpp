// Unit XREF files keep whole identifier names (to 63 characters): long-name records after
// the identifier records. A file of the first format still reads, with its names as they
// were cut to 20 characters.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "scanner/symbols/xref_file.h"
#include "tests/scanner/control/xref_fixture.h"

namespace kaldo {
namespace {

using test::ScratchDir;
using test::Slurp;
using test::WriteUnit;
using test::XrefScan;
namespace fs = std::filesystem;

// Three of these names begin with the same 20 characters, Initialize_String_Ta, so a table that
// kept no more than 20 would merge them. Short fits in 20 and therefore gets no long-name record.
// The tests expect the numbered lines as declaration lines, so moving a declaration means changing
// the expected values too.
constexpr std::string_view LongUnit =
    "unit Longs;\n"                                                            // 1
    "interface\n"                                                              // 2
    "type\n"                                                                   // 3
    "  Table_Of_Strings_And_Their_Lengths = record\n"                          // 4
    "    Number_Of_Entries_In_The_Table, Short: Integer end;\n"                // 5
    "var\n"                                                                    // 6
    "  Initialize_String_Table_A, Initialize_String_Table_B: Integer;\n"      // 7
    "procedure Initialize_String_Table(Count_Of_Characters_Wanted: Integer);\n"  // 8
    "implementation\n"                                                         // 9
    "procedure Initialize_String_Table(Count_Of_Characters_Wanted: Integer); begin end;\n"
    "end.\n";

constexpr std::string_view LongProgram =
    "program P;\n"                                               // 1
    "uses Longs;\n"                                              // 2
    "var T: Table_Of_Strings_And_Their_Lengths;\n"              // 3
    "begin\n"                                                    // 4
    "  Initialize_String_Table_A := 1;\n"                        // 5
    "  Initialize_String_Table_B := 2;\n"                        // 6
    "  T.Number_Of_Entries_In_The_Table := 3;\n"                 // 7
    "  Initialize_String_Table(T.Short)\n"                       // 8
    "end.\n";

// Copies the bytes out, so the alignment of the string's buffer does not matter. The caller must
// pass at least IdentRecordSize bytes.
XrefHeaderRecord Header(const std::string& bytes) {
    XrefHeaderRecord h;
    std::memcpy(&h, bytes.data(), IdentRecordSize);
    return h;
}

void Rewrite(const std::string& path, const std::string& bytes) {
    const fs::file_time_type stamp = fs::last_write_time(path);
    // The temporary stream closes at the end of this statement, so the bytes are written before
    // the old time is put back. A stream still open could flush later and change the time again.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    fs::last_write_time(path, stamp);  // only the contents change
}

class LongNameXrefTest : public ::testing::Test {
protected:
    // Runs anew for each test, so one test may alter the XREF file without affecting the next. The
    // program is written but not scanned here, which lets a test change the XREF file first.
    LongNameXrefTest() {
        xref = WriteUnit(dir, "longs.pas", LongUnit);
        dir.write("p.pas", LongProgram);
    }
    ScratchDir dir;
    std::string xref;
};

TEST_F(LongNameXrefTest, WholeNamesRoundTrip) {
    const std::string bytes = Slurp(xref);
    const XrefHeaderRecord h = Header(bytes);
    EXPECT_EQ(h.version, 2);
    // The two variables, the procedure, its parameter, the record type and its long field.
    EXPECT_EQ(h.longNameCount, 6);
    // The records are all of one size, so the counts in the header must account for the whole
    // file, with nothing left over at the end.
    EXPECT_EQ(bytes.size(), (XrefHeaderRecords + h.dependencyCount + h.identCount + h.longNameCount) * IdentRecordSize);

    XrefScan main;
    ASSERT_TRUE(main.Run("p.pas"));
    EXPECT_EQ(main.AllErrors(), 0);
    const struct {
        const char* name;
        IdentClass cls;
        int declLine, refLine;
    } cases[] = {
        {"INITIALIZE_STRING_TABLE_A", IdentClass::Var, 7, 5},
        {"INITIALIZE_STRING_TABLE_B", IdentClass::Var, 7, 6},
        {"INITIALIZE_STRING_TABLE", IdentClass::Procedr, 8, 8},
        {"TABLE_OF_STRINGS_AND_THEIR_LENGTHS", IdentClass::Type, 4, 3},
    };
    for (const auto& c : cases) {
        const IdentEntry* e = main.Find(c.name);
        ASSERT_NE(e, nullptr) << c.name;
        EXPECT_EQ(e->identClass, c.cls) << c.name;
        EXPECT_EQ(main.OwnerName(e), "LONGS") << c.name;
        EXPECT_EQ(e->declLine.line, c.declLine) << c.name;
        bool seen = false;
        // One reference on the expected line is enough; its mode and any further references are
        // not compared.
        for (const auto& r : XrefScan::Refs(e)) seen = seen || r.first == c.refLine;
        EXPECT_TRUE(seen) << c.name;
    }
    EXPECT_NE(main.Find("INITIALIZE_STRING_TABLE_A"), main.Find("INITIALIZE_STRING_TABLE_B"));
    // T is a variable of the program, but its field list comes from the unit's record type. It
    // must keep the declaration order and mix a long name with a short one.
    EXPECT_EQ(XrefScan::Fields(main.Find("T")), "NUMBER_OF_ENTRIES_IN_THE_TABLE,SHORT");
    const IdentEntry* init = main.Find("INITIALIZE_STRING_TABLE");
    // The loop above has already asserted that this entry exists, so only the parameter needs a
    // check before it is dereferenced.
    ASSERT_NE(init->firstParam, nullptr);
    EXPECT_EQ(init->firstParam->name.view(), "COUNT_OF_CHARACTERS_WANTED");
}

// A file of the first format: the same records without the long-name records. Its names
// hold 20 characters (the three that begin alike are one name there): a longer identifier
// of the program does not find its cut name, one written with those 20 characters does.
TEST_F(LongNameXrefTest, AFileOfTheFirstFormatGivesNamesCutTo20) {
    std::string bytes = Slurp(xref);
    const XrefHeaderRecord h = Header(bytes);
    // The long-name records come last, so cutting the file after the identifier records removes
    // just them.
    bytes.resize((XrefHeaderRecords + h.dependencyCount + h.identCount) * IdentRecordSize);
    bytes[30] = 1;  // version
    // These two bytes hold the long-name count. It was 6 and must become 0 to agree with the
    // shortened file.
    bytes[38] = bytes[39] = 0;
    Rewrite(xref, bytes);
    dir.write("old.pas", "program Old;\nuses Longs;\nbegin\n  Initialize_String_Ta := 1;\n  Initialize_String_Table_B := 2\nend.\n");
    XrefScan main;
    ASSERT_TRUE(main.Run("old.pas"));
    EXPECT_EQ(main.Errors(28), 0);
    const IdentEntry* cut = main.Find("INITIALIZE_STRING_TA");
    ASSERT_NE(cut, nullptr);
    // Three records now share this name, two variables and a procedure, and the test leaves open
    // which of them the lookup returns.
    EXPECT_TRUE(cut->identClass == IdentClass::Var || cut->identClass == IdentClass::Procedr);
    EXPECT_EQ(main.OwnerName(cut), "LONGS");
    // The 25-character name does not match the cut one, so the program gets an entry of its own,
    // of class Undefnd.
    const IdentEntry* whole = main.Find("INITIALIZE_STRING_TABLE_B");
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->identClass, IdentClass::Undefnd);
}

TEST_F(LongNameXrefTest, DamagedLongNameRecordsAreRefusedWithError28) {
    const std::string good = Slurp(xref);
    const XrefHeaderRecord h = Header(good);
    // Byte offset of the first long-name record. The damages below treat its bytes 0 and 1 as the
    // record number, byte 2 as the name's length and the bytes from 3 on as the name.
    const std::size_t first = (XrefHeaderRecords + h.dependencyCount + h.identCount) * IdentRecordSize;
    const struct {
        const char* what;
        // Each damage breaks one rule. Q occurs in none of the six names, so that edit is sure to
        // change the text. The swap exchanges the low bytes of two neighbouring record numbers.
        // Raising the count makes it 7 where 6 records exist. A name of 63 characters would end at
        // byte 65, so byte 80 lies beyond any name.
        std::function<void(std::string&)> apply;
    } damages[] = {
        {"a name that does not continue its record's", [&](std::string& b) { b[first + 3] = 'Q'; }},
        {"a name of 20 characters", [&](std::string& b) { b[first + 2] = 20; }},
        {"a record number past the end", [&](std::string& b) { b[first] = b[first + 1] = '\xFF'; }},
        {"records out of order", [&](std::string& b) { std::swap(b[first], b[first + IdentRecordSize]); }},
        {"a count past the records", [&](std::string& b) { b[38] = static_cast<char>(b[38] + 1); }},
        {"bytes left in the unused part", [&](std::string& b) { b[first + 80] = 1; }},
    };
    for (const auto& d : damages) {
        // Starts from the good bytes each time, so that one damage is tested alone.
        std::string bytes = good;
        d.apply(bytes);
        Rewrite(xref, bytes);
        XrefScan main;
        // A refused XREF file is an ordinary error and not a fatal one: the scan still reaches its
        // end and reports error 28 once.
        ASSERT_TRUE(main.Run("p.pas")) << d.what;
        EXPECT_EQ(main.Errors(28), 1) << d.what;
        const IdentEntry* e = main.Find("INITIALIZE_STRING_TABLE_A");
        ASSERT_NE(e, nullptr) << d.what;
        // One bad record rejects the whole file, so this name stays undefined whichever record was
        // damaged.
        EXPECT_EQ(e->identClass, IdentClass::Undefnd) << d.what;
    }
}

}  // namespace
}  // namespace kaldo
