#include "scanner/lexer/case_word.h"

#include "scanner/core/scan.h"
#include "scanner/symbols/reserved_words.h"

namespace kaldo {

namespace {
constexpr char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

void CaseText(CaseMode mode, char* out, std::size_t n) {
    switch (mode) {
        case CaseMode::Upper:
            for (std::size_t i = 0; i < n; ++i) out[i] = Upper(out[i]);
            break;
        case CaseMode::Lower:
            for (std::size_t i = 0; i < n; ++i) out[i] = Lower(out[i]);
            break;
        case CaseMode::Forml: {
            // Upper case at the start and after an underscore, lower case elsewhere.
            bool raise = true;
            for (std::size_t i = 0; i < n; ++i) {
                char c = Lower(out[i]);
                if (raise) {
                    c = Upper(c);
                    raise = false;
                } else if (c == '_') {
                    raise = true;
                }
                out[i] = c;
            }
            break;
        }
        default:  // As Is, and any value a damaged record holds
            break;
    }
}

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

PStr<63> CaseWord(const Scan& scan, const PStr<63>& word, bool reserved) {
    PStr<63> out = word;
    CaseInPlace(reserved ? scan.Params.reserveWordCase : scan.Params.identifierCase, out);
    return out;
}

PStr<20> CaseWord(const Scan& scan, std::string_view word) {
    PStr<20> key = CaseAs(CaseMode::Upper, word);
    return CaseWord(scan, word, word.size() <= key.Capacity && LookupReservedWord(key.view()) != 0);
}

}  // namespace kaldo
