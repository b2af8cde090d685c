// The reserved words of the scanned language, numbered 1 to 52 in alphabetical order
// (0 stands for an identifier that is no reserved word), and their first-letter index.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kaldo {

constexpr std::size_t ReservedWordCount = 52;
constexpr std::size_t ReservedWordSlot = 16;  // each word has at most 15 characters

inline constexpr std::array<std::string_view, ReservedWordCount> ReservedWords = {
    "ABSOLUTE",  "AND",       "ARRAY",  "BEGIN",  "CASE",   "CONST",     "CONSTRUCTOR", "DESTRUCTOR",
    "DIV",       "DO",        "DOWNTO", "ELSE",   "END",    "EXTERNAL",  "FILE",        "FOR",
    "FORWARD",   "FUNCTION",  "GOTO",   "IF",     "IMPLEMENTATION", "IN", "INLINE",     "INTERFACE",
    "INTERRUPT", "LABEL",     "MOD",    "NIL",    "NOT",    "OBJECT",    "OF",          "OR",
    "PACKED",    "PROCEDURE", "PROGRAM", "RECORD", "REPEAT", "SET",      "SHL",         "SHR",
    "STRING",    "THEN",      "TO",     "TYPE",   "UNIT",   "UNTIL",     "USES",        "VAR",
    "VIRTUAL",   "WHILE",     "WITH",   "XOR",
};
static_assert(ReservedWords.size() == ReservedWordCount);

constexpr bool ReservedWordsInOrder() {
    for (std::size_t i = 0; i < ReservedWords.size(); ++i) {
        if (ReservedWords[i].empty() || ReservedWords[i].size() >= ReservedWordSlot) return false;
        if (i > 0 && !(ReservedWords[i - 1] < ReservedWords[i])) return false;
    }
    return true;
}
static_assert(ReservedWordsInOrder(), "reserved words are sorted, each 1 to 15 characters");

// Reserved word numbers the scanner and parser name.
namespace Rw {
constexpr std::uint8_t Absolute = 1, And = 2, Array = 3, Begin = 4, Case = 5, Const = 6, Constructor = 7,
                       Destructor = 8, Div = 9, Do = 10, Downto = 11, Else = 12, End = 13, External = 14,
                       File = 15, For = 16, Forward = 17, Function = 18, Goto = 19, If = 20,
                       Implementation = 21, In = 22, Inline = 23, Interface = 24, Interrupt = 25, Label = 26,
                       Mod = 27, Nil = 28, Not = 29, Object = 30, Of = 31, Or = 32, Packed = 33,
                       Procedure = 34, Program = 35, Record = 36, Repeat = 37, Set = 38, Shl = 39, Shr = 40,
                       String = 41, Then = 42, To = 43, Type = 44, Unit = 45, Until = 46, Uses = 47, Var = 48,
                       Virtual = 49, While = 50, With = 51, Xor = 52;
}  // namespace Rw
static_assert(ReservedWords[Rw::Procedure - 1] == "PROCEDURE" && ReservedWords[Rw::Xor - 1] == "XOR");

// The text of reserved word n (1..52); empty for any other number.
constexpr std::string_view ReservedWordText(int n) {
    return n >= 1 && n <= static_cast<int>(ReservedWordCount) ? ReservedWords[static_cast<std::size_t>(n - 1)]
                                                              : std::string_view();
}

// FirstWord['A'..'Z']: the number of the first reserved word with that initial, 0 when none.
using FirstWordIndex = std::array<std::uint8_t, 26>;

// One pass over the table: for each letter in order, the first word with that initial.
constexpr FirstWordIndex BuildFirstWordIndex() {
    FirstWordIndex index{};
    std::size_t n = 0;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        while (n < ReservedWords.size() && ReservedWords[n][0] < letter) ++n;
        index[static_cast<std::size_t>(letter - 'A')] =
            n < ReservedWords.size() && ReservedWords[n][0] == letter ? static_cast<std::uint8_t>(n + 1) : 0;
    }
    return index;
}

// Fixed for the process: built at compile time.
inline constexpr FirstWordIndex FirstWord = BuildFirstWordIndex();
static_assert(FirstWord['A' - 'A'] == 1 && FirstWord['B' - 'A'] == 4 && FirstWord['C' - 'A'] == 5 &&
              FirstWord['D' - 'A'] == 8 && FirstWord['E' - 'A'] == 12 && FirstWord['F' - 'A'] == 15 &&
              FirstWord['G' - 'A'] == 19 && FirstWord['I' - 'A'] == 20 && FirstWord['L' - 'A'] == 26 &&
              FirstWord['M' - 'A'] == 27 && FirstWord['N' - 'A'] == 28 && FirstWord['O' - 'A'] == 30 &&
              FirstWord['P' - 'A'] == 33 && FirstWord['R' - 'A'] == 36 && FirstWord['S' - 'A'] == 38 &&
              FirstWord['T' - 'A'] == 42 && FirstWord['U' - 'A'] == 45 && FirstWord['V' - 'A'] == 48 &&
              FirstWord['W' - 'A'] == 50 && FirstWord['X' - 'A'] == 52);
static_assert(FirstWord['H' - 'A'] == 0 && FirstWord['J' - 'A'] == 0 && FirstWord['K' - 'A'] == 0 &&
              FirstWord['Q' - 'A'] == 0 && FirstWord['Y' - 'A'] == 0 && FirstWord['Z' - 'A'] == 0);

// The number of an upper-case key that is a reserved word, or 0. A key with "_" finds
// nothing, since no word has one; the words of the key's initial are compared by length
// first, character by character after.
constexpr std::uint8_t LookupReservedWord(std::string_view key) {
    const std::size_t size = key.size();
    if (size == 0 || size >= ReservedWordSlot) return 0;
    const char first = key[0];
    if (first < 'A' || first > 'Z') return 0;
    for (std::size_t n = FirstWord[static_cast<std::size_t>(first - 'A')];
         n != 0 && n <= ReservedWordCount && ReservedWords[n - 1][0] == first; ++n) {
        const std::string_view w = ReservedWords[n - 1];
        if (w.size() != size) continue;
        std::size_t i = 1;
        while (i < size && w[i] == key[i]) ++i;
        if (i == size) return static_cast<std::uint8_t>(n);
    }
    return 0;
}
static_assert(LookupReservedWord("BEGIN") == 4 && LookupReservedWord("XOR") == 52 && LookupReservedWord("HALT") == 0);
static_assert(LookupReservedWord("IN") == 22 && LookupReservedWord("SHR") == 40 && LookupReservedWord("IT") == 0);

}  // namespace kaldo
