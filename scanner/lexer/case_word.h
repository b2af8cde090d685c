// The listed form of a word: reserved words cased by reserveWordCase, every other word
// by identifierCase (Upper, Lower, Forml, As Is). Only the letters A to Z change.
#pragma once

#include <cstring>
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
// The word in `text` in the given case, in place.
void CaseText(CaseMode mode, char* text, std::size_t n);

constexpr char UpperCase(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr char LowerCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The n characters of `in` in the given case, to `out` (`in` itself, or text apart from
// it); true when that changes any of them. Inline: the token scanner cases every word.
inline bool CaseCopy(CaseMode mode, char* out, const char* in, std::size_t n) {
    bool changed = false;
    auto put = [&](std::size_t i, char c) {
        changed |= c != in[i];
        out[i] = c;
    };
    switch (mode) {
        case CaseMode::Upper:
            for (std::size_t i = 0; i < n; ++i) put(i, UpperCase(in[i]));
            break;
        case CaseMode::Lower:
            for (std::size_t i = 0; i < n; ++i) put(i, LowerCase(in[i]));
            break;
        case CaseMode::Forml: {
            // Upper case at the start and after an underscore, lower case elsewhere.
            bool raise = true;
            for (std::size_t i = 0; i < n; ++i) {
                char c = LowerCase(in[i]);
                if (raise) {
                    c = UpperCase(c);
                    raise = false;
                } else if (c == '_') {
                    raise = true;
                }
                put(i, c);
            }
            break;
        }
        default:  // As Is, and any value a damaged record holds
            if (out != in && n != 0) std::memmove(out, in, n);
            break;
    }
    return changed;
}

}  // namespace kaldo
