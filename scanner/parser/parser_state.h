// The parser's state records that the token scanner and the identifier table read:
// the scope stack, the declaration flags, the designator and WITH tables, the procedure
// map's level pointers and the auto-comment slots. Cleared at the start of every scan.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "params/pstr.h"
#include "scanner/lexer/parser_scope.h"
#include "scanner/parser/parser_hooks.h"
#include "scanner/parser/statement_parser.h"
#include "scanner/parser/type_parser.h"
#include "scanner/symbols/ident_entry.h"

namespace kaldo {

constexpr int MaxWithDepth = 15;     // nested WITH statements per level
constexpr int MaxWithElements = 5;   // record variables per WITH statement
// Statements, expressions, type denoters, field lists and constant elements held open at
// once. Each level takes stack, so a text nested deeper ends with error 7.
constexpr int MaxNestingDepth = 500;

// The map node of each routine entry, nil for an entry with more than one.
class RoutineNodeMap {
public:
    // The one node noted for `entry`; nil when there is none or more than one.
    ProcMapNode* NodeOf(const IdentEntry* entry) const;
    // Notes `node` for `entry`: the first node of an entry is kept, a second one makes it nil.
    void Note(const IdentEntry* entry, ProcMapNode* node);

private:
    std::unordered_map<const IdentEntry*, ProcMapNode*> nodes_;
};

// The record types and variables of the open WITH statements, indexed [L][d][i] with L,
// d, i from 1. A read gives nil for what was not stored since the table was made or last
// copied over, as a cleared table would: so a parser state is made or cleared without
// clearing these 24 KB, and a copy takes only what was stored.
class WithRecordTable {
public:
    WithRecordTable() {}  // the elements are left as they are: none is read before it is stored
    WithRecordTable(const WithRecordTable& other) { CopyStored(other); }
    WithRecordTable& operator=(const WithRecordTable& other) {
        if (this != &other) CopyStored(other);
        return *this;
    }

    IdentEntry* Type(int L, int d, int i) const { return Holds(L, d, i) ? type_[L][d][i] : nullptr; }
    IdentEntry* Var(int L, int d, int i) const { return Holds(L, d, i) ? var_[L][d][i] : nullptr; }
    // As a table just made: nothing stored.
    void Clear() { std::memset(stored_, 0, sizeof stored_); }
    // Stores element i (1..MaxWithElements) of statement d (1..MaxWithDepth) at level L.
    void Store(int L, int d, int i, IdentEntry* type, IdentEntry* var) {
        for (int k = stored_[L][d] + 1; k < i; ++k) type_[L][d][k] = var_[L][d][k] = nullptr;
        if (i > stored_[L][d]) stored_[L][d] = static_cast<std::uint8_t>(i);
        type_[L][d][i] = type;
        var_[L][d][i] = var;
    }

private:
    bool Holds(int L, int d, int i) const { return static_cast<unsigned>(i - 1) < stored_[L][d]; }
    void CopyStored(const WithRecordTable& other) {
        for (int L = 0; L <= MaxLexicalLevel; ++L)
            for (int d = 0; d <= MaxWithDepth; ++d) {
                const int n = stored_[L][d] = other.stored_[L][d];
                for (int i = 1; i <= n; ++i) {
                    type_[L][d][i] = other.type_[L][d][i];
                    var_[L][d][i] = other.var_[L][d][i];
                }
            }
    }

    std::uint8_t stored_[MaxLexicalLevel + 1][MaxWithDepth + 1] = {};  // elements 1..n hold values
    IdentEntry* type_[MaxLexicalLevel + 1][MaxWithDepth + 1][MaxWithElements + 1];
    IdentEntry* var_[MaxLexicalLevel + 1][MaxWithDepth + 1][MaxWithElements + 1];
};

// Unit state: 0 a program, 1 a unit, 2 no heading (yet).

// The parser state but for its WITH records: what a reset sets back by value.
// The scope levels, the reference mode, the statement nesting level and the automatic
// comments are the ParserScope part, which the token scanner reads.
struct ParserFields : ParserScope {
    // --- scopes
    // The parser's copy of the unit state; scan.run.unitState is the one the run sequence,
    // the unit XREF files and the identifier table read (the parser sets both).
    UnitState unitState = UnitState::NoHeading;
    // The map node of each routine entry (nil when an entry has more than one).
    RoutineNodeMap RoutineNodes;

    // --- declaration flags (the ones the identifier table reads are the ParserScope part)
    bool InDeclarations = false;
    bool InMethodList = false;
    IdentEntry* DeclaredEntry = nullptr;

    // --- designators and WITH statements: depths by level [L], element counts by [L][d], L
    // and d from 1 (the elements themselves are ParserState::WithRecords)
    IdentEntry* RecordContext = nullptr;
    IdentEntry* WithContext = nullptr;
    std::int16_t WithDepth[MaxLexicalLevel + 1] = {};
    std::int16_t WithCount[MaxLexicalLevel + 1][MaxWithDepth + 1] = {};

    // --- statement nesting
    std::int16_t NestingDepth = 0;  // levels of the parser's recursion now open

    // --- program and unit headings, declarations and routines
    PStr<20> UnitName{};                // the program's or unit's name as written
    IdentEntry* ScratchRef = nullptr;   // a reference the parser records but does not keep
    IdentEntry* ScopeMark[MaxLexicalLevel + 1] = {};  // newest declared entry when level L opened

    // --- types and statements
    PendingPointer PendingPointers[PendingPointerSlots + 1] = {};  // [1..30]
    bool InTypeSection = false;
    OuterPointer OuterPointers[PendingPointerSlots + 1] = {};      // [1..30], for this TYPE section
    std::int16_t BlockDiagramDepth = 0;  // structured statements open in this body's diagram
    StatementCounters Statements{};      // for the code analysis

};

struct ParserState : ParserFields {
    // The WITH statements' elements, [L][d][i] as WithCount.
    WithRecordTable WithRecords;
    // Set by whoever stores the records; kept when the state is reset.
    RoutineListingEvents* listingEvents = nullptr;
    UnitXrefEvents* unitXref = nullptr;

    // Back to the state of a new one: the fields by value, the WITH records by what they hold.
    void Reset() {
        static_cast<ParserFields&>(*this) = ParserFields{};
        WithRecords.Clear();
    }
};

}  // namespace kaldo
