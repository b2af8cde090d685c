// The end of a run and the scanner's exit step.
#pragma once

#include "scanner/control/scan.h"

namespace kaldo {

// Finishes the run: closes the listing output when it is open (a borrowed stream is
// only flushed; a failure shows "Error in closing output file.") and the input file.
void EndRun(Scan& scan);

// The exit screen: "Hit any key to exit . . . " at row 17 of the status window and a key
// wait; standalone, the screen saved by the status window comes back with the closing
// lines at its foot. The caller then ends the process with code 0.
void ExitScanner(Scan& scan);

}  // namespace kaldo
