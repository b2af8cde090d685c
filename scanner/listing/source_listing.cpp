/*
 * Turns each flushed source line into a listing line. ListSourceLine has ListLine put the prefix
 * in front (numbers, levels, block diagram), add the active-routine comment and pass the result to
 * the paging writer, wrapped where the printer is too narrow. It then clears the line buffers,
 * opens a pending include file and moves the counters on. The steps share scan.listing, so their
 * order counts: the prefix shows the counters before they advance, and drawing the diagram uses up
 * the line's block marks.
 */
#include "scanner/listing/source_listing.h"

#include <algorithm>
#include <cstring>

#include "scanner/core/scan.h"
#include "scanner/core/status_window.h"
#include "scanner/lexer/include_files.h"
#include "scanner/lexer/listing_line.h"
#include "scanner/lexer/token_scanner.h"
#include "scanner/listing/html_capture.h"
#include "scanner/listing/page_writer.h"
#include "scanner/parser/parser_state.h"

namespace kaldo {

namespace {

constexpr int MaxLevel = 15;
constexpr int FreeMemoryEvery = 16;

// Keeps a level usable as an index into the per-level tables: 17 counts as 15, a negative level as
// 0.
int LevelOf(int level) {
    return std::clamp(level, 0, MaxLevel);
}

// Whether a block opened (or closed) at some depth on this line.
bool AnyMark(const bool (&marks)[DiagramColumns + 2]) {
    // The ten flags are read as one 8-byte and one 2-byte number, which tests them without a loop.
    // memcpy avoids the alignment and aliasing rules a pointer cast would break; the assertion
    // guards the split if DiagramColumns changes.
    static_assert(sizeof marks == 10);
    std::uint64_t low;
    std::uint16_t high;
    std::memcpy(&low, marks, 8);
    std::memcpy(&high, marks + 8, 2);
    return (low | high) != 0;
}

// What a diagram column shows before it is drawn.
enum class Mark : std::uint8_t { Blank, Open, Ends, Begins, Both, Run, Head };

char AsciiMark(Mark m, int column) {
    switch (m) {
        case Mark::Open:
            return static_cast<char>('0' + column);
        case Mark::Ends:
        case Mark::Begins:
        case Mark::Both:
            return '+';
        case Mark::Run:
            return '-';
        case Mark::Head:
            return '>';
        default:
            return ' ';
    }
}

// firstMark separates the leftmost begin or end on the line from those to its right, which take
// the other shapes. Open, Run and Head do not depend on it.
char GraphicMark(Mark m, bool firstMark) {
    switch (m) {
        case Mark::Open:
            return Diagram::Vertical;
        case Mark::Ends:
            return firstMark ? Diagram::Ends : Diagram::MoreEnds;
        case Mark::Begins:
            return firstMark ? Diagram::Begins : Diagram::MoreBegins;
        case Mark::Both:
            return firstMark ? Diagram::EndsBegins : Diagram::MoreBoth;
        case Mark::Run:
            return Diagram::Run;
        case Mark::Head:
            return Diagram::Arrow;
        default:
            return ' ';
    }
}

// The wrapped pieces of a printer line: the first W characters, then pieces of the rest
// each behind `indent` spaces, the last one as long as what remains.
struct Piece {
    std::size_t from, to;  // characters of the line
    bool continued;        // behind the indent
};

void WriteWrapped(Scan& scan, std::size_t prefixLength) {
    ListingState& l = scan.listing;
    const ListingText line = l.ListingLine;
    // These are copies because emit refills both overprint lines in scan.listing for each piece,
    // so that they match the text being written.
    const OverprintText over1 = l.EmboldLine1, over2 = l.EmboldLine2;
    const std::size_t width = static_cast<std::size_t>(LineWidth(scan));
    // An indent as wide as the page would leave no room for text: the pieces then start
    // at the margin.
    const std::size_t indent = prefixLength < width ? prefixLength : 0;

    auto emit = [&](Piece p) {
        ListingText text;
        text.clear();
        if (p.continued) text.padTo(indent);
        text.append(line.view().substr(p.from, p.to - p.from));
        for (auto [target, source] : {std::pair{&l.EmboldLine1, &over1}, std::pair{&l.EmboldLine2, &over2}}) {
            target->clear();
            // An overprint line that ends before this piece stays empty; substr would throw for a
            // start past its end.
            if (p.from >= source->size()) continue;
            if (p.continued) target->padTo(indent);
            target->append(source->view().substr(p.from, p.to - p.from));
        }
        WriteListingLine(scan, text.view());
    };

    const std::size_t n = line.size();
    emit({0, width, false});
    std::size_t at = width;
    const std::size_t step = width - indent;
    // With width 80, a prefix of 20 and a line of 200, the pieces are 0 to 80, 80 to 140 and 140
    // to 200: the last 60 characters just fit behind the indent and leave the loop. The step is at
    // least 1 because the indent is smaller than the width, so the loop ends.
    while (indent + (n - at) > width) {
        emit({at, at + step, true});
        at += step;
    }
    if (at < n) emit({at, n, true});
}

// Moves reading to the include file that a directive on this line asked for.
void SwitchToPendingInclude(Scan& scan) {
    if (scan.incl.IncludePending) OpenPendingInclude(scan);
}

void AdvanceCounters(Scan& scan) {
    ListingState& l = scan.listing;
    // An unseen screen skips the status display, but the counters below still move.
    const bool shown = !scan.hooks.screenUnseen;
    PStr<8> number{};
    if (scan.tok.InMainFile) {
        ++l.MainLineNumber;
        if (shown) {
            AppendJustified(number, l.MainLineNumber, 4);
            StatusText(scan, 4, 5, number.view(), StatusKind::Progress);
        }
    } else {
        const int depth = std::clamp<int>(scan.incl.IncludeDepth, 0, MaxIncludeDepth);
        ++l.IncludeLineNumber[depth];
        if (shown) {
            AppendJustified(number, l.IncludeLineNumber[depth], 4);
            StatusText(scan, 4, 6, number.view(), StatusKind::Progress);
        }
    }
    ++l.LevelLineNumber[LevelOf(l.LineLexicalLevel)];
    ++l.ListedLineCount;
    // True when the count is 1, 17, 33 and so on.
    if (shown && l.ListedLineCount % FreeMemoryEvery == 1) ShowFreeMemory(scan);
}

}  // namespace

// Writes exactly DiagramWidth characters to `to`, without a terminator, and returns that number.
// It also stores the new open depth and clears the line's marks, so a second call for the same
// line would show the open depths without their begins and ends.
std::size_t PutBlockDiagram(Scan& scan, char* to) {
    ListingState& l = scan.listing;
    constexpr int Deepest = DiagramColumns;  // 8
    const bool graphic = scan.Params.blockDiagramming == BlockDiagramMode::Graphic;
    if (!AnyMark(l.BlockOpened) && !AnyMark(l.BlockClosed)) {
        // Most lines: nothing began or ended, so the open depths and then blanks.
        const int depth = std::min<int>(l.DiagramDepth, Deepest);
        l.DiagramDepth = static_cast<std::uint8_t>(depth);
        static_assert(DiagramWidth == 9);
        std::memcpy(to, "         ", DiagramWidth);
        for (int c = 1; c <= depth; ++c) to[c - 1] = graphic ? GraphicMark(Mark::Open, true) : AsciiMark(Mark::Open, c);
        return DiagramWidth;
    }
    PStr<DiagramWidth> out{};
    Mark marks[DiagramWidth + 1] = {};  // columns 1..9
    int column = 0;
    auto put = [&](Mark m) {
        if (column < static_cast<int>(DiagramWidth)) marks[++column] = m;
    };
    // The upper bound makes the loops that count upwards stop after column 8, even if the flag at
    // index 9 is set.
    auto closed = [&](int d) { return d >= 1 && d <= Deepest && l.BlockClosed[d]; };
    auto opened = [&](int d) { return d >= 1 && d <= Deepest && l.BlockOpened[d]; };

    // In ASCII mode, with depth 2 open and block 2 closing, depth drops to 1 and the line shows
    // "1+------>"; the next unmarked line shows a lone 1. With depth 1 open and block 2 opening
    // the picture is the same, but depth 2 is stored and the next line starts with 12.
    int depth = std::min<int>(l.DiagramDepth, Deepest);
    while (depth > 0 && closed(depth)) --depth;  // closed on this line: no longer open
    int j = depth;
    for (int d = 1; d <= j; ++d) put(Mark::Open);
    ++j;
    bool marked = false;
    const int firstClosed = j;
    while (closed(j)) {
        put(Mark::Ends);
        marked = true;
        ++j;
    }
    while (opened(depth + 1)) ++depth;
    // A depth that ended here and is open again after the line ends and begins at once.
    for (int d = firstClosed; d < j && d <= depth; ++d) marks[d] = Mark::Both;
    if (depth >= j) {
        for (int d = j; d <= depth; ++d) put(Mark::Begins);
        marked = true;
        j = depth + 1;
    }
    if (marked) {
        for (int d = j; d <= Deepest; ++d) put(Mark::Run);
        put(Mark::Head);
    } else {
        // Reached when the flags that are set do not adjoin the open depths: nothing is drawn for
        // them, but they are cleared below all the same.
        for (int d = j; d <= static_cast<int>(DiagramWidth); ++d) put(Mark::Blank);
    }

    l.DiagramDepth = static_cast<std::uint8_t>(depth);
    std::fill(std::begin(l.BlockOpened), std::end(l.BlockOpened), false);
    std::fill(std::begin(l.BlockClosed), std::end(l.BlockClosed), false);

    bool firstMark = true;
    for (int c = 1; c <= column; ++c) {
        const Mark m = marks[c];
        out.push_back(graphic ? GraphicMark(m, firstMark) : AsciiMark(m, c));
        if (m == Mark::Ends || m == Mark::Begins || m == Mark::Both) firstMark = false;
    }
    std::memcpy(to, out.s, DiagramWidth);
    return out.size();
}

// Calling this moves the diagram's state on just as PutBlockDiagram does.
PStr<DiagramWidth> BlockDiagram(Scan& scan) {
    PStr<DiagramWidth> out{};
    out.len = static_cast<std::uint8_t>(PutBlockDiagram(scan, out.s));
    return out;
}

// Writes the columns straight into the buffer and sets the length at the end, so the assertions
// below are what guarantees the room. Relative numbers with the other columns on take 5 + 5 + 3 +
// 4 + 9 = 26 characters while the numbers fit their fields.
PStr<MaxPrefix> ListingPrefix(Scan& scan) {
    const ParamBlock& p = scan.Params;
    const ListingState& l = scan.listing;
    // The widest prefix: two line numbers, a lexical level, a block level and the diagram.
    static_assert(MaxPrefix >= 6 + 6 + 4 + 5 + DiagramWidth);
    static_assert(MaxPrefix >= 6 + 6 + 4 + 8);  // the block level's number may write 8 bytes
    PStr<MaxPrefix> prefix{};
    char* at = prefix.s;
    auto blanks = [&at](std::size_t n) {
        std::memset(at, ' ', n);
        at += n;
    };
    if (p.lineNumbers != LineNumberMode::Off) {
        at = PutJustified(at, l.MainLineNumber, 4);
        *at++ = ' ';
        if (p.lineNumbers == LineNumberMode::Relative) {
            const int depth = scan.incl.IncludeDepth;
            if (depth > 0 && depth <= MaxIncludeDepth && l.IncludeLineNumber[depth] != 0)
                at = PutJustified(at, l.IncludeLineNumber[depth], 4);
            else
                blanks(4);
            *at++ = ' ';
        } else if (p.lineNumbers == LineNumberMode::Procedural) {
            // Below level 2 the field is left blank but keeps its width, so the columns after it
            // stay in line.
            if (l.LineLexicalLevel < 2)
                blanks(4);
            else
                at = PutJustified(at, l.LevelLineNumber[LevelOf(l.LineLexicalLevel)], 4);
            *at++ = ' ';
        }
    }
    if (p.lexicalLevels == OnOff::On) {
        at = PutJustified(at, l.LineLexicalLevel, 2);
        *at++ = ' ';
    }
    if (p.blockLevels == OnOff::On) {
        // Ifc wins when both flags are set. Either word and its blank take four characters, as a
        // two-digit level and its two blanks do.
        if (scan.parse.InInterface || scan.parse.InDeclarations) {
            std::memcpy(at, scan.parse.InInterface ? "Ifc" : "Dcl", 3);
            at += 3;
        } else {
            at = PutJustified(at, l.LineBlockLevel, 2);
            *at++ = ' ';
        }
        *at++ = ' ';
    }
    if (p.blockDiagramming != BlockDiagramMode::Off) {
        at += PutBlockDiagram(scan, at);  // written where it goes
    }
    prefix.len = static_cast<std::uint8_t>(at - prefix.s);
    return prefix;
}

namespace {

// Lists the flushed line: its prefix, the active-routine comment, then the write.
void ListLine(Scan& scan) {
    const ParamBlock& p = scan.Params;
    ListingState& l = scan.listing;
    const bool active = p.activeProcedures == OnOff::On;
    const bool listed = scan.tok.InMainFile || scan.incl.ListIncludeLines;
    // A sink gets the bare source text, without prefix or active-routine comment, and neither the
    // HTML hook nor the paging writer sees the line.
    if (l.lineSink) {
        ListingPrefix(scan);  // keeps the block diagram's state moving
        if (listed) l.lineSink(l.ListingLine.view());
        return;
    }
    // Padding comes before the prefix, so activeColumn counts in the source text: with column 60 a
    // 45-character line gets 15 blanks. A longer line has the comment right behind its text.
    if (active && p.activeColumn > l.ListingLine.size())
        l.ListingLine.padTo(p.activeColumn);

    const PStr<MaxPrefix> prefix = ListingPrefix(scan);
    if (!prefix.empty()) {
        l.ListingLine.prepend(prefix.view());
        // The overprint lines move right by the prefix's width, or they would no longer fall on
        // the characters they repeat.
        if (!l.EmboldLine1.empty() || !l.EmboldLine2.empty()) {
            PStr<MaxPrefix> blank{};
            blank.padTo(prefix.size());
            l.EmboldLine1.prepend(blank.view());
            l.EmboldLine2.prepend(blank.view());
        }
    }

    if (active) {
        const IdentEntry* owner = scan.parse.ScopeOwner[LevelOf(l.LineLexicalLevel)];
        l.ListingLine.append("{ ");
        l.ListingLine.append(owner ? owner->name.view() : std::string_view("Unknown"));
        l.ListingLine.append(" }");
    }

    // Include lines that are not listed come this far too: the HTML hook receives them, and
    // building their prefix has kept the block diagram in step.
    if (scan.hooks.html) HtmlSourceLine(scan, prefix.size());
    if (!listed) return;
    const auto width = static_cast<std::size_t>(LineWidth(scan));
    // Only the printer wraps; a line for a file goes out whole even when it is longer than
    // LineWidth.
    if (scan.run.outputKind != OutputKind::Printer || l.ListingLine.size() <= width)
        WriteListingLine(scan, l.ListingLine.view());
    else
        WriteWrapped(scan, prefix.size());
}

}  // namespace

void ListSourceLine(Scan& scan) {
    ListingState& l = scan.listing;
    if (scan.Params.sourceListing != SourceListingMode::Off) ListLine(scan);
    // The buffers are emptied even with the source listing off, so the next line does not start
    // with this one's text.
    l.ListingLine.clear();
    l.EmboldLine1.clear();
    l.EmboldLine2.clear();
    l.unmappedCount = l.unmappedNext = 0;
    // The directive's own line has been listed with its own file's numbers by now; the counters
    // then advance for whichever file is current after the switch.
    SwitchToPendingInclude(scan);
    AdvanceCounters(scan);
    if (scan.hooks.html) HtmlLineFlushed(scan);
}

void SourceListingSink::FlushLine(Scan& scan) { ListSourceLine(scan); }

// The qualifier picks the free function; without it this member would call itself.
void SourceListingSink::HtmlWord(Scan& scan) { kaldo::HtmlWord(scan); }

}  // namespace kaldo
