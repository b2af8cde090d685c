// Include-file state read by the token scanner and the listing: how deep the reading
// is nested, whether the current text is listed and cross-referenced, and the pending
// include. Opening and reading include files is added by the include-file handler; for
// now every directive is an ordinary comment and the text comes from the main file only.
#pragma once

#include <cstdint>
#include <string>

#include "params/pstr.h"

namespace kaldo {

struct Scan;

// One file of the file table: entry 0 the main file, 1..40 the include files in the
// order their directives were followed.
struct FileTableEntry {
    std::string name;     // the full name found by the search (not set for entry 0)
    bool listedInMap = false;  // holds a routine of the procedure map (set while the map is written)
    PStr<26> dateTime{};  // the file's date and time text
};
constexpr int MaxFileTable = 40;

struct IncludeState {
    std::uint8_t IncludeDepth = 0;
    PStr<40> IncludeNames[9] = {};  // [1..8]
    bool IncludePending = false;
    bool ListIncludeLines = true;
    bool XrefIncludeText = true;
    std::uint8_t CurrentFileNumber = 0;
    FileTableEntry FileTable[MaxFileTable + 1] = {};  // [0..40]; CurrentFileNumber entries in use
};

// An include directive ("I" and a space), called with the scanner on the "I".
void SetUpInclude(Scan& scan);

// Fetches the next character from the include file at the current depth, ending that
// file when it is used up. False once reading has returned to the main file.
bool GetIncludeChar(Scan& scan);

}  // namespace kaldo
