// The USES clause and the points at which unit XREF files are read and written. For now
// the clause only records its unit names (class Unit); finding, loading and writing the
// XREF files comes with the XREF reader and writer.
#pragma once

#include "scanner/control/scan.h"

namespace kaldo {

// USES name {, name} ; -- called with the token USES current; returns with the token
// after the ";" current. `fromInterface`: the clause of a program heading or of a unit's
// interface part.
void ParseUsesClause(Scan& scan, bool fromInterface);
// After a heading without USES clause: gives back an unused first record of the list.
void DiscardUnusedUnitList(Scan& scan);
// The unit's interface part is complete (or a text without heading has ended).
void WriteUnitXref(Scan& scan);

}  // namespace kaldo
