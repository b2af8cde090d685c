// The identifier table of a scan: the calls that need only its arena and a way to report
// errors, reported as source errors of the scan.
#pragma once

#include <cstddef>
#include <vector>

#include "scanner/symbols/ident_table.h"

namespace kaldo {

struct Scan;

class ScanIdentErrors final : public IdentErrors {
public:
    explicit ScanIdentErrors(Scan& scan) : scan_(scan) {}
    void Report(int number) override;

private:
    Scan& scan_;
};

void ClearIdentTable(Scan& scan);
// Empties the table and enters the predefined identifiers (see predefined.h).
void EnterPredefined(Scan& scan);
void CheckMemory(Scan& scan, std::size_t size = 0);
void ReleaseEntry(Scan& scan, IdentEntry* entry);
void UnlinkIdent(Scan& scan, IdentEntry* entry);
void OrderNames(Scan& scan);
void LinkLoadedIdent(Scan& scan, IdentEntry* entry);
void LinkLoadedIdents(Scan& scan, std::vector<IdentEntry*>& entries, bool ordered = false);
void ParametersVisibleAgain(Scan& scan, const IdentEntry* routine);
void EntryVisibleAgain(Scan& scan, const IdentEntry* entry);
IdentTableFigures MeasureIdentTable(const Scan& scan);

}  // namespace kaldo
