// A place in the source: the main-file line and the sub-line (include-file line or
// routine-relative line, depending on the line-number mode).
#pragma once

#include <cstdint>

namespace kaldo {

struct SourcePosition {
    std::uint16_t line = 0;
    std::uint16_t subLine = 0;
    friend constexpr bool operator==(const SourcePosition&, const SourcePosition&) = default;
};

}  // namespace kaldo
