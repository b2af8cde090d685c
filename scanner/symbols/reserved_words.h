// The reserved words of the scanned language, numbered 1 to 52 in alphabetical order
// (0 stands for an identifier that is no reserved word), and how a key finds its number.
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

// The words of the 6.0/7.0 dialect, numbered 53 to 60 after the 5.5 words. The token
// scanner tags them only where a 5.5 source cannot hold an identifier of that name:
// ASM and INHERITED in a statement part (and ASM as the body of an ASSEMBLER routine)
// unless a visible declaration names them; FAR, NEAR, EXPORT and ASSEMBLER right after a
// routine heading; PRIVATE and PUBLIC where an object's component starts and no ":" or
// "," follows. Everywhere else they are identifiers, as in 5.5.
constexpr std::size_t LaterWordCount = 8;
inline constexpr std::array<std::string_view, LaterWordCount> LaterWords = {
    "ASM", "INHERITED", "FAR", "NEAR", "EXPORT", "ASSEMBLER", "PRIVATE", "PUBLIC",
};
namespace Rw {
constexpr std::uint8_t Asm = 53, Inherited = 54, Far = 55, Near = 56, Export = 57, Assembler = 58, Private = 59,
                       Public = 60;
}  // namespace Rw
static_assert(ReservedWordCount + LaterWordCount < 64, "every word number fits a WordSet");

// The number of an upper-case key that is one of the later words, or 0.
constexpr std::uint8_t LookupLaterWord(std::string_view key) {
    if (key.size() < 3 || key.size() > 9) return 0;
    for (std::size_t i = 0; i < LaterWords.size(); ++i)
        if (LaterWords[i] == key) return static_cast<std::uint8_t>(ReservedWordCount + 1 + i);
    return 0;
}
static_assert(LookupLaterWord("ASM") == Rw::Asm && LookupLaterWord("PUBLIC") == Rw::Public &&
              LookupLaterWord("ASMX") == 0);

// The text of reserved word n (1..52, and the later words 53..60); empty for any other number.
constexpr std::string_view ReservedWordText(int n) {
    if (n > static_cast<int>(ReservedWordCount) && n <= static_cast<int>(ReservedWordCount + LaterWordCount))
        return LaterWords[static_cast<std::size_t>(n) - ReservedWordCount - 1];
    return n >= 1 && n <= static_cast<int>(ReservedWordCount) ? ReservedWords[static_cast<std::size_t>(n - 1)]
                                                              : std::string_view();
}

// Where a key's word number is looked for: a slot picked by its first and last characters
// and its length, which no two reserved words share. Every identifier token is looked up;
// a binary search of the words instead costs about 9 % of a 500k-line run.
constexpr std::size_t ReservedWordSlotOf(char first, char last, std::size_t size) {
    return (static_cast<unsigned char>(first) + static_cast<unsigned char>(last) * 11u + size * 31u) & 255u;
}

using ReservedWordSlots = std::array<std::uint8_t, 256>;

// Each slot: the number of the word that falls in it, 0 when none does; 255 marks a slot
// two words would share (which the check below forbids).
constexpr ReservedWordSlots BuildReservedWordSlots() {
    ReservedWordSlots slots{};
    for (std::size_t i = 0; i < ReservedWords.size(); ++i) {
        const std::string_view w = ReservedWords[i];
        std::uint8_t& slot = slots[ReservedWordSlotOf(w.front(), w.back(), w.size())];
        slot = slot == 0 ? static_cast<std::uint8_t>(i + 1) : 255;
    }
    return slots;
}

// Fixed for the process: built at compile time.
inline constexpr ReservedWordSlots ReservedWordSlotTable = BuildReservedWordSlots();

constexpr bool EveryWordInItsOwnSlot() {
    for (std::size_t i = 0; i < ReservedWords.size(); ++i) {
        const std::string_view w = ReservedWords[i];
        if (ReservedWordSlotTable[ReservedWordSlotOf(w.front(), w.back(), w.size())] != i + 1) return false;
    }
    return true;
}
static_assert(EveryWordInItsOwnSlot(), "no two reserved words share a slot");

// The number of an upper-case key that is a reserved word, or 0: the one word of the
// key's slot, compared whole.
constexpr std::uint8_t LookupReservedWord(std::string_view key) {
    const std::size_t size = key.size();
    if (size == 0 || size >= ReservedWordSlot) return 0;
    const std::uint8_t n = ReservedWordSlotTable[ReservedWordSlotOf(key[0], key[size - 1], size)];
    if (n == 0) return 0;
    const std::string_view w = ReservedWords[n - 1];
    if (w.size() != size) return 0;
    for (std::size_t i = 0; i < size; ++i)
        if (w[i] != key[i]) return 0;
    return n;
}
static_assert(LookupReservedWord("BEGIN") == 4 && LookupReservedWord("XOR") == 52 && LookupReservedWord("HALT") == 0);
static_assert(LookupReservedWord("IN") == 22 && LookupReservedWord("SHR") == 40 && LookupReservedWord("IT") == 0);

}  // namespace kaldo
