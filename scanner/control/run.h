// The scanner's run sequence: start-up after the parameter intake, the per-file run
// (set-up of input and output, the scan, the end of the run), the column heading.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "scanner/core/printer_device.h"
#include "scanner/core/scan.h"
#include "scanner/core/status_window.h"

namespace kaldo {

// kaldoscn after its parameter intake: windows, status window, column heading, the run
// of the one input file and the exit screen. An unexpected failure anywhere ends in the
// fatal-error window; nothing escapes.
void RunScanner(Scan& scan);

// The same run without the exit screen (the batch front end); the fatal-error window
// still catches unexpected failures.
void RunBatchFile(Scan& scan);

// Start-up steps before the per-file run: window stack in the main colours,
// stopRequested cleared, status window drawn, column heading built.
void PrepareRun(Scan& scan);

// The run of the one input file: set-up, scan, end of run, memory given back.
void PerFileRun(Scan& scan);

// The scan of the open input file, from its first line to its end.
void ScanFile(Scan& scan);

// The listing's column heading from the ParamBlock: line-number, level and block titles
// in front of the ruler cut to printerColumnWidth - leftMargin.
PStr<200> BuildColumnHeading(const ParamBlock& params);

// Four upper-case hexadecimal digits, most significant first.
std::string HexWord(std::uint16_t value);

}  // namespace kaldo
