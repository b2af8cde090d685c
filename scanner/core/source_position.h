// A place in the source: the main-file line and the sub-line (include-file line or
// routine-relative line, depending on the line-number mode).
#pragma once

#include <cstdint>

namespace kaldo {

// Files a scan reads: entry 0 of the file table is the main file, 1..40 the include files
// (an identifier records the number of the file it was declared in).
constexpr int MaxFileTable = 40;

struct SourcePosition {
    std::uint16_t line = 0;
    std::uint16_t subLine = 0;
    friend constexpr bool operator==(const SourcePosition&, const SourcePosition&) = default;
};

}  // namespace kaldo
