// The identifier table as the scan uses it: the key is the token scanner's current
// identifier key and the declaration context is read from the scan's state (the token
// scanner's and the part of the parser's that it reads). The WITH and
// record-context lookups are the parser's (scanner/parser/ident_lookup.h).
#pragma once

#include <cstddef>
#include <vector>

#include "scanner/symbols/ident_table.h"
#include "scanner/symbols/scan_table.h"

namespace kaldo {

struct Scan;

// The table of a scan, bound to its arena and error report, with the context of the
// current token. Made for one call of the table (the context is read when it is made).
struct ScanIdents {
    explicit ScanIdents(Scan& scan);
    ScanIdentErrors errors;
    IdentStore store;
    DeclContext context;
    const IdentKeyText& key;
    std::size_t bucket;
};

// The declaration context of the scan's current state.
DeclContext DeclContextOf(const Scan& scan);
// Whether a routine's body is open at one of the levels 2 up to the current one (a call
// of it is recursive).
bool InOwnBody(const Scan& scan, const IdentEntry* routine);

// Enters the current key (see the table's DeclareIdent).
IdentEntry* DeclareIdent(Scan& scan, IdentEntry*& entry, bool allocate);
// The visible entry of the current key in its bucket chain, nil when none.
IdentEntry* LookUpKey(Scan& scan);
// Records one reference to `found` (the entry a lookup gave for the current key, nil for
// none: the identifier is then entered as undeclared), reached through `withOwner`.
IdentEntry* RecordKeyReference(Scan& scan, IdentEntry* found, IdentEntry* withOwner = nullptr);
// Records a reference to the current key's entry in its bucket chain (switch and
// conditional symbols, which no record or WITH statement holds).
inline IdentEntry* ReferenceKey(Scan& scan) { return RecordKeyReference(scan, LookUpKey(scan)); }
// Whether references to the entry are recorded under the scan's scope options.
RefRecording RefFilter(const Scan& scan, const IdentEntry& entry);

}  // namespace kaldo
