// What the hypertext listing needs from one run, gathered while the run writes its text
// listing: every listing line as written, the identifiers the token scanner saw on each
// source line, the cross-reference entries with their declaration and reference places,
// the procedure map's routines and the code analysis counts. The writer and the scanner
// call the hooks below only when `scan.hooks.html` is set; with it unset the text listing
// costs one null test per line and per identifier.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "params/pstr.h"
#include "scanner/core/source_position.h"
#include "scanner/lexer/listing_line.h"

namespace kaldo {

struct Scan;
struct IdentEntry;
class HtmlWordSearch;
class HtmlPrefault;

// An identifier token on a listing line: its columns in the written line and its place.
struct HtmlWordSpan {
    std::uint16_t column, length;
    SourcePosition at;
    PStr<63> key;  // the identifier's key, upper case
};

// A line reference inside a cross-reference or report line.
struct HtmlLineRefSpan {
    std::uint16_t column, length;
    SourcePosition at;
    std::int32_t entry;    // the cross-reference entry it belongs to, -1 for none
    std::int32_t ordinal;  // which of the entry's references it is; -1 for its declaration
};

// A listed source line: the main-file line number and, inside include files, the line
// number within each include level (so the anchor names the line however deep it is).
struct HtmlSourceAnchor {
    std::uint16_t mainLine = 0;
    std::uint8_t depth = 0;
    std::uint16_t includeLine[MaxIncludeDepth] = {};
    std::int16_t fileNumber = -1;  // the include file whose first listed line this is
};

// An identifier entry as far as the hypertext listing uses it.
struct HtmlEntry {
    PStr<63> key;
    SourcePosition declLine;
    bool listed = false;  // it has a cross-reference entry
    bool remote = false;  // it belongs to another unit: its declaration is in another file
    std::uint8_t fileNumber = 0;  // the include file of its declaration, 0 the main file
    std::uint32_t firstRef = 0, refCount = 0;  // in HtmlCapture::entryRefs
};

enum class HtmlLineKind : std::uint8_t {
    Plain,      // margins, header lines, column headings, footers
    Body,       // a listing line handed to the paging writer
    PageBreak,  // the end of a page
};

enum class HtmlChartKind : std::uint8_t { None, Statements, Usage };
constexpr std::size_t HtmlStatementBars = 6;
constexpr std::size_t HtmlUsageBars = 11;
constexpr std::uint16_t HtmlNoColumn = 0xFFFF;  // an identifier cut by a wrap: not linked

// What a few report lines carry besides their text.
struct HtmlLineExtra {
    std::int32_t entry = -1;                      // a cross-reference entry's first line
    std::int8_t mapDepth = -1;                    // a procedure map line: its depth (0 the root)
    std::uint16_t mapColumn = 0, mapLength = 0;   // the routine's name on it
    SourcePosition mapTarget{};                   // the routine's body
    std::int32_t mapEntry = -1;                   // the routine's entry when it is known
    std::int16_t fileNumber = -1;                 // a file reference line: the file
    std::uint16_t fileColumn = 0, fileLength = 0; // the file's name on it
};

// One line of the listing. Its identifiers are words[wordFrom, next line's wordFrom) and
// its line references lineRefs[refFrom, next line's refFrom).
struct HtmlLine {
    std::uint32_t textFrom = 0;                 // in HtmlCapture::text
    std::uint16_t textLength = 0;
    HtmlLineKind kind = HtmlLineKind::Plain;
    HtmlChartKind chart = HtmlChartKind::None;  // a line of a counted block
    bool continued = false;                     // a later piece of a source line wrapped on the printer
    std::int32_t sourceAnchor = -1;             // a source line (or piece of one): in sourceAnchors
    std::uint32_t wordFrom = 0, refFrom = 0;
    std::int32_t extra = -1;                    // in HtmlCapture::extras
};

// Spreads every bit of a hash over the low bits a power-of-two table uses.
inline std::uint64_t HtmlMixBits(std::uint64_t h) {
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    return h;
}

// Identifier entries by address, to the number of their HtmlEntry: an open-addressing
// table (no node per entry). A std::unordered_map here makes a large file's run 10 %
// longer.
class HtmlEntryIndex {
public:
    void Clear() {
        slots_.clear();
        count_ = 0;
    }
    // Room for `count` entries in all, so that inserting them moves nothing.
    void Reserve(std::size_t count);
    void Insert(const IdentEntry* entry, std::uint32_t index);
    // The number given to the entry, or -1.
    std::int32_t Find(const IdentEntry* entry) const;
    std::size_t size() const { return count_; }

private:
    struct Slot {
        const IdentEntry* entry = nullptr;
        std::uint32_t index = 0;
    };
    std::size_t Home(const IdentEntry* entry) const;
    std::vector<Slot> slots_;
    std::size_t count_ = 0;
};

// Everything gathered for one listing.
struct HtmlCapture {
    std::string text;  // the text of every line, one after the other
    // The characters that code page 437 lacks, by their stand-in's place in text (in order).
    std::vector<std::pair<std::uint32_t, char32_t>> unmapped;
    std::vector<HtmlLine> lines;
    std::vector<HtmlLineExtra> extras;
    std::vector<HtmlWordSpan> words;
    std::vector<HtmlLineRefSpan> lineRefs;
    std::vector<HtmlSourceAnchor> sourceAnchors;
    std::vector<HtmlEntry> entries;
    std::vector<SourcePosition> entryRefs;
    std::uint32_t statementCounts[HtmlStatementBars] = {};
    std::uint32_t usageCounts[HtmlUsageBars] = {};
    bool analysisWritten = false;
    std::uint32_t routineCount = 0;
    std::uint32_t identifierCount = 0;  // identifiers cross referenced
    std::vector<std::string> fileNames;  // the file table: [0] the input file, then the include files

