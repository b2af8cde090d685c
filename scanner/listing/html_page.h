// The hypertext listing: one static page per listing, made from what a run gathered
// (html_capture.h), and the writing of a page's file. Pages are self-contained: inline
// style and inline SVG, no scripts, nothing loaded from elsewhere.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console/file_io.h"
#include "scanner/listing/html_capture.h"
#include "scanner/listing/html_index.h"
#include "scanner/listing/html_text.h"

namespace kaldo {

struct HtmlPageInfo {
    std::string title;                    // the input file as named on the command line
    std::string indexHref = "index.html"; // empty: no link to an index
    // A page handed to a sink in pieces is rendered by up to `threads` threads when it
    // has at least `atOnceFrom` identifiers, `pieceLines` listing lines a piece.
    unsigned threads = 1;
    std::size_t atOnceFrom = 100000;
    std::size_t pieceLines = 16384;
};

// The page of one listing, in UTF-8.
std::string RenderHtmlPage(const HtmlCapture& capture, const HtmlPageInfo& info);
// The same page handed out in pieces of some tens of kilobytes, in order.
void RenderHtmlPage(const HtmlCapture& capture, const HtmlPageInfo& info,
                    const std::function<void(std::string_view)>& sink);

// A file written whole or not at all: the text goes to a temporary file in the same
// directory, renamed into place by Commit. A writer that is not committed removes it.
class HtmlFileWriter {
public:
    HtmlFileWriter() = default;
    HtmlFileWriter(const HtmlFileWriter&) = delete;
    HtmlFileWriter& operator=(const HtmlFileWriter&) = delete;
    ~HtmlFileWriter();

    bool Open(const std::string& path, std::string& error);
    void Write(std::string_view text);
    bool Commit(std::string& error);

private:
    std::string path_;
    ReplacementFile file_;
    bool failed_ = false;
};

// Writes a file whole through HtmlFileWriter. False with a message when it cannot.
bool WriteHtmlFile(const std::string& path, std::string_view text, std::string& error);

}  // namespace kaldo
