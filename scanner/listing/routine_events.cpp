/*
 * Forwards the parser's requests at routine boundaries to the listing's free functions.
 */
#include "scanner/listing/routine_events.h"

#include "scanner/core/scan.h"
#include "scanner/listing/cross_reference.h"
#include "scanner/listing/page_writer.h"

namespace kaldo {

// Without the qualifier the name would find this member again and the call would recurse without
// end.
void RoutineListing::FinishSourcePage(Scan& scan) { kaldo::FinishSourcePage(scan); }

void RoutineListing::FinishXrefPage(Scan& scan) { kaldo::FinishXrefPage(scan); }

void RoutineListing::WriteCrossReference(Scan& scan, int fromLevel) { kaldo::WriteCrossReference(scan, fromLevel); }

std::uint16_t RoutineListing::PageNumber(const Scan& scan) {
    // Zero or a negative number is reported as page 1; a bare cast would turn -1 into 65535.
    return scan.page.PageNumber > 0 ? static_cast<std::uint16_t>(scan.page.PageNumber) : 1;
}

}  // namespace kaldo
