// Valid Turbo Pascal 5.5 constructs that real code uses: each fragment must scan to its end
// without a source error, and the identifiers in it are recorded as references.
#include <gtest/gtest.h>

#include "tests/scanner/parser/decl_fixture.h"

namespace kaldo::test {
namespace {

// One fragment and its label. The label is printed only when the check fails, so the case can be
// found without reading its Pascal text.
struct DialectCase {
    const char* what;
    const char* source;
};

// Adds nothing to the parameterised base class. The suites below instantiate this one fixture
// under different prefixes, so a new group of constructs needs only a new instantiation and no new
// test body.
class ValidDialect : public ::testing::TestWithParam<DialectCase> {};

// Only the result of Parse is compared here: 0 means that the scan met no source error. What was
// recorded on the way is left to the reference tests further down.
TEST_P(ValidDialect, ScansWithoutError) {
    // A new ParsedText for each case keeps the declarations of one fragment out of the next.
    // Nearly all of them call their program T and reuse names such as N and R.
    ParsedText t;
    EXPECT_EQ(t.Parse(GetParam().source), 0) << GetParam().what << ": " << GetParam().source;
}

// The values are easy to follow by hand: Size is 256 - 4 + 2 = 254, the subrange N - 1..N * 2 with
// N = 4 is 3..8, and the case labels are 5, 8 and -4..-1. In the spaced typecasts a tab, a line
// break or a comment stands between the type name and its parenthesis, so deciding whether a type
// name starts a cast has to look past all three. Expert comes from a unit that is only named in
// USES, so it must pass as a bound without a known value.
INSTANTIATE_TEST_SUITE_P(
    ConstantExpressions, ValidDialect,
    ::testing::Values(
        DialectCase{"parenthesised", "PROGRAM T; CONST R = 4; E = 2; Size = (256 - R + E); BEGIN END."},
        DialectCase{"typecast", "PROGRAM T; CONST MinInt = Integer($8000); B = Byte(-1); BEGIN END."},
        DialectCase{"typecast spaced out",
                    "PROGRAM T; CONST A = Integer\t($8000); B = Word\n($FFFF); C = Byte {low} (1); BEGIN END."},
        DialectCase{"NOT and SHL", "PROGRAM T; CONST M = not ($0F shl 4); BEGIN END."},
        DialectCase{"typed NOT", "PROGRAM T; CONST Mask: Word = not ($0F shl 4); BEGIN END."},
        DialectCase{"set constant", "PROGRAM T; CONST Letters = ['A'..'Z', 'a'..'z', '_']; BEGIN END."},
        DialectCase{"set with Chr", "PROGRAM T; CONST Pass = [Chr(9), Chr(10), ' '..'~']; BEGIN END."},
        DialectCase{"empty set", "PROGRAM T; CONST None = []; BEGIN END."},
        DialectCase{"folded functions", "PROGRAM T; CONST A = Ord('A') + Length('xy') + SizeOf(Integer); BEGIN END."},
        DialectCase{"comparison", "PROGRAM T; CONST N = 3; Big = N > 2; BEGIN END."},
        DialectCase{"bound expressions",
                    "PROGRAM T; CONST First = 1; Last = First + 9; TYPE Index = First..First + 9; BEGIN END."},
        DialectCase{"lower bound expression", "PROGRAM T; CONST N = 4; TYPE R = N - 1..N * 2; BEGIN END."},
        DialectCase{"typecast bounds", "PROGRAM T; TYPE R = Byte(0)..Byte(9); BEGIN END."},
        DialectCase{"unknown lower bound",
                    "PROGRAM T; USES Menus; VAR A: ARRAY[Expert..Novice] OF Boolean; BEGIN END."},
        DialectCase{"control character set", "PROGRAM T; VAR S: SET OF ^A..^Z; A: ARRAY[^A..^Z] OF Byte; BEGIN END."},
        DialectCase{"case labels",
                    "PROGRAM T; CONST N = 4; VAR I: Integer; BEGIN CASE I OF N + 1: ; (N * 2): ; -N..-1: ; END; END."},
        DialectCase{"string sizes",
                    "PROGRAM T; CONST P = 'abc'; N = 4; TYPE S = STRING[Length(P)]; U = STRING[N * 2 + 1];\n"
                    "V = STRING[N-1]; BEGIN END."},
        DialectCase{"typed set constant", "PROGRAM T; CONST S: SET OF Char = ['0'..'9', Chr(32)]; BEGIN END."}));

// A carriage return without its line feed (left by an editor in the middle of a line)
// separates words as a blank does.
INSTANTIATE_TEST_SUITE_P(Separators, ValidDialect,
                         ::testing::Values(DialectCase{"lone carriage return",
                                                       "PROGRAM T; VAR I: Integer;\r BEGIN I := 1;\rEND."}));

// The caret has two meanings in one constant here: Ofs(P^) dereferences a pointer, while ^M and ^A
// are control characters, so the parser has to choose by position. For Registers no declaration
// has been read, so AX and BX cannot be checked against a field list. The values must still be
// accepted, also when they are nested inside an array constant.
INSTANTIATE_TEST_SUITE_P(
    RecordConstants, ValidDialect,
    ::testing::Values(DialectCase{"inline record",
                                  "PROGRAM T; CONST P: RECORD X, Y: Integer END = (X: 1; Y: 2); BEGIN END."},
                      DialectCase{"array of inline records",
                                  "PROGRAM T; CONST B: ARRAY[1..2] OF RECORD Baud, Bits: Word END =\n"
                                  "((Baud: 110; Bits: $00), (Baud: 150; Bits: $20)); BEGIN END."},
                      DialectCase{"dereference in a value and characters",
                                  "PROGRAM T; TYPE R = RECORD A: Word; C: Char END; VAR P: ^Word;\n"
                                  "CONST K: R = (A: Ofs(P^); C: ^M); L: ARRAY[1..2] OF Char = (^A, ^B); BEGIN END."},
                      DialectCase{"fields of an unknown type",
                                  "PROGRAM T; USES Dos2; CONST R: Registers = (AX: 0; BX: 0); BEGIN END."},
                      DialectCase{"array of an unknown record type",
                                  "PROGRAM T; USES Dos2;\nCONST R: ARRAY[1..2] OF Registers = ((AX: 0; BX: 0), (AX: 1; "
                                  "BX: Ord('a'))); BEGIN END."}));

// These cases fix where a heading may end. An INLINE routine is complete after its code, so Cli
// and Mode need no body in the implementation. INTERRUPT is different: it may stand in the
// interface and again at the body, or be followed by FORWARD or EXTERNAL, so reading it must not
// settle whether a body follows. VIRTUAL likewise may be repeated where the method's body is
// written.
INSTANTIATE_TEST_SUITE_P(
    Routines, ValidDialect,
    ::testing::Values(
        DialectCase{"inline in interface",
                    "UNIT U; INTERFACE PROCEDURE Cli; INLINE($FA); FUNCTION Mode: Word; INLINE($B4/$0F/$CD/$10);\n"
                    "IMPLEMENTATION PROCEDURE Sti; INLINE($FB); END."},
        DialectCase{"interrupt in interface",
                    "UNIT U; INTERFACE PROCEDURE H(Flags, CS, IP: Word); INTERRUPT;\n"
                    "IMPLEMENTATION PROCEDURE H(Flags, CS, IP: Word); INTERRUPT; BEGIN END; END."},
        DialectCase{"interrupt forward",
                    "PROGRAM T; PROCEDURE H; INTERRUPT; FORWARD; PROCEDURE H; BEGIN END; BEGIN END."},
        DialectCase{"interrupt external", "PROGRAM T; PROCEDURE H; INTERRUPT; EXTERNAL; BEGIN END."},
        DialectCase{
            "virtual repeated at the body",
            "PROGRAM T; TYPE O = OBJECT PROCEDURE M; VIRTUAL; END; PROCEDURE O.M; VIRTUAL; BEGIN END; BEGIN END."}));

// ABSOLUTE directly follows a procedural type without parameters and an inline record, so neither
// type may swallow it. For Modes[1].Md and Cur.Mode the field is met before a global of the same
// name is declared. The later declaration must not be rejected as a second one. In the last case
// F^.Next resolves only if Ptr points to P's own FileRec, because the outer FileRec has a field A
// and no Next.
INSTANTIATE_TEST_SUITE_P(
    Variables, ValidDialect,
    ::testing::Values(
        DialectCase{"procedural absolute", "PROGRAM T; VAR Saved: Pointer; Old: PROCEDURE ABSOLUTE Saved; BEGIN END."},
        DialectCase{"record absolute",
                    "PROGRAM T; VAR L: LongInt; Seed: RECORD Lo, Hi: Word END ABSOLUTE L; BEGIN Seed.Lo := 1 END."},
        DialectCase{
            "field of an unknown type named as a later global",
            "PROGRAM T; USES Vga; PROCEDURE P; BEGIN Modes[1].Md := 0 END;\nVAR Md: Integer; BEGIN Md := 1 END."},
        DialectCase{"field of an unknown type named as a later routine",
                    "PROGRAM T; USES Vga; PROCEDURE P; BEGIN Cur.Mode := 0 END;\nFUNCTION Mode: Integer; BEGIN Mode := "
                    "1 END; BEGIN END."},
        DialectCase{"pointer to a type declared later in the same part",
                    "PROGRAM T; TYPE FileRec = RECORD A: Integer END;\n"
                    "PROCEDURE P; TYPE Ptr = ^FileRec; FileRec = RECORD Next: Ptr END; VAR F: Ptr;\n"
                    "BEGIN F := F^.Next; F := F^.Next^.Next END; BEGIN END."}));

// A WITH has to know the record behind its designator to find A. The record comes from the cast
// type R, from P = ^R followed by a dereference, or from walking Pool^ to Items, to one element
// and through its pointer. TextRec2 is unknown, so Mode has no field list to be found in and the
// statement must still be accepted.
INSTANTIATE_TEST_SUITE_P(
    WithStatements, ValidDialect,
    ::testing::Values(
        DialectCase{"typecast",
                    "PROGRAM T; TYPE R = RECORD A: Integer END; VAR X: LongInt; BEGIN WITH R(X) DO A := 1 END."},
        DialectCase{
            "typecast with selectors",
            "PROGRAM T; TYPE R = RECORD A: Integer END; P = ^R; VAR X: Pointer; BEGIN WITH P(X)^ DO A := 1 END."},
        DialectCase{"indexed and dereferenced",
                    "PROGRAM T; TYPE R = RECORD A: Integer END; PR = ^R; L = RECORD Items: ARRAY[1..4] OF PR END;\n"
                    "VAR Pool: ^L; I: Integer; BEGIN WITH Pool^.Items[I]^ DO A := I END."},
        DialectCase{"unknown type", "PROGRAM T; USES Dos2; VAR F: Text; BEGIN WITH TextRec2(F) DO Mode := 0 END."}));

}  // namespace
}  // namespace kaldo::test

