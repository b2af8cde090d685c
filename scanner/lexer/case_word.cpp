/*
 * Builds the listed form of a word: a copy of at most 20 characters is recased in place, and the
 * word's reserved status picks which of two case settings applies.
 */
#include "scanner/lexer/case_word.h"

#include "scanner/core/scan.h"
#include "scanner/symbols/reserved_words.h"

namespace kaldo {

void CaseText(CaseMode mode, char* text, std::size_t n) { CaseCopy(mode, text, text, n); }

namespace {
template <std::size_t N>
void CaseInPlace(CaseMode mode, PStr<N>& out) {
    CaseText(mode, out.s, out.size());
}
}  // namespace

PStr<20> CaseAs(CaseMode mode, std::string_view word) {
    PStr<20> out{};
    out.assign(word);
    CaseInPlace(mode, out);
    return out;
}

PStr<20> CaseWord(const Scan& scan, std::string_view word, bool reserved) {
    return CaseAs(reserved ? scan.Params.reserveWordCase : scan.Params.identifierCase, word);
}

PStr<20> CaseWord(const Scan& scan, std::string_view word) {
    PStr<20> key = CaseAs(CaseMode::Upper, word);
    // A longer word's key has been cut and might match by its beginning, so it is not looked up.
    return CaseWord(scan, word, word.size() <= key.Capacity && LookupReservedWord(key.view()) != 0);
}

}  // namespace kaldo
