// Conditional-compilation directives (DEFINE, UNDEF, IFDEF, IFNDEF, IFOPT, ELSE, ENDIF).
// Conditional symbols are "\" entries of the identifier table, switch symbols "^"
// entries; a symbol's `active` flag is its state. CondLevel is the bit of the current
// nesting depth, CondActive holds per depth whether its branch is taken.
#pragma once

#include <cstdint>

namespace kaldo {

struct Scan;

// Conditionals open at most (bit 15 of CondLevel); one more is error 31.
constexpr int MaxConditionalDepth = 15;

// Text is taken (handed on as tokens) while the branch being read is taken at every
// open depth: a branch nested in a skipped one is skipped whatever its condition.
bool ConditionalActive(const Scan& scan);

// A directive whose first letter is D, E, I or U, called with the scanner on that letter.
// Sets the token scanner's returnComment when a skipped branch ends at this directive.
// Returns with the comment token kind current and the scanner inside the comment.
void HandleDirective(Scan& scan);

// Skips spaces, then sets IdentKey to "\" and the name's letters, digits and "_" in upper
// case (20 characters at most), leaving the scanner on the character after the name.
void ReadSymbolName(Scan& scan);

// Reads tokens that go nowhere (still listed, their directives handled) until the text
// is taken again or ends.
void SkipUntilTaken(Scan& scan);

}  // namespace kaldo
