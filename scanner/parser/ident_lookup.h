// How the parser finds identifiers: the fields of the record being selected from, the
// fields of the records the open WITH statements name, then the identifier table.
#pragma once

#include <vector>

#include "scanner/lexer/scan_idents.h"
#include "scanner/symbols/ident_entry.h"

namespace kaldo {

struct Scan;

// Looks the current key up (record context, WITH statements, then the table); with
// `recordRef` the implicit references of WITH lookups are recorded. Nil when not found.
IdentEntry* FindIdent(Scan& scan, bool recordRef);
// Records one reference to the current key's entry, entering an undeclared identifier at
// level 1 when there is none. Returns the entry.
IdentEntry* ReferenceIdent(Scan& scan);
// The record or object variable through which a member is reached, or nil.
IdentEntry* FindWithOwner(Scan& scan, const IdentEntry* entry, int withDepth);
// The visible entries of the scope at `level`, from the parser's scope marks.
bool VisibleScopeEntries(Scan& scan, int level, std::vector<IdentEntry*>& out);

}  // namespace kaldo
