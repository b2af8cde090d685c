// The token scanner: source characters to tokens, one line at a time and one character
// of look-ahead. Words, blanks, comment text, string bodies and digits are taken from the
// line as spans, and every character it reads goes into the listing line (runs of them
// as they stand, copied at once). It handles comments, switch directives and automatic
// comments, counts characters for the code analysis and polls the keyboard once per token.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "params/pstr.h"
#include "scanner/core/source_position.h"
#include "scanner/core/source_reader.h"  // SourceLine

namespace kaldo {

struct Scan;

// Token kinds, ordered so that classes are ranges: 1..5 carry text, 7..11 are the
// relational operators.
enum class Token : std::uint8_t {
    None = 0,
    Ident = 1,
    Strng = 2,
    Char = 3,
    Intgr = 4,
    Real = 5,
    Bool = 6,  // never produced by the scanner
    LessEqual = 7,
    NotEqual = 8,
    Less = 9,
    GreaterEqual = 10,
    Greater = 11,
    Colon = 12,
    Period = 13,
    Comma = 14,
    DotDot = 15,
    LParen = 16,
    RParen = 17,
    Plus = 18,
    Minus = 19,
    Times = 20,
    Slash = 21,
    Power = 22,  // never produced by the scanner
    LBracket = 23,
    RBracket = 24,
    Semicolon = 25,
    Becomes = 26,
    Equal = 27,
    Caret = 28,
    Backslash = 29,
    Comment = 30,
};

constexpr bool HasText(Token t) { return t >= Token::Ident && t <= Token::Real; }
constexpr bool IsRelational(Token t) { return t >= Token::LessEqual && t <= Token::Greater; }

// The token-name table (error 13 names the expected kind with it).
inline constexpr std::array<std::string_view, 31> TokenNames = {
    "",                                              // 0
    "Ident", "Strng", "Char", "Intgr", "Real", "Bool",  // 1..6
    "<=", "<>", "<", ">=", ">",                      // 7..11
    ":", ".", ",", "..", "(", ")",                   // 12..17
    "+", "-", "*", "/", "**",                        // 18..22
    "[", "]", ";", ":=", "=", "^", "\\",             // 23..29
    "",                                              // 30
};
static_assert(TokenNames.size() == 31);
static_assert(TokenNames[10] == ">=" && TokenNames[15] == ".." && TokenNames[25] == ";" && TokenNames[29] == "\\");

constexpr std::string_view TokenName(Token t) {
    auto i = static_cast<std::size_t>(t);
    return i < TokenNames.size() ? TokenNames[i] : std::string_view();
}

// The character the scanner shows where there is none (line end, end of text).
constexpr char NoChar = '&';

struct TokenScanner {
    Token TokenKind = Token::None;
    std::uint8_t ReservedWord = 0;
    // Identifiers are significant to 63 characters.
    PStr<63> IdentKey{};      // identifier in upper case; a number's text
    PStr<63> RawText{};       // identifier as written; first 20 characters of a literal
    PStr<63> TokenText{};     // the token as listed; empty unless the kind is 1..5
    PStr<132> StringValue{};
    char CurChar = NoChar;
    char NextChar = NoChar;
    SourceLine LineBuffer{};
    // The characters standing as Unmapped in LineBuffer, by column (from its reader), or
    // nil when the line has none.
    const char32_t* lineOriginals = nullptr;
    std::uint16_t Column = 1;       // next character to fetch, 1-based
    std::uint16_t activeEnd = 0;    // characters of LineBuffer that are read as source
    bool AtEndOfText = false;
    bool InMainFile = true;
    bool CaretIsPointer = false;
    SourcePosition CurrentPosition{};
    std::uint32_t programChars = 0;
    std::uint32_t commentChars = 0;
    bool farCalls = false;
    bool returnComment = false;
    PStr<40> UnitFileName{};        // set by a unit file name directive
    // Conditional directives: the bit of the current nesting depth, and per depth
    // whether its branch is taken.
    std::uint16_t CondLevel = 1;
    std::uint16_t CondActive = 1;
    bool skipRunning = false;       // a false branch is being skipped (SkipUntilTaken)
    // The comment being read has ended at CurChar: a skipped branch that began in it
    // ended in a later comment.
    bool commentEnded = false;
    // Each token polls the keyboard for the stop prompt, unless no poll can find a key or
    // present the screen (a batch run's console).
    bool pollStop = true;
    // The 6.0/7.0 dialect: inside an ASM block only END is a reserved word, numbers take
    // their suffixes (0FFh) and any other character is a symbol; a word right after "@"
    // (a local label) never ends the block. The previous token tells where a later
    // directive word may stand.
    bool inAsm = false;
    bool afterAt = false;
    std::uint8_t prevKind = 0;
    std::uint8_t prevWord = 0;

    // The kind as its number 0..30, for code that saves and restores it.
    std::uint8_t TokenKindValue() const { return static_cast<std::uint8_t>(TokenKind); }
    void SetTokenKindValue(std::uint8_t kind) { TokenKind = static_cast<Token>(kind); }
};

// Start values for a new file's scan (token scanner, include and conditional state).
void ResetTokenScanner(Scan& scan);
// The main file is the run's input reader (scan.run.input). Reads it from memory instead
// of a file (tests, benchmarks); `text` must outlive the scan.
void OpenMainText(Scan& scan, std::string_view text);
// Takes the first line that the run sequence read (scan.run.sourceLine) as the line to scan.
void TakeFirstLine(Scan& scan);
// Reads the first line of the main file and takes it (scan start without the run sequence).
void ReadFirstLine(Scan& scan);

// Scans the next token. At the end of the text the kind is 0 and stays so.
void NextToken(Scan& scan);
// Moves to the next source character (CurChar, NextChar), handling line ends.
void GetChar(Scan& scan);
// Reads the next line of `from` into LineBuffer (empty at the end of the text; false then)
// with what the listing needs of it.
bool ReadSourceLine(Scan& scan, SourceReader& from);
// Takes LineBuffer as the line now read, from column 1; with `newLevels` the levels shown
// with it are the parser's current ones (a new line), otherwise they stay.
void BeginSourceLine(Scan& scan, bool newLevels);
// After the text's final period: the rest of its line goes into the listing as it stands,
// not scanned (the dialect reads nothing after it).
void ListRestOfLine(Scan& scan);
// CurrentPosition from the listing's line counters.
void CapturePosition(Scan& scan);

}  // namespace kaldo
