/*
 * Joins the scanner's state to the identifier table. Each call gathers the current key, its bucket
 * and, for declarations and references, a snapshot of the parser's place, then passes them to the
 * table function of the same purpose. The snapshot is taken anew per call, so the parser's flags
 * must be set before the call.
 */
#include "scanner/lexer/scan_idents.h"

#include "scanner/core/error_report.h"
#include "scanner/core/scan.h"
#include "scanner/lexer/include_files.h"
#include "scanner/lexer/parser_scope.h"
#include "scanner/lexer/token_scanner.h"

namespace kaldo {

DeclContext DeclContextOf(const Scan& scan) {
    const ParserScope& p = scan.scope;
    const TokenScanner& t = scan.tok;
    // Clamped to 0..15, so a LexicalLevel of 17 reads slot 15 rather than running past the level
    // tables.
    const int L = LevelIndex(p);
    DeclContext c;
    c.position = t.CurrentPosition;
    c.written = t.RawText.view();
    c.level = L;
    c.currentUnit = p.CurrentUnit;
    c.unitOwnsEntries = scan.run.unitState == UnitState::Program || scan.run.unitState == UnitState::Unit;
    c.scopeOwner = p.ScopeOwner[L];
    c.routine = p.ProcMap[L] != nullptr ? p.ProcMap[L]->entry : nullptr;
    c.refMode = p.refMode;
    c.inFieldList = p.InFieldList;
    c.inUsesList = p.InUsesList;
    c.noDupCheck = p.NoDupCheck;
    c.inInterface = p.InInterface;
    c.farCalls = t.farCalls;
    // In the main file the number is 0, its file table entry, whatever CurrentFileNumber holds.
    c.fileNumber = t.InMainFile ? 0 : scan.incl.CurrentFileNumber;
    c.xrefEnabled = scan.incl.XrefIncludeText;
    c.options = &scan.Params;
    return c;
}

ScanIdents::ScanIdents(Scan& scan)
    : errors(scan),
      store{scan.ids, scan.memory, errors},
      context(DeclContextOf(scan)),
      key(scan.tok.IdentKey),
      bucket(KeyBucket(scan.tok.IdentKey, scan.tok.TokenKind == Token::Ident)) {}

IdentEntry* DeclareIdent(Scan& scan, IdentEntry*& entry, bool allocate) {
    ScanIdents s(scan);
    return DeclareIdent(s.store, s.key, s.bucket, s.context, entry, allocate);
}

// Builds no context, as a lookup needs only the key and its bucket; a caller may therefore put a
// key of its own in IdentKey first.
IdentEntry* LookUpKey(Scan& scan) {
    ScanIdentErrors errors(scan);
    IdentStore store{scan.ids, scan.memory, errors};
    return LookUpIdent(store, scan.tok.IdentKey, KeyBucket(scan.tok.IdentKey, scan.tok.TokenKind == Token::Ident));
}

// Walks the open levels from 2, since level 1 belongs to the program or unit. With B at level 3
// inside A at level 2, a reference to either one from B's body gives true.
bool InOwnBody(const Scan& scan, const IdentEntry* routine) {
    const ParserScope& p = scan.scope;
    const int L = LevelIndex(p);
    for (int i = 2; i <= L; ++i)
        if (p.ProcMap[i] != nullptr && p.ProcMap[i]->entry == routine) return true;
    return false;
}

IdentEntry* RecordKeyReference(Scan& scan, IdentEntry* found, IdentEntry* withOwner) {
    ScanIdents s(scan);
    const bool recursive = found != nullptr && IsRoutineClass(found->identClass) && InOwnBody(scan, found);
    return RecordReference(s.store, s.key, s.bucket, s.context, found, withOwner, recursive);
}

// Fills only the unit, ownership and option fields; a filter rule that read any other field would
// see its DeclContext default here.
RefRecording RefFilter(const Scan& scan, const IdentEntry& entry) {
    DeclContext c;
    c.currentUnit = scan.scope.CurrentUnit;
    c.unitOwnsEntries = scan.run.unitState == UnitState::Program || scan.run.unitState == UnitState::Unit;
    c.options = &scan.Params;
    return RefFilter(c, entry);
}

}  // namespace kaldo
