/*
 * Checks how FIELD=VALUE text reaches the bytes of a ParamBlock and whether the table that names
 * the fields agrees with the record layout. The table-driven tests give ApplySetting a fresh
 * default record for each case, then look the field up with FindField and read it back through
 * Stored, or compare the whole record after a refusal. Stored takes offset and width from the
 * table itself, so the last two tests pin that table separately: one against literal offsets, one
 * against the list of names. Texts and marks are read through the struct members instead.
 */
#include "params/field_table.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <set>
#include <string>

#include "params/defaults.h"

namespace kaldo {
namespace {

// Reads a numeric field from the raw record, using only the table's offset and width. One-byte
// fields come back unsigned, so linesPerPage=255 reads as 255 and not -1. Other widths are taken
// as a two-byte integer, so a text or mark field gives no useful number here.
int Stored(const ParamBlock& p, const FieldInfo& f) {
    const std::uint8_t* at = RecordBytes(p) + f.offset;
    if (f.width == 1) return at[0];
    // The low byte comes first: F8 00 gives 248. The cast to int16_t restores the sign, so FE FF
    // combines to 0xFFFE and reads as -2.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(at[0] | (at[1] << 8)));
}

// The field name is given apart from the setting because the setting may spell it in another case
// or put blanks around it.
struct Good {
    const char* setting;
    const char* field;
    int stored;
};

// The number behind a label belongs to its field, not to the word: Off is 2 for sourceListing but
// 1 for codeFormatting, and Yes is 0 for readXrefFile but 1 for cgaSnow. Names and labels match in
// any case, blanks around them are dropped, and a plain number is accepted in place of a label.
TEST(ApplySetting, StoresNumbersAndLabels) {
    const Good cases[] = {
        {"sourceListing=Procedural", "sourceListing", 1},
        {"SOURCELISTING= off ", "sourceListing", 2},
        {"sourceListing=0", "sourceListing", 0},
        {"codeFormatting=Off", "codeFormatting", 1},
        {"reserveWordCase=as is", "reserveWordCase", 3},
        {"reservedWordEmbolding=Dbl&ULn", "reservedWordEmbolding", 2},
        {"reservedWordEmbolding=ULine", "reservedWordEmbolding", 1},
        {"lineNumbers=Relative", "lineNumbers", 1},
        {"blockDiagramming=Graphic", "blockDiagramming", 1},
        {"crossReference=Comprehensive", "crossReference", 0},
        {"crossReference=procedural", "crossReference", 1},
        {"labelScope=LclPvt", "labelScope", 4},
        {"procScope=Remote", "procScope", 1},
        {"typeRefs=Unused", "typeRefs", 1},
        {"variableRefs=All", "variableRefs", 2},
        {"createXrefFile=Opt", "createXrefFile", 2},
        {"readXrefFile=Yes", "readXrefFile", 0},
        {"printerPort=LPT2", "printerPort", 1},
        {"printerPort=com2", "printerPort", 4},
        {"cgaSnow=Yes", "cgaSnow", 1},
        {"cgaSnow=No", "cgaSnow", 0},
        {"mainForeground=Yellw", "mainForeground", 14},
        {"mainForeground=red", "mainForeground", 4},
        {"textBackground=LGray", "textBackground", 7},
        {"borderColour=0", "borderColour", 0},
        {"detailLevel=3", "detailLevel", 3},
        {"activeColumn=20", "activeColumn", 20},
        {"activeColumn=+126", "activeColumn", 126},
        {"linesPerPage=255", "linesPerPage", 255},
        {"printerColumnWidth=248", "printerColumnWidth", 248},
        {"leftMargin=20", "leftMargin", 20},
        {" xrefHeaderLineCount =5", "xrefHeaderLineCount", 5},
    };
    for (const Good& c : cases) {
        ParamBlock p = DefaultParamBlock();
        std::string error;
        EXPECT_TRUE(ApplySetting(p, c.setting, error)) << c.setting << ": " << error;
        const FieldInfo* f = FindField(c.field);
        // This must be an ASSERT because the next line dereferences f. A failure ends the whole
        // test, while a failed EXPECT lets the remaining cases run.
        ASSERT_NE(f, nullptr) << c.field;
        EXPECT_EQ(Stored(p, *f), c.stored) << c.setting;
    }
}

// The settings build up on one record, so each check reads the field that was just set.
TEST(ApplySetting, StoresTextsAndMarks) {
    ParamBlock p = DefaultParamBlock();
    std::string error;
    ASSERT_TRUE(ApplySetting(p, "dosPath=C:\\TP;C:\\UNITS", error)) << error;
    EXPECT_EQ(p.dosPath.view(), "C:\\TP;C:\\UNITS");
    // Only the first equals sign separates name from value. A text keeps its blanks at both ends,
    // unlike a label such as " off ".
    ASSERT_TRUE(ApplySetting(p, "inputFile= spaced = kept ", error)) << error;
    EXPECT_EQ(p.inputFile.view(), " spaced = kept ");
    // An empty value clears a text field, although a numeric field refuses it as not a number.
    ASSERT_TRUE(ApplySetting(p, "outputFile=", error)) << error;
    EXPECT_TRUE(p.outputFile.empty());
    ASSERT_TRUE(ApplySetting(p, "sourceinputext=pas", error)) << error;
    EXPECT_EQ(p.sourceInputExt.view(), "pas");
    // The suffix counts from one, so .2 is array element 1. Seventy-five characters fill the line
    // exactly.
    ASSERT_TRUE(ApplySetting(p, "sourceHeaderLines.2=" + std::string(75, '-'), error)) << error;
    EXPECT_EQ(p.sourceHeaderLines[1].view(), std::string(75, '-'));
    ASSERT_TRUE(ApplySetting(p, "sourceHeaderPageMark=70,2", error)) << error;
    EXPECT_EQ(p.sourceHeaderPageMark.column, 70);
    EXPECT_EQ(p.sourceHeaderPageMark.line, 2);
    ASSERT_TRUE(ApplySetting(p, "xrefHeaderTimeMark= 0 , 0", error)) << error;
    EXPECT_EQ(p.xrefHeaderTimeMark.column, 0);
    EXPECT_EQ(p.xrefHeaderTimeMark.line, 0);
}

// The message is compared in full, so a change to ApplySetting's wording, a label set or a range
// must be repeated here.
struct Bad {
    const char* setting;
    const char* message;
};

// Out of range is kept apart from not a number: 2x is not a number, but twenty nines, too large
// for a 64-bit integer, are still reported as out of range with the digits as typed. Most ranges
// are probed one step outside a limit, such as 19 and 256 for 20..126 and 10..255.
TEST(ApplySetting, RejectsWithAMessageAndLeavesTheRecordAlone) {
    const Bad cases[] = {
        {"detailLevel", "expected FIELD=VALUE, got \"detailLevel\""},
        {"colour=1", "unknown field \"colour\""},
        {"=1", "unknown field \"\""},
        {"detailLevel=4", "detailLevel: 4 is out of range; allowed: 1..3"},
        {"detailLevel=0", "detailLevel: 0 is out of range; allowed: 1..3"},
        {"detailLevel=two", "detailLevel: \"two\" is not a number; allowed: 1..3"},
        {"detailLevel=", "detailLevel: \"\" is not a number; allowed: 1..3"},
        {"detailLevel=2x", "detailLevel: \"2x\" is not a number; allowed: 1..3"},
        {"activeColumn=19", "activeColumn: 19 is out of range; allowed: 20..126"},
        {"linesPerPage=256", "linesPerPage: 256 is out of range; allowed: 10..255"},
        {"linesPerPage=9", "linesPerPage: 9 is out of range; allowed: 10..255"},
        {"printerColumnWidth=49", "printerColumnWidth: 49 is out of range; allowed: 50..248"},
        {"printerColumnWidth=99999999999999999999",
         "printerColumnWidth: 99999999999999999999 is out of range; allowed: 50..248"},
        {"topMargin=10", "topMargin: 10 is out of range; allowed: 0..9"},
        {"leftMargin=21", "leftMargin: 21 is out of range; allowed: 0..20"},
        {"sourceHeaderLineCount=6", "sourceHeaderLineCount: 6 is out of range; allowed: 0..5"},
        {"sourceListing=Sideways",
         "sourceListing: unknown value \"Sideways\"; allowed: Continuous, Procedural, Off (or 0..2)"},
        {"sourceListing=3", "sourceListing: 3 is out of range; allowed: Continuous, Procedural, Off (or 0..2)"},
        {"readXrefFile=File", "readXrefFile: unknown value \"File\"; allowed: Yes, No, Opt (or 0..2)"},
        {"readXrefFile=3", "readXrefFile: 3 is out of range; allowed: Yes, No, Opt (or 0..2)"},
        {"labelScope=6",
         "labelScope: 6 is out of range; allowed: All, Remote, Local, LclPbl, LclPvt, None (or 0..5)"},
        {"mainBackground=Yellw",
         "mainBackground: unknown value \"Yellw\"; allowed: Black, Blue, Green, Cyan, Red, Magnt, Brown, LGray "
         "(or 0..7)"},
        {"borderColour=-1",
         "borderColour: -1 is out of range; allowed: Black, Blue, Green, Cyan, Red, Magnt, Brown, LGray (or 0..7)"},
        {"mainForeground=16",
         "mainForeground: 16 is out of range; allowed: Black, Blue, Green, Cyan, Red, Magnt, Brown, LGray, DGray, "
         "LBlue, LGren, LCyan, LtRed, LtMag, Yellw, White (or 0..15)"},
        {"sourceInputExt=PASC",
         "sourceInputExt: text of 4 characters is too long; allowed: text of at most 3 characters"},
        {"recordKey=TOOLONGKEY", "recordKey: text of 10 characters is too long; allowed: text of at most 8 characters"},
        {"sourceHeaderPageMark=76,1",
         "sourceHeaderPageMark: \"76,1\" is out of range; allowed: COL,LINE with COL 1..75 and LINE 1..5, or COL 0 "
         "for no such field"},
        {"sourceHeaderPageMark=5,0",
         "sourceHeaderPageMark: \"5,0\" is out of range; allowed: COL,LINE with COL 1..75 and LINE 1..5, or COL 0 "
         "for no such field"},
        {"xrefHeaderFileMark=5",
         "xrefHeaderFileMark: \"5\" is not COL,LINE; allowed: COL,LINE with COL 1..75 and LINE 1..5, or COL 0 for "
         "no such field"},
        {"cgaSnow=Maybe", "cgaSnow: unknown value \"Maybe\"; allowed: No, Yes (or 0..1)"},
    };
    for (const Bad& c : cases) {
        ParamBlock p = DefaultParamBlock();
        const ParamBlock before = p;
        std::string error;
        EXPECT_FALSE(ApplySetting(p, c.setting, error)) << c.setting;
        EXPECT_EQ(error, c.message) << c.setting;
        // Comparing all bytes also covers those that no field names, so a value stored before the
        // refusal would show wherever it landed.
        EXPECT_EQ(std::memcmp(&p, &before, ParamBlockSize), 0) << c.setting << " changed the record";
    }
}

TEST(FieldTable, NamesReachTheFieldsAtTheirOffsets) {
    struct Place {
        const char* name;
        std::uint16_t offset, width;
    };
    const Place places[] = {
        {"activeDirectory", 41, 41},     {"recordKey", 205, 9},          {"undeclaredIdents", 251, 1},
        {"printerStartSequence", 612, 41}, {"dosPath", 696, 41},         {"includeXrefExt", 749, 4},
        {"mainForeground", 758, 2},      {"cgaSnow", 776, 1},            {"topMargin", 782, 1},
        {"sourceHeaderLines.2", 862, 76}, {"sourceHeaderFileMark", 1166, 2}, {"xrefHeaderLines.5", 1479, 76},
        {"xrefHeaderTimeMark", 1561, 2}, {"printerColumnWidth", 1564, 2},
    };
    for (const Place& p : places) {
        const FieldInfo* f = FindField(p.name);
        ASSERT_NE(f, nullptr) << p.name;
        EXPECT_EQ(f->offset, p.offset) << p.name;
        EXPECT_EQ(f->width, p.width) << p.name;
    }
    // These compare addresses: both spellings must lead to the same table entry.
    EXPECT_EQ(FindField("XREFHEADERLINES.1"), FindField("xrefHeaderLines.1"));
    // There are five header lines, so a sixth has no entry. Reserved bytes have none either, which
    // keeps settings from reaching them.
    EXPECT_EQ(FindField("xrefHeaderLines.6"), nullptr);
    EXPECT_EQ(FindField("reserved247"), nullptr);
    EXPECT_EQ(FindField("navUp"), nullptr);
}

// Lookup ignores case, so two names that differ only in case would hide one entry behind the
// other. The names are therefore compared in lower case.
TEST(FieldTable, EveryNameIsDistinctAndFindsItsOwnEntry) {
    std::set<std::string> lowered;
    for (std::string_view name : FieldNames()) {
        const FieldInfo* f = FindField(name);
        ASSERT_NE(f, nullptr) << name;
        EXPECT_EQ(f->name, name);
        std::string l(name);
        // tolower is undefined for negative values other than EOF, which a plain char can hold,
        // hence the cast to unsigned char.
        for (char& c : l) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_TRUE(lowered.insert(l).second) << "duplicate name " << name;
    }
    // Ties the two lists together: as many distinct names as table entries means that no entry
    // lacks a name of its own.
    EXPECT_EQ(lowered.size(), FieldTable().size());
}

}  // namespace
}  // namespace kaldo
