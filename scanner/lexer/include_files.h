// Include files: the directive that names one, the listing and cross-reference decisions
// taken for it, the file stack of up to eight nested files, the file table that the
// reports print, and the switches into and out of an include file.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "params/pstr.h"
#include "scanner/core/source_position.h"
#include "scanner/core/source_reader.h"

namespace kaldo {

struct Scan;

// One file of the file table: entry 0 the main file, 1..40 the include files in the
// order their directives were followed.
struct FileTableEntry {
    std::string name;          // the full name found by the search (not set for entry 0)
    bool listedInMap = false;  // holds a routine of the procedure map (set while the map is written)
    PStr<26> dateTime{};       // the file's date and time text
};
// Include files open at once; a directive read at this depth is error 25.
constexpr int IncludeSlots = 8;

struct IncludeState {
    std::uint8_t IncludeDepth = 0;
    std::string IncludeNames[IncludeSlots + 1] = {};  // [1..8], as shown in the status window
    bool IncludePending = false;
    bool ListIncludeLines = true;
    bool XrefIncludeText = true;
    std::uint8_t CurrentFileNumber = 0;
    FileTableEntry FileTable[MaxFileTable + 1] = {};  // [0..40]; CurrentFileNumber entries in use

    // The pending file: its full host path, whether it has a file table entry of its
    // own, and the decisions taken for it, which hold from its first line on.
    std::string pendingPath;
    bool pendingEntry = false;
    bool pendingList = true;
    bool pendingXref = true;
    bool pendingRead = false;  // read although neither listed nor cross-referenced
    // The open file at each depth [1..8]; a reader is kept for the scan once made.
    std::array<std::unique_ptr<SourceReader>, IncludeSlots + 1> files{};
    // Listing and cross-reference decisions of the text that includes the file at each
    // depth [1..8], taken up again when that file ends.
    bool outerList[IncludeSlots + 1] = {};
    bool outerXref[IncludeSlots + 1] = {};
    // The file just opened holds no non-empty line: it ends before anything is read.
    bool endsAtOnce = false;
};

// An include directive ("I" and a space), called with the scanner on the "I". Takes the
// decisions for the file and, when it is to be read, makes it pending: FlushLine opens
// it after the directive's line.
void SetUpInclude(Scan& scan);

// The "F" answer: the include file's text is not cross-referenced; its identifiers come
// from its include XREF file. Without one (after a key wait) the text is still read.
void UseIncludeXref(Scan& scan, std::string_view name);

// Called by FlushLine after the line is written, when IncludePending is set: opens the
// pending file one depth further in, records its date and time in the file table and
// reads its first non-empty line (errors 23 and 24). Reading goes on in the include file.
void OpenPendingInclude(Scan& scan);

// The token scanner's include branch: makes the next character of the include file at
// the current depth ready to fetch at Column (true), flushing used-up lines, reading the
// next ones and ending used-up files; false once reading is back in the main file (its
// next line is then in LineBuffer, or the main file is at its end).
bool GetIncludeChar(Scan& scan);

}  // namespace kaldo
