/*
 * Builds a complete page around the listing and writes pages to disk. RenderPage serves both forms
 * of RenderHtmlPage: without a sink the page collects in one string, with one it leaves in pieces
 * and the string holds just what is not yet sent. HtmlFileWriter is used in the order Open, Write,
 * Commit, and a failed write shows up as the result of Commit.
 */
#include "scanner/listing/html_page.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "scanner/listing/html_links.h"
#include "scanner/listing/html_listing.h"
#include "scanner/listing/html_listing_threads.h"
#include "scanner/listing/html_style.h"
#include "scanner/listing/html_text.h"

namespace kaldo {

namespace {

void RenderPage(const HtmlCapture& capture, const HtmlPageInfo& info, std::string& out,
                const std::function<void(std::string_view)>* sink) {
    AppendHtmlHead(out, info.title);
    HtmlPut(out, "<body>\n<header>");
    HtmlPut(out, "<h1>");
    AppendHtmlText(out, info.title);
    HtmlPut(out, "</h1>");
    if (!info.indexHref.empty()) {
        HtmlPut(out, "<a href=\"");
        AppendHtmlText(out, info.indexHref);
        HtmlPut(out, "\">Index</a>");
    }
    // The link is offered only if some line belongs to the map, as MapTree writes the element it
    // points to.
    if (std::any_of(capture.extras.begin(), capture.extras.end(), [](const HtmlLineExtra& x) { return x.mapDepth >= 0; }))
        HtmlPut(out, "<a href=\"#map\">Map</a>");
    if (capture.analysisWritten) HtmlPut(out, "<a href=\"#chart-statements\">Analysis</a>");
    HtmlPut(out, "<a href=\"#legend\">Legend</a></header>\n<main>");
    HtmlPut(out, "<pre class=\"listing\">");
    // Rendering at once needs a sink, as the pieces go straight to it and not into `out`.
    const bool atOnce = sink != nullptr && info.threads > 1 && capture.words.size() >= info.atOnceFrom;
    const HtmlLinks links(capture, atOnce ? info.threads : 1);
    // When not rendering at once, the piece size is the whole listing, which gives one piece and
    // so one thread below. A listing too short for two pieces ends up on the same path.
    const std::vector<std::size_t> bounds = HtmlPieceBoundaries(capture, atOnce ? info.pieceLines : capture.lines.size());
    const auto threads = static_cast<unsigned>(std::min<std::size_t>(info.threads, bounds.size() - 1));
    if (atOnce && threads > 1) {
        (*sink)(out);
        // The head has to reach the sink before the first piece, and is cleared so that the last
        // call does not send it again.
        out.clear();
        RenderHtmlListingAtOnce(capture, links, bounds, threads, *sink);
    } else {
        HtmlListingWriter(capture, links, out).Listing(0, capture.lines.size(), sink);
    }
    HtmlPut(out, "</pre>");
    AppendHtmlLegend(out);
    HtmlPut(out, "</main>\n</body>\n</html>\n");
    if (sink != nullptr) (*sink)(out);
}

}  // namespace

std::string RenderHtmlPage(const HtmlCapture& capture, const HtmlPageInfo& info) {
    std::string out;
    // An estimate to save regrowing: 1,000,000 bytes of text with 100,000 words reserve 4,408,192
    // bytes.
    out.reserve(capture.text.size() * 2 + capture.words.size() * 24 + 8192);
    RenderPage(capture, info, out, nullptr);
    return out;
}

void RenderHtmlPage(const HtmlCapture& capture, const HtmlPageInfo& info,
                    const std::function<void(std::string_view)>& sink) {
    std::string out;
    // The extra 4096 leave room for the line that takes the text past the chunk size.
    out.reserve(HtmlChunkSize + 4096);
    RenderPage(capture, info, out, &sink);
}

HtmlFileWriter::~HtmlFileWriter() = default;

bool HtmlFileWriter::Open(const std::string& path, std::string& error) {
    path_ = path;
    failed_ = false;
    if (file_.Create(path)) return true;
    error = path + ": " + std::strerror(file_.error());
    return false;
}

// After the first failure further text is dropped, so callers need not check each write.
void HtmlFileWriter::Write(std::string_view text) {
    if (!failed_ && !file_.Write(text.data(), text.size())) failed_ = true;
}

// The file is put in place only if every write succeeded; otherwise the message comes from the
// error file_ holds.
bool HtmlFileWriter::Commit(std::string& error) {
    ReplacementFile::Finish finish;
    finish.mode = 0644;
    finish.sync = false;  // pages are made again from their sources: no flush to disk per page
    if (!failed_ && file_.Commit(finish)) return true;
    error = path_ + ": " + std::strerror(file_.error());
    return false;
}

bool WriteHtmlFile(const std::string& path, std::string_view text, std::string& error) {
    HtmlFileWriter file;
    if (!file.Open(path, error)) return false;
    file.Write(text);
    return file.Commit(error);
}

}  // namespace kaldo
