/*
 * Checks that reserved words map to numbers and back, and that words are recased by the configured
 * mode. The lookups are compared with the word tables themselves: a word's number is its table
 * index plus one, and 0 means not found. The later words continue that numbering but have their
 * own lookup. The casing tests set the modes in the fixture's scan parameters before calling
 * CaseWord, which picks the setting by whether the word is reserved.
 */
#include "scanner/symbols/reserved_words.h"

#include <gtest/gtest.h>

#include <string>

#include "scanner/lexer/case_word.h"
#include "tests/scanner/lexer/scan_fixture.h"

namespace kaldo::test {
namespace {

TEST(ReservedWords, EveryWordFindsItsNumber) {
    for (std::size_t i = 0; i < ReservedWords.size(); ++i)
        EXPECT_EQ(LookupReservedWord(ReservedWords[i]), i + 1) << ReservedWords[i];
}

// The later words follow the 5.5 words' numbers, are never found by the 5.5 lookup, and
// name themselves in error messages.
TEST(ReservedWords, LaterWordsAreNumberedAfterThe55Words) {
    for (std::size_t i = 0; i < LaterWords.size(); ++i) {
        const std::uint8_t n = LookupLaterWord(LaterWords[i]);
        EXPECT_EQ(n, ReservedWordCount + 1 + i) << LaterWords[i];
        EXPECT_EQ(ReservedWordText(n), LaterWords[i]);
        EXPECT_EQ(LookupReservedWord(LaterWords[i]), 0) << LaterWords[i];
    }
    // None of these may match: the lookup takes whole words in upper case, and a 5.5 word such as
    // BEGIN is not found here either.
    for (const char* key : {"AS", "ASMX", "FARX", "NEA", "PRIVATES", "INHERIT", "asm", "BEGIN", ""})
        EXPECT_EQ(LookupLaterWord(key), 0) << key;
    // One past the last later word's number, the text is empty.
    EXPECT_EQ(ReservedWordText(static_cast<int>(ReservedWordCount + LaterWordCount + 1)), "");
}

TEST(ReservedWords, NearMissesAreIdentifiers) {
    // Keys must already be in upper case: "begin" gives 0 here, although CaseWord below treats
    // "Begin" as reserved.
    for (const char* key : {"BEGIN_", "_BEGIN", "BEGI", "BEGINS", "HALT", "XORX", "XO", "A", "ZZZ", "ENDX", "DOWN",
                            "INTERFACES", "WRITELN", "INTEGER", "", "1ABC", "begin"})
        EXPECT_EQ(LookupReservedWord(key), 0) << key;
}

// A key that shares a word's first and last characters and its length, but not its
// middle, is no reserved word (unless it spells another one).
TEST(ReservedWords, OneCharacterChangedInsideAWordIsAnIdentifier) {
    for (std::size_t i = 0; i < ReservedWords.size(); ++i) {
        const std::string word(ReservedWords[i]);
        // Only inner characters change, so BEGIN is tried at positions 1 to 3 with 37 characters
        // each, 111 keys; a two-letter word has none.
        for (std::size_t at = 1; at + 1 < word.size(); ++at) {
            for (char c : std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZ_0123456789")) {
                std::string key = word;
                key[at] = c;
                // A plain search gives the expected number, because putting back the same
                // character leaves the word itself, as E at position 1 of BEGIN does.
                std::uint8_t expected = 0;
                for (std::size_t j = 0; j < ReservedWords.size(); ++j)
                    if (ReservedWords[j] == key) expected = static_cast<std::uint8_t>(j + 1);
                EXPECT_EQ(LookupReservedWord(key), expected) << key;
            }
        }
    }
}

using CaseWordTest = ScanFixture;

struct CaseCase {
    CaseMode mode;
    const char* word;
    const char* listed;
};

class CaseForms : public ScanFixture, public ::testing::WithParamInterface<CaseCase> {};

// The same mode for both kinds of word: reserved words and identifiers are cased alike.
TEST_P(CaseForms, ForReservedWordsAndIdentifiers) {
    const CaseCase& c = GetParam();
    scan.Params.reserveWordCase = c.mode;
    scan.Params.identifierCase = c.mode;
    EXPECT_EQ(CaseWord(scan, c.word), c.listed) << c.word;
}

// Forml capitalises the first letter and one after a single inner underscore, and lowers the rest;
// after a leading or doubled underscore the letter stays small.
INSTANTIATE_TEST_SUITE_P(
    Modes, CaseForms,
    ::testing::Values(CaseCase{CaseMode::Upper, "my_Var1", "MY_VAR1"}, CaseCase{CaseMode::Lower, "BeGiN", "begin"},
                      CaseCase{CaseMode::Forml, "my_var_name", "My_Var_Name"},
                      CaseCase{CaseMode::Forml, "WRITELN", "Writeln"}, CaseCase{CaseMode::Forml, "_count", "_count"},
                      CaseCase{CaseMode::Forml, "a__b", "A__b"}, CaseCase{CaseMode::Forml, "implementation", "Implementation"},
                      CaseCase{CaseMode::AsIs, "wRiTeLn", "wRiTeLn"}, CaseCase{CaseMode::AsIs, "bEgIn", "bEgIn"}));

// Opposite modes show which setting was applied: "Beginning" only starts with a reserved word, so
// it follows the identifier setting.
TEST_F(CaseWordTest, ReservedWordsAndIdentifiersFollowTheirOwnSetting) {
    scan.Params.reserveWordCase = CaseMode::Upper;
    scan.Params.identifierCase = CaseMode::Lower;
    EXPECT_EQ(CaseWord(scan, "Begin"), "BEGIN");
    EXPECT_EQ(CaseWord(scan, "Beginning"), "beginning");
    EXPECT_EQ(CaseWord(scan, "xor"), "XOR");
    EXPECT_EQ(CaseWord(scan, "Label9"), "label9");
}

}  // namespace
}  // namespace kaldo::test
