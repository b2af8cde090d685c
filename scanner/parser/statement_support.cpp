/*
 * Gives the statement parser short access to the scan's shared state: the current token, the
 * parser state, the listing's marks for the current line and the run's unit list. The token tests
 * only look at the current token; Advance alone moves on, so a caller checks first and then
 * advances. The later helpers fill in type data on identifier entries and find a unit's place in
 * the list of used units.
 */
#include "scanner/parser/statement_support.h"

#include "scanner/lexer/case_word.h"
#include "scanner/parser/decl_parser.h"
#include "scanner/core/source_errors.h"
#include "scanner/core/error_report.h"
#include "scanner/lexer/listing_line.h"
#include "scanner/symbols/ident_table.h"

namespace kaldo {

std::uint8_t Kind(const Scan& scan) { return scan.tok.TokenKindValue(); }
std::uint8_t Word(const Scan& scan) { return scan.tok.ReservedWord; }
bool AtEnd(const Scan& scan) { return scan.tok.AtEndOfText; }
void Advance(Scan& scan) { NextToken(scan); }

// Checks without consuming: the expected token stays current, and the caller advances past it.
void ExpectToken(Scan& scan, std::uint8_t kind) {
    if (!IsToken(scan, kind)) ReportSourceError(scan, 13, kind);
}
void ExpectWord(Scan& scan, std::uint8_t word) {
    if (!IsWord(scan, word)) ReportSourceError(scan, 14, word);
}
// Does not return, so callers use it as a guard: ParseWith tests its depth and element limits this
// way before it stores into the WITH tables.
void SourceError(Scan& scan, int number) {
    ReportSourceError(scan, number);
    throw ScanAbort{};  // every error the parser raises is fatal
}

ParserState& Parser(Scan& scan) { return scan.parse; }

NestingLevel::NestingLevel(Scan& scan) : depth_(scan.parse.NestingDepth) {
    // Tested before the increment: a depth of MaxNestingDepth - 1 still admits one more level,
    // MaxNestingDepth reports the error.
    if (depth_ >= MaxNestingDepth) ReportSourceError(scan, Err::MemoryOverflow);
    ++depth_;
}
bool AutoCommentingOn(const Scan& scan) { return scan.Params.autoCommenting == OnOff::On; }
bool DiagrammingOn(const Scan& scan) { return scan.Params.blockDiagramming != BlockDiagramMode::Off; }

PStr<20> Cased(Scan& scan, std::string_view word) { return CaseWord(scan, word); }

void SetTypeEntry(Scan& scan, IdentEntry* entity, IdentEntry* type) {
    entity->typeEntry = type;
    // A missing or unnamed type is shown by a blank initial; only a missing one forces unit number
    // 0.
    entity->typeInitial = type != nullptr && !type->name.empty() ? type->name[0] : ' ';
    entity->typeUnitNumber = type != nullptr ? UnitNumber(scan, type->ownerUnit) : 0;
}

void CopyTypeFlags(IdentEntry* to, const IdentEntry* from) {
    to->isArray = from->isArray;
    to->isFile = from->isFile;
    to->isSet = from->isSet;
    to->isPointer = from->isPointer;
    to->isFar = from->isFar;
    to->isFunctionType = from->isFunctionType;
}

void SetFields(Scan& scan, IdentEntry* entity, IdentEntry* fields) {
    entity->fields = fields;
    // The unit is that of the first field; with a null list the previous number stays.
    if (fields != nullptr) entity->fieldsUnitNumber = UnitNumber(scan, fields->ownerUnit);
}

void SetLineBlockLevel(Scan& scan, int level) {
    // Clamped before narrowing, so 300 is stored as 255 rather than wrapping to 44.
    scan.listing.LineBlockLevel = static_cast<std::uint8_t>(level < 0 ? 0 : level > 255 ? 255 : level);
}
// No range check here: callers compare depth with DiagramColumns first.
bool& OpenedMark(Scan& scan, int depth) { return scan.listing.BlockOpened[depth]; }
bool& ClosedMark(Scan& scan, int depth) { return scan.listing.BlockClosed[depth]; }
void ResetDiagramMarks(Scan& scan) {
    scan.listing.DiagramDepth = 0;
    for (bool& b : scan.listing.BlockOpened) b = false;
    for (bool& b : scan.listing.BlockClosed) b = false;
}

UnitState RunUnitState(const Scan& scan) { return scan.run.unitState; }
void SetRunUnitState(Scan& scan, UnitState state) { SetUnitState(scan, state); }
const IdentEntry* SelfEntry(const Scan& scan) { return scan.ids.SelfEntry; }

// Positions count from 1, and 0 means not found; from the 255th record on, all share 255.
std::uint8_t UsedUnitPosition(const Scan& scan, const IdentEntry* unit) {
    // A used unit is known by its entry, or before its XREF file is read by the file's name.
    std::uint8_t position = 0;
    for (const UnitRecord* r = scan.run.UsedUnits; r != nullptr; r = r->next) {
        if (position < 255) ++position;
        if (r->unit != nullptr) {
            if (r->unit == unit) return position;
            // A record with an entry is matched by identity alone, never by file name.
            continue;
        }
        std::string_view file = r->fileName.view();
        std::string_view stem = file.substr(0, file.find('.'));
        std::string_view name = unit->name.view();
        if (stem.size() != name.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < stem.size() && same; ++i) {
            char c = stem[i];
            // Only the file's stem is raised to capitals, so strutil.pas matches a unit entry
            // named STRUTIL.
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            same = c == name[i];
        }
        if (same) return position;
    }
    return 0;
}

}  // namespace kaldo
