// The index page of a batch run's hypertext listings, and the page names it links.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kaldo {

// One row of the index page.
struct HtmlIndexRow {
    std::string file;  // the input file as named
    std::string href;  // its page, relative to the index; empty when none was written
    std::uint32_t routines = 0, identifiers = 0;
    bool errors = false;  // the run reported a set-up or source error
};

std::string RenderHtmlIndex(const std::vector<HtmlIndexRow>& rows);

// The page's file name for an input file: its last path component with the extension
// replaced by ".html", made safe for a URL and a file system; `taken` holds the names
// already given (compared case-insensitively) and receives the new one.
std::string HtmlPageName(std::string_view inputFile, std::vector<std::string>& taken);

}  // namespace kaldo
