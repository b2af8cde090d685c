// The source-error messages, numbered 1 to 31. Errors 26 to 29 let the scan go on;
// every other one ends it.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace kaldo {

// Turns a source error's number into its text and tells whether that error ends the scan. The
// table is in number order, so an entry's index is its number less one, and the lookup makes that
// shift. Everything is constexpr, and the text lengths are checked during compilation.
constexpr int SourceErrorCount = 31;
constexpr std::size_t SourceErrorMaxLength = 31;

// Position is the number: an entry put in or taken out renumbers all after it, and the Err
// constants and the 26 to 29 test would then mean other messages. The empty entry 30 keeps 31 at
// index 30.
inline constexpr std::array<std::string_view, SourceErrorCount> SourceErrorMessages = {
    "Identifier length > 20.",         // 1
    "Number length > 20.",             // 2
    "Lexical level > 15.",             // 3
    "String length > 132.",            // 4
    "\" \" is an unknown symbol.",     // 5: the blank is replaced by the character
    "WITH idents > 5.",                // 6
    "Memory overflow error.",          // 7
    "User aborted parsing process.",   // 8
    "WITH depth > 15.",                // 9
    "REAL value expected.",            // 10
    "Unmatched lexical levels.",       // 11
    "Identifier expected.",            // 12
    "\"X\" expected.",                 // 13: X is the expected token's name
    "\"X\" expected.",                 // 14: X is the expected reserved word
    "Constant expected.",              // 15
    "Type identifier expected.",       // 16
    "Error in forward ref'ed proc.",   // 17
    "Label expected.",                 // 18
    "Record or object var expected.",  // 19
    "Identifier not declared.",        // 20
    "Identifier already declared.",    // 21
    "Error in finding include file.",  // 22
    "Error in opening include file.",  // 23
    "Error in reading include file.",  // 24
    "Include File depth > 8",          // 25
    "Unable to find XREF file.",       // 26
    "Date/Time tag mismatch.",         // 27
    "Error in reading XREF file.",     // 28
    "Error in writing to XREF file.",  // 29
    "",                                // 30
    "Directive overflow.",             // 31
};
static_assert(SourceErrorMessages.size() == SourceErrorCount);

// Measures the texts as stored, with X as one character, not as they read once a name replaces it.
constexpr bool SourceErrorsFit() {
    for (auto m : SourceErrorMessages)
        if (m.size() > SourceErrorMaxLength) return false;
    return true;
}
static_assert(SourceErrorsFit(), "every message has at most 31 characters");

// Error numbers raised by name.
namespace Err {
constexpr int StringTooLong = 4, UnknownSymbol = 5, MemoryOverflow = 7, UserAbort = 8, UnmatchedLevels = 11, Expected = 13,
              ExpectedWord = 14, AlreadyDeclared = 21;
}  // namespace Err

// Numbers outside the table, such as 0 or 32, count as fatal too.
constexpr bool IsFatalSourceError(int n) { return n < 26 || n > 29; }

// The range is tested before the cast, so 0 or a negative number gives an empty text instead of a
// huge index. Number 30 gives an empty text as well.
constexpr std::string_view SourceErrorMessage(int n) {
    return n >= 1 && n <= SourceErrorCount ? SourceErrorMessages[static_cast<std::size_t>(n - 1)]
                                           : std::string_view();
}

}  // namespace kaldo