namespace kaldo::test {
namespace {

// One program, one name in it and the number of times the name must be recorded as used.
struct RefCase {
    const char* source;
    const char* name;  // upper case
    // The declaration itself is not counted: with CONST N = 4; A = Integer(N); B = (N + 1) * 2 the
    // count for N is 2, not 3.
    int refs;
};

// Runs the same lookup and count for each RefCase. It is separate from ValidDialect because a
// fragment can scan without an error and still lose a reference.
class ConstantOperands : public ::testing::TestWithParam<RefCase> {};

// Every identifier of a constant expression is a reference, wherever the constant stands.
TEST_P(ConstantOperands, AreReferences) {
    ParsedText t;
    // Fatal on failure, because after a source error the scan has not read the whole fragment and
    // a count would say nothing.
    ASSERT_EQ(t.Parse(GetParam().source), 0) << GetParam().source;
    // The lookup takes the upper-case spelling, whatever case the source uses: the fourth case
    // writes Novice and asks for NOVICE.
    const IdentEntry* e = t.Find(GetParam().name);
    // Stops here when the name was not entered, since the next line dereferences the entry.
    ASSERT_NE(e, nullptr) << GetParam().source;
    EXPECT_EQ(ParsedText::RefCount(*e), GetParam().refs) << GetParam().source;
}

// The third case adds up across two types: Byte(N)..N gives 2 and the bounds 2 * N..N * N give 3,
// together 5. A bound is therefore counted once for each mention, also when both bounds name the
// same constant. NOVICE shows that a name declared nowhere in the source still gets an entry and a
// count.
INSTANTIATE_TEST_SUITE_P(
    Dialect, ConstantOperands,
    ::testing::Values(
        RefCase{"PROGRAM T; CONST N = 4; A = Integer(N); B = (N + 1) * 2; BEGIN END.", "N", 2},
        RefCase{"PROGRAM T; CONST N = 4; S = [Chr(N), 'a'..'z']; M = not (N shl 2); BEGIN END.", "N", 2},
        RefCase{"PROGRAM T; CONST N = 4; TYPE R = Byte(N)..N; A = ARRAY[2 * N..N * N] OF Char; BEGIN END.", "N", 5},
        RefCase{"PROGRAM T; USES Menus; VAR A: ARRAY[Expert..Novice] OF Boolean; BEGIN END.", "NOVICE", 1},
        RefCase{"PROGRAM T; CONST N = 4; VAR I: Integer; BEGIN CASE I OF (N * 2): ; N + 1: ; END END.", "N", 2},
        RefCase{"PROGRAM T; USES Dos2; CONST Z = 0; R: Registers = (AX: Z; BX: Z + 1); BEGIN END.", "Z", 2},
        // A field name of a record type not read is recorded as a use of that name.
        RefCase{"PROGRAM T; USES Dos2; CONST R: Registers = (AX: 0; BX: 1); BEGIN END.", "BX", 1}));

// The type of a typecast gives a WITH its fields.
TEST(DialectWith, TypecastFindsTheFieldsThroughTheType) {
    ParsedText t;
    // Must be set before Parse, since the references are gathered during the scan. The count for A
    // below depends on it.
    t.scan.Params.detailLevel = 4;  // field references are recorded
    ASSERT_EQ(t.Parse("PROGRAM T; TYPE R = RECORD A: Integer END; P = ^R; VAR X: Pointer;\n"
                      "BEGIN WITH R(X) DO A := 1; WITH P(X)^ DO A := 2 END."),
              0);
    const IdentEntry* a = t.Find("A");
    ASSERT_NE(a, nullptr);
    // The class shows that A was found as a field of R and was not entered as a new, undeclared
    // name.
    EXPECT_EQ(a->identClass, IdentClass::RecFld);
    // One use comes from the cast R(X), the other from P(X)^, where the field is reached through
    // the pointer type.
    EXPECT_EQ(ParsedText::RefCount(*a), 2);
    // The operand of a cast is a use of its own, so X is counted in both WITH headings.
    EXPECT_EQ(ParsedText::RefCount(*t.Find("X")), 2);
}

// A pointer type names the type that its own TYPE section declares later, though an outer
// scope (or a unit) has a type of that name.
TEST(DialectPointers, NameTheTypeTheirSectionDeclaresLater) {
    ParsedText t;
    t.scan.Params.detailLevel = 4;  // field references are recorded
    // Inside P, Ptr names Node before the local Node exists, while the outer Node is already
    // visible. Binding at once would pick the outer type, which has neither Next nor B. The
    // pointer therefore has to wait for the rest of its TYPE section.
    ASSERT_EQ(t.Parse("PROGRAM T; TYPE Node = RECORD A: Integer END;\n"
                      "PROCEDURE P; TYPE Ptr = ^Node; Node = RECORD Next: Ptr; B: Integer END; VAR F: Ptr;\n"
                      "BEGIN F := F^.Next; F^.Next^.B := 1 END;\n"
                      "VAR G: ^Node; BEGIN G^.A := 0 END."),
              0);
    // Goes through each entry of this name rather than the first, so that an extra entry of
    // another class beside the field would be noticed.
    for (const IdentEntry* e : t.All("NEXT")) EXPECT_EQ(e->identClass, IdentClass::RecFld);
    const std::vector<IdentEntry*> b = t.All("B");
    ASSERT_EQ(b.size(), 1u);
    // The single use is F^.Next^.B, which needs the pointer type resolved twice: once for F and
    // once for the field Next.
    EXPECT_EQ(ParsedText::RefCount(*b.front()), 1);
    const std::vector<IdentEntry*> a = t.All("A");
    ASSERT_EQ(a.size(), 1u);  // the outer Node's field, found through G outside P
    EXPECT_EQ(ParsedText::RefCount(*a.front()), 1);
    // Each Node has its own uses: the inner one from the pointer type, the outer from G.
    const std::vector<IdentEntry*> node = t.All("NODE");
    ASSERT_EQ(node.size(), 2u);
    // The level is printed to tell the two entries apart on failure: the program's Node is at
    // level 1, the one inside P at level 2.
    for (const IdentEntry* n : node) EXPECT_EQ(ParsedText::RefCount(*n), 1) << n->level;
}

// A genuinely wrong constant still stops the scan where it stands.
class WrongConstants : public ::testing::TestWithParam<ErrorCase> {};

// Compares the exact error number, so a fragment that is rejected for a different reason fails as
// well.
TEST_P(WrongConstants, ReportTheirError) {
    ParsedText t;
    EXPECT_EQ(t.Parse(GetParam().source), GetParam().error) << GetParam().source;
}

// The counterpart of the accepted casts: Integer($8000) is a constant, but Integer alone or
// Integer + 1 gives 15, as does a variable. In (1 + N)..9 the parenthesis already decides for an
// enumeration, so the digit 1 stands where a name has to come and the result is 12. The two
// directive cases lack punctuation, the semicolon after FORWARD and the parenthesis after INLINE,
// and give 13.
INSTANTIATE_TEST_SUITE_P(Dialect, WrongConstants,
                         ::testing::Values(ErrorCase{"PROGRAM T; CONST C = Integer; BEGIN END.", 15},
                                           ErrorCase{"PROGRAM T; CONST C = Integer + 1; BEGIN END.", 15},
                                           ErrorCase{"PROGRAM T; VAR X: Integer; CONST C = X; BEGIN END.", 15},
                                           // A type that starts with "(" is an enumeration, never a subrange.
                                           ErrorCase{"PROGRAM T; CONST N = 4; TYPE R = (1 + N)..9; BEGIN END.", 12},
                                           ErrorCase{"PROGRAM T; PROCEDURE H; INTERRUPT; FORWARD BEGIN END.", 13},
                                           ErrorCase{"UNIT U; INTERFACE PROCEDURE C; INLINE $FA; IMPLEMENTATION END.",
                                                     13}));

}  // namespace
}  // namespace kaldo::test
