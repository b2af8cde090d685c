#include "scanner/listing/html_capture.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <utility>
#include <filesystem>
#include <new>
#include <system_error>

#include "scanner/core/scan.h"
#include "scanner/lexer/token_scanner.h"
#include "scanner/lexer/include_files.h"
#include "scanner/symbols/ident_table.h"
#include "scanner/parser/parser_state.h"
#include "scanner/lexer/listing_line.h"
#include "scanner/listing/cross_reference.h"
#include "scanner/listing/html_words.h"
#include "scanner/listing/page_writer.h"
#include "scanner/lexer/scan_idents.h"

namespace kaldo {

namespace {

std::uint16_t Narrow(std::size_t n) {
    return static_cast<std::uint16_t>(std::min<std::size_t>(n, 0xFFFF));
}

// A new entry with every reference the table holds for it.
std::uint32_t AddEntry(const Scan& scan, HtmlCapture& h, const IdentEntry& e, bool listed) {
    HtmlEntry rec;
    rec.key = e.name;
    rec.declLine = e.declLine;
    rec.listed = listed;
    rec.remote = IsRemote(scan, e);
    rec.fileNumber = e.fileNumber;
    rec.firstRef = static_cast<std::uint32_t>(h.entryRefs.size());
    ForEachReference(scan.ids, e, [&](const RefBlock& b, int i) { h.entryRefs.push_back(b.position[i]); });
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

std::size_t HtmlEntryIndex::Home(const IdentEntry* entry) const {
    const std::uint64_t h = HtmlMixBits(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(entry)));
    return static_cast<std::size_t>(h) & (slots_.size() - 1);
}

void HtmlEntryIndex::Reserve(std::size_t count) {
    std::size_t size = std::max<std::size_t>(64, slots_.size());
    while (size < 2 * count) size *= 2;
    if (size == slots_.size()) return;
    std::vector<Slot> old(size);
    old.swap(slots_);
    count_ = 0;
    for (const Slot& s : old)
        if (s.entry != nullptr) Insert(s.entry, s.index);
}

void HtmlEntryIndex::Insert(const IdentEntry* entry, std::uint32_t index) {
    if (2 * (count_ + 1) > slots_.size()) Reserve(std::max<std::size_t>(32, slots_.size()));
    std::size_t i = Home(entry);
    for (; slots_[i].entry != nullptr && slots_[i].entry != entry; i = (i + 1) & (slots_.size() - 1)) {
    }
    if (slots_[i].entry == nullptr) {
        slots_[i] = {entry, index};
        ++count_;
    }
}

std::int32_t HtmlEntryIndex::Find(const IdentEntry* entry) const {
    if (slots_.empty()) return -1;
    for (std::size_t i = Home(entry); slots_[i].entry != nullptr; i = (i + 1) & (slots_.size() - 1))
        if (slots_[i].entry == entry) return static_cast<std::int32_t>(slots_[i].index);
    return -1;
}

void HtmlWord(Scan& scan) {
    HtmlCapture& h = *scan.hooks.html;
    const std::size_t at = scan.listing.ListingLine.size();
    const std::size_t length = scan.tok.TokenText.size();
    if (length == 0 || at + length > MaxListingLine) return;  // not listed whole
    h.words.push_back({Narrow(at), Narrow(length), scan.tok.CurrentPosition, scan.tok.IdentKey});
}

// Faults in the pages of a few arrays some megabytes ahead of what the run has filled, on
// a thread of its own: fresh memory costs its first writer the clearing of every page,
// which would otherwise fall to the run. The pages' contents are not touched, so a region
// that has meanwhile moved (its array grew past its room) is prefaulted for nothing.
// With the large pages (AdviseLargePages) it saves about 12 % of a large file's run, for
// some 23 MiB of peak memory; either alone saves about 1 %, as each stands in for the
// other.
class HtmlPrefault {
public:
    static constexpr std::size_t Arrays = 5;

