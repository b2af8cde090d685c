// The print spooler: the system's `lp` command stands in for a resident PRINT.
#pragma once

#include <string>

namespace kaldo {

// True when an executable `lp` is found in an absolute directory of PATH (empty and
// relative entries, which would name the current directory, are skipped).
bool PrintSpoolerInstalled();

// Queues a file: runs that `lp` as `lp -- FILE` (no shell), its output discarded, and
// waits for it. False with a message in error when lp is missing, cannot be started,
// or fails (its first line of error output when it gave one).
bool SubmitToSpooler(const std::string& hostPath, std::string& error);

}  // namespace kaldo
