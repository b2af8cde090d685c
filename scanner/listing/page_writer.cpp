#include "scanner/listing/page_writer.h"

#include <stdio.h>  // fwrite_unlocked


#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "console/cp437.h"
#include "console/dos_time.h"
#include "scanner/core/printer_device.h"
#include "scanner/core/scan.h"
#include "scanner/core/status_window.h"
#include "scanner/lexer/listing_line.h"
#include "scanner/listing/html_capture.h"
#include "scanner/listing/printer.h"

namespace kaldo {

namespace {

constexpr std::size_t HeaderLineCount = 5;
// What the writer holds for the stream before handing it on.
constexpr std::size_t PendingOutputSize = 64 * 1024;

// A physical line assembled in place: margin (at most 255), text and line end.
class LineBuffer {
public:
    void Spaces(std::size_t n) {
        n = std::min(n, Capacity - n_);
        std::fill_n(s_ + n_, n, ' ');
        n_ += n;
    }
    void Add(std::string_view text) {
        std::size_t k = std::min(text.size(), Capacity - n_);
        std::copy_n(text.data(), k, s_ + n_);
        n_ += k;
    }
    void Truncate(std::size_t n) { n_ = std::min(n_, n); }
    std::size_t size() const { return n_; }
    std::string_view view() const { return {s_, n_}; }

private:
    static constexpr std::size_t Capacity = 255 + 4 * MaxWrittenLine + 2;
    char s_[Capacity];
    std::size_t n_ = 0;
};

bool NothingListed(const ParamBlock& p) {
    return p.sourceListing == SourceListingMode::Off && p.crossReference == CrossRefMode::Off;
}

bool ToPrinter(const Scan& scan) {
    return scan.run.outputKind == OutputKind::Printer;
}

// Room for a listing line in its output encoding.
constexpr std::size_t EncodedRoom = 4 * MaxWrittenLine;

// Whether the text holds a byte of 128 or more (every listing line is looked at: a loop
// the compiler vectorises).
inline bool AnyHighByte(std::string_view text) {
    unsigned char any = 0;
    for (const char c : text) any |= static_cast<unsigned char>(c);
    return any >= 0x80;
}

// Whether the text needs encoding: a byte of 128 or more for UTF-8, a stand-in for a
// character that code page 437 lacks either way.
inline bool NeedsEncoding(std::string_view text, bool utf8, bool standIns) {
    if (standIns && text.find(Unmapped) != std::string_view::npos) return true;
    return utf8 && AnyHighByte(text);
}

// The text in the output encoding: itself, or written to the page's buffer (EncodedRoom
// bytes) when it changes.
std::string_view EncodedText(Scan& scan, std::string_view text, bool utf8);
inline std::string_view Encoded(Scan& scan, std::string_view text, bool utf8) {
    const ListingState& l = scan.listing;
    const bool standIns = l.unmappedNext < l.unmappedCount;
    if (!(utf8 || standIns) || !NeedsEncoding(text, utf8, standIns)) return text;
    return EncodedText(scan, text, utf8);
}

std::string_view EncodedText(Scan& scan, std::string_view text, bool utf8) {
    const ListingState& l = scan.listing;
    const bool standIns = l.unmappedNext < l.unmappedCount;
    std::unique_ptr<char[]>& room = scan.page.encoded;
    if (!room) room = std::make_unique_for_overwrite<char[]>(EncodedRoom);
    char* const buf = room.get();
    char* out = buf;
    for (char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (c == Unmapped && standIns) {
            if (const char32_t u = TakeUnmapped(scan)) {
                if (!utf8) {
                    *out++ = '?';
                    continue;
                }
                std::string code;
                AppendUtf8(code, u);  // at most 4 bytes: no allocation
                std::memcpy(out, code.data(), code.size());
                out += code.size();
                continue;
            }
        }
        if (!utf8) {
            *out++ = c;
            continue;
        }
        const Utf8Code& e = Cp437Utf8Table[b];
        std::memcpy(out, e.bytes, 3);
        out += e.size;
    }
    return {buf, static_cast<std::size_t>(out - buf)};
}

void ReadRunClock(Scan& scan) {
    PageState& page = scan.page;
    if (page.clockRead) return;
    std::tm now{};
    if (scan.hooks.clock) {
        now = scan.hooks.clock();
    } else {
        std::time_t t = std::time(nullptr);
        localtime_r(&t, &now);
    }
    page.RunDate.assign(RunDateText(now));
    page.RunTime.assign(RunTimeText(now));
    page.clockRead = true;
}

// n right-justified in `width` characters (more when it needs more).
PStr<8> Justified(long n, int width) {
    char buf[24];
    return MakePStr<8>(JustifiedNumber(n, width, buf));
}

std::string_view Cut(std::string_view text, int width) {
    return text.substr(0, static_cast<std::size_t>(std::max(width, 0)));
}

// The listing cannot be written (a full disk, a device gone): the run ends here. The
// output is closed now, so the end of the run has nothing left to close.
[[noreturn]] void FailOutput(Scan& scan) {
    RunState& run = scan.run;
    scan.page.outputFailed = true;
    ReleaseOutputHold(run);
    ShowSetupError(scan, "Error writing to output file.");
    run.runCancelled = true;
    if (run.output && !run.outputBorrowed) std::fclose(run.output);
    run.output = nullptr;
    run.outputOpen = false;
    throw ScanAbort{};
}

// Bytes for the printer go out at once.
void FlushPrinter(Scan& scan) {
    if (ToPrinter(scan)) FlushOutput(scan);
}

void BlankLines(Scan& scan, int count) {
    for (int i = 0; i < count; ++i) WriteOutputLine(scan, {});
}

// The last component of the input path (after the last "\", "/" or ":"), exactly 12.
PStr<12> FileField(const Scan& scan) {
    std::string_view path = scan.run.inputPath;
    std::size_t cut = path.find_last_of("\\/:");
    std::string_view name = cut == std::string_view::npos ? path : path.substr(cut + 1);
    PStr<12> field{};
    field.assign(name);
    field.padTo(field.Capacity);
    return field;
}

// Writes a field into the header line its mark names, from the mark's column on; the
// line keeps its length, and what lies past the line's capacity is dropped.
void PutField(HeaderLine* lines, HeaderMark mark, std::string_view text) {
    if (mark.column == 0 || mark.line < 1 || mark.line > HeaderLineCount) return;
    HeaderLine& line = lines[mark.line - 1];
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::size_t at = mark.column - 1u + i;
        if (at >= HeaderLine::Capacity) break;
        line.s[at] = text[i];
    }
}

struct HeaderBlock {
    std::uint8_t count;
    HeaderLine* lines;
    HeaderMark file, page, date, time;
};

HeaderBlock SourceHeaderBlock(ParamBlock& p) {
    return {p.sourceHeaderLineCount, p.sourceHeaderLines,    p.sourceHeaderFileMark,
            p.sourceHeaderPageMark,  p.sourceHeaderDateMark, p.sourceHeaderTimeMark};
}

HeaderBlock XrefHeaderBlock(ParamBlock& p) {
    return {p.xrefHeaderLineCount, p.xrefHeaderLines,    p.xrefHeaderFileMark,
            p.xrefHeaderPageMark,  p.xrefHeaderDateMark, p.xrefHeaderTimeMark};
}

// Top margin, the header lines with their fields filled in, and one empty line.
// Returns the lines written.
int WriteHeader(Scan& scan, const HeaderBlock& h) {
    PageState& page = scan.page;
    const ParamBlock& p = scan.Params;
    BlankLines(scan, p.topMargin);
    const int count = std::min<int>(h.count, HeaderLineCount);
    if (count > 0) {
        ReadRunClock(scan);
        if (page.PageNumber <= 1) {
            PutField(h.lines, h.file, FileField(scan).view());
            PutField(h.lines, h.date, page.RunDate.view().substr(0, 12));
            PutField(h.lines, h.time, page.RunTime.view().substr(0, 11));
        }
        PutField(h.lines, h.page, Justified(page.PageNumber, 3).view());
        const int indent = HeaderIndent(scan);
        for (int i = 0; i < count; ++i) {
            LineBuffer line;
            line.Spaces(static_cast<std::size_t>(indent));
            line.Add(h.lines[i].view());
            line.Truncate(static_cast<std::size_t>(LineWidth(scan)));
            WriteOutputLine(scan, line.view());
        }
    }
    WriteOutputLine(scan, {});
    return p.topMargin + count + 1;
}

void WriteColumnHeading(Scan& scan) {
    WriteOutputLine(scan, Cut(scan.run.columnHeading.view(), LineWidth(scan)));
}

void WriteFooter(Scan& scan) {
    PStr<255> footer = FooterLine(scan);
    WriteOutputLine(scan, Cut(footer.view(), LineWidth(scan)));
}

// The end of a sheet: a form feed on the printer, the bottom margin in a file.
void EndSheet(Scan& scan) {
    if (ToPrinter(scan))
        WriteOutputLine(scan, "\f");
    else
        BlankLines(scan, scan.Params.bottomMargin);
}

void NextPage(Scan& scan) {
    scan.page.PageLineCount = 0;
    ++scan.page.PageNumber;
    if (scan.hooks.html) HtmlPageBreak(scan);
}

// A source line on the printer: the text, then each overprint line after a carriage
// return, cut to the text's length, then the line end.
void PrintWithOverprints(Scan& scan, std::string_view text) {
    const std::size_t margin = scan.Params.leftMargin;
    WaitForPrinter(scan);
    LineBuffer line;
    line.Spaces(margin);
    line.Add(Encoded(scan, text, false));
    WriteOutputBytes(scan, line.view());
    const std::size_t length = line.size();
    for (const OverprintText* over : {&scan.listing.EmboldLine1, &scan.listing.EmboldLine2}) {
        if (over->empty()) continue;
        LineBuffer strike;
        strike.Add("\r");
        strike.Spaces(margin);
        strike.Add(over->view());
        strike.Truncate(length + 1);
        WriteOutputBytes(scan, strike.view());
    }
    WriteOutputLine(scan, {});
}

// Page ends are tested with "at least": a page whose top alone passes the mark, or a
// cross-reference line broken into several pieces across it, still ends the page.
void SourceModeLine(Scan& scan, std::string_view text) {
    PageState& page = scan.page;
    const ParamBlock& p = scan.Params;
    const bool markers = p.headerMarkers == OnOff::On;
    const bool paging = p.sourcePaging == OnOff::On;
    const int reserve = markers ? 1 : 0;

    if (page.PageLineCount == 0) {
        if (p.sourceHeader == OnOff::On) {
            page.PageLineCount = static_cast<std::int16_t>(WriteHeader(scan, SourceHeaderBlock(scan.Params)));
        } else if (ToPrinter(scan) || paging || markers || p.sourceListing == SourceListingMode::Procedural) {
            BlankLines(scan, p.topMargin);
            page.PageLineCount = p.topMargin;
        }
        if (markers) {
            WriteColumnHeading(scan);
            ++page.PageLineCount;
        }
    }

    if (scan.hooks.html) HtmlBodyBegin(scan, text);
    if (ToPrinter(scan) && !text.empty())
        PrintWithOverprints(scan, text);
    else
        WriteOutputLine(scan, text);
    if (scan.hooks.html) HtmlBodyEnd(scan);
    ++page.PageLineCount;

    const int used = reserve + page.PageLineCount + p.bottomMargin;
    const bool endless = p.sourceHeader == OnOff::Off && p.sourceListing == SourceListingMode::Continuous && !markers;
    if (!paging && !endless && p.linesPerPage <= used) {
        if (markers) WriteColumnHeading(scan);
        EndSheet(scan);
        NextPage(scan);
    } else if (paging && p.linesPerPage <= used + 2) {
        if (markers) WriteColumnHeading(scan);
        WriteOutputLine(scan, {});
        WriteFooter(scan);
        EndSheet(scan);
        NextPage(scan);
    }
}

void XrefModeLine(Scan& scan, std::string_view text) {
    PageState& page = scan.page;
    const ParamBlock& p = scan.Params;
    const bool paging = p.xrefPaging == OnOff::On;
    const bool header = p.xrefHeader == OnOff::On;

    if (page.PageLineCount == 0) {
        if (header) {
            page.PageLineCount = static_cast<std::int16_t>(WriteHeader(scan, XrefHeaderBlock(scan.Params)));
        } else if (ToPrinter(scan) || paging) {
            BlankLines(scan, p.topMargin);
            page.PageLineCount = p.topMargin;
        }
    }

    const auto width = static_cast<std::size_t>(LineWidth(scan));
    if (scan.hooks.html) HtmlBodyBegin(scan, text);
    do {
        WriteOutputLine(scan, text.substr(0, width));
        ++page.PageLineCount;
        text.remove_prefix(std::min(width, text.size()));
    } while (!text.empty());
    if (scan.hooks.html) HtmlBodyEnd(scan);

    const int used = page.PageLineCount + p.bottomMargin;
    if (!paging && header && p.linesPerPage <= used) {
        if (ToPrinter(scan)) {
            WriteOutputLine(scan, "\f");
            WriteOutputLine(scan, {});
        } else {
            BlankLines(scan, p.bottomMargin);
        }
        NextPage(scan);
    } else if (paging && p.linesPerPage <= used + 2) {
        WriteOutputLine(scan, {});
        WriteFooter(scan);
        EndSheet(scan);
        NextPage(scan);
    }
}

}  // namespace

