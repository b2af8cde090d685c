#include "scanner/listing/html_capture.h"

#include <algorithm>

#include "scanner/control/scan.h"
#include "scanner/listing/cross_reference.h"

namespace kaldo {

namespace {

std::uint16_t Narrow(std::size_t n) {
    return static_cast<std::uint16_t>(std::min<std::size_t>(n, 0xFFFF));
}

// A new entry with every reference the table holds for it.
std::uint32_t AddEntry(HtmlCapture& h, const IdentEntry& e, bool listed) {
    HtmlEntry rec;
    rec.key = e.name;
    rec.declLine = e.declLine;
    rec.listed = listed;
    rec.firstRef = static_cast<std::uint32_t>(h.entryRefs.size());
    ForEachReference(e, [&](const RefBlock& b, int i) { h.entryRefs.push_back(b.position[i]); });
    rec.refCount = static_cast<std::uint32_t>(h.entryRefs.size()) - rec.firstRef;
    h.entries.push_back(rec);
    return static_cast<std::uint32_t>(h.entries.size() - 1);
}

std::uint32_t CountRoutines(const ProcMapNode* node) {
    std::uint32_t n = 0;
    // Siblings iteratively, children by recursion (at most 16 levels deep).
    for (; node != nullptr; node = node->nextSibling) {
        if (node->entry != nullptr) ++n;
        n += CountRoutines(node->firstChild);
    }
    return n;
}

}  // namespace

void HtmlWord(Scan& scan) {
    HtmlCapture& h = *scan.hooks.html;
    const std::size_t at = scan.listing.ListingLine.size();
    const std::size_t length = scan.tok.TokenText.size();
    if (length == 0 || at + length > MaxListingLine) return;  // not listed whole
    h.words.push_back({Narrow(at), Narrow(length), scan.tok.CurrentPosition, scan.tok.IdentKey});
}

void HtmlSourceLine(Scan& scan, std::size_t prefixLength) {
    HtmlCapture& h = *scan.hooks.html;
    for (std::size_t i = h.lineWordsFrom; i < h.words.size(); ++i)
        h.words[i].column = Narrow(h.words[i].column + prefixLength);
    HtmlSourceAnchor a;
    a.mainLine = scan.listing.MainLineNumber;
    if (!scan.tok.InMainFile) {
        a.depth = static_cast<std::uint8_t>(std::min<int>(scan.incl.IncludeDepth, MaxIncludeDepth));
        for (int d = 1; d <= a.depth; ++d) a.includeLine[d - 1] = scan.listing.IncludeLineNumber[d];
    }
    a.fileNumber = h.fileStarting;
    h.pendingAnchor = a;
    h.sourcePending = true;
}

void HtmlLineFlushed(Scan& scan) {
    HtmlCapture& h = *scan.hooks.html;
    if (h.sourcePending) {
        // Not listed: its identifiers go with it.
        h.words.resize(h.lineWordsFrom);
        h.sourcePending = false;
    }
    h.lineWordsFrom = h.words.size();
    const std::uint8_t depth = scan.tok.InMainFile ? 0 : scan.incl.IncludeDepth;
    if (depth > h.lastDepth) h.fileStarting = static_cast<std::int16_t>(scan.incl.CurrentFileNumber);
    h.lastDepth = depth;
}

void HtmlBodyBegin(Scan& scan, std::string_view text) {
    HtmlCapture& h = *scan.hooks.html;
    HtmlLine line;
    line.kind = HtmlLineKind::Body;
    line.textFrom = static_cast<std::uint32_t>(h.text.size());
    line.textLength = static_cast<std::uint32_t>(text.size());
    h.text.append(text);
    if (h.sourcePending) {
        line.sourceAnchor = static_cast<std::int32_t>(h.sourceAnchors.size());
        h.sourceAnchors.push_back(h.pendingAnchor);
        if (h.pendingAnchor.fileNumber >= 0) h.fileStarting = -1;
        line.wordFrom = static_cast<std::uint32_t>(h.lineWordsFrom);
        line.wordTo = static_cast<std::uint32_t>(h.words.size());
        h.lineWordsFrom = h.words.size();
        h.sourcePending = false;  // the pieces of a wrapped line after the first are plain
    } else {
        line.wordFrom = line.wordTo = static_cast<std::uint32_t>(h.lineWordsFrom);
    }
    line.refFrom = static_cast<std::uint32_t>(h.pendingRefsFrom);
    line.refTo = static_cast<std::uint32_t>(h.lineRefs.size());
    h.pendingRefsFrom = h.lineRefs.size();
    line.entry = h.pendingEntry;
    h.pendingEntry = -1;
    line.mapDepth = h.pendingMapDepth;
    line.mapColumn = h.pendingMapColumn;
    line.mapLength = h.pendingMapLength;
    line.mapTarget = h.pendingMapTarget;
    h.pendingMapDepth = -1;
    line.fileNumber = h.pendingFile;
    line.fileColumn = h.pendingFileColumn;
    line.fileLength = h.pendingFileLength;
    h.pendingFile = -1;
    if (h.chartLinesLeft > 0) {
        line.chart = h.pendingChart;
        --h.chartLinesLeft;
    }
    h.lines.push_back(line);
    h.inBody = true;
}

void HtmlBodyEnd(Scan& scan) { scan.hooks.html->inBody = false; }

void HtmlOutputLine(Scan& scan, std::string_view text) {
    HtmlCapture& h = *scan.hooks.html;
    if (h.inBody || text == "\f") return;
    HtmlLine line;
    line.textFrom = static_cast<std::uint32_t>(h.text.size());
    line.textLength = static_cast<std::uint32_t>(text.size());
    line.wordFrom = line.wordTo = static_cast<std::uint32_t>(h.lineWordsFrom);
    line.refFrom = line.refTo = static_cast<std::uint32_t>(h.pendingRefsFrom);
    h.text.append(text);
    h.lines.push_back(line);
}

void HtmlPageBreak(Scan& scan) {
    HtmlCapture& h = *scan.hooks.html;
    HtmlLine line;
    line.kind = HtmlLineKind::PageBreak;
    line.textFrom = static_cast<std::uint32_t>(h.text.size());
    line.wordFrom = line.wordTo = static_cast<std::uint32_t>(h.lineWordsFrom);
    line.refFrom = line.refTo = static_cast<std::uint32_t>(h.pendingRefsFrom);
    h.lines.push_back(line);
}

void HtmlXrefEntry(Scan& scan, const IdentEntry& entry) {
    HtmlCapture& h = *scan.hooks.html;
    auto found = h.entryOf.find(&entry);
    std::uint32_t index;
    if (found != h.entryOf.end()) {
        index = found->second;
        h.entries[index].listed = true;
        h.entries[index].declLine = entry.declLine;
    } else {
        index = AddEntry(h, entry, true);
    }
    h.pendingEntry = static_cast<std::int32_t>(index);
    h.pendingRefsFrom = h.lineRefs.size();
}

void HtmlLineRef(Scan& scan, std::size_t column, std::size_t length, SourcePosition at) {
    scan.hooks.html->lineRefs.push_back({Narrow(column), Narrow(length), at});
}

void HtmlMapLine(Scan& scan, const IdentEntry& routine, int depth, std::size_t column) {
    HtmlCapture& h = *scan.hooks.html;
    h.pendingMapDepth = static_cast<std::int8_t>(std::clamp(depth, 0, 100));
    h.pendingMapColumn = Narrow(column);
    h.pendingMapLength = Narrow(routine.name.size());
    h.pendingMapTarget = routine.declLine;
}

void HtmlFileLine(Scan& scan, int fileNumber, std::size_t column, std::size_t length) {
    HtmlCapture& h = *scan.hooks.html;
    h.pendingFile = static_cast<std::int16_t>(fileNumber);
    h.pendingFileColumn = Narrow(column);
    h.pendingFileLength = Narrow(length);
}

void HtmlChart(Scan& scan, HtmlChartKind kind) {
    HtmlCapture& h = *scan.hooks.html;
    h.pendingChart = kind;
    h.analysisWritten = true;
    if (kind == HtmlChartKind::Statements) {
        const StatementCounters& st = scan.parse.Statements;
        const std::uint32_t counts[HtmlStatementBars] = {st.ifCount,    st.forCount,    st.caseCount,
                                                          st.whileCount, st.repeatCount, st.gotoCount};
        std::copy(std::begin(counts), std::end(counts), h.statementCounts);
        h.chartLinesLeft = HtmlStatementBars;
    } else if (kind == HtmlChartKind::Usage) {
        std::copy(std::begin(scan.xref.UsageHistogram), std::end(scan.xref.UsageHistogram), h.usageCounts);
        h.chartLinesLeft = HtmlUsageBars;
    }
}

void HtmlCollectTable(Scan& scan) {
    HtmlCapture& h = *scan.hooks.html;
    if (h.tableCollected) return;
    h.tableCollected = true;
    // Entries of earlier sections may have been given back and their memory reused:
    // only what is in the table now is looked up by its address.
    h.entryOf.clear();
    for (const IdentEntry* bucket : scan.ids.buckets)
        for (const IdentEntry* e = bucket; e != nullptr; e = e->next)
            if (e->declLine.line != 0) h.entryOf.emplace(e, AddEntry(h, *e, false));
    const ProcMapNode* root = scan.parse.ProcMap[1];
    h.routineCount = root != nullptr && root->entry != nullptr ? CountRoutines(root->firstChild) : 0;
    h.fileNames.clear();
    h.fileNames.push_back(scan.run.inputFile.empty() ? std::string(scan.Params.inputFile.view()) : scan.run.inputFile);
    const int files = std::min<int>(scan.incl.CurrentFileNumber, MaxFileTable);
    for (int n = 1; n <= files; ++n) h.fileNames.push_back(scan.incl.FileTable[n].name);
}

void HtmlRunEnded(Scan& scan) {
    HtmlCapture& h = *scan.hooks.html;
    h.identifierCount = scan.xref.XrefCount;
    h.inBody = false;
}

}  // namespace kaldo
