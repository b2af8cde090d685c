// The short reports after the global cross-reference: the unit XREF files read, the
// procedure/function map (every program, unit and routine in the nesting and order of
// their bodies, with the page and line of each) and the file reference listing.
#pragma once

namespace kaldo {

struct Scan;

// The unit XREF files that were read, with their date and time; nothing when none was.
void WriteUnitXrefList(Scan& scan);

// The procedure/function map, then the file reference listing: the input file and every
// include file that holds a routine of the map.
void WriteProcedureMap(Scan& scan);

}  // namespace kaldo
