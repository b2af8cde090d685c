#include "scanner/parser/uses_clause.h"

#include <string>

#include "scanner/core/scan.h"
#include "scanner/lexer/token_scanner.h"
#include "scanner/parser/parser_state.h"
#include "scanner/symbols/ident_table.h"

namespace kaldo {

namespace {

// The record the clause fills first: the list's unused first record, or a new one (the
// list's first, or at its end behind the records already loaded).
UnitRecord* FirstRecordOfClause(Scan& scan) {
    UnitRecord*& head = scan.run.UsedUnits;
    if (head == nullptr) return head = NewUnitRecord(scan);
    if (!head->loaded) return head;
    UnitRecord* last = head;
    while (last->next != nullptr) last = last->next;
    return last->next = NewUnitRecord(scan);
}

}  // namespace

UnitRecord* NewUnitRecord(Scan& scan) {
    CheckMemory(scan, sizeof(UnitRecord));
    return scan.memory.New<UnitRecord>();
}

std::string_view CutUnitFileName(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || name[dot - 1] == '.') return name;
    return name.substr(0, dot);
}

void ParseUsesClause(Scan& scan, bool fromInterface) {
    ParserState& p = scan.parse;
    TokenScanner& tok = scan.tok;
    p.InUsesList = true;
    UnitRecord* record = FirstRecordOfClause(scan);
    for (;;) {
        tok.UnitFileName.clear();
        NextToken(scan);  // the unit name; a unit file name directive before it names the file
        std::string name;
        if (!tok.UnitFileName.empty()) {
            name = CutUnitFileName(tok.UnitFileName.view());
        } else if (tok.TokenKind == Token::Ident) {
            name = tok.IdentKey.view();
            IdentEntry* unit = ReferenceIdent(scan);
            unit->identClass = IdentClass::Unit;
        }
        if (!name.empty() && scan.Params.readXrefFile != YesNoOpt::No)
            scan.parse.unitXref->LoadUsedUnit(scan, *record, name, fromInterface);
        NextToken(scan);
        if (tok.TokenKind == Token::Semicolon || tok.AtEndOfText) {
            record->next = nullptr;
            break;
        }
        // A "," (or whatever stands there): the next unit gets a record of its own once
        // this one holds a loaded unit.
        if (record->loaded) record = record->next = NewUnitRecord(scan);
    }
    if (scan.run.UsedUnits != nullptr && !scan.run.UsedUnits->loaded) scan.run.UsedUnits = nullptr;
    p.InUsesList = false;
    NextToken(scan);
}

void DiscardUnusedUnitList(Scan& scan) {
    if (scan.run.UsedUnits != nullptr && !scan.run.UsedUnits->loaded) scan.run.UsedUnits = nullptr;
}

void WriteUnitXref(Scan& scan) { scan.parse.unitXref->WriteUnitXref(scan); }

}  // namespace kaldo
