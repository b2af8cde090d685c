// The listing part of a hypertext page: every line of the text listing with its links,
// the procedure map as a tree and the code analysis with its bar charts.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "scanner/listing/html_capture.h"
#include "scanner/listing/html_links.h"

namespace kaldo {

constexpr std::size_t HtmlChunkSize = 1 << 16;  // a page goes out in pieces of about this size

// A link on a listing line: columns [from, to) of its text.
struct HtmlLink {
    std::size_t from, to;
    HtmlHref href;
    std::string_view cls;  // empty for the common links (uses, references)
};

// Appends the listing's lines, as HTML with their links, to `out`.
class HtmlListingWriter {
public:
    HtmlListingWriter(const HtmlCapture& h, const HtmlLinks& links, std::string& out) : h_(h), links_(links), out_(out) {}

    // Lines [from, to) of the listing, inside an open <pre>. `to` must be a place where a
    // construct ends (see HtmlPieceBoundaries). With a sink, the text goes out in pieces.
    void Listing(std::size_t from, std::size_t to, const std::function<void(std::string_view)>* sink);

    // Whether line i starts a construct of its own (not a later line of the map or of a
    // chart), so the listing may be cut before it.
    static bool StartsConstruct(const HtmlCapture& h, std::size_t i) {
        if (i == 0 || i >= h.lines.size()) return true;
        const HtmlLineExtra* prev = HtmlExtraOf(h, h.lines[i - 1]);
        const HtmlLineExtra* here = HtmlExtraOf(h, h.lines[i]);
        if (prev != nullptr && here != nullptr && prev->mapDepth >= 0 && here->mapDepth >= 0) return false;
        return h.lines[i].chart == HtmlChartKind::None || h.lines[i - 1].chart != h.lines[i].chart;
    }

private:
    int MapDepth(std::size_t i) const {
        if (i >= h_.lines.size()) return -1;
        const HtmlLineExtra* extra = HtmlExtraOf(h_, h_.lines[i]);
        return extra != nullptr ? extra->mapDepth : -1;
    }

    // The text of line i with its links, inside its anchor when it has one.
    void Line(std::size_t i);

    // The text with its links (sorted by column; overlapping ones and ones past the text
    // are left out).
    void AppendLinked(std::string_view text);
    void AppendText(std::string_view piece);

    // The procedure map's lines from `first` on as a tree of collapsible nodes; returns
    // the line after them.
    std::size_t MapTree(std::size_t first);

    // A counted block of the code analysis with its bar chart beside it.
    std::size_t Chart(std::size_t first);

    const HtmlCapture& h_;
    const HtmlLinks& links_;
    std::string& out_;
    std::vector<HtmlLink> links_buf_;
};

}  // namespace kaldo
