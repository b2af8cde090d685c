/*
 * Turns captured listing lines into HTML with links, a collapsible procedure map and bar charts.
 * Listing walks the lines and hands a map or chart block to MapTree or Chart, which consume the
 * whole block and tell it where to go on. Text lines, including those inside such blocks, go
 * through Line, which gathers the links into links_buf_ and has AppendLinked write them in column
 * order, with AppendText doing the escaping. Output is only ever appended to the caller's string,
 * so the pieces must be rendered in the order they are to be read.
 */
#include "scanner/listing/html_listing.h"

#include <algorithm>

#include "console/cp437.h"
#include "scanner/listing/html_text.h"

namespace kaldo {

namespace {

constexpr int BarRowHeight = 18;  // one listing line, as the style sheet sets it
constexpr int BarMaxWidth = 240;

// Indexed together with h_.statementCounts: name b labels count b in Chart, so the order here must
// match the order of the counters.
constexpr std::string_view StatementNames[HtmlStatementBars] = {"IF", "FOR", "CASE", "WHILE", "REPEAT", "GOTO"};
constexpr std::string_view UsageNames[HtmlUsageBars] = {"no",       "1 to 5",   "6 to 10",  "11 to 15",
                                                        "16 to 20", "21 to 25", "26 to 30", "31 to 35",
                                                        "36 to 40", "41 to 45", "46 or more"};

}  // namespace

// The loop has no step of its own: each branch moves i on, by one line or by a whole block.
// MapTree and Chart do not know `to` and run to the end of their block, so a `to` inside one would
// have its remaining lines rendered again by the next piece.
void HtmlListingWriter::Listing(std::size_t from, std::size_t to, const std::function<void(std::string_view)>* sink) {
    for (std::size_t i = from; i < to;) {
        const HtmlLine& line = h_.lines[i];
        const HtmlLineExtra* extra = HtmlExtraOf(h_, line);
        if (line.kind == HtmlLineKind::PageBreak) {
            HtmlPut(out_, "</pre><hr class=\"page\"><pre class=\"listing\">");
            ++i;
        } else if (extra != nullptr && extra->mapDepth >= 0) {
            // A div may not stand inside a pre, so the pre is closed around the block and opened
            // again after it.
            HtmlPut(out_, "</pre>");
            i = MapTree(i);
            HtmlPut(out_, "<pre class=\"listing\">");
        } else if (line.chart != HtmlChartKind::None) {
            HtmlPut(out_, "</pre>");
            i = Chart(i);
            HtmlPut(out_, "<pre class=\"listing\">");
        } else {
            Line(i);
            out_.push_back('\n');
            ++i;
        }
        // Tested only between constructs, so a piece can be well over HtmlChunkSize when a map or
        // chart was just added. What is left below the limit stays in out_ for the caller to send.
        if (sink != nullptr && out_.size() >= HtmlChunkSize) {
            (*sink)(out_);
            out_.clear();
        }
    }
}

void HtmlListingWriter::Line(std::size_t i) {
    const HtmlLine& line = h_.lines[i];
    const std::string_view text = std::string_view(h_.text).substr(line.textFrom, line.textLength);
    const HtmlLineExtra* extra = HtmlExtraOf(h_, line);
    // The buffer is a member so that its memory is reused from line to line; it has to be emptied
    // before the first link is added.
    links_buf_.clear();
    if (line.sourceAnchor >= 0) {
        const auto [from, to] = HtmlWordsOf(h_, i);
        for (std::uint32_t w = from; w < to; ++w) {
            const HtmlWordSpan& word = h_.words[w];
            // A declaration links to its entry ("d"); so does a use whose declaration
            // is not in the listing ("u": undeclared, or declared in an unlisted file).
            if (const HtmlHref href = links_.Target(w))
                links_buf_.push_back({word.column, std::size_t{word.column} + word.length, href,
                                      href.kind == HtmlHref::Line ? std::string_view()
                                      : links_.Declares(w)    ? std::string_view("d")
                                                              : std::string_view("u")});
        }
    }
    const auto [refFrom, refTo] = HtmlRefsOf(h_, i);
    for (std::uint32_t r = refFrom; r < refTo; ++r) {
        const HtmlLineRefSpan& ref = h_.lineRefs[r];
        if (const HtmlHref href = links_.LineOfRef(ref))
            links_buf_.push_back({ref.column, std::size_t{ref.column} + ref.length, href, {}});
    }
    if (extra != nullptr && extra->fileNumber >= 0)
        if (const HtmlHref href = links_.FileStart(extra->fileNumber))
            links_buf_.push_back({extra->fileColumn, std::size_t{extra->fileColumn} + extra->fileLength, href, "f"});
    // A map line with an entry of its own links to that declaration; one without falls back to the
    // line given by mapTarget.
    if (extra != nullptr && extra->mapDepth >= 0) {
        const HtmlHref href = extra->mapEntry >= 0 ? links_.DeclarationOf(static_cast<std::size_t>(extra->mapEntry))
                                               : links_.MainLine(extra->mapTarget.line);
        if (href)
            links_buf_.push_back({extra->mapColumn, std::size_t{extra->mapColumn} + extra->mapLength, href, "r"});
    }

    bool close = false;
    // The order of the cases matters: a continued line gets the class but no id, even if it has a
    // sourceAnchor, so that the line's name is not given to a second element.
    if (line.sourceAnchor >= 0 && !line.continued) {
        HtmlPut(out_, "<span id=\"");
        out_.append(links_.LineName(static_cast<std::size_t>(line.sourceAnchor)));
        HtmlPut(out_, "\">");
        close = true;
    } else if (line.continued) {
        HtmlPut(out_, "<span class=\"c\">");
        close = true;
    } else if (extra != nullptr && extra->entry >= 0 && h_.entries[static_cast<std::size_t>(extra->entry)].listed) {
        HtmlPut(out_, "<span class=\"x\" id=\"");
        out_.append(links_.EntryName(static_cast<std::size_t>(extra->entry)));
        HtmlPut(out_, "\">");
        close = true;
    }
    AppendLinked(text);
    if (close) HtmlPut(out_, "</span>");
}

// Writes the plain text between links and the links themselves, with `at` as the first column not
// yet written. For 8 characters with links [2,5), [4,8) and [6,9): columns 0 to 1 are plain, 2 to
// 4 linked, the second link is dropped because 4 < 5, column 5 is plain, and the third is cut to
// [6,8).
void HtmlListingWriter::AppendLinked(std::string_view text) {
    std::sort(links_buf_.begin(), links_buf_.end(), [](const HtmlLink& a, const HtmlLink& b) { return a.from < b.from; });
    std::size_t at = 0;
    for (const HtmlLink& l : links_buf_) {
        // Anchors cannot nest in HTML, so a link that starts inside the last one written is
        // skipped. The test against the size also keeps the substr calls below in range.
        if (l.from < at || l.from >= text.size()) continue;
        const std::size_t to = std::min(l.to, text.size());
        AppendText(text.substr(at, l.from - at));
        if (l.cls.empty()) {
            HtmlPut(out_, "<a href=\"#");
        } else {
            HtmlPut(out_, "<a class=\"");
            out_.append(l.cls);
            HtmlPut(out_, "\" href=\"#");
        }
        links_.AppendName(out_, l.href);
        HtmlPut(out_, "\">");
        AppendText(text.substr(l.from, to - l.from));
        HtmlPut(out_, "</a>");
        at = to;
    }
    AppendText(text.substr(at));
}

// A piece of a line's text (a view into the capture's text); a stand-in for a character
// that code page 437 lacks shows that character.
void HtmlListingWriter::AppendText(std::string_view piece) {
    if (h_.unmapped.empty()) return AppendHtmlText(out_, piece);
    // The offset comes from pointer arithmetic, so the piece must point into h_.text itself; a
    // copy of the text would give a meaningless offset.
    const auto from = static_cast<std::uint32_t>(piece.data() - h_.text.data());
    // Needs unmapped sorted by offset. Pairing the offset with character 0 makes the search stop
    // at an entry lying exactly on the piece's first byte.
    auto it = std::lower_bound(h_.unmapped.begin(), h_.unmapped.end(), std::pair{from, char32_t{0}});
    std::size_t at = 0;
    for (; it != h_.unmapped.end() && it->first < from + piece.size(); ++it) {
        // With a piece starting at offset 100 and an entry at 104, i is 4: bytes 0 to 3 are
        // written, then the character as UTF-8, and the text goes on at byte 5.
        const std::size_t i = it->first - from;
        AppendHtmlText(out_, piece.substr(at, i - at));
        AppendUtf8(out_, it->second);
        at = i + 1;
    }
    AppendHtmlText(out_, piece.substr(at));
}

// Nests by depth with a stack. For depths 0, 1, 2, 1 the first two lines open nodes, the third is
// a leaf, the fourth closes the node of depth 1 before it is written as a leaf, and the loop at
// the end closes depth 0.
std::size_t HtmlListingWriter::MapTree(std::size_t first) {
    HtmlPut(out_, "<div class=\"map\" id=\"map\">");
    std::vector<int> open;  // depths of the nodes whose children follow
    std::size_t i = first;
    for (; MapDepth(i) >= 0; ++i) {
        const int depth = MapDepth(i);
        while (!open.empty() && open.back() >= depth) {
            HtmlPut(out_, "</div></details>");
            open.pop_back();
        }
        // Looking one line ahead decides between node and leaf. MapDepth gives -1 past the last
        // line, so the map's last line is a leaf.
        if (MapDepth(i + 1) > depth) {
            out_.append(depth == 0 ? "<details open><summary>" : "<details><summary>");
            Line(i);
            // The newline separates the lines in the markup, while the style sheet hides the span
            // that holds it.
            HtmlPut(out_, "<span class=\"nl\">\n</span></summary><div class=\"kids\">");
            open.push_back(depth);
        } else {
            HtmlPut(out_, "<div class=\"leaf\">");
            Line(i);
            HtmlPut(out_, "</div>\n");
        }
    }
    while (!open.empty()) {
        HtmlPut(out_, "</div></details>");
        open.pop_back();
    }
    HtmlPut(out_, "</div>");
    return i;
}

std::size_t HtmlListingWriter::Chart(std::size_t first) {
    const HtmlChartKind kind = h_.lines[first].chart;
    const bool statements = kind == HtmlChartKind::Statements;
    const std::uint32_t* counts = statements ? h_.statementCounts : h_.usageCounts;
    const std::size_t bars = statements ? HtmlStatementBars : HtmlUsageBars;
    const std::string_view* names = statements ? StatementNames : UsageNames;
    const std::string_view id = statements ? "statements" : "usage";

    HtmlPut(out_, "<div class=\"chart\" id=\"chart-");
    out_.append(id);
    HtmlPut(out_, "\"><pre class=\"listing\">");
    std::size_t i = first;
    // Stops at a change of kind as well, so two different charts that follow each other directly
    // get a block each.
    for (; i < h_.lines.size() && h_.lines[i].chart == kind; ++i) {
        Line(i);
        out_.push_back('\n');
    }
    HtmlPut(out_, "</pre>");

    std::uint32_t most = 0;
    for (std::size_t b = 0; b < bars; ++b) most = std::max(most, counts[b]);
    const int height = static_cast<int>(bars) * BarRowHeight;
    HtmlPut(out_, "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"bars\" data-chart=\"");
    out_.append(id);
    HtmlPut(out_, "\" width=\"");
    AppendHtmlNumber(out_, BarMaxWidth + 60);
    HtmlPut(out_, "\" height=\"");
    AppendHtmlNumber(out_, static_cast<unsigned long>(height));
    HtmlPut(out_, "\" role=\"img\" aria-label=\"");
    out_.append(statements ? "Structured statements by kind" : "Identifiers by number of references");
    HtmlPut(out_, "\">");
    for (std::size_t b = 0; b < bars; ++b) {
        const std::uint32_t c = counts[b];
        // Scales to the largest count, with at least one pixel for a count that is not zero: with
        // most = 500, 250 gives 120 and 1 gives 1 instead of 0. If all counts are zero, the
        // division is skipped. The 1ul makes the product unsigned long; in 32 bits it would wrap
        // from a count of 17,895,698.
        const unsigned long width =
            most == 0 ? 0 : std::max<unsigned long>(c == 0 ? 0 : 1, 1ul * c * BarMaxWidth / most);
        HtmlPut(out_, "<rect class=\"");
        out_.append(c == 0 ? "bar zero" : "bar");
        HtmlPut(out_, "\" x=\"0\" y=\"");
        // Centres a 12 pixel bar in its 18 pixel row: bar 2 covers 39 to 51 in the row from 36 to
        // 54.
        AppendHtmlNumber(out_, b * BarRowHeight + 3);
        HtmlPut(out_, "\" width=\"");
        AppendHtmlNumber(out_, width);
        HtmlPut(out_, "\" height=\"");
        AppendHtmlNumber(out_, BarRowHeight - 6);
        HtmlPut(out_, "\" data-count=\"");
        AppendHtmlNumber(out_, c);
        HtmlPut(out_, "\"><title>");
        out_.append(names[b]);
        HtmlPut(out_, ": ");
        AppendHtmlNumber(out_, c);
        HtmlPut(out_, "</title></rect><text x=\"");
        // The longest bar ends at 240, so its number starts at 244 and has the remaining 56 pixels
        // of the drawing's width.
        AppendHtmlNumber(out_, width + 4);
        HtmlPut(out_, "\" y=\"");
        AppendHtmlNumber(out_, b * BarRowHeight + 13);
        HtmlPut(out_, "\" font-size=\"11\">");
        AppendHtmlNumber(out_, c);
        HtmlPut(out_, "</text>");
    }
    HtmlPut(out_, "</svg></div>");
    return i;
}

}  // namespace kaldo