void ResetPageState(Scan& scan) {
    std::unique_ptr<char[]> encoded = std::move(scan.page.encoded);  // kept for the run's files
    scan.page = PageState{};
    scan.page.encoded = std::move(encoded);
    const ListingEncoding e = scan.hooks.listingEncoding;
    scan.page.utf8Output = e == ListingEncoding::Utf8 || (e == ListingEncoding::Locale && LocaleIsUtf8());
}

int LineWidth(const Scan& scan) {
    if (!ToPrinter(scan)) return FileLineWidth;
    return std::max(1, scan.Params.printerColumnWidth - scan.Params.leftMargin);
}

int HeaderIndent(const Scan& scan) {
    int indent = static_cast<int>(scan.run.columnHeading.size() / 2) - 37;
    return std::clamp(indent, 0, 39);
}

PStr<255> FooterLine(Scan& scan) {
    ReadRunClock(scan);
    PStr<255> footer{};
    footer.append("  Kaldo V5.50S Page");
    footer.append(Justified(scan.page.PageNumber, 3).view());
    footer.append("; ");
    footer.append(scan.page.RunDate.view());
    footer.append("; ");
    footer.append(scan.page.RunTime.view());
    footer.append("; File = ");
    footer.append(scan.run.inputPath);
    return footer;
}

