// Conditional-compilation directives (DEFINE, UNDEF, IFDEF, IFNDEF, IFOPT, ELSE, ENDIF).
#pragma once

namespace kaldo {

struct Scan;

// Text is taken (handed on as tokens) while the branch being read is taken.
bool ConditionalActive(const Scan& scan);

// A directive whose first letter is D, E, I or U, called with the scanner on that letter.
// May set the token scanner's returnComment.
void HandleDirective(Scan& scan);

}  // namespace kaldo
