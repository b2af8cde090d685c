#include "scanner/lexer/conditionals.h"

#include "scanner/control/scan.h"

namespace kaldo {

bool ConditionalActive(const Scan& scan) { return (scan.tok.CondActive & scan.tok.CondLevel) != 0; }

void HandleDirective(Scan&) {
    // Conditional directives are not followed yet: the comment is an ordinary comment.
}

}  // namespace kaldo
