// The 6.0/7.0 constructs: ASM blocks and ASSEMBLER bodies, INHERITED, the call-model
// directives, object sections, CONST and open array parameters; and the rule that keeps
// the later words identifiers wherever a 5.5 source may use them so.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/scanner/parser/statement_fixture.h"

namespace kaldo::test {
namespace {

// One program in the later dialect and the label that is printed if it is rejected.
struct AcceptCase {
    const char* what;
    const char* source;
};

// Shared by the constructs below. Its test looks at the parser's state after the run as well as at
// the result, since a construct can be accepted and still leave a level or a mode behind.
class LaterAccepted : public ::testing::TestWithParam<AcceptCase> {};

TEST_P(LaterAccepted, ParsesToTheEnd) {
    // Each case gets its own run, so the state checked below was left by this source alone.
    ParseRun run;
    // On failure the listing is printed too, which helps to see how the source was read.
    EXPECT_EQ(run.Run(GetParam().source), 0) << GetParam().what << "\n" << run.Listing();
    // Level 1 is the program or unit itself. A higher value would mean that a routine raised the
    // level and did not lower it again, for example after FAR followed by FORWARD, where no body
    // comes.
    EXPECT_EQ(run.scan.parse.LexicalLevel, 1) << GetParam().what;
    // Has to be back at 0 once an object type is finished, also when PRIVATE and PUBLIC split it
    // into several sections.
    EXPECT_EQ(run.scan.parse.ObjectComponents, 0) << GetParam().what;
    // The tokenizer must have left assembler mode at the closing END, or the Pascal text after it
    // would still be read in that mode.
    EXPECT_FALSE(run.scan.tok.inAsm) << GetParam().what;
}

// In the assembler cases the first free END closes the block: in ASM PushF; CLI END END the second
// one ends the program, and @@End is a label that must not close anything. Double quotes and 0FFh
// are valid only inside the block. The routine cases combine directives, as in EXPORT; FAR;
// ASSEMBLER, and END on their own terms: FORWARD and EXTERNAL take no body at that point. VIRTUAL
// 10 carries a number before its semicolon, which a plain VIRTUAL does not.
INSTANTIATE_TEST_SUITE_P(
    Constructs, LaterAccepted,
    ::testing::Values(
        AcceptCase{"asm statement", "PROGRAM T; VAR W: Word;\nBEGIN\n  ASM\n    mov ax, W; @@L: dec ax; jnz @@L\n"
                                    "    db 'x', \"y\", 0FFh; mov W, ax { a comment } (* another *)\n  END;\nEND."},
        AcceptCase{"asm on one line", "PROGRAM T; BEGIN ASM PushF; CLI END END."},
        AcceptCase{"asm label named like END", "PROGRAM T; BEGIN ASM jmp @@End; @@End: ret END END."},
        AcceptCase{"assembler routine", "PROGRAM T; FUNCTION F(X: Integer): Integer; ASSEMBLER;\nVAR L: Word;\n"
                                        "ASM mov ax, X; mov L, ax; mov @Result, ax END;\nBEGIN END."},
        AcceptCase{"interrupt assembler", "PROGRAM T; PROCEDURE H; INTERRUPT; ASSEMBLER; ASM iret END;\nBEGIN END."},
        AcceptCase{"far and near", "PROGRAM T; PROCEDURE A; FAR; BEGIN END;\nFUNCTION B: Integer; NEAR; BEGIN END;\n"
                                   "PROCEDURE C; FAR; FORWARD;\nPROCEDURE D; NEAR; EXTERNAL;\n"
                                   "PROCEDURE E; EXPORT; FAR; ASSEMBLER; ASM END;\nPROCEDURE C; BEGIN END;\nBEGIN END."},
        AcceptCase{"far in an interface", "UNIT U; INTERFACE PROCEDURE P; FAR; FUNCTION F: Word; NEAR;\n"
                                          "IMPLEMENTATION PROCEDURE P; BEGIN END; FUNCTION F: Word; BEGIN END;\nEND."},
        AcceptCase{"object sections", "PROGRAM T; TYPE TA = OBJECT\n  PRIVATE X: Integer; PROCEDURE Hidden;\n"
                                      "  PUBLIC Y: Integer; CONSTRUCTOR Init; PROCEDURE Show; VIRTUAL;\n"
                                      "  PRIVATE PROCEDURE More; FAR;\nEND;\n"
                                      "  TB = OBJECT(TA) PUBLIC PROCEDURE Show; VIRTUAL 10; END;\nBEGIN END."},
        AcceptCase{"inherited call", "PROGRAM T; TYPE TA = OBJECT CONSTRUCTOR Init(N: Integer); FUNCTION Ok: Boolean; END;\n"
                                     "TB = OBJECT(TA) CONSTRUCTOR Init(N: Integer); FUNCTION Ok: Boolean; END;\n"
                                     "CONSTRUCTOR TA.Init(N: Integer); BEGIN END; FUNCTION TA.Ok: Boolean; BEGIN END;\n"
                                     "CONSTRUCTOR TB.Init(N: Integer); BEGIN INHERITED Init(N) END;\n"
                                     "FUNCTION TB.Ok: Boolean; BEGIN Ok := INHERITED Ok AND True END;\nBEGIN END."},
        AcceptCase{"const and open array parameters",
                   "PROGRAM T; PROCEDURE P(CONST S: String; VAR A: ARRAY OF Integer; CONST B: ARRAY OF Char;\n"
                   "  CONST Untyped; X: ARRAY OF STRING); BEGIN END;\nBEGIN END."},
        AcceptCase{"typed constants of procedural types",
                   "PROGRAM T; PROCEDURE A; BEGIN END; FUNCTION F(X: Integer): Integer; BEGIN END;\n"
                   "CONST P: PROCEDURE = A; G: FUNCTION(X: Integer): Integer = F;\n"
                   "  Table: ARRAY[0..1] OF PROCEDURE = (A, A);\n  Title: PChar = 'x'; Z: ARRAY[0..1] OF Char = 'ab';\n"
                   "BEGIN P; Table[0] END."},
        AcceptCase{"break, continue, extended syntax and addresses",
                   "PROGRAM T; VAR I: Integer; P: Pointer; FUNCTION F(VAR X: Integer): Boolean; BEGIN END;\n"
                   "BEGIN WHILE True DO BEGIN F(I); IF I > 0 THEN Break; Continue END; P := @F END."}));

// A 5.5 source that names its own things with the later words lists them as identifiers.
TEST(LaterWords, StayIdentifiersWhereA55SourceHasThem) {
    // The source declares the later words as fields, variables, a parameter and procedures. What
    // follows each word, such as a colon, a comma or an assignment, has to show that it is a name
    // there.
    ParseRun run;
    ASSERT_EQ(run.Run("PROGRAM T;\nTYPE TOb = OBJECT Private: Integer; Public, Far: Word; END;\n"
                      "VAR Asm, Inherited: Integer; O: TOb;\n"
                      "PROCEDURE Near(Export: Integer); BEGIN END;\n"
                      "PROCEDURE Assembler; BEGIN END;\n"
                      "BEGIN Asm := 1; Inherited := Asm; Near(Asm); Assembler; O.Private := 2 END."),
              0)
        << run.Listing();
    // In source order these are Asm := 1, the right side of Inherited := Asm and the argument of
    // Near(Asm). Near takes its parameter by value, so the argument is a plain use.
    EXPECT_EQ(ParseRun::Modes(run.Entry("ASM")), (std::vector<RefMode>{RefMode::Assigned, RefMode::Use, RefMode::Use}));
    // Inherited := Asm must be read as an assignment to the variable and not as the start of a
    // call to an ancestor's method.
    EXPECT_EQ(ParseRun::Modes(run.Entry("INHERITED")), std::vector<RefMode>{RefMode::Assigned});
    // The three names appear in declaration order. Had Private or Public been taken as a section
    // word, it would be missing from this list.
    EXPECT_EQ(ParseRun::FieldNames(run.Entry("TOB")), (std::vector<std::string>{"PRIVATE", "PUBLIC", "FAR"}));
    ASSERT_NE(run.Entry("NEAR"), nullptr);
    EXPECT_EQ(run.Entry("NEAR")->identClass, IdentClass::Procedr);
    EXPECT_EQ(run.Entry("ASSEMBLER")->identClass, IdentClass::Procedr);
}

TEST(LaterWords, AreListedAsReservedWordsAndAsmTextAsWritten) {
    ParseRun run;
    // Reserved words and identifiers get opposite cases, so the spelling in the listing shows how
    // each word was classified.
    run.scan.Params.reserveWordCase = CaseMode::Upper;
    run.scan.Params.identifierCase = CaseMode::Lower;
    ASSERT_EQ(run.Run("program T;\nprocedure P; far; assembler;\nasm Mov AX, BX end;\nbegin end."), 0);
    const std::string listing = run.Listing();
    // FAR and ASSEMBLER come out in upper case, which marks them as reserved here, while the
    // routine's name p is lowered as an identifier.
    EXPECT_NE(listing.find("PROCEDURE p; FAR; ASSEMBLER;"), std::string::npos) << listing;
    // Mov AX, BX keeps its mixed case: neither setting may touch the text between ASM and END,
    // though both delimiters are raised to upper case.
    EXPECT_NE(listing.find("ASM Mov AX, BX END"), std::string::npos) << listing;
}

TEST(AsmBlock, RecordsOperandsThatNameDeclaredEntitiesOnly) {
    ParseRun run;
    // The declared names are chosen to collide: Ax with a register, Push with a mnemonic, and
    // Count with the label @@Count. Mask and Count are also used as real operands.
    ASSERT_EQ(run.Run("PROGRAM T; CONST Mask = $0F; VAR Count, Ax: Integer; PROCEDURE Push; BEGIN END;\n"
                      "BEGIN\nASM\n  mov ax, Count; and ax, Mask\n  push ax; call Push\n"
                      "  mov word ptr Count, 1; @@Count: loop @@Count; mov Nothing, 1\nEND\nEND."),
              0)
        << run.Listing();
    // Count twice as an operand (not as the label @@Count), Mask and the routine once; the
    // register AX and the mnemonic PUSH are not the Pascal Ax and Push.
    EXPECT_EQ(ParseRun::Refs(run.Entry("COUNT")).size(), 2u);
    EXPECT_EQ(ParseRun::Refs(run.Entry("MASK")).size(), 1u);
    // Push occurs twice in the block, in push ax and in call Push. Only the second is an operand,
    // so the count is 1.
    EXPECT_EQ(ParseRun::Refs(run.Entry("PUSH")).size(), 1u);
    // The entry exists because Ax is a declared variable, yet it has no reference, although ax
    // stands in three instructions.
    EXPECT_TRUE(ParseRun::Refs(run.Entry("AX")).empty());
    // Mnemonics must not reach the symbol table, or each instruction would show up as an
    // undeclared name.
    EXPECT_EQ(run.Entry("MOV"), nullptr);
    EXPECT_EQ(run.Entry("NOTHING"), nullptr);  // a name that nothing declares is not entered
    // The whole block counts as one statement, however many instructions it holds.
    EXPECT_EQ(run.scan.parse.Statements.asmCount, 1);
}

TEST(AsmBlock, TakesLevelsAndTheEndCommentOfACompoundStatement) {
    ParseRun run;
    // Makes the listing add a comment after an END that names what it closes. It has to be on
    // before the run that produces the listing.
    run.scan.Params.autoCommenting = OnOff::On;
    ASSERT_EQ(run.Run("PROGRAM T;\nPROCEDURE P; ASSEMBLER;\nASM\n  nop\nEND;\n"
                      "BEGIN\n  IF True THEN\n    ASM\n      nop\n    END\nEND."),
              0);
    const std::string listing = run.Listing();
    // The END of an assembler body takes the routine's name, because here the ASM block stands in
    // the place of BEGIN and END.
    EXPECT_NE(listing.find("END {# PROCEDURE P #};"), std::string::npos) << listing;
    // Inside a statement the END is labelled with the controlling IF instead, as for a compound
    // statement.
    EXPECT_NE(listing.find("END {# IF True THEN #}"), std::string::npos) << listing;
    // Both blocks count, the one that forms P's body and the one under the IF.
    EXPECT_EQ(run.scan.parse.Statements.asmCount, 2);
    // Each ASM that raises the block level has to lower it at its END. A value left above 0 would
    // shift whatever depends on the level in the source that follows.
    EXPECT_EQ(run.scan.parse.BlockLevel, 0);
}

TEST(Inherited, RefersToTheAncestorsMethod) {
    ParseRun run;
    ASSERT_EQ(run.Run("PROGRAM T;\nTYPE TA = OBJECT PROCEDURE Show(N: Integer); END;\n"
                      "TB = OBJECT(TA) PROCEDURE Show(N: Integer); END;\n"
                      "PROCEDURE TA.Show(N: Integer); BEGIN END;\n"
                      "PROCEDURE TB.Show(N: Integer); VAR I: Integer;\nBEGIN\nINHERITED Show(I)\nEND;\nBEGIN END."),
              0)
        << run.Listing();
    // Show is the only component of each object, so the head of the field chain is the method
    // itself.
    const IdentEntry* own = run.Entry("TB")->fields;
    ASSERT_NE(own, nullptr);
    ASSERT_EQ(own->name.view(), "SHOW");
    const IdentEntry* ancestors = run.Entry("TA")->fields;
    // The two methods have the same name and must be separate entries, or the line checks below
    // could not tell them apart.
    ASSERT_NE(ancestors, own);
    std::vector<std::uint16_t> lines;
    for (const Reference& r : ParseRun::Refs(ancestors)) lines.push_back(r.line);
    EXPECT_NE(std::find(lines.begin(), lines.end(), 7), lines.end());
    // TB's own Show must not be credited with the call, though it is the method being compiled and
    // the nearer one by that name.
    for (const Reference& r : ParseRun::Refs(own)) EXPECT_NE(r.line, 7);
}

TEST(ExtendedSyntax, AFunctionCalledAsAStatementPassesItsArguments) {
    // The CONST parameter shows the later dialect; without it the statement is read as in 5.5.
    for (const bool later : {true, false}) {
        ParseRun run;
        // Both texts differ only in the extra CONST parameter. F(I) passes no value for Y in the
        // later form and the run still returns 0, so the result here does not depend on the number
        // of arguments.
        const std::string text = std::string("PROGRAM T; VAR I: Integer;\nFUNCTION F(VAR X: Integer") +
                                 (later ? "; CONST Y: Integer" : "") +
                                 "): Boolean; BEGIN F := True END;\nBEGIN\nF(I)\nEND.";
        ASSERT_EQ(run.Run(text), 0);
        const std::vector<RefMode> f = ParseRun::Modes(run.Entry("F"));
        // Exactly two references are expected, F := True in the body and the statement F(I), so
        // the positions 0 and 1 used below are valid.
        ASSERT_EQ(f.size(), 2u);
        EXPECT_EQ(f[0], RefMode::Assigned);  // the result, in its own body
        if (later) {
            EXPECT_EQ(f[1], RefMode::Use);  // the call
            EXPECT_EQ(ParseRun::Modes(run.Entry("I")), std::vector<RefMode>{RefMode::VarArgument});
        } else {
            // In the 5.5 reading, a function's name at the start of a statement is a target, as in
            // F := True, so the same text counts as an assignment.
            EXPECT_EQ(f[1], RefMode::Assigned);
            EXPECT_EQ(ParseRun::Modes(run.Entry("I")), std::vector<RefMode>{RefMode::Use});
        }
    }
}

TEST(CallDirectives, SetTheCallModel) {
    ParseRun run;
    ASSERT_EQ(run.Run("PROGRAM T; PROCEDURE A; FAR; BEGIN END; PROCEDURE B; NEAR; BEGIN END;\nBEGIN END."), 0);
    EXPECT_TRUE(run.Entry("A")->isFar);
    // B follows A directly, so this also shows that the FAR of one routine does not carry over to
    // the next.
    EXPECT_FALSE(run.Entry("B")->isFar);
}

TEST(OpenArrays, AreArrayParameters) {
    ParseRun run;
    ASSERT_EQ(run.Run("PROGRAM T; PROCEDURE P(CONST A: ARRAY OF Integer; CONST S: String); BEGIN END;\nBEGIN END."), 0);
    const IdentEntry* a = run.Entry("A");
    ASSERT_NE(a, nullptr);
    // Set although the parameter has no bounds: ARRAY OF Integer marks the entry as an array just
    // as a declared range would.
    EXPECT_TRUE(a->isArray);
    // A CONST parameter is classed with the value parameters and not with the VAR ones.
    EXPECT_EQ(a->identClass, IdentClass::FrmParm);
    EXPECT_EQ(run.Entry("S")->dataType, DataType::String);
}

// A source that must be rejected and the number that Run has to return for it.
struct ErrorCase {
    const char* source;
    int error;
};

class LaterErrors : public ::testing::TestWithParam<ErrorCase> {};

// Asks for the exact number, so an error raised for another reason, or a run that returns 0, fails
// the case.
TEST_P(LaterErrors, ReportTheirError) {
    ParseRun run;
    EXPECT_EQ(run.Run(GetParam().source), GetParam().error) << GetParam().source;
}

// FAR and VIRTUAL 5 lack their semicolon and give 13, INHERITED without a method name gives 12,
// and ARRAY without OF in a parameter gives 14. In the second case the number after VIRTUAL is
// read first, so the missing semicolon is noticed only at END.
INSTANTIATE_TEST_SUITE_P(
    Dialect, LaterErrors,
    ::testing::Values(ErrorCase{"PROGRAM T; PROCEDURE P; FAR BEGIN END; BEGIN END.", 13},
                      ErrorCase{"PROGRAM T; TYPE TOb = OBJECT PROCEDURE P; VIRTUAL 5 END; BEGIN END.", 13},
                      ErrorCase{"PROGRAM T; BEGIN INHERITED ; END.", 12},
                      ErrorCase{"PROGRAM T; PROCEDURE P(CONST A: ARRAY Integer); BEGIN END; BEGIN END.", 14}));

}  // namespace
}  // namespace kaldo::test
