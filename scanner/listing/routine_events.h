// The listing's side of a routine's boundaries: page ends, the routine's cross-reference
// section and the page reached, as the parser asks for them.
#pragma once

#include "scanner/parser/parser_hooks.h"

namespace kaldo {

// The scan session installs it.
struct RoutineListing final : RoutineListingEvents {
    void FinishSourcePage(Scan& scan) override;
    void FinishXrefPage(Scan& scan) override;
    void WriteCrossReference(Scan& scan, int fromLevel) override;
    std::uint16_t PageNumber(const Scan& scan) override;
};

}  // namespace kaldo
