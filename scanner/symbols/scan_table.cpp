/*
 * Forwards table operations on a Scan to the functions that do the work on an IdentStore or on the
 * table itself. Each store is a temporary over the scan's own table and memory, so changes stay in
 * the scan after the store is gone.
 */
#include "scanner/symbols/scan_table.h"

#include "scanner/core/error_report.h"
#include "scanner/core/scan.h"
#include "scanner/symbols/predefined.h"

namespace kaldo {

void ScanIdentErrors::Report(int number) { ReportSourceError(scan_, number); }

void ClearIdentTable(Scan& scan) { ClearIdentTable(scan.ids); }

void EnterPredefined(Scan& scan) {
    // Declared before the store, which refers to it, and so destroyed after it.
    ScanIdentErrors errors(scan);
    IdentStore store{scan.ids, scan.memory, errors};
    EnterPredefined(store);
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

// Takes the table alone: with no store there is no error sink to report through.
void OrderNames(Scan& scan) { OrderNames(scan.ids); }

void LinkLoadedIdent(Scan& scan, IdentEntry* entry) {
    ScanIdentErrors errors(scan);
    IdentStore store{scan.ids, scan.memory, errors};
    LinkLoadedIdent(store, entry);
}

// Pass ordered as true only for entries already in linking order, as EnterXref does with the list
// from ChainedEntries.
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


IdentTableFigures MeasureIdentTable(const Scan& scan) { return MeasureIdentTable(scan.ids); }

void EntryVisibleAgain(Scan& scan, const IdentEntry* entry) {
    ScanIdentErrors errors(scan);
    IdentStore store{scan.ids, scan.memory, errors};
    EntryVisibleAgain(store, entry);
}

}  // namespace kaldo
