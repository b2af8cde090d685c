/*
 * Builds the list of used units headed by scan.run.UsedUnits and has an XREF file loaded into each
 * of its records. LoadSystemXref overwrites the list head, so it must run before any clause is
 * parsed; clauses append behind loaded records. A record still not loaded after a failed lookup is
 * filled by the next name. Records come from the scan's memory, and dropping one here only clears
 * the pointer to it.
 */
#include "scanner/parser/uses_clause.h"

#include <string>

#include "scanner/core/error_report.h"
#include "scanner/core/file_names.h"
#include "scanner/core/scan.h"
#include "scanner/core/status_window.h"
#include "scanner/lexer/token_scanner.h"
#include "scanner/lexer/later_dialect.h"
#include "scanner/parser/ident_lookup.h"
#include "scanner/parser/parser_state.h"
#include "scanner/symbols/ident_table.h"
#include "scanner/symbols/xref_file.h"

namespace kaldo {

namespace {

constexpr int ErrXrefNotFound = 26;
constexpr std::string_view Spaces = "                                                                 ";
static_assert(Spaces.size() == 65);

// Both callers run this before LoadUnitXref, so the record already has its file name and stamp
// when loading starts.
void NoteFound(UnitRecord& record, const FoundFile& found, bool fromInterface) {
    record.fileName = LastComponent(found.fullName);
    record.date = found.date;
    record.time = found.time;
    record.fromInterface = fromInterface;
}

// Finds and loads the XREF file of one unit of the clause into `record`.
void LoadUsedUnit(Scan& scan, UnitRecord& record, const std::string& name, bool fromInterface) {
    const std::string_view ext = scan.Params.unitXrefExt.view();
    const FoundFile found = FindXrefFile(scan, name, ext);
    if (found.found()) {
        NoteFound(record, found, fromInterface);
        LoadUnitXref(scan, found.fullName, record, found.seen ? &*found.seen : nullptr);
        ShowFreeMemory(scan);
        return;
    }
    ReportSourceError(scan, ErrXrefNotFound);
    std::string prompt = "Unable to find XREF file " + name + "." + std::string(ext) + ". Press a key to continue.";
    // Cut to the room right of column 3. With an 8-character name and a 3-character extension the
    // prompt has 63 characters, which the 65 blanks below still cover.
    StatusText(scan, 3, QuestionRow, std::string_view(prompt).substr(0, StatusFieldRoom(3)));
    WaitForKey(scan);
    StatusText(scan, 3, QuestionRow, Spaces);
    StatusText(scan, 3, MessageRow, Spaces);
    record.dateTimeText.clear();
}

// The record the clause fills first: the list's unused first record, or a new one (the
// list's first, or at its end behind the records already loaded).
UnitRecord* FirstRecordOfClause(Scan& scan) {
    // A reference, so that assigning a first record also sets the list head.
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

void LoadSystemXref(Scan& scan) {
    scan.tok.UnitFileName = "SYSTEM";
    const FoundFile found = FindXrefFile(scan, "SYSTEM", scan.Params.unitXrefExt.view());
    if (!found.found()) {
        ReportSourceError(scan, ErrXrefNotFound);
        StatusText(scan, 3, QuestionRow, "Unable to find XREF file SYSTEM.");
        WaitForKey(scan);
        StatusText(scan, 3, QuestionRow, Spaces.substr(0, 35));
        return;
    }
    UnitRecord* record = NewUnitRecord(scan);
    // Set only once the file is found: a failed lookup leaves the list as it was.
    scan.run.UsedUnits = record;
    NoteFound(*record, found, true);
    // The same state as when ParseUsesClause loads a plainly named unit, whose name is then the
    // current token.
    scan.tok.TokenKind = Token::Ident;
    LoadUnitXref(scan, found.fullName, *record, found.seen ? &*found.seen : nullptr);
    record->next = nullptr;
}

// "GRAPH.PAS" gives "GRAPH" and "A.B.C" gives "A.B", while ".PAS" and "..\X" come back whole. The
// result points into the caller's text and must not outlive it.
std::string_view CutUnitFileName(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || name[dot - 1] == '.') return name;
    return name.substr(0, dot);
}

void ParseUsesClause(Scan& scan, bool fromInterface) {
    ParserState& p = scan.parse;
    TokenScanner& tok = scan.tok;
    p.InUsesList = true;
    // In USES A, B, C with no file for B, A fills this record, B leaves the second one unloaded
    // and C then fills that one.
    UnitRecord* record = FirstRecordOfClause(scan);
    for (;;) {
        // Without this, the name left by SYSTEM or by the unit before would be taken for the next
        // unit's.
        tok.UnitFileName.clear();
        NextToken(scan);  // the unit name; a unit file name directive before it names the file
        std::string name;
        // A directive's name wins over the identifier, which is then not recorded as a reference
        // here.
        if (!tok.UnitFileName.empty()) {
            name = CutUnitFileName(tok.UnitFileName.view());
        } else if (tok.TokenKind == Token::Ident) {
            name = tok.IdentKey.view();
            IdentEntry* unit = ReferenceIdent(scan);
            if (unit->identClass != IdentClass::Unit) unit->identClass = IdentClass::Unit;  // a shared entry is one
        }
        if (name == "STRINGS" || name == "WINDOS") NoteLaterDialect(scan);  // the 7.0 units
        if (!name.empty() && scan.Params.readXrefFile != YesNoOpt::No)
            LoadUsedUnit(scan, *record, name, fromInterface);
        NextToken(scan);
        // The end of the text also stops the loop, so a clause without its ";" cannot run on
        // forever.
        if (tok.TokenKind == Token::Semicolon || tok.AtEndOfText) {
            record->next = nullptr;
            break;
        }
        // A "," (or whatever stands there): the next unit gets a record of its own once
        // this one holds a loaded unit.
        if (record->loaded) record = record->next = NewUnitRecord(scan);
    }
    // When no unit was loaded at all, the head is still the unused record and the list becomes
    // empty again.
    if (scan.run.UsedUnits != nullptr && !scan.run.UsedUnits->loaded) scan.run.UsedUnits = nullptr;
    // Reset before the next token is read, since that token no longer belongs to the clause.
    p.InUsesList = false;
    NextToken(scan);
}

void DiscardUnusedUnitList(Scan& scan) {
    if (scan.run.UsedUnits != nullptr && !scan.run.UsedUnits->loaded) scan.run.UsedUnits = nullptr;
}

void WriteUnitXref(Scan& scan) { scan.parse.unitXref->WriteUnitXref(scan); }

}  // namespace kaldo
