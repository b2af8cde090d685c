// The points at which unit XREF files are read (SYSTEM at the start of every scan, each
// unit of a USES clause, an include file's XREF file) and written, for the layers below.
#pragma once

#include <string>

#include "scanner/lexer/include_files.h"
#include "scanner/parser/parser_hooks.h"
#include "scanner/parser/uses_clause.h"

namespace kaldo {

// Looks for the SYSTEM unit's XREF file and loads it as the first record of UsedUnits;
// error 26 and a key wait when it is not found. Called at the start of every scan unless
// readXrefFile is No.
void LoadSystemXref(Scan& scan);

// The unit XREF reader and writer, as the lexer's include files and the parser's
// declarations reach them; the scan session installs it.
struct UnitXrefLoader final : IncludeXrefLoader, UnitXrefEvents {
    void LoadUsedUnit(Scan& scan, UnitRecord& record, const std::string& name, bool fromInterface) override;
    void WriteUnitXref(Scan& scan) override;
    bool LoadIncludeXref(Scan& scan, const std::string& path) override;
};

}  // namespace kaldo
