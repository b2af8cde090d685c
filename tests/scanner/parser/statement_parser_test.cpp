/*
 * Feeds short Pascal texts to the scanner and checks what the parser leaves behind: reference
 * modes and owners, error numbers, statement counters, automatic END comments and block diagram
 * state. Statement tests wrap their text with Program(), which puts it in the main block after a
 * fixed set of declarations, and let ParseRun::Run scan the whole. Tests that must change the scan
 * halfway, or parse a single statement, call Start, which resets the scan and reads one token, and
 * then a parser operation inside Try. Scan state lives in the ParseRun that a test creates, so
 * options are set after its construction and before the scan, and results are read from the same
 * object afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <new>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "scanner/parser/ident_lookup.h"
#include "tests/scanner/parser/statement_fixture.h"

namespace kaldo::test {
namespace {

using Modes = std::vector<RefMode>;
// Short forms for the expectation tables, where a list such as {F, U} gives the references of one
// identifier in the order they were recorded.
constexpr RefMode U = RefMode::Use, F = RefMode::ForControl, A = RefMode::Assigned, V = RefMode::VarArgument;

// Declarations every statement below is parsed against.
constexpr const char* Preamble =
    "PROGRAM T;\n"
    "LABEL 10;\n"
    "TYPE TInner = RECORD C: Integer END;\n"
    "  TRec = RECORD B: TInner; X: Integer END;\n"
    "  TOther = RECORD X: Char; W: Word END;\n"
    "  TObj = OBJECT V: Integer; PROCEDURE Show(N: Integer); END;\n"
    "VAR I, N, X, Y: Integer; Ok: Boolean; R, S: TRec; O: TOther;\n"
    "  Arr: ARRAY[1..9] OF Integer; Obj: TObj; Fp: FUNCTION(VAR Z: Integer): Integer;\n"
    "PROCEDURE TObj.Show(N: Integer); BEGIN END;\n"
    "PROCEDURE Inc2(VAR P: Integer); BEGIN END;\n"
    "PROCEDURE Two(VAR P1: Integer; P2: Integer); BEGIN END;\n"
    "PROCEDURE Both(VAR P1, P2: Integer); BEGIN END;\n"
    "FUNCTION Fn(VAR P: Integer): Integer; BEGIN END;\n"
    "BEGIN\n";

std::string Program(const std::string& statements) { return Preamble + statements + "\nEND.\n"; }

struct Expect {
    // Upper case, as ParseRun::Entry compares it with the table's name without converting: Arr in
    // a statement is "ARR" here.
    const char* name;
    // Tells entries of one name apart. X is a variable in Preamble and also a field of TRec and of
    // TOther, so the name alone would not say which entry is meant.
    IdentClass cls;
    // The complete list, in order. A missing, additional or reordered reference fails the test,
    // and the declaration in Preamble must add none.
    Modes modes;
};

struct ModeCase {
    const char* statement;
    // Need not name every identifier of the statement. Those left out are not checked, such as R
    // in "WITH R.B DO C := I".
    std::vector<Expect> expect;
};

// GoogleTest finds this overload by argument-dependent lookup and shows the statement in test
// output instead of the raw bytes of the struct.
void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.statement; }

// The cases fix how context decides a mode. In "Arr[I] := X" the array is assigned while its index
// is only used. In "Inc2(X + 1)" X begins the argument for a VAR parameter and counts as a VAR
// argument, but in "Inc2(1 + X)" it does not begin it and is a plain use. Arguments beyond the
// formals, like Y and N in "Inc2(X, Y, N)", are uses too.
class ReferenceModes : public ::testing::TestWithParam<ModeCase> {};

TEST_P(ReferenceModes, EachUseGetsItsMode) {
    const ModeCase& c = GetParam();
    ParseRun run;
    // Stops at a source error, since the reference lists of a scan that broke off would only add
    // misleading failures.
    ASSERT_EQ(run.Run(Program(c.statement)), 0) << c.statement << "\n" << run.Listing();
    for (const Expect& e : c.expect) {
        const IdentEntry* entry = run.Entry(e.name, e.cls);
        ASSERT_NE(entry, nullptr) << c.statement << ": " << e.name;
        EXPECT_EQ(ParseRun::Modes(entry), e.modes) << c.statement << ": " << e.name;
    }
}

constexpr IdentClass Var = IdentClass::Var, Fld = IdentClass::RecFld;

// clang-format off
INSTANTIATE_TEST_SUITE_P(Statements, ReferenceModes, ::testing::Values(
    ModeCase{"X := Y", {{"X", Var, {A}}, {"Y", Var, {U}}}},
    ModeCase{"FOR I := 1 TO N DO X := I", {{"I", Var, {F, U}}, {"N", Var, {U}}, {"X", Var, {A}}}},
    ModeCase{"FOR I := N DOWNTO 1 DO ;", {{"I", Var, {F}}, {"N", Var, {U}}}},
    ModeCase{"R.B.C := 0", {{"R", Var, {A}}, {"B", Fld, {A}}, {"C", Fld, {A}}}},
    ModeCase{"Arr[I] := X", {{"ARR", Var, {A}}, {"I", Var, {U}}, {"X", Var, {U}}}},
    ModeCase{"Arr[Fn(I)] := 0", {{"ARR", Var, {A}}, {"I", Var, {V}}}},
    ModeCase{"Inc2(X)", {{"X", Var, {V}}}},
    ModeCase{"Inc2(X + 1)", {{"X", Var, {V}}}},
    ModeCase{"Inc2(1 + X)", {{"X", Var, {U}}}},
    ModeCase{"Two(X, Y)", {{"X", Var, {V}}, {"Y", Var, {U}}}},
    ModeCase{"Inc2(X, Y, N)", {{"X", Var, {V}}, {"Y", Var, {U}}, {"N", Var, {U}}}},
    ModeCase{"Foo(X)", {{"FOO", IdentClass::Undefnd, {U}}, {"X", Var, {U}}}},
    ModeCase{"Obj.Show(X)", {{"OBJ", Var, {A}}, {"SHOW", IdentClass::MthdPrc, {A}}, {"X", Var, {U}}}},
    ModeCase{"Both(Fn(X), Y)", {{"X", Var, {V}}, {"Y", Var, {V}}}},
    ModeCase{"X := Fn(Y) + Arr[N]", {{"X", Var, {A}}, {"Y", Var, {V}}, {"N", Var, {U}}}},
    ModeCase{"X := Fp(Y)", {{"FP", IdentClass::Functn, {U}}, {"Y", Var, {V}}}},
    ModeCase{"REPEAT X := 1 UNTIL Ok", {{"X", Var, {A}}, {"OK", Var, {U}}}},
    ModeCase{"WHILE Ok DO I := I + 1", {{"OK", Var, {U}}, {"I", Var, {A, U}}}},
    ModeCase{"IF Ok THEN BEGIN X := 1 END ELSE Y := 2", {{"OK", Var, {U}}, {"X", Var, {A}}, {"Y", Var, {A}}}},
    ModeCase{"CASE I OF 1..2: X := 0; N: Y := 0 ELSE Ok := TRUE END",
             {{"I", Var, {U}}, {"N", Var, {U}}, {"X", Var, {A}}, {"Y", Var, {A}}, {"OK", Var, {A}}}},
    ModeCase{"WITH R DO B.C := I", {{"B", Fld, {A}}, {"C", Fld, {A}}, {"I", Var, {U}}}},
    ModeCase{"WITH R.B DO C := I", {{"C", Fld, {A}}, {"I", Var, {U}}}},
    ModeCase{"WITH I DO X := 0", {{"X", Var, {A}}}},
    ModeCase{"WITH 5 DO X := 0", {{"X", Var, {A}}}},
    ModeCase{"10: Inc2(X)", {{"10", IdentClass::Label, {U}}, {"X", Var, {V}}}},
    ModeCase{"GOTO 10", {{"10", IdentClass::Label, {U}}}},
    ModeCase{"INLINE($90/X/$C3)", {{"X", Var, {U}}}}));
// clang-format on

TEST(WithStatement, FieldReferenceNamesTheRecordVariableItCameThrough) {
    ParseRun run;
    ASSERT_EQ(run.Run(Program("WITH R, O DO X := 0;\nWITH O, R DO BEGIN X := 0; W := 1 END")), 0)
        << run.Listing();
    // Fields are reached through their record type because two fields named X exist, and a lookup
    // by name and class returns just the first one in the bucket.
    const IdentEntry* rx = run.Entry("TREC")->fields->nextField;  // B, X
    const IdentEntry* ox = run.Entry("TOTHER")->fields;
    ASSERT_EQ(rx->name.view(), "X");
    std::vector<Reference> r = ParseRun::Refs(rx);
    std::vector<Reference> o = ParseRun::Refs(ox);
    // The last record listed is searched first.
    ASSERT_EQ(o.size(), 1u);
    // Compares entry pointers, not names. The reference must hold the very entry of the variable
    // O, through which the first WITH found X.
    EXPECT_EQ(o[0].withOwner, run.Entry("O", IdentClass::Var));
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].withOwner, run.Entry("R", IdentClass::Var));
    EXPECT_EQ(r[0].mode, RefMode::Assigned);
    // W is only in O, the outer record of the second WITH.
    std::vector<Reference> w = ParseRun::Refs(ox->nextField);
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].withOwner, run.Entry("O", IdentClass::Var));
    // After the WITH statements no scope is left open.
    EXPECT_EQ(run.scan.parse.WithDepth[1], 0);
}

TEST(WithStatement, MethodBodySeesItsObjectThroughSelf) {
    ParseRun run;
    ASSERT_EQ(run.Run("PROGRAM T;\nTYPE TObj = OBJECT V, W: Integer; PROCEDURE Show; END;\n"
                      "PROCEDURE TObj.Show;\nBEGIN\n  Self.V := 1;\n  W := V;\n  WITH Self DO V := 2\nEND;\n"
                      "BEGIN END.\n"),
              0)
        << run.Listing();
    const IdentEntry* v = run.Entry("V", IdentClass::InstVar);
    const IdentEntry* w = run.Entry("W", IdentClass::InstVar);
    // In text order: Self.V := 1 assigns, W := V uses, and V := 2 inside WITH Self assigns again.
    // The plain V and the two forms through Self must all reach the same field entry.
    EXPECT_EQ(ParseRun::Modes(v), (Modes{A, U, A}));
    EXPECT_EQ(ParseRun::Modes(w), (Modes{A}));
    // An unknown name is entered with class Undefnd, as Foo is in the mode cases. Finding no such
    // V shows that each V in the body was resolved to the field.
    EXPECT_EQ(run.Entry("V", IdentClass::Undefnd), nullptr);
}

struct ErrorCase {
    const char* statements;
    // The number of the source error expected to end the scan, or 0 for a text that must pass. The
    // 0 case marks the accepted side of a limit: five records in one WITH pass, a sixth gives
    // error 6.
    int error;
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.statements; }

class StatementError : public ::testing::TestWithParam<ErrorCase> {};

// The WITH tables are never cleared: made over memory full of other values, a table
// reads nil wherever nothing was stored, and a copy takes exactly what its source holds.
TEST(WithStatement, TablesReadOnlyWhatWasStored) {
    alignas(WithRecordTable) unsigned char memory[sizeof(WithRecordTable)];
    // Gives every slot a value that is not nil, so a read of a slot that was never stored would
    // show up instead of passing by luck on zeroed memory.
    std::fill(std::begin(memory), std::end(memory), 0xA5);
    // Written without parentheses or braces on purpose: empty ones could zero the storage before
    // construction and so wipe out the fill.
    auto& table = *new (memory) WithRecordTable;
    IdentEntry a{}, b{}, c{};
    table.Store(3, 2, 3, &a, &b);  // elements 1 and 2 skipped
    // The highest index in every dimension, stored with a nil variable. The slot still counts as
    // held because its type is set.
    table.Store(MaxLexicalLevel, MaxWithDepth, MaxWithElements, &c, nullptr);
    // Lists each slot where the type or the variable is not nil, as level.depth.element. The loops
    // start at 0 and go one element past MaxWithElements, so reads next to the stored range must
    // give nil as well.
    auto held = [](const WithRecordTable& t) {
        std::vector<std::string> seen;
        for (int L = 0; L <= MaxLexicalLevel; ++L)
            for (int d = 0; d <= MaxWithDepth; ++d)
                for (int i = 0; i <= MaxWithElements + 1; ++i)
                    if (t.Type(L, d, i) != nullptr || t.Var(L, d, i) != nullptr)
                        seen.push_back(std::to_string(L) + "." + std::to_string(d) + "." + std::to_string(i));
        return seen;
    };
    // Exactly the two stores above. The second text also pins the limits: level 15, depth 15 and 5
    // elements.
    const std::vector<std::string> stored{"3.2.3", "15.15.5"};
    EXPECT_EQ(held(table), stored);
    EXPECT_EQ(table.Type(3, 2, 3), &a);
    EXPECT_EQ(table.Var(3, 2, 3), &b);
    EXPECT_EQ(table.Var(MaxLexicalLevel, MaxWithDepth, MaxWithElements), nullptr);

    WithRecordTable copy;
    // An entry the source does not have. After the assignment 1.1.1 must be gone, so a copy that
    // merely added the source's entries would fail.
    copy.Store(1, 1, 1, &c, &c);
    copy = table;
    EXPECT_EQ(held(copy), stored);
    EXPECT_EQ(copy.Type(3, 2, 3), &a);
    // Copying from an empty table must empty the target, although there is nothing in the source
    // to copy.
    copy = WithRecordTable{};
    EXPECT_TRUE(held(copy).empty());
    // An object made by placement new is not destroyed automatically, and its memory is a local
    // array, so the destructor is called by hand and nothing is deleted.
    table.~WithRecordTable();
}

TEST_P(StatementError, EndsTheScanWithItsNumber) {
    ParseRun run;
    // Run returns -1 when the scan aborts without an error message, so such an abort cannot pass
    // for one of the expected numbers.
    EXPECT_EQ(run.Run(Program(GetParam().statements)), GetParam().error) << GetParam().statements << "\n"
                                                                         << run.Listing();
}

// Repeats only the opening text. Nested(2, "BEGIN ", "X") gives "BEGIN BEGIN X", and the caller
// supplies the closing ENDs where the syntax needs them.
std::string Nested(int depth, const char* head, const char* body) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += head;
    return s + body;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Fragments, StatementError, ::testing::Values(
    ErrorCase{"WITH R, S, R, S, R DO X := 0", 0},
    ErrorCase{"WITH R, S, R, S, R, S DO X := 0", 6},
    ErrorCase{"WITH TRec DO X := 0", 19},
    ErrorCase{"WITH R DO WITH TObj DO X := 0", 19},
    ErrorCase{"CASE I OF := 1 END", 15},
    ErrorCase{"CASE I OF 1: X := 0; [2]: Y := 0 END", 15},
    ErrorCase{"10 Inc2(X)", 13},
    ErrorCase{"INLINE $90", 13},
    ErrorCase{"BEGIN X := 1", 14},
    ErrorCase{"CASE I OF 1: X := 0 ELSE Y := 1 Ok := TRUE", 14},
    ErrorCase{"REPEAT X := 1 END", 14},
    ErrorCase{"X := 1 UNTIL", 14}));
// clang-format on

// The standard read and write routines come from the SYSTEM unit; a call whose first
// argument is no file skips the routine's file parameter.
class SystemIo : public ::testing::Test {
protected:
    // Enters an identifier as if it had been read from a source text: the current token is
    // replaced by a made-up identifier token, DeclareIdent runs on it, and the token and the
    // lexical level are put back.
    IdentEntry* Declare(std::string_view name, IdentClass cls, IdentEntry* owner) {
        // Start has already read the first token of the text. Without this copy the later
        // ParseBlock would begin at the made-up identifier instead.
        TokenScanner saved = run.scan.tok;
        run.scan.tok.TokenKind = Token::Ident;
        run.scan.tok.IdentKey = name;
        run.scan.tok.CurrentPosition = {};
        const std::int16_t level = run.scan.parse.LexicalLevel;
        // Level 0 lies outside the level 1 that Start sets for the program, so the entry belongs
        // to the surroundings of the program and not to its own declarations.
        run.scan.parse.LexicalLevel = 0;
        IdentEntry* e = nullptr;
        DeclareIdent(run.scan, e, true);
        run.scan.parse.LexicalLevel = level;
        run.scan.tok = saved;
        e->identClass = cls;
        e->ownerUnit = owner;
        return e;
    }
    // READLN(VAR F: Text; VAR V) of the unit `unitName`.
    void DeclareReadLn(std::string_view unitName) {
        IdentEntry* unit = Declare(unitName, IdentClass::Unit, nullptr);
        IdentEntry* readln = Declare("READLN", IdentClass::Procedr, unit);
        IdentEntry* f = Declare("F", IdentClass::VarParm, unit);
        IdentEntry* v = Declare("V", IdentClass::VarParm, unit);
        f->isFile = true;
        f->active = v->active = false;
        // Links the formals in order: READLN leads to F and F to V. Argument matching walks this
        // chain, and isFile on F marks the parameter that a call may leave out.
        readln->firstParam = f;
        f->nextInList = v;
    }
    Modes ParseAndGetModes(const char* name) {
        // EXPECT is used because the ASSERT macros return without a value and so cannot stand in a
        // function that returns one. After a failure the modes recorded so far are still returned.
        EXPECT_EQ(run.Try([&] { ParseBlock(run.scan); }), 0) << run.Listing();
        return ParseRun::Modes(run.Entry(name, IdentClass::Var));
    }
    ParseRun run;
};

TEST_F(SystemIo, FirstArgumentThatIsNoFileStandsForTheOmittedFile) {
    ASSERT_TRUE(run.Start("VAR X, Y: Integer; T: Text;\nBEGIN ReadLn(X); ReadLn(T, Y); ReadLn(Y, X) END.\n"));
    // Must stand between Start and the parse. Start resets the parser and enters the predefined
    // identifiers, and it has read only the word VAR, so no ReadLn has been looked up yet.
    DeclareReadLn("SYSTEM");
    EXPECT_EQ(ParseAndGetModes("X"), (Modes{V, U}));  // ReadLn(Y, X): X is beyond the formals
    // ReadLn(T, Y) matches T with F and Y with V. In ReadLn(Y, X) Y is no file, so F is skipped
    // and Y matches V again.
    EXPECT_EQ(ParseRun::Modes(run.Entry("Y", IdentClass::Var)), (Modes{V, V}));
    EXPECT_EQ(ParseRun::Modes(run.Entry("T", IdentClass::Var)), (Modes{V}));
}

TEST_F(SystemIo, FieldsInArgumentsBeyondTheFormalsAreLookedUpInTheirRecord) {
    ASSERT_TRUE(run.Start("TYPE TD = RECORD Year, Month: Integer END;\nVAR D: TD; T: Text;\n"
                          "BEGIN ReadLn(T, D.Year, D.Month) END.\n"));
    DeclareReadLn("SYSTEM");
    // T takes the file parameter and D.Year the VAR parameter V, which makes D a VAR argument. The
    // second D has no formal left and is a plain use.
    EXPECT_EQ(ParseAndGetModes("D"), (Modes{V, U}));  // D.Month is beyond the formals
    // The fields were found in D's record, so no undeclared YEAR or MONTH was entered.
    for (const char* field : {"YEAR", "MONTH"}) EXPECT_EQ(run.Entry(field, IdentClass::Undefnd), nullptr) << field;
}

TEST_F(SystemIo, RoutinesOfOtherUnitsKeepTheirFormalList) {
    ASSERT_TRUE(run.Start("VAR X: Integer;\nBEGIN ReadLn(X) END.\n"));
    DeclareReadLn("MYIO");
    EXPECT_EQ(ParseAndGetModes("X"), (Modes{V}));  // matched with F, a VAR parameter
}

TEST(UnitNumbers, PositionInTheUsedUnitListWhileScanningAUnit) {
    ParseRun run;
    ASSERT_TRUE(run.Start("UNIT U;\n"));
    IdentEntry crtUnit{}, dosUnit{}, printerUnit{}, self{};
    crtUnit.name = "CRT";
    dosUnit.name = "DOS";
    printerUnit.name = "PRINTER";
    self.name = "U";
    // SYSTEM and CRT have been read (their records name their entries); DOS not yet.
    UnitRecord system{}, crt{}, dos{};
    system.fileName = "SYSTEM.XRF";
    crt.fileName = "CRT.XRF";
    crt.unit = &crtUnit;
    dos.fileName = "dos.xrf";
    system.next = &crt;
    crt.next = &dos;
    // The order of this chain gives the numbers: SYSTEM is 1, CRT 2 and DOS 3.
    run.scan.run.UsedUnits = &system;
    run.scan.parse.CurrentUnit = &self;
    SetUnitState(run.scan, UnitState::Unit);
    EXPECT_EQ(UnitNumber(run.scan, &crtUnit), 2);
    // The DOS record has no entry yet, so only its file name can match. "dos.xrf" must be
    // recognised as DOS despite its case and extension.
    EXPECT_EQ(UnitNumber(run.scan, &dosUnit), 3);
    // Zero means no number: for a unit missing from the list, for the unit being scanned itself
    // and for nil.
    EXPECT_EQ(UnitNumber(run.scan, &printerUnit), 0);
    EXPECT_EQ(UnitNumber(run.scan, &self), 0);
    EXPECT_EQ(UnitNumber(run.scan, nullptr), 0);
    SetUnitState(run.scan, UnitState::Program);
    // The list still holds CRT. Only the state has changed, so outside the scan of a unit the same
    // entry has no number.
    EXPECT_EQ(UnitNumber(run.scan, &crtUnit), 0);
    // The records are local and are destroyed before run, which was declared first. Unhooking them
    // keeps the scan from holding a pointer to a dead record.
    run.scan.run.UsedUnits = nullptr;
}

TEST(WithStatement, SixteenthNestedWithIsErrorNine) {
    ParseRun fifteen;
    EXPECT_EQ(fifteen.Run(Program(Nested(15, "WITH R DO\n", "X := 0"))), 0) << fifteen.Listing();
    ParseRun sixteen;
    // The limit on nesting, 15 as in the WITH tables, is separate from the limit on records within
    // one WITH, which ends the scan with error 6.
    EXPECT_EQ(sixteen.Run(Program(Nested(16, "WITH R DO\n", "X := 0"))), 9);
}

// A text that ends inside a statement ends the scan with an error instead of waiting
// for a token that cannot come.
class TruncatedStatement : public ::testing::TestWithParam<const char*> {};

TEST_P(TruncatedStatement, EndsWithAnError) {
    ParseRun run;
    // Preamble is used without Program(), so no END follows. Demanding a positive number also
    // rejects -1, an abort for which no source error was reported.
    EXPECT_GT(run.Run(std::string(Preamble) + GetParam()), 0) << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Texts, TruncatedStatement,
                         ::testing::Values("IF Ok THEN", "IF Ok", "WHILE X < 2", "FOR I := 1 TO", "FOR I", "CASE X OF 1: ",
                                           "CASE X OF 1", "CASE X", "CASE X OF ELSE X := 1", "WITH R", "WITH R, ",
                                           "REPEAT X := 1", "REPEAT", "Inc2(X, ", "X := (1 + ", "X := Fn(Y",
                                           "INLINE($90", "INLINE(", "GOTO", "Arr[1", "R.B.", "10:", "BEGIN BEGIN"));

// The counts of structured statements the code analysis prints.
TEST(StatementCounters, CountEveryKindOnce) {
    ParseRun run;
    // Nested statements count separately: the IF inside an IF gives 2, and so does the REPEAT
    // inside a REPEAT, while the FOR and WHILE around them count once each.
    ASSERT_EQ(run.Run(Program("IF Ok THEN IF Ok THEN X := 1;\n"
                              "FOR I := 1 TO 2 DO WHILE Ok DO REPEAT REPEAT UNTIL Ok UNTIL Ok;\n"
                              "CASE I OF 1: GOTO 10 END;\n"
                              "10: WITH R DO X := 0")),
              0)
        << run.Listing();
    const StatementCounters& c = run.scan.parse.Statements;
    EXPECT_EQ(c.ifCount, 2);
    EXPECT_EQ(c.forCount, 1);
    EXPECT_EQ(c.whileCount, 1);
    EXPECT_EQ(c.repeatCount, 2);
    EXPECT_EQ(c.caseCount, 1);
    EXPECT_EQ(c.gotoCount, 1);
}

TEST(StatementCounters, NestingFixture) {
    // Binary mode hands the line ends to the scanner as they are in the file. If the file cannot
    // be opened the text stays empty and the test fails on its counts.
    std::ifstream in(std::string(KALDO_SOURCE_DIR) + "/tests/fixtures/pascal/NESTING.PAS", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    ParseRun run;
    ASSERT_EQ(run.Run(text.str()), 0) << run.Listing();
    const StatementCounters& c = run.scan.parse.Statements;
    EXPECT_EQ(c.ifCount, 7);
    EXPECT_EQ(c.forCount, 0);
    EXPECT_EQ(c.caseCount, 1);
    EXPECT_EQ(c.whileCount, 1);
    EXPECT_EQ(c.repeatCount, 1);
    EXPECT_EQ(c.gotoCount, 2);
    // Both levels are back at 0, so every structure the text opened was also closed in the
    // parser's bookkeeping.
    EXPECT_EQ(run.scan.parse.BlockLevel, 0);
    EXPECT_EQ(run.scan.parse.BlockDiagramDepth, 0);
}

// The automatic comments that structured statements leave for the END that closes them.
struct CommentCase {
    const char* statements;
    // Nested statements are listed innermost first, joined by a slash, and the text is cut at 20
    // characters: "IF Arr THEN/IF Ok THEN" ends as "IF Arr THEN/IF Ok TH". Of a condition only a
    // leading identifier is kept, so "X = 1" gives X and "(Ok)" leaves the place between IF and
    // THEN empty.
    const char* expected;  // as listed after END; nullptr: no automatic comment at all
};

void PrintTo(const CommentCase& c, std::ostream* os) { *os << c.statements; }

class AutoComment : public ::testing::TestWithParam<CommentCase> {};

TEST_P(AutoComment, EndCarriesTheStatementsText) {
    const CommentCase& c = GetParam();
    ParseRun run;
    ASSERT_EQ(run.Run(Program(c.statements)), 0) << run.Listing();
    std::string listing = run.Listing();
    if (c.expected == nullptr) {
        // The statement's line is listed as written, without a comment.
        auto line = std::find_if(run.lines.begin(), run.lines.end(),
                                 [&](const std::string& l) { return l.find(c.statements) != std::string::npos; });
        // Ends the test if the line is not found, as the next check reads through the iterator.
        ASSERT_NE(line, run.lines.end()) << listing;
        EXPECT_EQ(line->find("{#"), std::string::npos) << *line;
        return;
    }
    // Where two ENDs close on one line, the expected text holds both with their comments, which
    // fixes their order as well: the CASE label first, then the CASE itself.
    EXPECT_NE(listing.find(c.expected), std::string::npos) << c.statements << "\n" << listing;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Texts, AutoComment, ::testing::Values(
    CommentCase{"IF Ok THEN BEGIN X := 1 END ELSE Y := 2", "END {# IF Ok THEN #}"},
    CommentCase{"IF Ok THEN X := 1 ELSE BEGIN Y := 2 END", "END {# ELSE BEGIN #}"},
    CommentCase{"IF Ok THEN IF X = 1 THEN BEGIN END", "END {# IF X THEN/IF Ok THEN #}"},
    CommentCase{"IF Ok THEN IF Arr[1] = 0 THEN BEGIN END", "END {# IF Arr THEN/IF Ok TH #}"},
    CommentCase{"IF (Ok) THEN BEGIN END", "END {# IF  THEN #}"},
    CommentCase{"WHILE Ok DO BEGIN END", "END {# WHILE Ok #}"},
    CommentCase{"FOR I := 1 TO 2 DO BEGIN END", "END {# FOR I #}"},
    CommentCase{"WITH R DO BEGIN END", "END {# WITH R #}"},
    CommentCase{"CASE I OF 1: BEGIN END END", "END {# 1 #}END {# CASE I #}"},
    CommentCase{"CASE I OF N: BEGIN END END", "END {# N #}"},
    CommentCase{"CASE Ok OF TRUE: BEGIN END END", "END {# TRUE #}"},
    CommentCase{"CASE X OF 'a', 'b': BEGIN END END", "END {# 'a' #}"},
    CommentCase{"CASE I OF 1: ; ELSE BEGIN END END", "END {# CASE ELSE #}END {# CASE I #}"},
    CommentCase{"BEGIN X := 1 END", nullptr},
    CommentCase{"REPEAT BEGIN END UNTIL Ok", nullptr}));
// clang-format on

TEST(AutoCommentOff, NoSlotIsWrittenAndNoCommentRequested) {
    ParseRun run;
    // The constructor fills Params with defaults, so an option is changed here, before Run.
    run.scan.Params.autoCommenting = OnOff::Off;
    ASSERT_EQ(run.Run(Program("IF Ok THEN BEGIN END; CASE I OF 1: BEGIN END END")), 0);
    EXPECT_EQ(run.Listing().find("{#"), std::string::npos) << run.Listing();
    // Goes beyond the listing: with the option off, the texts are not even collected in the slots.
    for (const auto& slot : run.scan.parse.AutoCommentText) EXPECT_TRUE(slot.empty());
}

TEST(AutoCommentCase, IdentifierLabelsAreListedInTheirCase) {
    ParseRun run;
    // Identifiers and reserved words have separate settings. The label Max follows this one, while
    // CASE ELSE and END follow the next.
    run.scan.Params.identifierCase = CaseMode::Lower;
    run.scan.Params.reserveWordCase = CaseMode::Lower;
    ASSERT_EQ(run.Run(Program("CASE I OF Max: BEGIN END; 2: ; ELSE BEGIN END END")), 0) << run.Listing();
    EXPECT_NE(run.Listing().find("end {# max #}"), std::string::npos) << run.Listing();
    EXPECT_NE(run.Listing().find("end {# case else #}"), std::string::npos) << run.Listing();
}

TEST(AutoCommentNesting, StructuresDeeperThanTheCommentSlotsParse) {
    // Thirty compound statements, each inside an IF: the comment slots end at 25.
    std::string text = Nested(30, "IF Ok THEN BEGIN\n", "X := 1\n");
    // Closes the thirty BEGINs that Nested only opened.
    for (int i = 0; i < 30; ++i) text += "END\n";
    ParseRun run;
    ASSERT_EQ(run.Run(Program(text)), 0) << run.Listing();
    // The depth must be counted past the last slot and down again. If it stopped at the limit
    // while each END still lowered it, it would not come back to 0.
    EXPECT_EQ(run.scan.parse.AutoCommentDepth, 0);
    EXPECT_NE(run.Listing().find("END {# IF Ok THEN #}"), std::string::npos);
}

// Block levels and the block diagram marks, for structures that open and close on one line.
TEST(BlockDiagram, StructuresOpenedAndClosedOnOneLineLeaveNoMark) {
    ParseRun run;
    // Parses one statement without Preamble. The text after the semicolon keeps the source from
    // ending right at the closing END.
    ASSERT_TRUE(run.Start("CASE X OF 1: REPEAT BEGIN END UNTIL X END; Y := 1\n"));
    ASSERT_EQ(run.Try([&] { ParseStatement(run.scan); }), 0);
    EXPECT_EQ(run.scan.parse.BlockDiagramDepth, 0);
    EXPECT_EQ(run.scan.parse.BlockLevel, 0);
    // The line keeps the deepest level reached on it, while BlockLevel has already returned to 0.
    EXPECT_EQ(run.scan.listing.LineBlockLevel, 3);  // CASE, REPEAT, BEGIN
    // Runs from 0 to one past DiagramColumns, so a mark written just beside the columns is noticed
    // too.
    for (int k = 0; k <= DiagramColumns + 1; ++k) {
        EXPECT_FALSE(run.scan.listing.BlockOpened[k]) << k;
        EXPECT_FALSE(run.scan.listing.BlockClosed[k]) << k;
    }
}

TEST(BlockDiagram, OffLeavesEveryMarkAndTheDepthAlone) {
    ParseRun run;
    run.scan.Params.blockDiagramming = BlockDiagramMode::Off;
    ASSERT_TRUE(run.Start("BEGIN CASE X OF 1: REPEAT UNTIL X END; X := 1\n"));
    // The outer BEGIN has no END, hence error 14. The scan stops with a block still open, and even
    // then no mark or depth may remain.
    EXPECT_EQ(run.Try([&] { ParseStatement(run.scan); }), 14);
    EXPECT_EQ(run.scan.parse.BlockDiagramDepth, 0);
    for (int k = 0; k <= DiagramColumns + 1; ++k) EXPECT_FALSE(run.scan.listing.BlockOpened[k]) << k;
}

TEST(BlockDiagram, NestingBeyondEightIsCountedButNotMarked) {
    ParseRun run;
    // Ten BEGINs and ten ENDs on one line. If levels past the eighth were not counted on opening
    // but were on closing, the depth would end at -2 instead of 0.
    ASSERT_TRUE(run.Start(Nested(10, "BEGIN ", "END END END END END END END END END END; X := 1\n")));
    ASSERT_EQ(run.Try([&] { ParseStatement(run.scan); }), 0);
    EXPECT_EQ(run.scan.parse.BlockDiagramDepth, 0);
    for (int k = 0; k <= DiagramColumns + 1; ++k) {
        EXPECT_FALSE(run.scan.listing.BlockOpened[k]) << k;
        EXPECT_FALSE(run.scan.listing.BlockClosed[k]) << k;
    }
}

TEST(CompoundStatement, ProgramWithoutHeadingBecomesAProgram) {
    ParseRun run;
    // The text starts with VAR, so Run parses no heading and the state is still NoHeading when the
    // block begins. Parsing the main block must turn it into Program.
    ASSERT_EQ(run.Run("VAR X: Integer;\nBEGIN X := 1 END.\n"), 0) << run.Listing();
    EXPECT_EQ(run.scan.run.unitState, UnitState::Program);
}

}  // namespace
}  // namespace kaldo::test