    explicit HtmlPrefault(const std::pair<const void*, std::size_t> (&regions)[Arrays]) {
        for (std::size_t k = 0; k < Arrays; ++k) {
            regions_[k].from = PageUp(reinterpret_cast<std::uintptr_t>(regions[k].first));
            regions_[k].to = PageDown(reinterpret_cast<std::uintptr_t>(regions[k].first) + regions[k].second);
            regions_[k].start = reinterpret_cast<std::uintptr_t>(regions[k].first);
            regions_[k].done = regions_[k].from;
        }
        thread_ = std::thread([this] { Run(); });
    }
    HtmlPrefault(const HtmlPrefault&) = delete;
    HtmlPrefault& operator=(const HtmlPrefault&) = delete;
    ~HtmlPrefault() {
        stop_.store(true);
        thread_.join();
    }

    // The bytes of array k filled so far.
    void Filled(std::size_t k, std::size_t bytes) { regions_[k].used.store(bytes, std::memory_order_relaxed); }

private:
    static constexpr std::uintptr_t Page = 4096;
    static constexpr std::size_t Ahead = std::size_t{4} << 20;
    static std::uintptr_t PageUp(std::uintptr_t a) { return (a + Page - 1) & ~(Page - 1); }
    static std::uintptr_t PageDown(std::uintptr_t a) { return a & ~(Page - 1); }