void HoldOutput(RunState& run) {
    if (!run.outputPending) run.outputPending = std::make_unique_for_overwrite<char[]>(PendingOutputSize);
    run.outputPendingSize = 0;
}

void ReleaseOutputHold(RunState& run) {
    run.outputPending.reset();
    run.outputPendingSize = 0;
}

bool HandOnPendingOutput(RunState& run) {
    const std::size_t n = run.outputPendingSize;
    run.outputPendingSize = 0;
    if (n == 0) return true;
    // A scan's output stream is written by its own thread only: no locking.
    return run.output != nullptr && ::fwrite_unlocked(run.outputPending.get(), 1, n, run.output) == n &&
           !::ferror_unlocked(run.output);
}

namespace {

// Where `n` more bytes go in the held output (what is held is handed on first when they
// would not fit), counted as held; nil when the output is not held (or too large a piece).
char* HeldRoom(Scan& scan, std::size_t n) {
    RunState& run = scan.run;
    if (!run.outputPending || n > PendingOutputSize) return nullptr;
    if (run.outputPendingSize + n > PendingOutputSize && !HandOnPendingOutput(run)) FailOutput(scan);
    char* at = run.outputPending.get() + run.outputPendingSize;
    run.outputPendingSize += n;
    return at;
}

}  // namespace

