// Line references, the usage filter and single cross-reference entries built by hand
// through the identifier table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scanner/core/status_window.h"
#include "tests/scanner/listing/xref_fixture.h"

namespace kaldo::test {
namespace {

// ---- FormatLineRef ------------------------------------------------------------------

struct RefCase {
    std::uint16_t line, subLine;
    RefMode mode;
    bool sameLevel, remote;
    LineNumberMode numbers;
    const char* expected;
};

class LineRefTest : public ::testing::TestWithParam<RefCase> {};

// lineNumbers is set first because it decides the width: 5 characters in Extended mode, 10 in
// Relative mode, where the sub-line part takes the other 5. A mark in front of five digits can
// push the text one past that, as in *12345 and &65535:1234.
TEST_P(LineRefTest, Text) {
    const RefCase& c = GetParam();
    XrefScan x;
    x.scan.Params.lineNumbers = c.numbers;
    EXPECT_EQ(FormatLineRef(x.scan, {c.line, c.subLine}, c.mode, c.sameLevel, c.remote).view(), c.expected);
}

constexpr auto Ext = LineNumberMode::Extended;
constexpr auto Rel = LineNumberMode::Relative;
constexpr auto Use = RefMode::Use;
constexpr auto Asg = RefMode::Assigned;

// An assignment gets * at the same level, & at another and ! when it is remote; with both flags
// set sameLevel wins and the mark is *. ForControl gives L, VarArgument gives C and Use has no
// mark.
INSTANTIATE_TEST_SUITE_P(
    Marks, LineRefTest,
    ::testing::Values(
        // The two worked examples.
        RefCase{42, 0, Asg, true, false, Ext, " * 42"}, RefCase{310, 12, Use, false, false, Rel, "  310:12  "},
        // The mark takes the blank next to the digits: third, second, first character.
        RefCase{7, 0, RefMode::ForControl, false, false, Ext, "  L 7"},
        RefCase{42, 0, RefMode::VarArgument, false, false, Ext, " C 42"},
        RefCase{310, 0, Asg, false, false, Ext, "& 310"}, RefCase{4321, 0, Asg, false, true, Ext, "!4321"},
        RefCase{4321, 0, Asg, true, true, Ext, "*4321"},
        // Sub-lines: five blanks for 0, otherwise ":" and the number in 4.
        RefCase{5, 0, Use, false, false, Rel, "    5     "}, RefCase{5, 3, Asg, false, false, Rel, "  & 5:3   "},
        RefCase{5, 1234, Use, false, false, Rel, "    5:1234"}, RefCase{1234, 0, Use, false, false, Rel, " 1234     "},
        // Extended numbers have no sub-line part.
        RefCase{42, 3, Use, false, false, Ext, "   42"},
        // Five digits: the mark goes in front and one trailing blank goes, no digit lost.
        RefCase{12345, 0, Use, false, false, Ext, "12345"}, RefCase{12345, 0, Asg, true, false, Ext, "*12345"},
        RefCase{12345, 0, RefMode::ForControl, false, false, Rel, "L12345    "},
        RefCase{65535, 7, RefMode::VarArgument, false, false, Rel, "C65535:7  "},
        RefCase{65535, 1234, Asg, false, false, Rel, "&65535:1234"}));

// D goes in the first column rather than next to the digits, so 9 gives D, three blanks and the 9.
// A number that fills the first column moves right by one: in Relative mode a trailing blank is
// given up and the width stays 10, while 23456 in Extended mode has no blank to give and grows to
// 6.
TEST(LineRef, DeclarationMarkKeepsEveryDigit) {
    XrefScan x;
    x.scan.Params.lineNumbers = Rel;
    EXPECT_EQ(MarkLineRef(FormatLineRef(x.scan, {9, 0}, Use, false), 'D').view(), "D   9     ");
    EXPECT_EQ(MarkLineRef(FormatLineRef(x.scan, {1234, 0}, Use, false), 'D').view(), "D1234     ");
    EXPECT_EQ(MarkLineRef(FormatLineRef(x.scan, {23456, 0}, Use, false), 'D').view(), "D23456    ");
    x.scan.Params.lineNumbers = Ext;
    EXPECT_EQ(MarkLineRef(FormatLineRef(x.scan, {23456, 0}, Use, false), 'D').view(), "D23456");
}

// ---- UsageFilter ----------------------------------------------------------------------

struct FilterCase {
    IdentClass cls;
    bool referenced;
    RefFilterMode option;  // the Used/Unused option the class reads
    bool expected;
};

class UsageFilterTest : public ::testing::TestWithParam<FilterCase> {};

TEST_P(UsageFilterTest, ByClassAndOption) {
    const FilterCase& c = GetParam();
    XrefScan x;
    ParamBlock& p = x.scan.Params;
    // All lets used and unused entries pass, so after the switch below the option under test is
    // the one that can refuse. A class that read another option would let through what its case
    // expects to be held back.
    p.constantRefs = p.typeRefs = p.variableRefs = p.procRefs = RefFilterMode::All;
    // Shows which option a class reads: ScalVal goes with the constants, Procedr, Functn and
    // Program share procRefs, and the classes not named, VarParm among them, fall to variableRefs.
    // A class with an option of its own needs a branch here, or its cases would set the wrong one.
    switch (c.cls) {
        case IdentClass::Constnt:
        case IdentClass::ScalVal: p.constantRefs = c.option; break;
        case IdentClass::Type: p.typeRefs = c.option; break;
        case IdentClass::Procedr:
        case IdentClass::Functn:
        case IdentClass::Program: p.procRefs = c.option; break;
        default: p.variableRefs = c.option; break;
    }
    x.Program("DEMO");
    x.At(3);
    IdentEntry* e = x.Declare("ITEM", c.cls);
    if (c.referenced) x.Reference("ITEM");
    // Declare alone must leave refs null and Reference must fill it; otherwise the answer compared
    // below would be about the wrong state.
    ASSERT_EQ(e->refs != nullptr, c.referenced);
    EXPECT_EQ(UsageFilter(x.scan, *e), c.expected);
}

constexpr auto Used = RefFilterMode::Used;
constexpr auto Unused = RefFilterMode::Unused;
constexpr auto All = RefFilterMode::All;

INSTANTIATE_TEST_SUITE_P(
    Options, UsageFilterTest,
    ::testing::Values(FilterCase{IdentClass::Var, true, Used, true}, FilterCase{IdentClass::Var, false, Used, false},
                      FilterCase{IdentClass::Var, true, Unused, false}, FilterCase{IdentClass::Var, false, Unused, true},
                      FilterCase{IdentClass::VarParm, false, All, true}, FilterCase{IdentClass::Constnt, true, Unused, false},
                      FilterCase{IdentClass::ScalVal, false, Unused, true}, FilterCase{IdentClass::Type, false, Used, false},
                      FilterCase{IdentClass::Functn, true, Used, true}, FilterCase{IdentClass::Procedr, false, Used, false},
                      // Programs and units only with procRefs All, used or not.
                      FilterCase{IdentClass::Program, true, Used, false},
                      FilterCase{IdentClass::Program, false, All, true}));

TEST(UsageFilter, LabelsFollowTheLabelScopeAndOthersTheUndeclaredSwitch) {
    XrefScan x;
    x.Program("DEMO");
    x.At(2);
    IdentEntry* label = x.Declare("10", IdentClass::Label, DataType::Undefnd);
    IdentEntry* symbol = x.Declare("\\DEBUG", IdentClass::CondSym, DataType::Undefnd);
    x.At(5);
    // A name that was not declared gets an entry from its first reference, and that is the
    // undeclared identifier used below.
    IdentEntry* undeclared = x.Reference("NOWHERE");
    ParamBlock& p = x.scan.Params;
    p.labelRefs = RefFilterMode::Unused;  // takes no part
    // Six scope values are tried on the same unreferenced label: Local and LclPvt let it through,
    // the other four refuse it. An unreferenced entry would satisfy Unused, yet labelRefs does not
    // rescue it in the second loop.
    for (ScopeMode s : {ScopeMode::Local, ScopeMode::LclPvt}) {
        p.labelScope = s;
        EXPECT_TRUE(UsageFilter(x.scan, *label));
    }
    for (ScopeMode s : {ScopeMode::All, ScopeMode::Remote, ScopeMode::LclPbl, ScopeMode::None}) {
        p.labelScope = s;
        EXPECT_FALSE(UsageFilter(x.scan, *label));
    }
    p.undeclaredIdents = OnOff::On;
    EXPECT_TRUE(UsageFilter(x.scan, *symbol));
    EXPECT_TRUE(UsageFilter(x.scan, *undeclared));
    p.undeclaredIdents = OnOff::Off;
    EXPECT_FALSE(UsageFilter(x.scan, *symbol));
    EXPECT_FALSE(UsageFilter(x.scan, *undeclared));
    // Declared nowhere in the source (predefined, from a unit's XREF file), or in a text
    // not cross-referenced: never.
    label->xrefEnabled = false;
    EXPECT_FALSE(UsageFilter(x.scan, *label));
    // Predefined names are in the table without a declaration in the source. A bucket is a chain
    // picked by the first character, so the entry is found by walking it.
    IdentEntry* integer = x.scan.ids.buckets[BucketOf('I')];
    while (integer != nullptr && integer->name.view() != "INTEGER") integer = integer->next;
    ASSERT_NE(integer, nullptr);
    EXPECT_FALSE(UsageFilter(x.scan, *integer));
}

// ---- Single entries -------------------------------------------------------------------

// The listing after the section title and its empty line.
std::string Section(XrefScan& x, int detail, int fromLevel = 1) {
    x.scan.Params.detailLevel = static_cast<std::uint8_t>(detail);
    WriteCrossReference(x.scan, fromLevel);
    std::string all = x.Listing();
    const std::string title = "XREF Listing of Identifiers.\n\n";
    EXPECT_EQ(all.substr(0, title.size()), title);
    // substr throws when its start is past the end, so the min turns a listing shorter than the
    // title into an empty string and a failed check instead of an exception.
    return all.substr(std::min(all.size(), title.size()));
}

// Fills a report column with blanks but never cuts: the max keeps a text longer than n whole.
std::string Pad(std::string s, std::size_t n) {
    s.resize(std::max(n, s.size()), ' ');
    return s;
}

TEST(XrefEntry, RemoteVariableAssignedInARoutine) {
    XrefScan x;
    x.scan.Params.variableScope = ScopeMode::All;
    x.scan.Params.procRefs = RefFilterMode::Used;  // the unit's own entry is not listed
    IdentEntry* program = x.Program("DEMO");
    x.At(2);
    IdentEntry* other = x.Declare("OTHER", IdentClass::Unit, DataType::Undefnd);
    x.At(3);
    IdentEntry* v = x.Declare("SHARED", IdentClass::Var, DataType::Word);
    v->ownerUnit = other;  // as the unit's XREF file enters it
    v->enclosingRoutine = other;
    x.At(12, 2);
    x.Reference("SHARED", RefMode::Assigned);
    x.At(20, 1);
    x.Reference("SHARED", RefMode::Assigned);
    ASSERT_NE(program, other);

    const std::string d2 = Section(x, 2);
    // The reference line starts with one blank, and a reference takes 10 characters and a blank,
    // so the two of them make 23.
    EXPECT_EQ(d2, Pad("SHARED", 22) + Pad("Remote Var", 28) + "  Word  Declared on line     3      UNIT OTHER\n" +
                      "  ! 12       * 20      \n\n");
    XrefScan y;  // detail 3 names the unit after "within"
    y.scan.Params.variableScope = ScopeMode::All;
    y.scan.Params.procRefs = RefFilterMode::Used;
    y.Program("DEMO");
    y.At(2);
    IdentEntry* o2 = y.Declare("OTHER", IdentClass::Unit, DataType::Undefnd);
    y.At(3);
    IdentEntry* v2 = y.Declare("SHARED", IdentClass::Var, DataType::Word);
    v2->ownerUnit = o2;
    v2->enclosingRoutine = o2;
    const std::string d3 = Section(y, 3);
    EXPECT_EQ(d3, Pad("SHARED", 22) + Pad("Remote Var", 28) + "  Word\n" +
                      "  Declared on line     3      within UNIT OTHER ( 1)\n" +
                      "  <<< Identifier not referenced. >>>\n\n");
}

TEST(XrefEntry, UnitEntitiesArePublicOrPrivateAndFlagsComeInOrder) {
    XrefScan x;
    SetUnitState(x.scan, UnitState::Unit);
    x.At(1, 0);
    IdentEntry* unit = x.Declare("SHAPES", IdentClass::Unit, DataType::Undefnd);
    // The unit is made the owner of level 1 by hand. CurrentUnit, ScopeOwner and ProcMap have to
    // point to the same entry, so that GRID and HIDDEN are entered in one consistent scope and
    // listed as within UNIT SHAPES ( 1).
    x.scan.parse.CurrentUnit = unit;
    x.scan.parse.ScopeOwner[1] = unit;
    x.scan.parse.ProcMap[1]->entry = unit;
    x.At(4);
    IdentEntry* pub = x.Declare("GRID", IdentClass::Var, DataType::Integer);
    pub->ownerUnit = unit;
    pub->isPublic = true;
    // The flags are set all at once to fix their order in the text: Absolute, Ptr, Packed, File,
    // Array, Set, then the type, and Functn last. The order of assignment here plays no part.
    pub->isAbsolute = pub->isPointer = pub->isPacked = pub->isFile = pub->isArray = pub->isSet = true;
    pub->isFunctionType = true;
    x.At(9);
    IdentEntry* priv = x.Declare("HIDDEN", IdentClass::Constnt, DataType::Char);
    // isPublic is not set, so the entry is listed as Private. It also gets file number 2 below,
    // which adds that file's name to its location; GRID shows no file part.
    priv->ownerUnit = unit;
    x.scan.incl.FileTable[2].name = "/src/SHAPES.INC";
    x.scan.incl.CurrentFileNumber = 2;
    priv->fileNumber = 2;

    EXPECT_EQ(Section(x, 3),
              Pad("GRID", 22) + Pad("Public Var", 28) +
                  "  Absolute Addr Ptr To Packed File Of Array Of Set Of Integer Functn\n"
                  "  Declared on line     4      within UNIT SHAPES ( 1)\n"
                  "  <<< Identifier not referenced. >>>\n\n" +
                  Pad("HIDDEN", 22) + Pad("Private Constnt", 28) + "  Char\n" +
                  "  Declared on line     9      within UNIT SHAPES ( 1)  File = /src/SHAPES.INC\n"
                  "  <<< Identifier not referenced. >>>\n\n");
}

TEST(XrefEntry, ForwardRoutinesWithoutBodyWarnUnlessErrorsOrDetailOne) {
    for (int detail : {1, 2, 3}) {
        for (bool errors : {false, true}) {
            XrefScan x;
            x.Program("DEMO");
            x.At(3);
            x.Declare("LATER", IdentClass::Procedr, DataType::Undefnd)->isForward = true;
            x.At(4);
            x.Declare("SOON", IdentClass::Functn, DataType::Real)->isForward = true;
            x.scan.run.errorsSeen = errors;
            const std::string out = Section(x, detail);
            // Of the six runs two warn: details 2 and 3 without errors. isForward still being set
            // is what tells that no body was found, and errorsSeen silences both warnings, the
            // procedure's and the function's.
            const bool warned = detail != 1 && !errors;
            SCOPED_TRACE(out);
            EXPECT_EQ(out.find("WARNING: Procedure body never defined.\n") != std::string::npos, warned);
            EXPECT_EQ(out.find("WARNING: Function body never defined.\n") != std::string::npos, warned);
        }
    }
}

TEST(XrefEntry, RecordAndObjectVariablesWithoutKnownFields) {
    XrefScan x;
    x.Program("DEMO");
    x.At(3);
    // A field linked to KNOWN by hand. Having it keeps the "No record fields" line away from
    // KNOWN, while LOST, of the same type but without the link, gets it. X itself appears nowhere
    // in the expected text.
    IdentEntry* field = x.Declare("X", IdentClass::RecFld, DataType::Integer);
    IdentEntry* rtype = x.Declare("TREC", IdentClass::Type, DataType::Record);
    x.At(5);
    x.Declare("KNOWN", IdentClass::Var, DataType::Record)->fields = field;
    x.Declare("LOST", IdentClass::Var, DataType::Record);
    x.Declare("SHAPE", IdentClass::Var, DataType::Object);
    ASSERT_EQ(rtype->fields, nullptr);  // the type itself: no field listing, even without fields
    const std::string out = Section(x, 3);
    const std::string notReferenced = "  <<< Identifier not referenced. >>>\n";
    EXPECT_EQ(out, Pad("KNOWN", 22) + Pad("Var", 28) + "  Record\n" +
                       "  Declared on line     5      within DEMO ( 1)\n" + notReferenced + "\n" +
                       Pad("LOST", 22) + Pad("Var", 28) + "  Record\n" +
                       "  Declared on line     5      within DEMO ( 1)\n" + notReferenced +
                       "   No record fields defined.\n\n" +
                       Pad("SHAPE", 22) + Pad("Var", 28) + "  Object\n" +
                       "  Declared on line     5      within DEMO ( 1)\n" + notReferenced +
                       "   No object fields defined.\n\n" +
                       Pad("TREC", 22) + Pad("Type", 28) + "  Record\n" +
                       "  Declared on line     3      within DEMO ( 1)\n" + notReferenced + "\n");
    // Detail 2 has no field listing at all.
    XrefScan y;
    y.Program("DEMO");
    y.At(5);
    y.Declare("LOST", IdentClass::Var, DataType::Record);
    EXPECT_EQ(Section(y, 2).find("No record fields"), std::string::npos);
}

TEST(XrefEntry, SymbolsAndUndeclaredFollowTheSwitchAndCountOnlyWhenListed) {
    for (OnOff undeclared : {OnOff::On, OnOff::Off}) {
        XrefScan x;
        x.scan.Params.undeclaredIdents = undeclared;
        x.Program("DEMO");
        x.At(2);
        x.Declare("\\DEBUG", IdentClass::CondSym, DataType::Undefnd);
        x.At(3);
        x.Declare("ZETA", IdentClass::Var, DataType::Integer);
        x.At(6);
        x.Reference("\\DEBUG");
        x.Reference("ALPHA");
        // Detail 1 puts the references on the name's line, behind a name column of 22, with the
        // declaration marked D first. An undeclared name has no D: its note fills the line and the
        // references start on the next one, behind 22 blanks.
        const std::string out = Section(x, 1);
        SCOPED_TRACE(out);
        if (undeclared == OnOff::On) {
            // Character-code order: "A", ..., "Z", then the "\" chain.
            EXPECT_EQ(out, Pad("ALPHA", 22) + "Not declared within scanned source.\n" + std::string(22, ' ') +
                               "    6      \n" + Pad("ZETA", 22) + "D   3      \n" + Pad("\\DEBUG", 22) +
                               "D   2          6      \n");
            // ALPHA, ZETA and \DEBUG; the program's own entry is not counted. With the switch off
            // ZETA alone is left, and the count drops with the listing.
            EXPECT_EQ(x.scan.xref.XrefCount, 3u);
            EXPECT_EQ(x.scan.xref.ClassCount[static_cast<int>(IdentClass::Undefnd)], 1u);
            EXPECT_EQ(x.scan.xref.ClassCount[static_cast<int>(IdentClass::CondSym)], 1u);
        } else {
            EXPECT_EQ(out, Pad("ZETA", 22) + "D   3      \n");
            EXPECT_EQ(x.scan.xref.XrefCount, 1u);
            EXPECT_EQ(x.scan.xref.ClassCount[static_cast<int>(IdentClass::Undefnd)], 0u);
        }
    }
}

TEST(XrefEntry, UsageBandsCountReferences) {
    XrefScan x;
    x.Program("DEMO");
    struct Want {
        const char* name;
        int references;
        std::size_t band;
    };
    // The counts lie at the edges of the bands: 5 is still band 1 and 6 is already band 2, while
    // 46 is in band 10 and 80 stays there, so the index does not run on with the number of
    // references.
    const Want wants[] = {{"NONE", 0, 0}, {"FIVE", 5, 1}, {"SIX", 6, 2}, {"MANY", 46, 10}, {"MORE", 80, 10}};
    for (const Want& w : wants) {
        x.At(2);
        x.Declare(w.name, IdentClass::Var);
        for (int i = 0; i < w.references; ++i) {
            x.At(static_cast<std::uint16_t>(10 + i));
            x.Reference(w.name);
        }
    }
    Section(x, 2);
    const XrefState& s = x.scan.xref;
    EXPECT_EQ(s.UsageHistogram[0], 1u);
    EXPECT_EQ(s.UsageHistogram[1], 1u);
    EXPECT_EQ(s.UsageHistogram[2], 1u);
    EXPECT_EQ(s.UsageHistogram[10], 2u);
    EXPECT_EQ(s.XrefCount, 5u);
    // Declare was given no data type here, and the five entries count as Integer.
    EXPECT_EQ(s.TypeCount[static_cast<int>(DataType::Integer)], 5u);
}

// Every reference is listed, however wide the page: lines never outgrow their buffer.
TEST(XrefEntry, WidePagesLoseNoReference) {
    // Both widths are greater than the longest report line of 200 characters, so it is that limit
    // and not the page that has to break the lines.
    for (int width : {300, 32000}) {
        for (int detail : {1, 2}) {
            XrefScan x;
            x.scan.Params.printerColumnWidth = static_cast<std::int16_t>(width);
            x.Program("DEMO");
            x.At(2);
            x.Declare("WIDE", IdentClass::Var);
            for (int i = 0; i < 40; ++i) {
                // The numbers 100 to 139 are distinct and have three digits, so the search below
                // can find a reference by its text: two blanks, the number, and five blanks where
                // the sub-line would be.
                x.At(static_cast<std::uint16_t>(100 + i));
                x.Reference("WIDE");
            }
            const std::string out = Section(x, detail);
            for (int i = 0; i < 40; ++i)
                EXPECT_NE(out.find("  " + std::to_string(100 + i) + "     "), std::string::npos) << i;
            // start moves past the newline before the next search, so a measured length does not
            // include it.
            std::size_t start = 0;
            for (std::size_t nl = out.find('\n'); nl != std::string::npos; start = nl + 1, nl = out.find('\n', start))
                EXPECT_LE(nl - start, MaxListingLine);
        }
    }
}

// A reference line is written once fewer than ten columns of the width remain, and
// before it could outgrow the longest report line. At detail 2 a reference and its blank
// take 11 columns after the blank of column 1 (12 with a mark and a four-digit sub-line).
TEST(XrefEntry, ReferenceLinesBreakAtTheWidthAndTheLongestLine) {
    struct Case {
        int width;
        LineNumberMode numbers;
        std::uint16_t line, subLine;
        std::size_t perLine;
    };
    // The pairs stand on both sides of the limit. Four references end at 1 + 44 = 45: of width 54
    // that leaves 9, so the line is written, while 55 leaves 10 and takes a fifth. In the same way
    // five end at 56, which leaves 9 of 65 but 10 of 66.
    const Case cases[] = {
        {54, LineNumberMode::Relative, 100, 0, 4},  {55, LineNumberMode::Relative, 100, 0, 5},
        {65, LineNumberMode::Relative, 100, 0, 5},  {66, LineNumberMode::Relative, 100, 0, 6},
        {32000, LineNumberMode::Relative, 65535, 1234, 16},  // 16 x 12 + 1 = 193; one more passes 200
    };
    for (const Case& c : cases) {
        XrefScan x;
        x.scan.Params.printerColumnWidth = static_cast<std::int16_t>(c.width);
        x.scan.Params.leftMargin = 0;
        x.scan.Params.lineNumbers = c.numbers;
        x.Program("DEMO");
        x.At(2);
        x.Declare("WRAP", IdentClass::Var);
        // Three full lines and one reference over, 13 for the width of 54, so that the break is
        // seen to repeat and the rest is still written.
        const std::size_t total = 3 * c.perLine + 1;
        for (std::size_t i = 0; i < total; ++i) {
            x.At(c.line, 2, c.subLine);
            // An assignment always carries a mark. With 65535 and a four-digit sub-line it makes
            // the text 11 characters, 12 with the blank, while for 100 the mark fits into the
            // leading blanks and the reference stays at 11.
            x.Reference("WRAP", RefMode::Assigned);
        }
        const std::string out = Section(x, 2);
        std::vector<std::string> lines;
        // Starts after the first newline, because the entry's heading is not a reference line.
        for (std::size_t start = out.find('\n') + 1, nl; (nl = out.find('\n', start)) != std::string::npos; start = nl + 1)
            lines.push_back(out.substr(start, nl - start));
        ASSERT_GE(lines.size(), 4u) << c.width;
        const std::size_t refWidth = c.subLine != 0 ? 12 : 11;
        for (std::size_t k = 0; k < 4; ++k) {
            const std::size_t expected = k < 3 ? c.perLine : 1;
            EXPECT_EQ(lines[k].size(), 1 + refWidth * expected) << c.width << " line " << k << ": " << lines[k];
            EXPECT_LE(lines[k].size(), MaxListingLine);
        }
        EXPECT_EQ(lines[4], "") << c.width;
    }
}

// The status window follows the walk: "Cross Referencing" at column 3 and the chain's
// letter at column 21 of row 15; a routine's section blanks the row again.
TEST(XrefStatus, WalkShownAndBlankedAfterARoutineSection) {
    XrefScan x;
    DrawStatusWindow(x.scan);
    x.Program("DEMO");
    x.At(3);
    x.Declare("THING", IdentClass::Var);
    WriteCrossReference(x.scan, 1);
    // The window's column 3 and row 15 lie 4 and 3 further on the screen. "Cross Referencing " is
    // 18 characters long, which puts the letter at column 21. The _ is the chain shown last, and
    // it stays up when the walk is over.
    EXPECT_EQ(ScreenText(x.hc.con, 3 + 4, 15 + 3, 23), "Cross Referencing _'s  ");
    // Starting from level 2 makes this a routine's section, which clears the row when it is done,
    // where the one from level 1 left its text.
    WriteCrossReference(x.scan, 2);
    EXPECT_EQ(ScreenText(x.hc.con, 3 + 4, 15 + 3, 23), std::string(23, ' '));
    EXPECT_FALSE(x.scan.page.XrefActive);  // the source listing goes on
}

TEST(XrefEntry, NothingAboveDetailThreeAndAnEmptyTableSaysSo) {
    XrefScan x;
    x.Program("DEMO");
    x.At(3);
    x.Declare("THING", IdentClass::Var);
    // One above the highest detail that writes anything. The listing is read directly, since
    // Section expects a title and here not even that is written; the count of entries stays 0 too.
    x.scan.Params.detailLevel = 4;
    WriteCrossReference(x.scan, 1);
    EXPECT_EQ(x.Listing(), "");
    EXPECT_FALSE(x.scan.page.XrefActive);
    EXPECT_EQ(x.scan.xref.XrefCount, 0u);

    XrefScan empty;
    empty.Program("DEMO");
    // The program is declared, but its own entry does not count as listed, so the title is
    // followed by this one line.
    EXPECT_EQ(Section(empty, 2), "No identifiers listed for this level.\n");
}

}  // namespace
}  // namespace kaldo::test
