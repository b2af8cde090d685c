#include "scanner/listing/error_report.h"

#include <algorithm>
#include <charconv>

#include "scanner/core/scan.h"
#include "scanner/core/source_errors.h"
#include "scanner/core/status_window.h"
#include "scanner/lexer/listing_line.h"
#include "scanner/lexer/token_scanner.h"
#include "scanner/listing/page_writer.h"
#include "scanner/symbols/reserved_words.h"

namespace kaldo {

namespace {

PStr<4> NumberText(int n) {
    char buf[8];
    auto r = std::to_chars(buf, buf + sizeof buf, n);
    PStr<4> out{};
    out.assign(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
    return out;
}

// The message after "  Error ": the number text, ":" and the message.
PStr<80> ErrorBody(const Scan& scan, int number, int argument) {
    PStr<80> out{};
    out.append(NumberText(number).view());
    out.append(":");
    if (number == Err::Expected || number == Err::ExpectedWord) {
        out.append("\"");
        out.append(number == Err::Expected ? TokenName(static_cast<Token>(argument)) : ReservedWordText(argument));
        out.append("\" expected.");
    } else if (number == Err::UnknownSymbol) {
        out.append("\"");
        out.push_back(scan.tok.CurChar);
        out.append(SourceErrorMessage(number).substr(2));
    } else {
        out.append(SourceErrorMessage(number));
    }
    return out;
}

// One line of the report, through the paging writer (or the listing's test sink).
void ListLine(Scan& scan, std::string_view text) {
    if (scan.listing.lineSink)
        scan.listing.lineSink(text);
    else
        WriteListingLine(scan, text);
}

}  // namespace

PStr<80> SourceErrorText(const Scan& scan, int number, int argument) {
    PStr<80> out{};
    out.assign("  Error ");
    out.append(ErrorBody(scan, number, argument).view());
    return out;
}

void ListedSourceErrors::Report(Scan& scan, int number, int argument) {
    PStr<80> message = SourceErrorText(scan, number, argument);
    // The status line has no room for a character that code page 437 lacks.
    for (std::size_t i = 0; i < message.size(); ++i)
        if (message[i] == Unmapped) message[i] = '?';
    ShowSetupError(scan, message.view());  // the window shows its first 40 characters
    scan.run.errorsSeen = true;
    if (!IsFatalSourceError(number)) return;

    ListingState& l = scan.listing;
    l.EmboldLine1.clear();
    l.EmboldLine2.clear();
    ListLine(scan, "Error in source:");
    // A character that code page 437 lacks is put back in the message and in the line: the
    // unknown symbol is the last one the line took.
    if (number == Err::UnknownSymbol && scan.tok.CurChar == Unmapped && l.unmappedCount > 0)
        l.unmappedNext = static_cast<std::uint16_t>(l.unmappedCount - 1);
    ListLine(scan, ErrorBody(scan, number, argument).view());
    l.unmappedNext = 0;
    if (number != Err::UserAbort) {
        ListLine(scan, "");
        ListLine(scan, "Location of error occurred at or around:");
        ListLine(scan, "");
        // The line as read up to the error, not flushed: the prefix columns are not part of it.
        PStr<202> quoted{};
        quoted.append("\"");
        quoted.append(ListingLineText(scan));
        quoted.append("\"");
        ListLine(scan, quoted.view());
        PStr<140> caret{};
        caret.padTo(std::min<std::size_t>(l.ListingLine.size(), 128));
        caret.append("^");
        caret.append(NumberText(number).view());
        ListLine(scan, caret.view());
    }
}

}  // namespace kaldo
