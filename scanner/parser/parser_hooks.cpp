#include "scanner/parser/parser_hooks.h"

#include "scanner/listing/cross_reference.h"

namespace kaldo {

void ParserFinishSourcePage(Scan&) {}

void ParserFinishXrefPage(Scan&) {}

void ParserWriteCrossReference(Scan& scan, int fromLevel) { WriteCrossReference(scan, fromLevel); }

std::uint16_t ParserPageNumber(const Scan&) { return 1; }

}  // namespace kaldo
