/*
 * Passes the parser's calls at routine boundaries straight on to the listing code.
 */
#include "scanner/parser/parser_hooks.h"

#include "scanner/control/scan.h"
#include "scanner/listing/cross_reference.h"
#include "scanner/listing/page_writer.h"

namespace kaldo {

void ParserFinishSourcePage(Scan& scan) { FinishSourcePage(scan); }

void ParserFinishXrefPage(Scan& scan) { FinishXrefPage(scan); }

void ParserWriteCrossReference(Scan& scan, int fromLevel) { WriteCrossReference(scan, fromLevel); }

std::uint16_t ParserPageNumber(const Scan& scan) {
    // A PageNumber of 0 or less counts as page 1.
    return scan.page.PageNumber > 0 ? static_cast<std::uint16_t>(scan.page.PageNumber) : 1;
}

}  // namespace kaldo
