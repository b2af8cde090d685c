#include "scanner/parser/parser_hooks.h"

namespace kaldo {

void ParserFinishSourcePage(Scan&) {}

void ParserFinishXrefPage(Scan&) {}

void ParserWriteCrossReference(Scan&, int) {}

std::uint16_t ParserPageNumber(const Scan&) { return 1; }

}  // namespace kaldo
