// The hypertext listings of a batch run: a directory with one page per input file and
// an index page. Page names are fixed from the input list before any file is listed, so
// files may be listed in any order (or at once) and the index still follows the list.
#pragma once

#include <cstddef>
#include <string>
#include <thread>
#include <vector>

#include "scanner/listing/html_capture.h"
#include "scanner/listing/html_page.h"

namespace kaldo {

class HtmlSite {
public:
    HtmlSite(std::string directory, const std::vector<std::string>& inputFiles);
    HtmlSite(const HtmlSite&) = delete;
    HtmlSite& operator=(const HtmlSite&) = delete;
    ~HtmlSite();

    // Makes the directory (and its parents) when it is missing. False with a message.
    // The pages an earlier run left under this run's page names are taken away (they
    // would not match this run's index) and deleted on a thread of their own while the
    // files are listed, as deleting a large file takes a while.
    bool Open(std::string& error);

    // Renders and writes the page of input file `index` from what its run gathered;
    // `errors` marks the file in the index. Pages of different files may be written at
    // the same time. False with a message when the page cannot be written.
    bool WritePage(std::size_t index, const HtmlCapture& capture, bool errors, std::string& error);

    // Threads that render one long page and search its words during the run (1 while
    // files are listed at once).
    void SetRenderThreads(unsigned threads) { renderThreads_ = threads; }
    unsigned RenderThreads() const { return renderThreads_; }

    // The index page, listing every input file in input order.
    bool WriteIndex(std::string& error);

    const std::string& PageName(std::size_t index) const { return rows_[index].href; }
    std::string PagePath(std::size_t index) const;

private:
    std::string directory_;
    std::vector<HtmlIndexRow> rows_;
    unsigned renderThreads_ = 1;
    std::thread deleting_;
    std::vector<char> written_;  // one byte per file, so pages written at once touch distinct memory
};

}  // namespace kaldo
