/*
 * Scans short Pascal texts with type, variable and constant declarations and checks the entries
 * they leave in the identifier table. Each test gives ParseRun::Run a whole text, requires the
 * error number it expects, then looks entries up by upper-case name and follows their links:
 * typeEntry to the named type, fields and nextField along a record, firstParam to the parameters.
 * The entries belong to the run, so they are read while it is alive. Tables cover the type
 * denoters and the invalid fragments; separate tests cover forward pointers, objects, variant
 * records, typed constants and procedural types.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/scanner/parser/statement_fixture.h"

namespace kaldo::test {
namespace {

using Strings = std::vector<std::string>;

// What a type denoter leaves on the type it declares.
struct DenoterCase {
    // Stands on the right of "T = " in the text, so it may use whatever is declared before it
    // there: the constant Max and the enumeration TEnum with Red and Green.
    const char* denoter;
    // For arrays, sets, files and pointers this is the type of the element or target, and the flag
    // beside it tells the form: "SET OF Char" is Char with isSet. A function type holds its result
    // type, and a bare FILE has no element type and stays Undefnd.
    DataType dataType;
    bool isArray, isFile, isSet, isPointer, isPacked, isFunctionType;
};

// Lets GoogleTest name a failing case by its denoter instead of dumping the bytes of the struct.
void PrintTo(const DenoterCase& c, std::ostream* os) { *os << c.denoter; }

class TypeDenoter : public ::testing::TestWithParam<DenoterCase> {};

// All the flags are compared in each case, the false ones too, so a denoter that sets one flag too
// many fails as well. This matters for "TEXT[512]", which must be a file although its data type is
// String.
TEST_P(TypeDenoter, SetsDataTypeAndFlags) {
    const DenoterCase& c = GetParam();
    ParseRun run;
    std::string text = "CONST Max = 10;\nTYPE TEnum = (Red, Green);\n  T = " + std::string(c.denoter) +
                       ";\nBEGIN END.\n";
    ASSERT_EQ(run.Run(text), 0) << run.Listing();
    const IdentEntry* t = run.Entry("T");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->identClass, IdentClass::Type);
    EXPECT_EQ(t->dataType, c.dataType);
    EXPECT_EQ(t->isArray, c.isArray);
    EXPECT_EQ(t->isFile, c.isFile);
    EXPECT_EQ(t->isSet, c.isSet);
    EXPECT_EQ(t->isPointer, c.isPointer);
    EXPECT_EQ(t->isPacked, c.isPacked);
    EXPECT_EQ(t->isFunctionType, c.isFunctionType);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Forms, TypeDenoter, ::testing::Values(
    //            denoter                              dataType              arr    file   set    ptr    packed fn
    DenoterCase{"1..10",                              DataType::Range,     false, false, false, false, false, false},
    DenoterCase{"'a'..'z'",                           DataType::Range,     false, false, false, false, false, false},
    DenoterCase{"-5..Max",                            DataType::Range,     false, false, false, false, false, false},
    DenoterCase{"Red..Green",                         DataType::Range,     false, false, false, false, false, false},
    // Upper bounds written as constant expressions (the minus of Max-1 is the number's sign).
    DenoterCase{"1..Max+1",                           DataType::Range,     false, false, false, false, false, false},
    DenoterCase{"0..Max-1",                           DataType::Range,     false, false, false, false, false, false},
    DenoterCase{"0..Max * 2 - 1",                     DataType::Range,     false, false, false, false, false, false},
    DenoterCase{"0..Ord('Z') - 1",                    DataType::Range,     false, false, false, false, false, false},
    DenoterCase{"ARRAY[0..Max DIV 2, 1..(Max)] OF Char", DataType::Char,   true,  false, false, false, false, false},
    DenoterCase{"(Cyan, Magenta)",                    DataType::Scalar,    false, false, false, false, false, false},
    DenoterCase{"TEnum",                              DataType::Scalar,    false, false, false, false, false, false},
    DenoterCase{"Integer",                            DataType::Integer,   false, false, false, false, false, false},
    DenoterCase{"STRING",                             DataType::String,    false, false, false, false, false, false},
    DenoterCase{"STRING[80]",                         DataType::String,    false, false, false, false, false, false},
    DenoterCase{"STRING[Max]",                        DataType::String,    false, false, false, false, false, false},
    DenoterCase{"TEXT[512]",                          DataType::String,    false, true,  false, false, false, false},
    DenoterCase{"SET OF Char",                        DataType::Char,      false, false, true,  false, false, false},
    DenoterCase{"SET OF 0..15",                       DataType::Range,     false, false, true,  false, false, false},
    DenoterCase{"FILE",                               DataType::Undefnd,   false, true,  false, false, false, false},
    DenoterCase{"FILE OF Real",                       DataType::Real,      false, true,  false, false, false, false},
    DenoterCase{"^Integer",                           DataType::Integer,   false, false, false, true,  false, false},
    DenoterCase{"^STRING",                            DataType::String,    false, false, false, true,  false, false},
    DenoterCase{"ARRAY[1..3] OF Char",                DataType::Char,      true,  false, false, false, false, false},
    DenoterCase{"ARRAY[Boolean, 1..Max] OF Real",     DataType::Real,      true,  false, false, false, false, false},
    DenoterCase{"PACKED ARRAY[TEnum] OF Boolean",     DataType::Boolean,   true,  false, false, false, true,  false},
    DenoterCase{"PROCEDURE(X: Integer)",              DataType::Procedr,   false, false, false, false, false, false},
    DenoterCase{"PROCEDURE",                          DataType::Procedr,   false, false, false, false, false, false},
    DenoterCase{"FUNCTION(X: Real): Real",            DataType::Real,      false, false, false, false, false, true},
    DenoterCase{"FUNCTION: STRING",                   DataType::String,    false, false, false, false, false, true},
    DenoterCase{"RECORD X: Integer END",              DataType::Record,    false, false, false, false, false, false},
    DenoterCase{"OBJECT X: Integer END",              DataType::Object,    false, false, false, false, false, false}));
// clang-format on

TEST(TypeParser, EnumerationConstantsAreScalarValuesOfTypeInteger) {
    // The constants and their type differ on purpose: RED, GREEN and BLUE are Integer values of
    // class ScalVal, while T itself is Scalar.
    ParseRun run;
    ASSERT_EQ(run.Run("TYPE T = (Red, Green, Blue);\nBEGIN END.\n"), 0);
    for (const char* name : {"RED", "GREEN", "BLUE"}) {
        const IdentEntry* c = run.Entry(name);
        ASSERT_NE(c, nullptr) << name;
        EXPECT_EQ(c->identClass, IdentClass::ScalVal) << name;
        EXPECT_EQ(c->dataType, DataType::Integer) << name;
    }
    EXPECT_EQ(run.Entry("T")->dataType, DataType::Scalar);
}

// N takes its data type from TName but also keeps a link to it. A declaration does not count as a
// reference, so Max has one from STRING[Max] and TName one from the declaration of N.
TEST(TypeParser, TypeIdentifierNamesItsTypeAndReferencesBounds) {
    ParseRun run;
    ASSERT_EQ(run.Run("CONST Max = 10;\nTYPE TName = STRING[Max];\nVAR N: TName;\nBEGIN END.\n"), 0);
    const IdentEntry* n = run.Entry("N");
    const IdentEntry* tname = run.Entry("TNAME");
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->typeEntry, tname);
    EXPECT_EQ(n->typeInitial, 'T');
    EXPECT_EQ(n->dataType, DataType::String);
    EXPECT_EQ(ParseRun::Refs(run.Entry("MAX")).size(), 1u);  // STRING[Max]
    EXPECT_EQ(ParseRun::Refs(tname).size(), 1u);
}

// PRec is declared while TRec is unknown, and P and Q are declared from the still incomplete PRec.
// When the record arrives in a later TYPE section, all three must receive its data type and
// fields, not just PRec. The field Next points back to PRec, so the record also refers to a
// pointer that is waiting for it.
TEST(TypeParser, ForwardPointerIsCompletedByTheLaterRecord) {
    ParseRun run;
    ASSERT_EQ(run.Run("TYPE PRec = ^TRec;\n"
                      "VAR P, Q: PRec;\n"
                      "TYPE TRec = RECORD X: Integer; Next: PRec END;\n"
                      "BEGIN END.\n"),
              0)
        << run.Listing();
    const IdentEntry* trec = run.Entry("TREC");
    ASSERT_NE(trec, nullptr);
    EXPECT_EQ(trec->identClass, IdentClass::Type);
    // The entry made for the unknown name must become the real type; a forward mark left on it
    // would mean that the declaration had not completed it.
    EXPECT_FALSE(trec->isForward);
    for (const char* name : {"PREC", "P", "Q"}) {
        const IdentEntry* e = run.Entry(name);
        ASSERT_NE(e, nullptr) << name;
        EXPECT_EQ(e->dataType, DataType::Record) << name;
        EXPECT_TRUE(e->isPointer) << name;
        EXPECT_EQ(ParseRun::FieldNames(e), (Strings{"X", "NEXT"})) << name;
    }
    EXPECT_EQ(run.Entry("PREC")->typeEntry, trec);
    // Slots count from 1, and a null entity marks a free one. A slot still taken here would be a
    // pointer that the scan regards as unresolved.
    for (int slot = 1; slot <= PendingPointerSlots; ++slot)
        EXPECT_EQ(run.scan.parse.PendingPointers[slot].entity, nullptr) << slot;
}

// P1 to P30 fill the slots and are completed when T1 to T30 are declared. P31 finds no room: that
// is not an error, but it keeps an undefined data type and no fields even after T31 is declared.
TEST(TypeParser, PointerBeyondThirtyPendingSlotsStaysIncomplete) {
    std::string text = "TYPE\n";
    for (int i = 1; i <= 31; ++i) text += "  P" + std::to_string(i) + " = ^T" + std::to_string(i) + ";\n";
    for (int i = 1; i <= 31; ++i) text += "  T" + std::to_string(i) + " = RECORD X: Integer END;\n";
    text += "BEGIN END.\n";
    ParseRun run;
    ASSERT_EQ(run.Run(text), 0) << run.Listing();
    EXPECT_EQ(run.Entry("P30")->dataType, DataType::Record);
    EXPECT_EQ(ParseRun::FieldNames(run.Entry("P30")), (Strings{"X"}));
    EXPECT_EQ(run.Entry("P31")->dataType, DataType::Undefnd);
    EXPECT_EQ(run.Entry("P31")->fields, nullptr);
}

// T lists its own members first, in source order, and the chain then goes on into A and DRAW of
// TBase. A lookup along it therefore meets a member of the object before one it inherits.
TEST(TypeParser, ObjectFieldListHasOwnFieldsMethodsThenTheAncestors) {
    ParseRun run;
    ASSERT_EQ(run.Run("TYPE TBase = OBJECT A: Integer; PROCEDURE Draw; END;\n"
                      "  T = OBJECT(TBase) X, Y: Integer; PROCEDURE Show; VIRTUAL; FUNCTION Size: Word;\n"
                      "    CONSTRUCTOR Init; DESTRUCTOR Done; VIRTUAL; END;\n"
                      "PROCEDURE TBase.Draw; BEGIN END;\n"
                      "PROCEDURE T.Show; BEGIN END;\n"
                      "FUNCTION T.Size: Word; BEGIN END;\n"
                      "CONSTRUCTOR T.Init; BEGIN END;\n"
                      "DESTRUCTOR T.Done; BEGIN END;\n"
                      "BEGIN END.\n"),
              0)
        << run.Listing();
    const IdentEntry* t = run.Entry("T");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->dataType, DataType::Object);
    EXPECT_EQ(ParseRun::FieldNames(t), (Strings{"X", "Y", "SHOW", "SIZE", "INIT", "DONE", "A", "DRAW"}));
    struct Member {
        const char* name;
        IdentClass cls;
        bool isVirtual;
    };
    // VIRTUAL follows Show and Done only. Size, between them, must stay false, so the mark may not
    // carry over to the next method.
    for (Member m : {Member{"X", IdentClass::InstVar, false}, Member{"SHOW", IdentClass::MthdPrc, true},
                     Member{"SIZE", IdentClass::MthdFnc, false}, Member{"INIT", IdentClass::Cnstrct, false},
                     Member{"DONE", IdentClass::Destrct, true}}) {
        const IdentEntry* e = nullptr;
        // The member is sought along the chain of T and not in the identifier table, so the entry
        // checked is certain to be the one linked into the object.
        for (const IdentEntry* f = t->fields; f; f = f->nextField)
            if (f->name.view() == m.name) e = f;
        ASSERT_NE(e, nullptr) << m.name;
        EXPECT_EQ(e->identClass, m.cls) << m.name;
        EXPECT_EQ(e->isVirtual, m.isVirtual) << m.name;
    }
    EXPECT_EQ(ParseRun::Refs(run.Entry("TBASE", IdentClass::Type)).size(), 2u);  // ancestor, TBase.Draw
    // The END of each object type carries its automatic comment.
    EXPECT_NE(run.Listing().find("END {# OBJECT TBase #};"), std::string::npos) << run.Listing();
    EXPECT_NE(run.Listing().find("END {# OBJECT T #};"), std::string::npos) << run.Listing();
}

// Fixed fields, the tag and the fields of the variants form one flat chain in source order,
// whatever their depth: D comes from a variant part inside a variant. Labels such as "1, 2" add no
// fields, and neither does the empty list "3: ()".
TEST(TypeParser, VariantRecordChainsFixedTagAndVariantFields) {
    ParseRun run;
    ASSERT_EQ(run.Run("TYPE TKind = (One, Two);\n"
                      "  R = RECORD F: Integer;\n"
                      "    CASE Kind: TKind OF\n"
                      "      One: (A: Integer);\n"
                      "      Two: (B, C: Char; CASE Integer OF 1, 2: (D: Real); 3: ())\n"
                      "  END;\n"
                      "  U = RECORD CASE TKind OF One: (P: Word) END;\n"
                      "BEGIN END.\n"),
              0)
        << run.Listing();
    EXPECT_EQ(ParseRun::FieldNames(run.Entry("R")), (Strings{"F", "KIND", "A", "B", "C", "D"}));
    // The tag has a class of its own, RecTag, which sets it apart from the ordinary fields in the
    // same chain.
    const IdentEntry* kind = run.Entry("KIND", IdentClass::RecTag);
    ASSERT_NE(kind, nullptr);
    EXPECT_EQ(kind->dataType, DataType::Scalar);
    // Without a tag field the tag type is only referenced.
    EXPECT_EQ(ParseRun::FieldNames(run.Entry("U")), (Strings{"P"}));
    // One reference comes from "Kind: TKind" in R, the other from "CASE TKind" in U, where no
    // field is declared.
    EXPECT_EQ(ParseRun::Refs(run.Entry("TKIND")).size(), 2u);
}

// A and B share one type denoter that follows both names, so what is learned from it has to be
// given to each entry of the group. B, the last name, is checked in more detail than A.
TEST(TypeParser, EveryFieldOfAGroupCarriesTheRecordsFieldList) {
    ParseRun run;
    ASSERT_EQ(run.Run("TYPE TPoint = RECORD X, Y: Integer END;\n"
                      "  TLine = RECORD A, B: TPoint END;\n"
                      "BEGIN END.\n"),
              0);
    const IdentEntry* line = run.Entry("TLINE");
    ASSERT_EQ(ParseRun::FieldNames(line), (Strings{"A", "B"}));
    const IdentEntry* a = line->fields;
    const IdentEntry* b = a->nextField;
    EXPECT_EQ(ParseRun::FieldNames(a), (Strings{"X", "Y"}));
    EXPECT_EQ(ParseRun::FieldNames(b), (Strings{"X", "Y"}));  // L.B.X finds X in B's record
    EXPECT_EQ(b->dataType, DataType::Record);
    EXPECT_EQ(b->typeEntry, run.Entry("TPOINT"));
    EXPECT_EQ(b->identClass, IdentClass::RecFld);
}

// A name before a colon is looked up in the record whose constant is being read. In L the search
// starts in TLine for A, moves to TPoint for the inner X and Y, and has to return to TLine for B.
// The set and the integer array use no field names and must not disturb this.
TEST(TypeParser, RecordConstantsReferenceTheFieldsTheyName) {
    ParseRun run;
    ASSERT_EQ(run.Run("TYPE TPoint = RECORD X, Y: Integer END;\n"
                      "  TLine = RECORD A, B: TPoint END;\n"
                      "CONST Origin: TPoint = (X: 0; Y: 0);\n"
                      "  Pair: ARRAY[1..2] OF TPoint = ((X: 1; Y: 2), (X: 3; Y: 4));\n"
                      "  L: TLine = (A: (X: 5; Y: 6); B: (X: 7; Y: 8));\n"
                      "  Digits: SET OF Char = ['0'..'9'];\n"
                      "  Primes: ARRAY[1..3] OF Integer = (2, 3, 5);\n"
                      "BEGIN END.\n"),
              0)
        << run.Listing();
    const IdentEntry* tpoint = run.Entry("TPOINT");
    const IdentEntry* x = tpoint->fields;
    const IdentEntry* y = x->nextField;
    EXPECT_EQ(ParseRun::Refs(x).size(), 5u);  // Origin, Pair twice, L.A, L.B
    EXPECT_EQ(ParseRun::Refs(y).size(), 5u);
    // The first field of TLine is A and the second is B; each is named once, in the constant L.
    EXPECT_EQ(ParseRun::Refs(run.Entry("TLINE")->fields).size(), 1u);
    EXPECT_EQ(ParseRun::Refs(run.Entry("TLINE")->fields->nextField).size(), 1u);
    EXPECT_EQ(run.Entry("X"), x);  // no undeclared X was made
}

// An element that starts with a parenthesis may be an expression, as in (2 + 1), and not a nested
// list of elements. The array also holds a function call beside it.
TEST(TypeParser, TypedConstantsHoldCallsRoutinesAndNil) {
    ParseRun run;
    ASSERT_EQ(run.Run("TYPE TProc = PROCEDURE;\n"
                      "PROCEDURE Hello; BEGIN END;\n"
                      "CONST P: Pointer = NIL;\n"
                      "  Q: TProc = Hello;\n"
                      "  A: ARRAY[1..3] OF Byte = (Ord('a'), (2 + 1), 3);\n"
                      "BEGIN END.\n"),
              0)
        << run.Listing();
    // The only reference is the one in the constant Q; the declaration of Hello does not count.
    EXPECT_EQ(ParseRun::Refs(run.Entry("HELLO")).size(), 1u);
}

// The parameter X hangs on F through firstParam but is inactive, so its name does not become
// visible to the program. Its level is 2, one deeper than the level 1 at which Start places the
// main text.
TEST(TypeParser, ProceduralVariableParametersStayOutOfScope) {
    ParseRun run;
    ASSERT_EQ(run.Run("VAR F: FUNCTION(X: Real): Real;\n  P: PROCEDURE(VAR S: STRING);\nBEGIN END.\n"), 0)
        << run.Listing();
    const IdentEntry* f = run.Entry("F");
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->isFunctionType);
    ASSERT_NE(f->firstParam, nullptr);
    EXPECT_EQ(f->firstParam->name.view(), "X");
    EXPECT_FALSE(f->firstParam->active);
    EXPECT_EQ(f->firstParam->level, 2);
    const IdentEntry* p = run.Entry("P");
    EXPECT_EQ(p->dataType, DataType::Procedr);
    ASSERT_NE(p->firstParam, nullptr);
    // VAR in the parameter list of a procedural type must reach the class of the parameter, just
    // as in an ordinary routine heading.
    EXPECT_EQ(p->firstParam->identClass, IdentClass::VarParm);
}

// Invalid type and constant fragments and the error each must end the scan with.
struct ErrorCase {
    const char* source;
    int error;
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.source; }

class TypeError : public ::testing::TestWithParam<ErrorCase> {};

// The number tells what was missing. An identifier gives 12, as in "^10"; a symbol gives 13, as
// the bracket in "STRING[10;"; a reserved word gives 14, as OF in "SET Char". Where a constant is
// needed, "1..;" gives 15, and an empty denoter gives 16. In "RECORD X: Integer;" the END of the
// record is absent, so BEGIN is met in its place and the result is 14.
TEST_P(TypeError, EndsTheScanWithItsNumber) {
    ParseRun run;
    EXPECT_EQ(run.Run(GetParam().source), GetParam().error) << GetParam().source << "\n" << run.Listing();
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Fragments, TypeError, ::testing::Values(
    ErrorCase{"CONST Max = 9;\nTYPE T = 1..Max+;\nBEGIN END.\n", 15},        // an operator needs its operand
    ErrorCase{"TYPE T = ;\nBEGIN END.\n", 16},
    ErrorCase{"TYPE T = 1..;\nBEGIN END.\n", 15},
    ErrorCase{"TYPE T = ARRAY[1..2] Integer;\nBEGIN END.\n", 14},
    ErrorCase{"TYPE T = ARRAY 1..2 OF Integer;\nBEGIN END.\n", 13},
    ErrorCase{"TYPE T = ARRAY[1..2 OF Integer;\nBEGIN END.\n", 13},
    ErrorCase{"TYPE T = SET Char;\nBEGIN END.\n", 14},
    ErrorCase{"TYPE T = STRING[10;\nBEGIN END.\n", 13},
    ErrorCase{"TYPE T = STRING[Integer];\nBEGIN END.\n", 15},
    ErrorCase{"TYPE T = ^10;\nBEGIN END.\n", 12},
    ErrorCase{"TYPE T = (A, B;\nBEGIN END.\n", 13},
    ErrorCase{"TYPE T = RECORD X: Integer;\nBEGIN END.\n", 14},
    ErrorCase{"TYPE T = RECORD X Integer END;\nBEGIN END.\n", 13},
    ErrorCase{"TYPE T = RECORD CASE 1 OF END;\nBEGIN END.\n", 12},
    ErrorCase{"TYPE T = RECORD CASE K: Integer 1: () END;\nBEGIN END.\n", 14},
    ErrorCase{"TYPE T = RECORD CASE Integer OF 1 (X: Word) END;\nBEGIN END.\n", 13},
    ErrorCase{"TYPE T = RECORD CASE Integer OF 1: X: Word END;\nBEGIN END.\n", 13},
    ErrorCase{"TYPE T = OBJECT(TBase X: Integer END;\nBEGIN END.\n", 13},
    ErrorCase{"TYPE T = OBJECT PROCEDURE P; VIRTUAL END;\nBEGIN END.\n", 13},
    ErrorCase{"TYPE T = FUNCTION(X: Real) Real;\nBEGIN END.\n", 13},
    ErrorCase{"TYPE T = FUNCTION: 5;\nBEGIN END.\n", 12},
    ErrorCase{"TYPE TP = RECORD X: Integer END;\nCONST P: TP = (X 1);\nBEGIN END.\n", 13},
    ErrorCase{"CONST C = Integer;\nBEGIN END.\n", 15},
    ErrorCase{"CONST C = ;\nBEGIN END.\n", 15}));
// clang-format on

}  // namespace
}  // namespace kaldo::test
