// The services the parser calls above itself: at routine boundaries the listing's page ends
// for procedural listings, the per-routine cross-reference and the page the listing has
// reached; at the end of a unit's interface part the unit XREF file. Each goes
// through an event interface that the layer above implements and the scan session installs.
#pragma once

#include <cstdint>

namespace kaldo {

struct Scan;

// What the listing does at a routine's boundaries.
struct RoutineListingEvents {
    virtual void FinishSourcePage(Scan& scan) = 0;
    virtual void FinishXrefPage(Scan& scan) = 0;
    virtual void WriteCrossReference(Scan& scan, int fromLevel) = 0;
    virtual std::uint16_t PageNumber(const Scan& scan) = 0;

protected:
    ~RoutineListingEvents() = default;
};

// The unit XREF file that the declarations write (the writer lies above the parser).
struct UnitXrefEvents {
    // The unit's interface part is complete: its XREF file is written as createXrefFile says.
    virtual void WriteUnitXref(Scan& scan) = 0;

protected:
    ~UnitXrefEvents() = default;
};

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
