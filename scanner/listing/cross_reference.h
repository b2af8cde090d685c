// The identifier cross-reference: one section for the whole table at the end of the run,
// or one per routine right after its body when the cross-reference is procedural. Each
// listed identifier shows its class and type, where it was declared and every line that
// refers to it, with a mark for how the reference used it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "params/pstr.h"
#include "scanner/core/source_position.h"
#include "scanner/symbols/ident_entry.h"

namespace kaldo {

struct Scan;

constexpr std::size_t UsageBands = 11;  // no reference, 1-5, 6-10, ..., 46 or more

// What the cross-reference counts while it writes, for the code analysis. They grow over
// every section of the run.
struct XrefState {
    std::uint32_t XrefCount = 0;                      // identifiers listed
    std::uint32_t ClassCount[IdentClassCount] = {};   // ... per class
    std::uint32_t TypeCount[DataTypeCount] = {};      // ... per data type
    std::uint32_t UsageHistogram[UsageBands] = {};    // ... per band of reference count
};

// Zero counters for a new file's run.
void ResetXrefState(Scan& scan);

// The band of a reference count: 0 for none, then one band per five references, 10 for
// 46 and more.
constexpr std::size_t UsageBand(std::uint32_t references) {
    std::uint32_t band = (references + 4) / 5;
    return band < 10 ? band : 10;
}

// A line reference: the line number in 5 and the sub-line part (5 blanks, or ":" and the
// sub-line in 4; nothing with Extended line numbers), 10 characters. A reference that is
// not a plain use carries a mark in a blank of the number: "L" FOR control variable, "*"
// assigned at the declaring level, "!" assigned elsewhere to an identifier of another
// unit, "&" assigned elsewhere, "C" passed as a VAR argument. A five-digit number has no
// blank: the mark goes in front of it and the sub-line part gives up one trailing blank
// when it has one, so no digit is lost.
using LineRefText = PStr<12>;
LineRefText FormatLineRef(const Scan& scan, SourcePosition position, RefMode mode, bool sameLevel,
                          bool remote = false);
// The same text written at `out` (room for LineRefText::Capacity characters, which it may
// all overwrite); returns its length.
std::size_t PutLineRef(char* out, const Scan& scan, SourcePosition position, RefMode mode, bool sameLevel,
                       bool remote = false);
// The same text with its first character replaced by `mark` (the "D" of a declaration);
// a five-digit line number gets the mark in front, as above.
LineRefText MarkLineRef(LineRefText ref, char mark);

// The identifier belongs to another unit than the one scanned.
bool IsRemote(const Scan& scan, const IdentEntry& entry);

// The Used/Unused/All options and the undeclared-identifier switch: whether an entry
// that passed the scope test is listed.
bool UsageFilter(const Scan& scan, const IdentEntry& entry);

// Writes one cross-reference section: fromLevel 1 lists the whole table and the reports
// after it; a routine's inner level lists the routine's own identifiers.
void WriteCrossReference(Scan& scan, int fromLevel);

}  // namespace kaldo
