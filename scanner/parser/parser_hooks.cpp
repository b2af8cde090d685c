/*
 * Forwards the parser's listing calls to scan.parse.listingEvents, which starts out null, must be
 * set before any of them, and survives ParserState::Reset.
 */
#include "scanner/parser/parser_hooks.h"

#include "scanner/core/scan.h"
#include "scanner/parser/parser_state.h"

namespace kaldo {

void ParserFinishSourcePage(Scan& scan) { scan.parse.listingEvents->FinishSourcePage(scan); }

void ParserFinishXrefPage(Scan& scan) { scan.parse.listingEvents->FinishXrefPage(scan); }

void ParserWriteCrossReference(Scan& scan, int fromLevel) {
    scan.parse.listingEvents->WriteCrossReference(scan, fromLevel);
}

// StampNode stores this in a map node's page.
std::uint16_t ParserPageNumber(const Scan& scan) { return scan.parse.listingEvents->PageNumber(scan); }

}  // namespace kaldo
