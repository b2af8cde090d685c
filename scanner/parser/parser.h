// The parser's public operations: recursive descent over a program or unit, its
// declarations, routines, types, statements and expressions. Every operation takes the
// scan context first and works on the current token; errors end the run (ScanAbort).
#pragma once

#include <cstdint>
#include <initializer_list>

namespace kaldo {

struct Scan;
struct IdentEntry;

// Stop sets: a bit per token kind (0..30) and a bit per reserved-word number (1..52),
// built as constants, never allocated.
using TokenSet = std::uint32_t;
using WordSet = std::uint64_t;

template <class K>
constexpr TokenSet MakeTokenSet(std::initializer_list<K> kinds) {
    TokenSet s = 0;
    for (K k : kinds) s |= TokenSet{1} << static_cast<unsigned>(k);
    return s;
}
template <class W>
constexpr WordSet MakeWordSet(std::initializer_list<W> words) {
    WordSet s = 0;
    for (W w : words) s |= WordSet{1} << static_cast<unsigned>(w);
    return s;
}

// ---- Program, unit and declaration parser ----------------------------------------

// True when the token is an identifier that is not a reserved word; first consumes a
// unit-name prefix ("Crt." of Crt.ClrScr) when the identifier names a unit.
bool IsPlainIdent(Scan& scan);
// Declares a comma-separated identifier list; `first` receives the first entry, the
// others follow through nextInList.
void ParseIdentList(Scan& scan, IdentEntry*& first);
// PROGRAM heading (when the first token is PROGRAM or USES) with its USES clause.
void ParseProgramHeading(Scan& scan);
// UNIT heading and interface part, up to and including the implementation's USES clause.
void ParseUnitHeading(Scan& scan);
// Declaration part and compound statement of the main block or a routine.
void ParseBlock(Scan& scan);
// LABEL, CONST, TYPE and VAR sections and routine declarations, in any order.
void ParseDeclarations(Scan& scan);

// ---- Routine declarations and scopes ---------------------------------------------

// PROCEDURE (also CONSTRUCTOR and DESTRUCTOR) or FUNCTION.
enum class RoutineKind : std::uint8_t { Procedure, Function };

// Heading, directives and body of a procedure, function, constructor or destructor.
void ParseRoutineDeclaration(Scan& scan, RoutineKind kind);
// The heading only: opens the routine's level (closed again at once for headings without
// a body: interface part, method list).
void ParseRoutineHeading(Scan& scan, RoutineKind kind);
// The parameter groups between "(" and ")"; the first becomes routine's firstParam.
void ParseParameterList(Scan& scan, IdentEntry* routine);
// Ends the scope of the routine whose level was just left (LexicalLevel already lowered).
void CloseScope(Scan& scan, bool hadBody);
// FAR, NEAR, EXPORT and ASSEMBLER after a routine heading, each with its ";" (routine may be nil).
void ParseCallDirectives(Scan& scan, IdentEntry* routine);

// ---- Type parser --------------------------------------------------------------------

// Parses one type denoter and copies its attributes into `entity`; leaves the token after it.
void ParseTypeDenoter(Scan& scan, IdentEntry* entity);
// Completes every pending pointer whose target placeholder is `declared`.
void ResolvePendingPointers(Scan& scan, IdentEntry* declared);
// Points the pointers of this TYPE section that named an outer type of `declared`'s name
// at `declared` instead.
void ResolveOuterPointers(Scan& scan, IdentEntry* declared);
// At the end of a TYPE section: records the uses of the outer types that kept their pointers.
void FinishOuterPointers(Scan& scan);
// Parses the value of a typed constant (RecordContext names the record type, if any).
void ParseTypedConstValue(Scan& scan);
// Parses one constant operand with its signs; returns its kind as a token kind:
// 2 string, 3 char, 4 integer, 5 real, 6 boolean, 0 none of these.
std::uint8_t ConstantKind(Scan& scan);
// True when the token starts a constant; then consumes it, up to a token of `stop`
// (with an empty set, just the one token).
bool IsConstantStart(Scan& scan, TokenSet stop);
// The number under which a unit's entities are written to the unit XREF file.
std::uint8_t UnitNumber(Scan& scan, const IdentEntry* unit);

// ---- Statement parser -------------------------------------------------------------

// A compound statement (BEGIN ... END) or a lone END.
void ParseCompoundStatement(Scan& scan);
// One statement, possibly empty.
void ParseStatement(Scan& scan);
// An ASM block (a statement, or the body of an ASSEMBLER routine), with the token ASM current.
void ParseAsmStatement(Scan& scan);
// Walks an expression up to a token of `stopTokens` or a reserved word of `stopWords`.
void ParseExpression(Scan& scan, TokenSet stopTokens, WordSet stopWords);
// One designator with its selectors; returns the entry of the last identifier looked up.
IdentEntry* ParseDesignator(Scan& scan);
// Starts a block's statement state afresh (block level, comment nesting, diagram).
void ResetStatementState(Scan& scan);

}  // namespace kaldo
