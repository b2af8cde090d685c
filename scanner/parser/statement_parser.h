// The statement parser's own records: the counts of structured statements that the code
// analysis prints. The operations are declared with the other parser operations (parser.h).
#pragma once

#include <cstdint>

namespace kaldo {

// Statements of the scan, by kind (zeroed when a scan starts).
struct StatementCounters {
    std::uint16_t ifCount = 0;
    std::uint16_t forCount = 0;
    std::uint16_t caseCount = 0;
    std::uint16_t whileCount = 0;
    std::uint16_t repeatCount = 0;
    std::uint16_t gotoCount = 0;
    std::uint16_t asmCount = 0;  // ASM statements and ASSEMBLER bodies
};

}  // namespace kaldo
