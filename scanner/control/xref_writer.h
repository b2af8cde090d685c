// The writer of unit XREF files and include XREF files: the image of the unit's interface,
// the file replaced whole, and the question createXrefFile Opt asks.
#pragma once

#include <string>

#include "scanner/parser/parser_hooks.h"

namespace kaldo {

struct Scan;

// Writes the XREF file of the unit whose interface part has just been parsed, or of a
// text without heading at its end, as createXrefFile says (Opt asks). Error 29 when the
// file cannot be written; an existing file is only replaced by a complete one.
void WriteXrefFile(Scan& scan);

// The file WriteXrefFile writes: the unit's name (the input's name for a text without
// heading) with unitXrefExt (includeXrefExt), in the directory of the run's outputPath.
std::string XrefOutputPath(const Scan& scan);

// The parser's unit XREF event: the writer, as the end of a unit's interface part reaches
// it; the scan session installs it.
struct UnitXrefWriter final : UnitXrefEvents {
    void WriteUnitXref(Scan& scan) override;
};

}  // namespace kaldo