    void Run() {
        while (!stop_.load()) {
            bool worked = false;
            for (Region& r : regions_) {
                const std::uintptr_t want =
                    std::min(r.to, PageDown(r.start + r.used.load(std::memory_order_relaxed) + Ahead));
                if (want <= r.done) continue;
                ::madvise(reinterpret_cast<void*>(r.done), want - r.done, MADV_POPULATE_WRITE);
                r.done = want;
                worked = true;
            }
            if (!worked) std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    }

    struct Region {
        std::uintptr_t start = 0, from = 0, to = 0, done = 0;
        std::atomic<std::size_t> used{0};
    };
    Region regions_[Arrays];
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

void AdviseLargePages(const void* data, std::size_t bytes) {
    constexpr std::uintptr_t Large = std::uintptr_t{1} << 21;
    const auto from = (reinterpret_cast<std::uintptr_t>(data) + Large - 1) & ~(Large - 1);
    const auto to = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(Large - 1);
    if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

namespace {

// Room for what a listing of a source of this size gathers, so the arrays are not copied
// as they grow. Only what is filled is touched, so room for more costs address space
// alone; each array's room is bounded. Growing them instead makes a large file's run
// 10 % longer and its peak memory 28 MiB higher.
void ReserveFor(HtmlCapture& h, std::uintmax_t sourceBytes) {
    constexpr std::uintmax_t Most = std::uintmax_t{1} << 28;
    auto room = [&](std::uintmax_t perByteTimes8, std::size_t itemSize) {
        return static_cast<std::size_t>(std::min(sourceBytes * perByteTimes8 / 8, Most / itemSize));
    };
    // A listing line holds about 40 characters of a source line and half as many again
    // of cross-reference and page furniture.
    h.text.reserve(room(40, 1));
    h.lines.reserve(room(1, sizeof(HtmlLine)));
    h.words.reserve(room(1, sizeof(HtmlWordSpan)));
    h.sourceAnchors.reserve(room(1, sizeof(HtmlSourceAnchor)) / 2);
    h.lineRefs.reserve(room(1, sizeof(HtmlLineRefSpan)));
    // Large pages for the large arrays: far fewer page faults as they fill.
    AdviseLargePages(h.text.data(), h.text.capacity());
    AdviseLargePages(h.lines.data(), h.lines.capacity() * sizeof(HtmlLine));
    AdviseLargePages(h.words.data(), h.words.capacity() * sizeof(HtmlWordSpan));
    AdviseLargePages(h.sourceAnchors.data(), h.sourceAnchors.capacity() * sizeof(HtmlSourceAnchor));
    AdviseLargePages(h.lineRefs.data(), h.lineRefs.capacity() * sizeof(HtmlLineRefSpan));
    // (A small source's arrays fill faster than a thread starts.)
    if (h.searchThreads > 1 && sourceBytes >= 16 * std::uintmax_t{h.searchFrom}) {
        try {
            const std::pair<const void*, std::size_t> regions[HtmlPrefault::Arrays] = {
                {h.text.data(), h.text.capacity()},
                {h.lines.data(), h.lines.capacity() * sizeof(HtmlLine)},
                {h.words.data(), h.words.capacity() * sizeof(HtmlWordSpan)},
                {h.sourceAnchors.data(), h.sourceAnchors.capacity() * sizeof(HtmlSourceAnchor)},
                {h.lineRefs.data(), h.lineRefs.capacity() * sizeof(HtmlLineRefSpan)}};
            h.prefault = std::make_shared<HtmlPrefault>(regions);
        } catch (const std::system_error&) {
            // No thread to be had: the run faults its pages in itself.
        } catch (const std::bad_alloc&) {
        }
    }
}

}  // namespace

void HtmlSourceLine(Scan& scan, std::size_t prefixLength) {
    HtmlCapture& h = *scan.hooks.html;
    if (h.sourceAnchors.empty() && h.sourceAnchors.capacity() == 0) {
        std::error_code ec;
        const std::uintmax_t bytes = std::filesystem::file_size(scan.run.inputPath, ec);
        if (!ec) ReserveFor(h, bytes);
    }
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
    // The printer wraps a long line into pieces (source_listing.cpp): the first W columns,
    // then pieces of W - indent columns behind the indent.
    const auto width = static_cast<std::size_t>(LineWidth(scan));
    const bool wrapped = scan.run.outputKind == OutputKind::Printer && scan.listing.ListingLine.size() > width;
    h.wrapWidth = wrapped ? width : 0;
    h.wrapIndent = prefixLength < width ? prefixLength : 0;
}

namespace {

// Gives the identifiers of the line from lineWordsFrom on that lie in columns [from, to)
// to the piece being written, moved by `shift` columns; one cut by the piece's end is
// not linked. Returns where the next piece's identifiers start.
std::size_t TakePieceWords(HtmlCapture& h, std::size_t from, std::size_t to, std::size_t shift) {
    std::size_t k = h.lineWordsFrom;
    for (; k < h.words.size() && h.words[k].column < to; ++k) {
        HtmlWordSpan& w = h.words[k];
        w.column = w.column >= from && w.column + w.length <= to ? Narrow(w.column - from + shift) : HtmlNoColumn;
    }
    return k;
}

}  // namespace

void HtmlLineFlushed(Scan& scan) {
    HtmlCapture& h = *scan.hooks.html;
    // A line not listed (or no source listing at all): its identifiers go with it.
    h.words.resize(h.lineWordsFrom);
    h.sourcePending = false;
    h.piecesPending = false;
    const std::uint8_t depth = scan.tok.InMainFile ? 0 : scan.incl.IncludeDepth;
    if (depth > h.lastDepth) h.fileStarting = static_cast<std::int16_t>(scan.incl.CurrentFileNumber);
    if (depth < h.lastDepth) h.fileStarting = -1;  // the file ended before a line of it was listed
    h.lastDepth = depth;
}

namespace {

// A line of `kind` with the text given, its identifiers and references starting where
// the pending ones start.
HtmlLine& AddLine(HtmlCapture& h, HtmlLineKind kind, std::string_view text) {
    if (h.lines.capacity() == 0) {
        h.lines.reserve(4096);
        h.text.reserve(1 << 18);
    }
    HtmlLine& line = h.lines.emplace_back();
    line.kind = kind;
    line.textFrom = static_cast<std::uint32_t>(h.text.size());
    line.textLength = Narrow(text.size());
    line.wordFrom = static_cast<std::uint32_t>(h.lineWordsFrom);
    line.refFrom = static_cast<std::uint32_t>(h.pendingRefsFrom);
    h.text.append(text.substr(0, line.textLength));
    if (h.prefault) {
        HtmlPrefault& p = *h.prefault;
        p.Filled(0, h.text.size());
        p.Filled(1, h.lines.size() * sizeof(HtmlLine));
        p.Filled(2, h.words.size() * sizeof(HtmlWordSpan));
        p.Filled(3, h.sourceAnchors.size() * sizeof(HtmlSourceAnchor));
        p.Filled(4, h.lineRefs.size() * sizeof(HtmlLineRefSpan));
    }
    return line;
}

}  // namespace

// The characters that the line's stand-ins for characters missing from code page 437 stand
// for: those the writer has yet to put back, in order.
void NoteUnmapped(const Scan& scan, HtmlCapture& h, const HtmlLine& line) {
    const ListingState& l = scan.listing;
    std::size_t k = l.unmappedNext;
    for (std::size_t i = 0; i < line.textLength && k < l.unmappedCount; ++i)
        if (h.text[line.textFrom + i] == Unmapped)
            h.unmapped.emplace_back(static_cast<std::uint32_t>(line.textFrom + i), l.unmapped[k++]);
}

void HtmlBodyBegin(Scan& scan, std::string_view text) {
    HtmlCapture& h = *scan.hooks.html;
    HtmlLine& line = AddLine(h, HtmlLineKind::Body, text);
    if (scan.listing.unmappedNext < scan.listing.unmappedCount) NoteUnmapped(scan, h, line);
    if (h.sourcePending) {
        line.sourceAnchor = static_cast<std::int32_t>(h.sourceAnchors.size());
        h.sourceAnchors.push_back(h.pendingAnchor);
        if (h.pendingAnchor.fileNumber >= 0) h.fileStarting = -1;
        if (h.wrapWidth > 0) {
            h.lineWordsFrom = TakePieceWords(h, 0, h.wrapWidth, 0);
            h.wrapAt = h.wrapWidth;
            h.piecesPending = true;
        } else {
            h.lineWordsFrom = h.words.size();
        }
        h.sourcePending = false;
    } else if (h.piecesPending) {
        line.sourceAnchor = static_cast<std::int32_t>(h.sourceAnchors.size()) - 1;
        line.continued = true;
        const std::size_t step = h.wrapWidth - h.wrapIndent;
        h.lineWordsFrom = TakePieceWords(h, h.wrapAt, h.wrapAt + step, h.wrapIndent);
        h.wrapAt += step;
    }
    h.pendingRefsFrom = h.lineRefs.size();
    if (h.extraPending) {
        line.extra = static_cast<std::int32_t>(h.extras.size());
        h.extras.push_back(h.pendingExtra);
        h.pendingExtra = HtmlLineExtra{};
        h.extraPending = false;
    }
    if (h.chartLinesLeft > 0) {
        line.chart = h.pendingChart;
        --h.chartLinesLeft;
    }
    h.inBody = true;
}

void HtmlBodyEnd(Scan& scan) { scan.hooks.html->inBody = false; }

void HtmlOutputLine(Scan& scan, std::string_view text) {
    HtmlCapture& h = *scan.hooks.html;
    if (h.inBody || text == "\f") return;
    const HtmlLine& line = AddLine(h, HtmlLineKind::Plain, text);
    if (scan.listing.unmappedNext < scan.listing.unmappedCount) NoteUnmapped(scan, h, line);
}

void HtmlPageBreak(Scan& scan) { AddLine(*scan.hooks.html, HtmlLineKind::PageBreak, {}); }

void HtmlXrefEntry(Scan& scan, const IdentEntry& entry) {
    HtmlCapture& h = *scan.hooks.html;
    // The end of the run's cross-reference: every source line is listed, so the words
    // can be searched for while the reports are written.
    if (h.searchThreads > 1 && h.words.size() >= h.searchFrom && h.tableCollected && !h.wordSearch &&
        !h.sourcePending && !h.piecesPending && h.lineWordsFrom == h.words.size()) {
        try {
            h.wordSearch = std::make_shared<HtmlWordSearch>(h, h.searchThreads);
        } catch (const std::bad_alloc&) {
            // No memory for the copies: the page finds its words after the run.
        }
    }
    const std::int32_t found = h.entryOf.Find(&entry);
    std::uint32_t index;
    if (found >= 0) {
        index = static_cast<std::uint32_t>(found);
        h.entries[index].listed = true;
        h.entries[index].declLine = entry.declLine;
    } else {
        index = AddEntry(scan, h, entry, true);
    }
    h.pendingExtra.entry = static_cast<std::int32_t>(index);
    h.extraPending = true;
    h.currentEntry = h.pendingExtra.entry;
    h.currentRefs = 0;
    h.pendingRefsFrom = h.lineRefs.size();
}

void HtmlLineRef(Scan& scan, std::size_t column, std::size_t length, SourcePosition at, bool declaration) {
    HtmlCapture& h = *scan.hooks.html;
    h.lineRefs.push_back({Narrow(column), Narrow(length), at, h.currentEntry, declaration ? -1 : h.currentRefs++});
}

void HtmlMapLine(Scan& scan, const IdentEntry& routine, int depth, std::size_t column) {
    HtmlCapture& h = *scan.hooks.html;
    HtmlLineExtra& x = h.pendingExtra;
    x.mapDepth = static_cast<std::int8_t>(std::clamp(depth, 0, 100));
    x.mapColumn = Narrow(column);
    x.mapLength = Narrow(routine.name.size());
    x.mapTarget = routine.declLine;
    x.mapEntry = h.entryOf.Find(&routine);
    h.extraPending = true;
}

void HtmlFileLine(Scan& scan, int fileNumber, std::size_t column, std::size_t length) {
    HtmlCapture& h = *scan.hooks.html;
    h.pendingExtra.fileNumber = static_cast<std::int16_t>(fileNumber);
    h.pendingExtra.fileColumn = Narrow(column);
    h.pendingExtra.fileLength = Narrow(length);
    h.extraPending = true;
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
    h.entryOf.Clear();
    // The chains first, then the entries in chain order.
    OrderNames(scan);
    std::vector<const IdentEntry*> chained;
    for (std::size_t b = 0; b < BucketCount; ++b)
        ForEachInChain(scan.ids, b, [&](const IdentEntry& e) {
            if (e.declLine.line != 0) chained.push_back(&e);
        });
    h.entries.reserve(h.entries.size() + chained.size());
    h.entryOf.Reserve(chained.size());
    for (const IdentEntry* e : chained) h.entryOf.Insert(e, AddEntry(scan, h, *e, false));
    const ProcMapNode* root = scan.parse.ProcMap[1];
    h.routineCount = root != nullptr && root->entry != nullptr ? CountRoutines(root->firstChild) : 0;
    h.fileNames.clear();
    h.fileNames.push_back(scan.run.inputFile.empty() ? std::string(scan.Params.inputFile.view()) : scan.run.inputFile);
    const int files = std::min<int>(scan.incl.CurrentFileNumber, MaxFileTable);
    for (int n = 1; n <= files; ++n) h.fileNames.push_back(scan.incl.FileTable[n].name);
}

void HtmlRunEnded(Scan& scan) {
    HtmlCapture& h = *scan.hooks.html;
    h.prefault.reset();
    h.identifierCount = scan.xref.XrefCount;
    h.inBody = false;
}

}  // namespace kaldo
