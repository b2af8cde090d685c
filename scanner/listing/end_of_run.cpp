#include "scanner/listing/end_of_run.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "console/dos_spooler.h"
#include "scanner/core/status_window.h"
#include "scanner/listing/cross_reference.h"
#include "scanner/listing/html_capture.h"
#include "scanner/listing/page_writer.h"
#include "scanner/listing/printer.h"

namespace kaldo {

namespace {

constexpr std::string_view ReferencePrompt = "Do you want a reference listing? <Y,N>: ";
constexpr std::size_t PromptBlank = 41;  // columns blanked after the answer

// The question after source errors; only Y and N (either case) answer it.
bool WantReferenceListing(Scan& scan) {
    return AskQuestion(scan, ReferencePrompt, "YN", PromptBlank) == 'Y';
}

void WriteGlobalSection(Scan& scan) {
    scan.page.XrefActive = true;
    scan.page.PageNumber = 1;
    WriteCrossReference(scan, 1);
}

// The listing and its reports, unless the run was cancelled or never reached the scan.
void FinishListing(Scan& scan) {
    RunState& run = scan.run;
    const ParamBlock& p = scan.Params;
    const bool xref = p.crossReference != CrossRefMode::Off;
    if (run.runCancelled || !run.outputOpen || !(run.ScanActive || run.outputKind == OutputKind::DiskFile)) return;
    if (scan.page.XrefActive) {
        // The run ended inside a cross-reference section: the global one still follows.
        if (xref) WriteGlobalSection(scan);
        return;
    }
    if (p.printSpooler == OnOff::Off || xref) FinishSourcePage(scan);
    if (!xref) return;
    if (run.errorsSeen && !WantReferenceListing(scan)) return;
    WriteGlobalSection(scan);
}

// Closes the listing; false when that failed. On the printer the end sequence goes first.
bool CloseOutput(Scan& scan) {
    RunState& run = scan.run;
    bool failed = false;
    if (run.outputKind == OutputKind::Printer && !run.runCancelled) {
        try {
            SendPrinterSequence(scan, scan.Params.printerEndSequence.view());
        } catch (const ScanAbort&) {
            // The printer was given up or failed: the writer has closed it already.
        }
    }
    if (run.output != nullptr) {
        failed = !HandOnPendingOutput(run);  // normally handed on already
        if (run.outputBorrowed) {
            if (!scan.hooks.listingStreamFlushedLater) failed = std::fflush(run.output) != 0 || failed;
            failed = std::ferror(run.output) != 0 || failed;
        } else {
            failed = std::ferror(run.output) != 0 || failed;
            failed = std::fclose(run.output) != 0 || failed;
        }
    }
    ReleaseOutputHold(run);
    run.output = nullptr;
    run.outputOpen = false;
    return !failed;
}

}  // namespace

void EndRun(Scan& scan) {
    RunState& run = scan.run;
    const ParamBlock& p = scan.Params;
    if (scan.hooks.html) HtmlCollectTable(scan);
    scan.listing.EmboldLine1.clear();
    scan.listing.EmboldLine2.clear();
    try {
        FinishListing(scan);
        FlushOutput(scan);  // a full disk shows here as a failed write
    } catch (const ScanAbort&) {
        // A write failed while the reports were written: the writer reported it and
        // cancelled the run; what is left is closing.
    }
    // A listing whose writing failed was closed by the writer; its count is still shown.
    const bool showCount = (run.outputOpen || scan.page.outputFailed) && p.crossReference != CrossRefMode::Off;
    if (run.outputOpen) {
        // Only a listing file of our own goes to the spooler: a printer listing or one
        // written to a borrowed stream has no file by the output name.
        const bool ownFile = run.outputKind == OutputKind::DiskFile && !run.outputBorrowed && run.output != nullptr;
        if (!CloseOutput(scan)) {
            ShowSetupError(scan, "Error in closing output file.");
        } else if (ownFile && p.printSpooler == OnOff::On && PrintSpoolerInstalled()) {
            std::string error;
            if (!SubmitToSpooler(run.outputPath, error)) ReportDetail(scan, run.outputPath + ": " + error);
        }
    }
    if (showCount) {
        PStr<60> text{};
        text.append("Identifiers cross referenced: ");
        char buf[16];
        std::snprintf(buf, sizeof buf, "%lu", static_cast<unsigned long>(scan.xref.XrefCount));
        text.append(buf);
        StatusText(scan, 3, QuestionRow, text.view());
    }
    run.input.Close();
}

void ExitScanner(Scan& scan) {
    Console& con = scan.con;
    StatusText(scan, 3, KeyWaitRow, "Hit any key to exit . . . ");
    ReadKey(con);
    if (scan.run.launchedByDriver) return;
    SetWindow(con, 1, 1, ScreenWidth, ScreenHeight);
    RestoreScreen(con);
    GotoXY(con, 1, ScreenHeight);
    std::uint8_t attr = AttrUnderCursor(con);
    TextColor(con, attr % 16);
    TextBackground(con, attr / 16);
    for (const char* line : ScannerClosingLines) WriteLn(con, line);
    Refresh(con);
}

}  // namespace kaldo
