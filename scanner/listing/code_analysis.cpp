#include "scanner/listing/code_analysis.h"

#include <array>
#include <cstdio>
#include <string_view>

#include "console/dos_spooler.h"
#include "scanner/control/run.h"
#include "scanner/control/scan.h"
#include "scanner/control/status_window.h"
#include "scanner/listing/cross_reference.h"
#include "scanner/listing/page_writer.h"
#include "scanner/listing/printer.h"

namespace kaldo {

namespace {

using AnalysisLine = PStr<MaxListingLine>;

void AppendNumber(AnalysisLine& line, std::uint32_t value, int width) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%*lu", width, static_cast<unsigned long>(value));
    line.append(buf);
}

void WriteCount(Scan& scan, std::string_view label, std::uint32_t count, int width, std::string_view tail = {}) {
    AnalysisLine line{};
    line.append(label);
    AppendNumber(line, count, width);
    line.append(tail);
    WriteListingLine(scan, line.view());
}

// "  " + count in 5 + text (+ label).
void WriteTotal(Scan& scan, std::uint32_t count, std::string_view text, std::string_view label = {}) {
    AnalysisLine line{};
    line.append("  ");
    AppendNumber(line, count, 5);
    line.append(text);
    line.append(label);
    WriteListingLine(scan, line.view());
}

constexpr std::array<std::string_view, 6> StatementLabels = {
    "     IF Statements:      ", "     FOR Statements:     ", "     CASE Statements:    ",
    "     WHILE Statements:   ", "     REPEAT Statements:  ", "     GOTO Statements:    ",
};
static_assert(StatementLabels[0].size() == 25 && StatementLabels[5].size() == 25);

constexpr std::string_view ReferencePrompt = "Do you want a reference listing? <Y,N>: ";
constexpr std::string_view PromptBlank = "                                         ";  // 41 spaces
static_assert(PromptBlank.size() == 41);

// The question after source errors; only Y and N (either case) answer it.
bool WantReferenceListing(Scan& scan) {
    StatusText(scan, 3, QuestionRow, ReferencePrompt);
    int key = 0;
    do {
        key = ReadKey(scan.con);
        if (key >= 'a' && key <= 'z') key -= 'a' - 'A';
    } while (key != 'Y' && key != 'N');
    StatusText(scan, 3, QuestionRow, PromptBlank);
    return key == 'Y';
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
    if (run.runCancelled || !run.outputOpen || !(run.ScanActive || run.outputKind == 0)) return;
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
    if (run.outputKind == 2 && !run.runCancelled) {
        try {
            SendPrinterSequence(scan, scan.Params.printerEndSequence.view());
        } catch (const ScanAbort&) {
            // The printer was given up or failed: the writer has closed it already.
        }
    }
    if (run.output != nullptr) {
        if (run.outputBorrowed) {
            failed = std::fflush(run.output) != 0 || std::ferror(run.output) != 0;
        } else {
            failed = std::ferror(run.output) != 0;
            failed = std::fclose(run.output) != 0 || failed;
        }
    }
    run.output = nullptr;
    run.outputOpen = false;
    return !failed;
}

}  // namespace

PStr<16> CommentPercentageText(std::uint32_t commentChars, std::uint32_t programChars) {
    // Nothing read means nothing commented: 0.00 rather than a division by zero.
    double percent = programChars == 0 ? 0.0 : static_cast<double>(commentChars) * 100.0 / programChars;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%7.2f", percent);
    return MakePStr<16>(buf);
}

void WriteCodeAnalysis(Scan& scan) {
    const ParamBlock& p = scan.Params;
    const StatementCounters& st = scan.parse.Statements;
    const XrefState& x = scan.xref;

    WriteListingLine(scan, "");
    WriteListingLine(scan, "Code Analysis:");
    WriteListingLine(scan, "   Structured Statements Count");
    const std::uint16_t counts[] = {st.ifCount, st.forCount, st.caseCount, st.whileCount, st.repeatCount, st.gotoCount};
    for (std::size_t i = 0; i < StatementLabels.size(); ++i) WriteCount(scan, StatementLabels[i], counts[i], 4);

    WriteListingLine(scan, "");
    WriteListingLine(scan, "  Commented Percentages");
    WriteCount(scan, "     Comment Characters:   ", scan.tok.commentChars, 7);
    WriteCount(scan, "     Program Characters:   ", scan.tok.programChars, 7);
    AnalysisLine line{};
    line.append("     Comment Percentage:   ");
    line.append(CommentPercentageText(scan.tok.commentChars, scan.tok.programChars).view());
    line.push_back('%');
    WriteListingLine(scan, line.view());
    WriteListingLine(scan, "");

    if (p.sourceListing != SourceListingMode::Off) {
        WriteTotal(scan, scan.listing.ListedLineCount, " lines of source printed.");
        WriteListingLine(scan, "");
    }
    WriteTotal(scan, x.XrefCount, " Identifiers cross referenced.");
    WriteListingLine(scan, "");

    for (std::size_t c = 0; c < IdentClassCount; ++c)
        if (x.ClassCount[c] != 0) WriteTotal(scan, x.ClassCount[c], " of object type ", IdentClassLabels[c]);
    WriteListingLine(scan, "");
    for (std::size_t t = 1; t <= static_cast<std::size_t>(DataType::Range); ++t)
        if (x.TypeCount[t] != 0) WriteTotal(scan, x.TypeCount[t], " of data type ", DataTypeLabels[t]);
    WriteListingLine(scan, "");

    WriteListingLine(scan, "    Identifier usage count:");
    for (std::size_t b = 0; b < UsageBands; ++b) {
        line.clear();
        AppendNumber(line, x.UsageHistogram[b], 5);
        line.append(" identifiers referenced ");
        if (b == 0) {
            line.append("no");
        } else if (b < 10) {
            AppendNumber(line, static_cast<std::uint32_t>(5 * b - 4), 2);
            line.append(" to ");
            AppendNumber(line, static_cast<std::uint32_t>(5 * b), 2);
        } else {
            line.append("46 or more");
        }
        line.append(" times.");
        WriteListingLine(scan, line.view());
    }

    if (p.printSpooler == OnOff::Off) FinishXrefPage(scan);
}

void EndRunFull(Scan& scan) {
    RunState& run = scan.run;
    const ParamBlock& p = scan.Params;
    scan.listing.EmboldLine1.clear();
    scan.listing.EmboldLine2.clear();
    try {
        FinishListing(scan);
    } catch (const ScanAbort&) {
        // A write failed while the reports were written: the writer reported it and
        // cancelled the run; what is left is closing.
    }
    // A listing whose writing failed was closed by the writer; its count is still shown.
    const bool showCount = (run.outputOpen || scan.page.outputFailed) && p.crossReference != CrossRefMode::Off;
    if (run.outputOpen) {
        // Only a listing file of our own goes to the spooler: a printer listing or one
        // written to a borrowed stream has no file by the output name.
        const bool ownFile = run.outputKind == 0 && !run.outputBorrowed && run.output != nullptr;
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

}  // namespace kaldo
