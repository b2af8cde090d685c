/*
 * Writes the closing statistics of the global cross-reference as listing lines, and computes none
 * of the tallies itself apart from the comment percentage. Statement counts come from the parser
 * state, character counts from the token scanner, and the identifier tallies from scan.xref, which
 * ListEntry raises for each entry it lists. The report therefore has to run after the sections are
 * written, as WriteReports does. Each row is built in a local line and handed to WriteListingLine.
 */
#include "scanner/listing/code_analysis.h"

#include <array>
#include <cstdio>
#include <string_view>

#include "scanner/core/scan.h"
#include "scanner/lexer/listing_line.h"
#include "scanner/lexer/token_scanner.h"
#include "scanner/listing/cross_reference.h"
#include "scanner/listing/html_capture.h"
#include "scanner/listing/page_writer.h"
#include "scanner/parser/parser_state.h"

namespace kaldo {

namespace {

using AnalysisLine = PStr<MaxListingLine>;

void WriteCount(Scan& scan, std::string_view label, std::uint32_t count, int width, std::string_view tail = {}) {
    AnalysisLine line{};
    line.append(label);
    AppendJustified(line, count, width);
    line.append(tail);
    WriteListingLine(scan, line.view());
}

// "  " + count in 5 + text (+ label).
void WriteTotal(Scan& scan, std::uint32_t count, std::string_view text, std::string_view label = {}) {
    AnalysisLine line{};
    line.append("  ");
    AppendJustified(line, count, 5);
    line.append(text);
    line.append(label);
    WriteListingLine(scan, line.view());
}

// Paired by index with the counts array in WriteCodeAnalysis, so a label added or moved here needs
// the same change there.
constexpr std::array<std::string_view, 6> StatementLabels = {
    "     IF Statements:      ", "     FOR Statements:     ", "     CASE Statements:    ",
    "     WHILE Statements:   ", "     REPEAT Statements:  ", "     GOTO Statements:    ",
};
static_assert(StatementLabels[0].size() == 25 && StatementLabels[5].size() == 25);

}  // namespace

// The product is taken in double because commentChars * 100 would wrap in 32 bits from 42,949,673
// characters on. The width of 7 is a minimum: 1 of 3 gives "  33.33" and a full share " 100.00".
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
    if (scan.hooks.html) HtmlChart(scan, HtmlChartKind::Statements);
    for (std::size_t i = 0; i < StatementLabels.size(); ++i) WriteCount(scan, StatementLabels[i], counts[i], 4);
    // ASM blocks are counted with the statements; a text without one lists as before.
    if (st.asmCount != 0) WriteCount(scan, "     ASM Statements:     ", st.asmCount, 4);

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

    // Classes and types without a listed entry get no row.
    for (std::size_t c = 0; c < IdentClassCount; ++c)
        if (x.ClassCount[c] != 0) WriteTotal(scan, x.ClassCount[c], " of object type ", IdentClassLabels[c]);
    WriteListingLine(scan, "");
    // Starts at 1, so entries of data type 0 get no row and the type rows can add up to less than
    // XrefCount.
    for (std::size_t t = 1; t <= static_cast<std::size_t>(DataType::Range); ++t)
        if (x.TypeCount[t] != 0) WriteTotal(scan, x.TypeCount[t], " of data type ", DataTypeLabels[t]);
    WriteListingLine(scan, "");

    WriteListingLine(scan, "    Identifier usage count:");
    if (scan.hooks.html) HtmlChart(scan, HtmlChartKind::Usage);
    // Band 0 also takes entries whose references are not listed: WriteReferences returns 0 for
    // units, record fields and the like. Bands 1 to 9 span five counts each, from 5 * b - 4 to 5 *
    // b: band 1 reads " 1 to  5", band 9 "41 to 45", and the last begins at 46.
    for (std::size_t b = 0; b < UsageBands; ++b) {
        // The line still holds the percentage row on the first pass and is reused for every band.
        line.clear();
        AppendJustified(line, x.UsageHistogram[b], 5);
        line.append(" identifiers referenced ");
        if (b == 0) {
            line.append("no");
        } else if (b < 10) {
            AppendJustified(line, static_cast<std::uint32_t>(5 * b - 4), 2);
            line.append(" to ");
            AppendJustified(line, static_cast<std::uint32_t>(5 * b), 2);
        } else {
            line.append("46 or more");
        }
        line.append(" times.");
        WriteListingLine(scan, line.view());
    }

    if (p.printSpooler == OnOff::Off) FinishXrefPage(scan);
}

}  // namespace kaldo
