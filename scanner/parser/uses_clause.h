// The USES clause, the list of used units it builds, and the points at which unit XREF
// files are read (SYSTEM at the start of every scan, each unit of a USES clause) and
// written (through the parser's unit XREF events).
#pragma once

#include <string_view>

namespace kaldo {

struct Scan;
struct UnitRecord;

// Looks for the SYSTEM unit's XREF file and loads it as the first record of UsedUnits;
// error 26 and a key wait when it is not found. Called at the start of every scan unless
// readXrefFile is No.
void LoadSystemXref(Scan& scan);

// USES name {, name} ; -- called with the token USES current; returns with the token
// after the ";" current. Each unit's XREF file is looked for and loaded (error 26 and a
// key wait when it is missing); `fromInterface`: the clause of a program heading or of
// a unit's interface part.
void ParseUsesClause(Scan& scan, bool fromInterface);
// After a heading without USES clause: gives back an unused first record of the list.
void DiscardUnusedUnitList(Scan& scan);
// The unit's interface part is complete (or a text without heading has ended): its XREF
// file is written as createXrefFile says.
void WriteUnitXref(Scan& scan);

// A new record of the list of used units, from the scan's memory.
UnitRecord* NewUnitRecord(Scan& scan);

// The name a unit file name directive gives, cut before its extension: before the last
// "." unless that "." is the first character or follows another ".".
std::string_view CutUnitFileName(std::string_view name);

}  // namespace kaldo
