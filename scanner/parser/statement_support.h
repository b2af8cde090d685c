// Small token tests and checks shared by the type and statement parsers: the current
// token's kind and reserved word, one-line "must be" checks (errors 13 and 14), and the
// field copies that types hand on to the entities declared with them.
#pragma once

#include <cstdint>
#include <string_view>

#include "scanner/core/scan.h"
#include "scanner/lexer/listing_line.h"
#include "scanner/lexer/token_scanner.h"
#include "scanner/parser/parser.h"
#include "scanner/parser/parser_state.h"
#include "scanner/symbols/ident_entry.h"
#include "scanner/symbols/ident_table.h"
#include "scanner/symbols/reserved_words.h"

namespace kaldo {

// Token kinds by number, as the token scanner produces them.
namespace Tk {
constexpr std::uint8_t None = 0, Ident = 1, Strng = 2, Char = 3, Intgr = 4, Real = 5, Bool = 6, LessEq = 7,
                       NotEq = 8, Less = 9, GreaterEq = 10, Greater = 11, Colon = 12, Period = 13, Comma = 14,
                       DotDot = 15, LParen = 16, RParen = 17, Plus = 18, Minus = 19, Star = 20, Slash = 21,
                       LBracket = 23, RBracket = 24, Semicolon = 25, Assign = 26, Equal = 27, Caret = 28,
                       Comment = 30;
}  // namespace Tk

std::uint8_t Kind(const Scan& scan);
std::uint8_t Word(const Scan& scan);
bool AtEnd(const Scan& scan);
void Advance(Scan& scan);

inline bool IsToken(const Scan& scan, std::uint8_t kind) { return Kind(scan) == kind; }
inline bool IsWord(const Scan& scan, std::uint8_t word) { return Word(scan) == word && Kind(scan) == Tk::Ident; }
inline bool InTokenSet(const Scan& scan, TokenSet set) {
    std::uint8_t k = Kind(scan);
    return k < 32 && (set >> k & 1u) != 0;
}
inline bool InWordSet(const Scan& scan, WordSet set) {
    std::uint8_t w = Word(scan);
    return Kind(scan) == Tk::Ident && w != 0 && w < 64 && (set >> w & 1u) != 0;
}

// The token must be of `kind` (error 13 naming it) / the reserved word `word` (error 14).
void ExpectToken(Scan& scan, std::uint8_t kind);
void ExpectWord(Scan& scan, std::uint8_t word);
// Raises a source error (fatal unless the error table says otherwise).
[[noreturn]] void SourceError(Scan& scan, int number);

ParserState& Parser(Scan& scan);

// One level of the parser's recursion, held for the guard's lifetime. Opening a level
// past MaxNestingDepth raises error 7 ("Memory overflow error."): a deeply nested text
// ends like one that exhausts the scan's memory, never by running out of stack.
class NestingLevel {
public:
    explicit NestingLevel(Scan& scan);
    ~NestingLevel() { --depth_; }
    NestingLevel(const NestingLevel&) = delete;
    NestingLevel& operator=(const NestingLevel&) = delete;

private:
    std::int16_t& depth_;
};
bool AutoCommentingOn(const Scan& scan);
bool DiagrammingOn(const Scan& scan);

// The listed form of a word (reserved words and identifiers cased as the options say).
PStr<20> Cased(Scan& scan, std::string_view word);

// Sets the type identifier an entity was declared with: its entry, initial and unit number.
void SetTypeEntry(Scan& scan, IdentEntry* entity, IdentEntry* type);
// Copies the structure flags of a type (arrays, files, sets, pointers, procedural types).
void CopyTypeFlags(IdentEntry* to, const IdentEntry* from);
// Hands a field list on (with the unit number of its first field's owner).
void SetFields(Scan& scan, IdentEntry* entity, IdentEntry* fields);

// Listing marks the statement parser sets: the block level of the line and the diagram.
void SetLineBlockLevel(Scan& scan, int level);
bool& OpenedMark(Scan& scan, int depth);
bool& ClosedMark(Scan& scan, int depth);
void ResetDiagramMarks(Scan& scan);

// Unit state of the run: 0 program, 1 unit, 2 no heading.
UnitState RunUnitState(const Scan& scan);
void SetRunUnitState(Scan& scan, UnitState state);
// The predefined SELF.
const IdentEntry* SelfEntry(const Scan& scan);
// Position (from 1) of `unit` in the list of used units, 0 when it is not there.
std::uint8_t UsedUnitPosition(const Scan& scan, const IdentEntry* unit);

constexpr bool IsRecordTyped(const IdentEntry* e) {
    return e != nullptr && (e->dataType == DataType::Record || e->dataType == DataType::Object);
}

}  // namespace kaldo
