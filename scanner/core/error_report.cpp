#include "scanner/core/error_report.h"

#include "scanner/core/scan.h"
#include "scanner/core/source_errors.h"

namespace kaldo {

void ReportSourceError(Scan& scan, int number, int argument) {
    scan.sourceErrors->Report(scan, number, argument);
    // The run sequence catches this and runs the end of the run and the exit step.
    if (IsFatalSourceError(number)) throw ScanAbort{};
}

}  // namespace kaldo
