// The paging writer: every listing line passes through here on its way to the listing
// file or the printer. It applies the left margin, starts pages (top margin, header
// lines with their file, page, date and time fields, column heading) and ends them
// (column heading, footer, bottom margin or form feed), in the source-listing mode or
// the cross-reference mode.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "params/pstr.h"
#include "scanner/core/long_text.h"

namespace kaldo {

struct Scan;
struct RunState;


// The listing state of the paging writer, one per run.
struct PageState {
    std::int16_t PageNumber = 1;
    std::int16_t PageLineCount = 0;  // lines on the current page; 0: the page is not started
    bool XrefActive = false;         // the cross-reference paging mode
    bool PageFinished = true;        // the page was just finished and nothing written since
    PStr<12> RunDate{};              // "Dec 21, 1990"
    PStr<11> RunTime{};              // " 9:05:07 AM"
    bool clockRead = false;          // RunDate and RunTime hold the run's clock
    bool outputFailed = false;       // a write failed: the output is gone, nothing more is written
    bool utf8Output = false;         // lines go out as UTF-8 (not on the printer)
    std::unique_ptr<char[]> encoded;  // a line in its output encoding, made when first needed
};

// The longest report line (cross-reference, maps, analysis); longer text is cut.
constexpr std::size_t MaxListingLine = 200;
// The longest line written: a source line whole with its prefix and comments.
constexpr std::size_t MaxWrittenLine = MaxSourceLine + 256;
// A listing file has no printable width.
constexpr int FileLineWidth = 255;

// Start values for a file's scan: page 1, no page started, source-listing mode. The run's
// date and time are read from the clock hook (or the local clock) when first needed.
void ResetPageState(Scan& scan);

// printerColumnWidth - leftMargin on the printer (at least 1), 255 for a file.
int LineWidth(const Scan& scan);

// One physical line: the left margin, the text (at most MaxWrittenLine characters) and CR LF; on the
// printer a lone form feed goes out as the single byte 12. The text is code page 437; it
// goes out as UTF-8 when utf8Output is set (never to the printer), and each stand-in for a
// character that code page 437 lacks as that character ("?" in code page 437).
void WriteOutputLine(Scan& scan, std::string_view text);

// One listing line with paging, in the mode XrefActive selects.
void WriteListingLine(Scan& scan, std::string_view text);

// Completes the current page at the end of the source listing.
void FinishSourcePage(Scan& scan);
// Completes the current page at the end of a cross-reference section or report.
void FinishXrefPage(Scan& scan);

// The footer: "  Kaldo V5.50S Page" with the page number in 3, "; ", the date, "; ", the
// time, "; File = " and the input path.
PStr<255> FooterLine(Scan& scan);

// Spaces in front of header lines: half the column heading's length less 37, 0..39.
int HeaderIndent(const Scan& scan);

// Raw bytes to the listing output. A failed write shows "Error writing to output file.",
// closes the output, cancels the run and ends the scan (ScanAbort). Nothing is written
// once the output is closed or has failed.
void WriteOutputBytes(Scan& scan, std::string_view bytes);
// Sends what the writer and the output stream hold (a borrowed stream its caller flushes
// later keeps what it buffers); a failure ends the run as a failed write does.
void FlushOutput(Scan& scan);
// From now on the writer holds the listing's bytes and hands them to the output stream
// in large pieces (a file or a borrowed stream; the printer is written through).
void HoldOutput(RunState& run);
// The same without any report (the end of a run, a fatal error): false when the bytes
// could not be handed on; they are dropped either way.
bool HandOnPendingOutput(RunState& run);
// The output is closed or given up: nothing is held any more, and what was is dropped.
void ReleaseOutputHold(RunState& run);

}  // namespace kaldo
