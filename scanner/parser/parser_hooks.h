// The listing services the parser calls at routine boundaries: page ends for procedural
// listings, the per-routine cross-reference and the page the listing has reached. They do
// nothing yet; the paging writer and the cross-reference listing take them over.
#pragma once

#include <cstdint>

namespace kaldo {

struct Scan;

// Completes the current source page (a procedural listing starts each routine afresh).
void ParserFinishSourcePage(Scan& scan);
// Completes the current page of a cross-reference section.
void ParserFinishXrefPage(Scan& scan);
// Writes the cross-reference section of the routine whose body just ended; `fromLevel` is
// the routine's inner level.
void ParserWriteCrossReference(Scan& scan, int fromLevel);
// The page number the listing has reached (the procedure map records it).
std::uint16_t ParserPageNumber(const Scan& scan);

}  // namespace kaldo
