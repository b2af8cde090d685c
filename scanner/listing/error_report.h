// The listing's side of a source error: the message in the status window and, for the
// fatal ones, the error and its location in the listing.
#pragma once

#include "params/pstr.h"
#include "scanner/core/error_report.h"

namespace kaldo {

// The status-window form of an error: "  Error " + number + ":" + message, with the
// expected token (error 13) or reserved word (error 14) named by `argument`, and for
// error 5 the current character between the quotes.
PStr<80> SourceErrorText(const Scan& scan, int number, int argument = 0);

// Shows every error and lists the fatal ones; the scan session installs it.
struct ListedSourceErrors final : SourceErrorSink {
    void Report(Scan& scan, int number, int argument) override;
};

}  // namespace kaldo