void WriteOutputBytes(Scan& scan, std::string_view bytes) {
    RunState& run = scan.run;
    PageState& page = scan.page;
    if (page.outputFailed || !run.outputOpen) return;
    if (!run.output && ToPrinter(scan)) OpenPrinterDevice(scan);
    if (!run.output) FailOutput(scan);
    if (char* at = HeldRoom(scan, bytes.size())) {
        if (!bytes.empty()) std::memcpy(at, bytes.data(), bytes.size());
        return;
    }
    if (!HandOnPendingOutput(run) || ::fwrite_unlocked(bytes.data(), 1, bytes.size(), run.output) != bytes.size() ||
        ::ferror_unlocked(run.output))
        FailOutput(scan);
}

void FlushOutput(Scan& scan) {
    RunState& run = scan.run;
    if (scan.page.outputFailed || !run.outputOpen || !run.output) return;
    const bool later = run.outputBorrowed && scan.hooks.listingStreamFlushedLater;
    if (!HandOnPendingOutput(run) || (later ? std::ferror(run.output) != 0 : std::fflush(run.output) != 0))
        FailOutput(scan);
}

namespace {

// A line that is not held (the printer, a terminal): assembled here and written at once.
[[gnu::noinline]] void WriteUnheldLine(Scan& scan, std::string_view text) {
    LineBuffer line;
    line.Spaces(scan.Params.leftMargin);
    line.Add(text);
    line.Add("\r\n");
    WriteOutputBytes(scan, line.view());
    FlushPrinter(scan);
}

}  // namespace

