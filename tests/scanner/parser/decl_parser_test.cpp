/*
 * Feeds short Pascal sources to a fresh ParsedText and checks either the identifier entries left
 * in its tables or the error number that Parse returns. A table of DeclCase rows covers one
 * declared name per run, and the tests after it check what a single entry can't show: chains,
 * shared types and parameter lists, reference counts and the unit state. The last two suites turn
 * to sources that must fail, first with an exact number, then with any nonzero result. Lookups
 * come after Parse because it fills the tables, and they use upper-case names however the source
 * spells them.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/scanner/parser/decl_fixture.h"

namespace kaldo::test {
namespace {

// One declared name and what its entry must hold afterwards.
struct DeclCase {
    const char* source;
    // Must be upper case, as the lookup compares it with the stored name exactly; a label is
    // stored under its digits, such as "10".
    const char* name;
    IdentClass cls;
    // Undefnd for programs, units and labels, which have no data type; for a function variable it
    // is the result type, so FUNCTION(X: Real): Real gives Real.
    DataType type;
    // The program or unit itself is at 0, its own declarations at 1, and a variable inside one of
    // its procedures at 2.
    int level;
};

class DeclaredEntries : public ::testing::TestWithParam<DeclCase> {};

// The two assertions stop a case early: after a failed parse the entry means nothing, and a
// missing entry must not be dereferenced.
TEST_P(DeclaredEntries, ClassAndDataType) {
    const DeclCase& c = GetParam();
    ParsedText t;
    ASSERT_EQ(t.Parse(c.source), 0) << c.source;
    IdentEntry* e = t.Find(c.name);
    ASSERT_NE(e, nullptr) << c.name;
    EXPECT_EQ(e->identClass, c.cls) << c.name;
    EXPECT_EQ(e->dataType, c.type) << c.name;
    EXPECT_EQ(e->level, c.level) << c.name;
}

// Seven cases share this text, each parsing it anew. One quoted character makes a Char and three
// make a String, while Neg and Big have to take Integer from an expression that names Max.
constexpr const char* Consts = "PROGRAM T; CONST Max = 10; Name = 'abc'; Ch = 'x'; Pi2 = 6.28; Ok = TRUE;\n"
                               "  Neg = -Max; Big = Max * 2; BEGIN END.";

// A variable of a procedural type is classed Procedr or Functn, not Var, whether the type is named
// or written in place. The LOCAL row looks up a routine's variable after the routine's END, so it
// depends on a cross-reference mode that keeps locals; Procedural and Off release them.
INSTANTIATE_TEST_SUITE_P(
    Sections, DeclaredEntries,
    ::testing::Values(
        DeclCase{"PROGRAM Demo; BEGIN END.", "DEMO", IdentClass::Program, DataType::Undefnd, 0},
        DeclCase{"UNIT Tools; INTERFACE IMPLEMENTATION END.", "TOOLS", IdentClass::Unit, DataType::Undefnd, 0},
        DeclCase{Consts, "MAX", IdentClass::Constnt, DataType::Integer, 1},
        DeclCase{Consts, "NAME", IdentClass::Constnt, DataType::String, 1},
        DeclCase{Consts, "CH", IdentClass::Constnt, DataType::Char, 1},
        DeclCase{Consts, "PI2", IdentClass::Constnt, DataType::Real, 1},
        DeclCase{Consts, "OK", IdentClass::Constnt, DataType::Boolean, 1},
        DeclCase{Consts, "NEG", IdentClass::Constnt, DataType::Integer, 1},
        DeclCase{Consts, "BIG", IdentClass::Constnt, DataType::Integer, 1},
        DeclCase{"PROGRAM T; CONST Limit: Integer = 5; BEGIN END.", "LIMIT", IdentClass::TypedC, DataType::Integer, 1},
        DeclCase{"PROGRAM T; LABEL 10, Done; BEGIN END.", "DONE", IdentClass::Label, DataType::Undefnd, 1},
        DeclCase{"PROGRAM T; LABEL 10, Done; BEGIN END.", "10", IdentClass::Label, DataType::Undefnd, 1},
        DeclCase{"PROGRAM T; TYPE Count = Integer; BEGIN END.", "COUNT", IdentClass::Type, DataType::Integer, 1},
        DeclCase{"PROGRAM T; VAR S: STRING[20]; BEGIN END.", "S", IdentClass::Var, DataType::String, 1},
        DeclCase{"PROGRAM T; TYPE TProc = PROCEDURE(X: Integer); VAR P: TProc; BEGIN END.", "P", IdentClass::Procedr,
                 DataType::Procedr, 1},
        DeclCase{"PROGRAM T; TYPE TF = FUNCTION(X: Real): Real; VAR F, G: TF; BEGIN END.", "G", IdentClass::Functn,
                 DataType::Real, 1},
        DeclCase{"PROGRAM T; VAR F: FUNCTION(X: Real): Real; BEGIN END.", "F", IdentClass::Functn, DataType::Real, 1},
        DeclCase{"PROGRAM T; PROCEDURE P; VAR Local: Char; BEGIN END; BEGIN END.", "LOCAL", IdentClass::Var,
                 DataType::Char, 2}));

TEST(DeclarationParser, ListsChainInSourceOrderAndShareTheType) {
    ParsedText t;
    ASSERT_EQ(t.Parse("PROGRAM T; TYPE TRec = RECORD X: Integer END;\n"
                      "VAR A, B, C: TRec; BEGIN END."),
              0);
    // A is the head of its declaration list, so following nextInList from it visits B and C and
    // then ends. The expected string also shows that the list doesn't run on into other
    // declarations.
    IdentEntry* a = t.Find("A");
    IdentEntry* rec = t.Find("TREC");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(ParsedText::Chain(a), "A,B,C");
    for (const IdentEntry* e = a; e != nullptr; e = e->nextInList) {
        EXPECT_EQ(e->identClass, IdentClass::Var) << e->name.str();
        EXPECT_EQ(e->dataType, DataType::Record) << e->name.str();
        // Compares pointers: the variables refer to the one TREC entry, and the fields check below
        // likewise wants the record's own field list, not an equal copy.
        EXPECT_EQ(e->typeEntry, rec) << e->name.str();
        EXPECT_EQ(e->typeInitial, 'T') << e->name.str();
        EXPECT_EQ(e->fields, rec->fields) << e->name.str();
    }
}

TEST(DeclarationParser, AbsoluteMarksOnlyTheFirstOfAList) {
    ParsedText t;
    ASSERT_EQ(t.Parse("PROGRAM T; VAR A, B: Integer ABSOLUTE $0040:$0017;\n"
                      "  C: Byte ABSOLUTE A; D: Word ABSOLUTE Seg0040:Ofs; BEGIN END."),
              0);
    ASSERT_NE(t.Find("A"), nullptr);
    EXPECT_TRUE(t.Find("A")->isAbsolute);
    EXPECT_FALSE(t.Find("B")->isAbsolute);
    // The ABSOLUTE clause follows the type, yet B still gets Integer: only the address mark is
    // limited to the first name.
    EXPECT_EQ(t.Find("B")->dataType, DataType::Integer);
    EXPECT_TRUE(t.Find("C")->isAbsolute);
    // A declaration is not counted as a reference, so the 1 comes from C alone.
    EXPECT_EQ(ParsedText::RefCount(*t.Find("A")), 1);  // the ABSOLUTE variable is a use
    ASSERT_NE(t.Find("OFS"), nullptr);                  // both parts of segment:offset are uses
    EXPECT_EQ(ParsedText::RefCount(*t.Find("SEG0040")), 1);
    EXPECT_EQ(ParsedText::RefCount(*t.Find("OFS")), 1);
}

TEST(DeclarationParser, ProceduralVariableTakesTheTypesParameters) {
    ParsedText t;
    ASSERT_EQ(t.Parse("PROGRAM T; TYPE TProc = PROCEDURE(X: Integer; VAR Y: Real);\n"
                      "VAR P, Q: TProc; BEGIN END."),
              0);
    IdentEntry* type = t.Find("TPROC");
    ASSERT_NE(type, nullptr);
    ASSERT_NE(type->firstParam, nullptr);
    // X and Y stand in separate parameter groups, one by value and one VAR, but form a single
    // chain in heading order.
    EXPECT_EQ(ParsedText::Chain(type->firstParam), "X,Y");
    // P and Q point at the type's parameter chain itself, so a change to those entries would show
    // through the type and both variables.
    EXPECT_EQ(t.Find("P")->firstParam, type->firstParam);
    EXPECT_EQ(t.Find("Q")->firstParam, type->firstParam);
    EXPECT_EQ(t.Find("Q")->identClass, IdentClass::Procedr);
}

TEST(DeclarationParser, ConstantValueIdentifiersAreReferences) {
    ParsedText t;
    ASSERT_EQ(t.Parse("PROGRAM T; CONST Size = 4; Total = 1 + Size * Size; BEGIN END."), 0);
    ASSERT_NE(t.Find("SIZE"), nullptr);
    // Both factors of Size * Size count although they share a line and a declaration; the
    // declaration of Size adds nothing, hence 2 and not 3.
    EXPECT_EQ(ParsedText::RefCount(*t.Find("SIZE")), 2);
}

TEST(DeclarationParser, ProgramHeadingSkipsItsParametersAndSetsTheScopeRoot) {
    ParsedText t;
    ASSERT_EQ(t.Parse("program Demo(Input, Output);\nbegin\nend."), 0);
    IdentEntry* demo = t.Find("DEMO");
    ASSERT_NE(demo, nullptr);
    // The names in the heading's parentheses are passed over without creating entries, so the
    // lookup finds nothing.
    EXPECT_EQ(t.Find("INPUT"), nullptr);
    EXPECT_EQ(t.Find("OUTPUT"), nullptr);
    EXPECT_EQ(t.scan.parse.CurrentUnit, demo);
    // The program entry is itself at level 0 but owns level 1, the scope its global declarations
    // go into.
    EXPECT_EQ(t.scan.parse.ScopeOwner[1], demo);
    // UnitName keeps the spelling of the source, while the entry above is found as DEMO.
    EXPECT_EQ(t.scan.parse.UnitName.view(), "Demo");
    ASSERT_NE(t.scan.parse.ProcMap[1], nullptr);
    EXPECT_EQ(t.scan.parse.ProcMap[1]->entry, demo);
    EXPECT_EQ(t.scan.parse.ProcMap[1]->page, 1);
    EXPECT_EQ(t.scan.run.unitState, UnitState::Program);
}

TEST(DeclarationParser, SourcesWithoutHeading) {
    {
        ParsedText t;  // USES first: a program without a name
        ASSERT_EQ(t.Parse("USES Crt; BEGIN Crt.ClrScr END."), 0);
        EXPECT_EQ(t.scan.parse.CurrentUnit, nullptr);
        IdentEntry* crt = t.Find("CRT");
        ASSERT_NE(crt, nullptr);
        EXPECT_EQ(crt->identClass, IdentClass::Unit);
        // The single reference is the one in the USES clause; counting the qualifier in Crt.ClrScr
        // as well would give 2.
        EXPECT_EQ(ParsedText::RefCount(*crt), 1);  // the prefix Crt. is not a reference
        // ClrScr isn't declared in this source and the fixture reads no XREF files, yet naming it
        // must leave an entry with one reference.
        ASSERT_NE(t.Find("CLRSCR"), nullptr);
        EXPECT_EQ(ParsedText::RefCount(*t.Find("CLRSCR")), 1);
    }
    {
        ParsedText t;  // declarations only: no heading, no final "."
        // Zero is possible without a final "." because Parse skips that check in the NoHeading
        // state; the check that the level is back at 1 still applies.
        EXPECT_EQ(t.Parse("CONST A = 1;\nVAR X: Integer;\n"), 0);
        EXPECT_EQ(t.scan.run.unitState, UnitState::NoHeading);
        EXPECT_EQ(t.scan.parse.CurrentUnit, nullptr);
    }
}

TEST(DeclarationParser, UnitInterfaceIsPublicAndItsBodiesComeFromTheImplementation) {
    ParsedText t;
    ASSERT_EQ(t.Parse("UNIT Tools;\nINTERFACE\nUSES Dos;\nVAR Count: Integer;\nPROCEDURE Step(X: Integer);\n"
                      "IMPLEMENTATION\nVAR Hidden: Integer;\nPROCEDURE Step(X: Integer);\nBEGIN\nEND;\nEND."),
              0);
    IdentEntry* unit = t.Find("TOOLS");
    ASSERT_NE(unit, nullptr);
    // Being public is a matter of the declarations inside the interface, so the unit's own entry
    // isn't marked.
    EXPECT_FALSE(unit->isPublic);
    EXPECT_EQ(t.scan.run.unitState, UnitState::Unit);
    EXPECT_TRUE(t.Find("COUNT")->isPublic);
    EXPECT_FALSE(t.Find("HIDDEN")->isPublic);
    EXPECT_EQ(t.Find("COUNT")->ownerUnit, unit);
    IdentEntry* step = t.Find("STEP");
    ASSERT_NE(step, nullptr);
    // The body in the implementation completes the interface entry: it stays public, stops
    // awaiting a body, and its declaration line moves from 5 to 8.
    EXPECT_TRUE(step->isPublic);
    EXPECT_FALSE(step->awaitingBody);
    EXPECT_EQ(step->declLine.line, 8);  // the implementation's heading
    EXPECT_EQ(t.All("X").size(), 1u);   // the repeated parameter list declares nothing
    EXPECT_EQ(ParsedText::Chain(step->firstParam), "X");
    EXPECT_FALSE(t.scan.parse.InInterface);
}

TEST(DeclarationParser, UnitWithNothingToListEndsAtImplementation) {
    ParsedText t;
    t.scan.Params.sourceListing = SourceListingMode::Off;
    t.scan.Params.crossReference = CrossRefMode::Off;
    // With both listings off, Parse returns right after the unit heading and never calls
    // ParseBlock. The words after IMPLEMENTATION are not valid Pascal, so reading on would show up
    // as an error.
    EXPECT_EQ(t.Parse("UNIT U; INTERFACE PROCEDURE P; IMPLEMENTATION this is never read"), 0);
    // The scan must stop with IMPLEMENTATION still the current token, which shows that nothing
    // beyond it was fetched.
    EXPECT_EQ(t.scan.tok.ReservedWord, Rw::Implementation);
}

class InvalidFragments : public ::testing::TestWithParam<ErrorCase> {};

// The number must match exactly; a scan that aborts without reporting one gives -1 and fails the
// case.
TEST_P(InvalidFragments, ReportTheirError) {
    ParsedText t;
    EXPECT_EQ(t.Parse(GetParam().source), GetParam().error) << GetParam().source;
}

// In these rows 12 comes where a name is missing, including when a reserved word such as BEGIN
// stands in its place, and 13 where the expected token doesn't follow. Declaring X twice at one
// level gives 21 even across CONST and VAR. The last row has a heading, so its missing "." is an
// error, unlike in the text of declarations only.
INSTANTIATE_TEST_SUITE_P(
    Declarations, InvalidFragments,
    ::testing::Values(ErrorCase{"PROGRAM ; BEGIN END.", 12},
                      ErrorCase{"PROGRAM BEGIN END.", 12},
                      ErrorCase{"UNIT ; INTERFACE IMPLEMENTATION END.", 12},
                      ErrorCase{"UNIT U INTERFACE IMPLEMENTATION END.", 13},
                      ErrorCase{"UNIT U; IMPLEMENTATION END.", 14},
                      ErrorCase{"UNIT U; INTERFACE VAR X: Integer; BEGIN END.", 14},
                      ErrorCase{"PROGRAM T; LABEL 'x'; BEGIN END.", 18},
                      ErrorCase{"PROGRAM T; LABEL 1, ; BEGIN END.", 18},
                      ErrorCase{"PROGRAM T; LABEL 1 BEGIN END.", 13},
                      ErrorCase{"PROGRAM T; CONST = 5; BEGIN END.", 12},
                      ErrorCase{"PROGRAM T; CONST C 5; BEGIN END.", 13},
                      ErrorCase{"PROGRAM T; CONST C = 5 BEGIN END.", 13},
                      ErrorCase{"PROGRAM T; CONST C: Integer 5; BEGIN END.", 13},
                      ErrorCase{"PROGRAM T; TYPE = Integer; BEGIN END.", 12},
                      ErrorCase{"PROGRAM T; TYPE T2 Integer; BEGIN END.", 13},
                      ErrorCase{"PROGRAM T; VAR X Integer; BEGIN END.", 13},
                      ErrorCase{"PROGRAM T; VAR X, : Integer; BEGIN END.", 12},
                      ErrorCase{"PROGRAM T; VAR 5: Integer; BEGIN END.", 12},
                      ErrorCase{"PROGRAM T; VAR X: Integer ABSOLUTE $40 $17; BEGIN END.", 13},
                      ErrorCase{"PROGRAM T; VAR X: Integer ABSOLUTE $40:'a'; BEGIN END.", 13},
                      ErrorCase{"PROGRAM T; VAR X: Integer; X: Char; BEGIN END.", 21},
                      ErrorCase{"PROGRAM T; CONST X = 1; VAR X: Char; BEGIN END.", 21},
                      ErrorCase{"PROGRAM T; BEGIN END", 13}));

// Texts cut off inside a construct whose loop waits for a closing token: every one ends.
class TruncatedTexts : public ::testing::TestWithParam<const char*> {};

// Any nonzero result will do, including -1 for an abort without a number. The point is that Parse
// returns at all: a loop that looked only for its closing token would run forever at the end of
// the text.
TEST_P(TruncatedTexts, EndWithAnError) {
    ParsedText t;
    EXPECT_NE(t.Parse(GetParam()), 0) << GetParam();
}

// Each text stops at a different wait, for example the ")" of a parameter list or INLINE, the ";"
// after a constant, or the next name after a comma. A new parsing loop needs a row here.
INSTANTIATE_TEST_SUITE_P(Declarations, TruncatedTexts,
                         ::testing::Values("PROGRAM P(Input, Output", "PROGRAM T; CONST C = 1 + 2",
                                           "PROGRAM T; VAR X: Integer", "PROGRAM T; LABEL 1,",
                                           "PROGRAM T; PROCEDURE P; INLINE($90/$90",
                                           "PROGRAM T; PROCEDURE P; EXTERNAL 'LIB' ",
                                           "PROGRAM T; PROCEDURE P(X: Integer",
                                           "PROGRAM T; PROCEDURE P; FORWARD; PROCEDURE P(X, Y",
                                           "UNIT U; INTERFACE USES Crt, Dos", "PROGRAM T; FUNCTION F:"));

}  // namespace
}  // namespace kaldo::test
