// The code analysis: the statement counts, the share of comment characters, the lines
// listed and the identifiers cross-referenced, per class, per data type and per band of
// reference count. The last report of the global cross-reference.
#pragma once

#include <cstdint>

#include "params/pstr.h"

namespace kaldo {

struct Scan;

// The comment percentage in 7 with 2 decimals ("  25.00"); a source without characters
// shows "   0.00".
PStr<16> CommentPercentageText(std::uint32_t commentChars, std::uint32_t programChars);

void WriteCodeAnalysis(Scan& scan);

}  // namespace kaldo
