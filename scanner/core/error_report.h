// Source errors: raised by every layer that reads the source, shown and listed by the
// listing (which knows the tokens, the listing line and the page), after which a fatal
// one ends the scan (ScanAbort).
#pragma once

namespace kaldo {

struct Scan;

// Shows an error in the status window and, for a fatal one, lists it with its location.
struct SourceErrorSink {
    virtual void Report(Scan& scan, int number, int argument) = 0;

protected:
    ~SourceErrorSink() = default;
};

// Reports source error `number` through the scan's error sink. Errors 26 to 29 return;
// every other one lists the error and throws ScanAbort.
void ReportSourceError(Scan& scan, int number, int argument = 0);

}  // namespace kaldo