    // Above 1: once the cross-reference begins, the words behind the entries are looked
    // for on this many threads beside the rest of the run (html_words.h). On a large file
    // this saves about 6 % of the run, for some 50 MiB more peak memory.
    unsigned searchThreads = 1;
    std::size_t searchFrom = 10000;  // fewer words are found faster than a thread starts
    std::shared_ptr<HtmlWordSearch> wordSearch;
    // With threads to spare, the large arrays' memory is made ready ahead of their filling
    // by a thread of its own, from the first listed line to the end of the run.
    std::shared_ptr<HtmlPrefault> prefault;

    // --- while the run writes (reset per listing line)
    std::size_t lineWordsFrom = 0;   // words of the source line being built start here
    bool sourcePending = false;      // the next body line is the source line just flushed
    HtmlSourceAnchor pendingAnchor{};
    std::size_t wrapWidth = 0;       // the source line is wrapped on the printer at this width
    std::size_t wrapIndent = 0;      // behind this many spaces
    std::size_t wrapAt = 0;          // the next piece starts at this column of the line
    bool piecesPending = false;      // later pieces of the wrapped line follow
    std::size_t pendingRefsFrom = 0; // line references of the next body line start here
    HtmlLineExtra pendingExtra{};    // for the next body line
    bool extraPending = false;
    std::int32_t currentEntry = -1;  // the cross-reference entry being written
    std::int32_t currentRefs = 0;    // references of it written so far
    HtmlChartKind pendingChart = HtmlChartKind::None;
    int chartLinesLeft = 0;
    bool inBody = false;             // the physical lines of a body line are not kept again
    std::uint8_t lastDepth = 0;      // include depth after the last flushed line
    std::int16_t fileStarting = -1;  // an include file was just opened: its number
    bool tableCollected = false;
    HtmlEntryIndex entryOf;          // live entries collected
};

// The identifiers and the line references of line i, as [from, to) ranges.
inline std::pair<std::uint32_t, std::uint32_t> HtmlWordsOf(const HtmlCapture& h, std::size_t i) {
    const auto to = i + 1 < h.lines.size() ? h.lines[i + 1].wordFrom : static_cast<std::uint32_t>(h.words.size());
    return {h.lines[i].wordFrom, std::max(to, h.lines[i].wordFrom)};
}
inline std::pair<std::uint32_t, std::uint32_t> HtmlRefsOf(const HtmlCapture& h, std::size_t i) {
    const auto to = i + 1 < h.lines.size() ? h.lines[i + 1].refFrom : static_cast<std::uint32_t>(h.lineRefs.size());
    return {h.lines[i].refFrom, std::max(to, h.lines[i].refFrom)};
}
inline const HtmlLineExtra* HtmlExtraOf(const HtmlCapture& h, const HtmlLine& line) {
    return line.extra >= 0 ? &h.extras[static_cast<std::size_t>(line.extra)] : nullptr;
}

// Asks for the whole 2 MB pages of a large array to be given as large pages when first
// touched (far fewer page faults as it fills); a hint the system may ignore.
void AdviseLargePages(const void* data, std::size_t bytes);

// --- hooks, called only when scan.hooks.html is set --------------------------------------

// The token scanner is about to append an identifier (not a reserved word) to the
// listing line: TokenText at the line's current end, IdentKey at CurrentPosition.
void HtmlWord(Scan& scan);
// The source line is about to be written with a prefix of `prefixLength` columns.
void HtmlSourceLine(Scan& scan, std::size_t prefixLength);
// The flush of a source line is over (listed or not).
void HtmlLineFlushed(Scan& scan);
// The paging writer writes the listing line `text` now / has written it.
void HtmlBodyBegin(Scan& scan, std::string_view text);
void HtmlBodyEnd(Scan& scan);
// One physical line of page furniture (not part of a body line).
void HtmlOutputLine(Scan& scan, std::string_view text);
// A page ends.
void HtmlPageBreak(Scan& scan);
// A cross-reference entry starts: its first line is written next.
void HtmlXrefEntry(Scan& scan, const IdentEntry& entry);
// A line reference to `at` is appended at `column` of the line being built: the
// declaration of the entry being listed, or its next reference.
void HtmlLineRef(Scan& scan, std::size_t column, std::size_t length, SourcePosition at, bool declaration);
// The next line is a procedure map line for the routine at `depth` whose name stands at
// `column`.
void HtmlMapLine(Scan& scan, const IdentEntry& routine, int depth, std::size_t column);
// The next line is the file reference line of file `fileNumber`.
void HtmlFileLine(Scan& scan, int fileNumber, std::size_t column, std::size_t length);
// The next lines are the counted block of the code analysis that `kind` names.
void HtmlChart(Scan& scan, HtmlChartKind kind);
// The end of the run begins: the identifiers, the routines and the files are taken from
// the tables while they still exist.
void HtmlCollectTable(Scan& scan);
// The run is over: its totals are kept for the index page.
void HtmlRunEnded(Scan& scan);

}  // namespace kaldo
