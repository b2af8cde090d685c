// The program, unit and declaration parser: headings, the USES points, LABEL, CONST, TYPE
// and VAR sections. The operations other parts call are declared in parser.h; this header
// adds the set-up the run sequence needs.
#pragma once

#include "scanner/core/scan.h"
#include "scanner/parser/parser_state.h"

namespace kaldo {

// The parser's start values for a new file's scan: scope stack emptied, lexical level 1,
// flags cleared, the procedure map's root allocated.
void ResetParser(Scan& scan);

// The unit state, kept alike in the parser's and the run sequence's records.
void SetUnitState(Scan& scan, UnitState state);

// Data type of a constant from the kind of its value's first operand (a token kind).
DataType ConstantDataType(std::uint8_t kind);

}  // namespace kaldo