void WriteOutputLine(Scan& scan, std::string_view text) {
    if (NothingListed(scan.Params)) return;
    scan.page.PageFinished = false;
    text = text.substr(0, MaxWrittenLine);
    const bool formFeed = text == "\f";
    if (ToPrinter(scan)) {
        WaitForPrinter(scan);
        if (formFeed) {
            WriteOutputBytes(scan, "\f");
            FlushPrinter(scan);
            return;
        }
    }
    if (scan.hooks.html) HtmlOutputLine(scan, text);
    text = Encoded(scan, text, scan.page.utf8Output && !ToPrinter(scan));
    const RunState& run = scan.run;
    const std::size_t margin = scan.Params.leftMargin, n = margin + text.size() + 2;
    if (char* at = !scan.page.outputFailed && run.outputOpen && run.output ? HeldRoom(scan, n) : nullptr) {
        // Held output (never the printer's): the line is assembled where it is held.
        std::memset(at, ' ', margin);
        if (!text.empty()) std::memcpy(at + margin, text.data(), text.size());
        at[n - 2] = '\r';
        at[n - 1] = '\n';
        return;
    }
    WriteUnheldLine(scan, text);
}

void WriteListingLine(Scan& scan, std::string_view text) {
    const ParamBlock& p = scan.Params;
    text = text.substr(0, MaxWrittenLine);
    if (!scan.page.XrefActive) {
        if (p.sourceListing != SourceListingMode::Off) SourceModeLine(scan, text);
    } else if (p.crossReference != CrossRefMode::Off) {
        XrefModeLine(scan, text);
    }
}

// A page that the last line completed is not started again just to be finished: no
// empty page with only its header and footer.
void FinishSourcePage(Scan& scan) {
    PageState& page = scan.page;
    const RunState& run = scan.run;
    const ParamBlock& p = scan.Params;
    if (page.PageFinished) return;
    if (!run.runCancelled && run.ScanActive && p.sourceListing != SourceListingMode::Off) {
        if (p.sourcePaging == OnOff::On || p.sourceHeader == OnOff::On ||
            p.sourceListing == SourceListingMode::Procedural || p.headerMarkers == OnOff::On) {
            const std::int16_t start = page.PageNumber;
            while (page.PageLineCount != 0 && page.PageNumber == start) SourceModeLine(scan, {});
        } else if (ToPrinter(scan)) {
            SourceModeLine(scan, "\f");
        }
    }
    page.PageFinished = true;
}

void FinishXrefPage(Scan& scan) {
    PageState& page = scan.page;
    const RunState& run = scan.run;
    const ParamBlock& p = scan.Params;
    if (page.PageFinished) return;
    if (!run.runCancelled && run.ScanActive && p.crossReference != CrossRefMode::Off) {
        if (p.xrefPaging == OnOff::On || p.xrefHeader == OnOff::On) {
            const std::int16_t start = page.PageNumber;
            while (page.PageLineCount != 0 && page.PageNumber == start) XrefModeLine(scan, {});
        } else if (ToPrinter(scan)) {
            XrefModeLine(scan, "\f");
        }
    }
    page.PageFinished = true;
}

}  // namespace kaldo
