// The end of a run and the scanner's exit step.
#pragma once

#include "scanner/core/scan.h"

namespace kaldo {

// The end of the run, whether the scan finished, a fatal source error stopped it or the
// user aborted: the last source page, the question "Do you want a reference listing?"
// after source errors, the global cross-reference with the reports after it, the
// printer's end sequence, the closing of the output (a borrowed stream is only flushed;
// a failure shows "Error in closing output file."), the hand-over of a listing file to
// the print spooler, "Identifiers cross referenced: " with the count, and the closing of
// the input. A cancelled run only closes.
void EndRun(Scan& scan);

// The exit screen: "Hit any key to exit . . . " at row 17 of the status window and a key
// wait; standalone, the screen saved by the status window comes back with the closing
// lines at its foot. The caller then ends the process with code 0.
void ExitScanner(Scan& scan);

// The lines a standalone scanner leaves at the foot of the screen.
inline constexpr const char* ScannerClosingLines[] = {"", "", "Thanks for using KALDO.", "",
                                                      "Kaldo Scanner ended normally.", ""};

}  // namespace kaldo
