// The fatal-error handler: an unexpected failure of the run (an I/O error nothing
// handled, memory exhausted) is shown in the " KALDO Error Recovery " window; after a key
// the listing output is closed and the process goes on to end normally.
#pragma once

#include <cstdint>
#include <exception>

#include "scanner/core/scan.h"

namespace kaldo {

// The run-time error code reported for a failure: 203 memory exhausted; for an I/O or
// system error the system's error number when it is 1..255, else 100; 255 anything else.
int FatalErrorCode(std::exception_ptr failure);

// Shows the recovery window with the code and location, waits for a key, closes it and
// the listing output. The three lines also go to the message hook as errors.
void HandleFatalError(Scan& scan, int code, std::uint16_t segment = 0, std::uint16_t offset = 0);

}  // namespace kaldo
