// The listed form of a word: reserved words cased by reserveWordCase, every other word
// by identifierCase (Upper, Lower, Forml, As Is). Only the letters A to Z change.
#pragma once

#include <string_view>

#include "params/param_block.h"
#include "params/pstr.h"

namespace kaldo {

struct Scan;

// One word (at most 20 characters are kept) in the given case.
PStr<20> CaseAs(CaseMode mode, std::string_view word);

// A word as the listing shows it; a reserved word is recognised in any case.
PStr<20> CaseWord(const Scan& scan, std::string_view word);

// A word whose reserved-word status is known (the token scanner has looked it up).
PStr<20> CaseWord(const Scan& scan, std::string_view word, bool reserved);
// An identifier or reserved word as the token scanner read it (every character kept).
PStr<63> CaseWord(const Scan& scan, const PStr<63>& word, bool reserved);
// The word in `text` in the given case, in place.
void CaseText(CaseMode mode, char* text, std::size_t n);

}  // namespace kaldo
