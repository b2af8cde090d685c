// Source errors: the message in the status window and, for the fatal ones, the error
// and its location in the listing, after which the scan ends (ScanAbort).
#pragma once

#include <string_view>

#include "params/pstr.h"

namespace kaldo {

struct Scan;

// The status-window form of an error: "  Error " + number + ":" + message, with the
// expected token (error 13) or reserved word (error 14) named by `argument`, and for
// error 5 the current character between the quotes.
PStr<80> SourceErrorText(const Scan& scan, int number, int argument = 0);

// Reports source error `number`. Errors 26 to 29 return; every other one lists the error
// and throws ScanAbort.
void ReportSourceError(Scan& scan, int number, int argument = 0);

}  // namespace kaldo
