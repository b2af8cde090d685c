/*
 * Lets the scanner and parser use the identifier table through a Scan alone. The calls that need
 * an IdentStore build one for their own duration from the scan's table, its memory and an error
 * sink that reports back to the scan. Declaring an identifier and recording a reference also need
 * the key, its bucket and a DeclContext, which ScanIdents gathers from the current token and
 * parser state, so they must run while that token is still current.
 */
#include "scanner/symbols/scan_idents.h"

#include "scanner/control/scan.h"
#include "scanner/listing/error_report.h"

namespace kaldo {

void ScanIdentErrors::Report(int number) { ReportSourceError(scan_, number); }

DeclContext DeclContextOf(const Scan& scan) {
    const ParserState& p = scan.parse;
    const TokenScanner& t = scan.tok;
    const int L = LevelIndex(p);
    DeclContext c;
    c.position = t.CurrentPosition;
    c.written = t.RawText.view();
    c.level = L;
    c.currentUnit = p.CurrentUnit;
    // RefFilter below repeats this test; the two must agree, or an entry would be judged there
    // under another ownership than when it is declared or referenced.
    c.unitOwnsEntries = scan.run.unitState == 0 || scan.run.unitState == 1;
    c.scopeOwner = p.ScopeOwner[L];
    // A level may have no routine in ProcMap; the context then carries a null routine.
    c.routine = p.ProcMap[L] != nullptr ? p.ProcMap[L]->entry : nullptr;
    c.refMode = p.refMode;
    c.inFieldList = p.InFieldList;
    c.inUsesList = p.InUsesList;
    c.noDupCheck = p.NoDupCheck;
    c.inInterface = p.InInterface;
    c.farCalls = t.farCalls;
    c.fileNumber = t.InMainFile ? 0 : scan.incl.CurrentFileNumber;
    c.xrefEnabled = scan.incl.XrefIncludeText;
    // Points into the scan instead of copying, so the context must not outlive it.
    c.options = &scan.Params;
    return c;
}

ScanIdents::ScanIdents(Scan& scan)
    : errors(scan),
      store{scan.ids, scan.memory, errors},
      context(DeclContextOf(scan)),
      key(scan.tok.IdentKey),
      bucket(KeyBucket(scan.tok.IdentKey, scan.tok.TokenKind == Token::Ident)) {}

void ClearIdentTable(Scan& scan) { ClearIdentTable(scan.ids); }

IdentEntry* DeclareIdent(Scan& scan, IdentEntry*& entry, bool allocate) {
    ScanIdents s(scan);
    return DeclareIdent(s.store, s.key, s.bucket, s.context, entry, allocate);
}

IdentEntry* LookUpKey(Scan& scan) {
    ScanIdentErrors errors(scan);
    IdentStore store{scan.ids, scan.memory, errors};
    // The bucket is worked out just as in ScanIdents, so that a lookup searches the chain a
    // declaration of the same token would use.
    return LookUpIdent(store, scan.tok.IdentKey, KeyBucket(scan.tok.IdentKey, scan.tok.TokenKind == Token::Ident));
}

bool InOwnBody(const Scan& scan, const IdentEntry* routine) {
    const ParserState& p = scan.parse;
    const int L = LevelIndex(p);
    // Looks at every level from 2 up to the current one, so a call from a nested routine to one
    // around it counts too: at level 3, the routines at levels 2 and 3 both match. Below level 2
    // the answer is false.
    for (int i = 2; i <= L; ++i)
        if (p.ProcMap[i] != nullptr && p.ProcMap[i]->entry == routine) return true;
    return false;
}

IdentEntry* RecordKeyReference(Scan& scan, IdentEntry* found, IdentEntry* withOwner) {
    ScanIdents s(scan);
    // The null test has to come first, as the class is read through found.
    const bool recursive = found != nullptr && IsRoutineClass(found->identClass) && InOwnBody(scan, found);
    return RecordReference(s.store, s.key, s.bucket, s.context, found, withOwner, recursive);
}

std::uint8_t RefFilter(const Scan& scan, const IdentEntry& entry) {
    DeclContext c;
    c.currentUnit = scan.parse.CurrentUnit;
    c.unitOwnsEntries = scan.run.unitState == 0 || scan.run.unitState == 1;
    c.options = &scan.Params;
    return RefFilter(c, entry);
}

void CheckMemory(Scan& scan, std::size_t size) {
    ScanIdentErrors errors(scan);
    IdentStore store{scan.ids, scan.memory, errors};
    CheckMemory(store, size);
}

void ReleaseEntry(Scan& scan, IdentEntry* entry) {
    ScanIdentErrors errors(scan);
    IdentStore store{scan.ids, scan.memory, errors};
    ReleaseEntry(store, entry);
}

void UnlinkIdent(Scan& scan, IdentEntry* entry) {
    ScanIdentErrors errors(scan);
    IdentStore store{scan.ids, scan.memory, errors};
    UnlinkIdent(store, entry);
}

void OrderNames(Scan& scan) { OrderNames(scan.ids); }

void LinkLoadedIdent(Scan& scan, IdentEntry* entry) {
    ScanIdentErrors errors(scan);
    IdentStore store{scan.ids, scan.memory, errors};
    LinkLoadedIdent(store, entry);
}

void LinkLoadedIdents(Scan& scan, std::vector<IdentEntry*>& entries, bool ordered) {
    ScanIdentErrors errors(scan);
    IdentStore store{scan.ids, scan.memory, errors};
    LinkLoadedIdents(store, entries, ordered);
}

void ParametersVisibleAgain(Scan& scan, const IdentEntry* routine) {
    ScanIdentErrors errors(scan);
    IdentStore store{scan.ids, scan.memory, errors};
    ParametersVisibleAgain(store, routine);
}

bool VisibleScopeEntries(Scan& scan, int level, std::vector<IdentEntry*>& out) {
    // The level indexes two arrays below, so it is checked first; 0 and MaxLexicalLevel are both
    // accepted. A level outside that range returns false and leaves out untouched.
    if (level < 0 || level > MaxLexicalLevel) return false;
    return VisibleScopeEntries(scan.ids, level, scan.parse.ScopeMark[level], scan.parse.ScopeOwner[level], out);
}

IdentTableFigures MeasureIdentTable(const Scan& scan) { return MeasureIdentTable(scan.ids); }

}  // namespace kaldo
