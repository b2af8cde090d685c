// Runs whole scans of small Pascal sources with and without the hypertext capture, and
// reads the generated pages back: their anchors, their links and their text.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "console/cp437.h"
#include "params/defaults.h"
#include "scanner/control/run.h"
#include "scanner/control/scan_session.h"
#include "scanner/listing/html_capture.h"
#include "scanner/listing/html_page.h"
#include "tests/support/headless_console.h"

namespace kaldo::test {

namespace fs = std::filesystem;

// A scratch directory holding the sources of one test.
class HtmlScratch {
public:
    HtmlScratch() {
        std::string pattern = (fs::temp_directory_path() / "kaldo-html-XXXXXX").string();
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        if (!::mkdtemp(buf.data())) ADD_FAILURE() << "mkdtemp failed";
        root_ = buf.data();
        previous_ = fs::current_path();
        fs::current_path(root_);  // include files are found from here
    }
    ~HtmlScratch() {
        std::error_code ec;
        fs::current_path(previous_, ec);
        fs::remove_all(root_, ec);
    }
    std::string path(std::string_view rel) const { return (root_ / rel).string(); }
    void write(std::string_view rel, std::string_view text) const {
        std::ofstream(root_ / rel, std::ios::binary) << text;
    }

private:
    fs::path root_, previous_;
};

inline std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The options every run here starts from: a full listing with all reports.
inline ParamBlock FullListingParams() {
    ParamBlock p = DefaultParamBlock();
    p.sourceListing = SourceListingMode::Continuous;
    p.crossReference = CrossRefMode::Comprehensive;
    p.detailLevel = 2;
    p.procTableList = OnOff::On;
    p.codeAnalysis = OnOff::On;
    p.sourceIncludeFiles = YesNoOpt::Yes;
    p.lineNumbers = LineNumberMode::Relative;
    p.outputFile.clear();
    return p;
}

struct HtmlRun {
    std::string listing;  // the text listing as written
    std::string page;     // the page, empty when the run was not captured
    HtmlCapture capture;
};

// One scan of `input` (a file in `dir`) with `params`; with `html` the capture is on. With
// `printer` the listing goes to LPT1, which writes to a file here. `searchThreads` above 1
// searches the words during the run, however few they are.
inline HtmlRun RunListing(const HtmlScratch& dir, const std::string& input, const ParamBlock& params, bool html,
                          bool printer = false, unsigned searchThreads = 1) {
    HtmlRun r;
    HeadlessConsole hc;
    ScanSession scan(hc.con);
    scan.Params = params;
    scan.hooks.inputFile = dir.path(input);
    const std::string out = dir.path(html ? "with.lst" : "without.lst");
    scan.hooks.outputFile = printer ? std::string() : out;
    if (printer) {
        std::ofstream(out, std::ios::trunc);
        scan.hooks.printerDevices[0] = out;
        scan.Params.printerPort = PrinterPort::LPT1;
    }
    scan.hooks.dataDirectoryXref = false;
    scan.hooks.clock = [] {
        std::tm t{};
        t.tm_year = 90;
        t.tm_mon = 11;
        t.tm_mday = 21;
        t.tm_hour = 9;
        return t;
    };
    if (html) scan.hooks.html = &r.capture;
    r.capture.searchThreads = searchThreads;
    r.capture.searchFrom = 0;
    RunBatchFile(scan);
    if (html) HtmlRunEnded(scan);
    r.listing = ReadWhole(out);
    if (html) r.page = RenderHtmlPage(r.capture, {input, "index.html"});
    if (const char* keep = std::getenv("KALDO_HTML_KEEP"); keep && html) std::ofstream(keep) << r.page;
    return r;
}

// Every id="..." of a page.
inline std::set<std::string> AnchorsOf(const std::string& page) {
    std::set<std::string> ids;
    static const std::regex id(R"re(\bid="([^"]*)")re");
    for (auto it = std::sregex_iterator(page.begin(), page.end(), id); it != std::sregex_iterator(); ++it)
        ids.insert((*it)[1]);
    return ids;
}

// Every in-page link target (href="#...") of a page, in order.
inline std::vector<std::string> LinksOf(const std::string& page) {
    std::vector<std::string> links;
    static const std::regex href(R"re(href="#([^"]*)")re");
    for (auto it = std::sregex_iterator(page.begin(), page.end(), href); it != std::sregex_iterator(); ++it)
        links.push_back((*it)[1]);
    return links;
}

// Identifier links that land on a source line which does not hold the identifier (its
// declaration), as "from-line name -> target" texts; empty when every one lands well. A
// line wrapped on the printer is its first piece and the pieces that follow it.
inline std::vector<std::string> MisplacedIdentifierLinks(const std::string& page) {
    std::map<std::string, std::string> lineText;  // anchor -> the line's text, upper case
    static const std::regex line(R"re(<span id="(L[0-9.]+)">(.*?)</span>((?:\n<span class="c">.*?</span>)*))re");
    static const std::regex tag("<[^>]*>");
    for (auto it = std::sregex_iterator(page.begin(), page.end(), line); it != std::sregex_iterator(); ++it) {
        // The pieces joined again without their indent (a word cut by the wrap is whole).
        static const std::regex piece(R"re(\n<span class="c"> *)re");
        std::string text = std::regex_replace(std::regex_replace((*it)[2].str() + (*it)[3].str(), piece, ""), tag, "");
        for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        lineText[(*it)[1]] = text;
    }
    std::vector<std::string> wrong;
    static const std::regex use(R"re(<a href="#(L[0-9.]+)">([A-Za-z_][A-Za-z0-9_]*)</a>)re");
    for (const auto& [from, text] : lineText) {
        const std::size_t at = page.find("<span id=\"" + from + "\">");
        const std::string span = page.substr(at, page.find("</span>", at) - at);
        for (auto it = std::sregex_iterator(span.begin(), span.end(), use); it != std::sregex_iterator(); ++it) {
            std::string name = (*it)[2];
            for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            auto target = lineText.find((*it)[1]);
            if (target == lineText.end() || !std::regex_search(target->second, std::regex("\\b" + name + "\\b")))
                wrong.push_back(from + " " + name + " -> " + (*it)[1].str());
        }
    }
    return wrong;
}

// The text a reader sees in the listing part of a page: tags dropped, character
// references decoded.
inline std::string ListingTextOf(const std::string& page) {
    const std::size_t from = page.find("<main>");
    const std::size_t to = page.find("<section id=\"legend\">");
    if (from == std::string::npos || to == std::string::npos) return {};
    std::string_view body(page.data() + from + 6, to - from - 6);
    // The charts' own labels are drawing, not listing text.
    std::string noSvg;
    for (std::size_t at = 0;;) {
        std::size_t svg = body.find("<svg", at);
        noSvg.append(body.substr(at, svg == std::string_view::npos ? std::string_view::npos : svg - at));
        if (svg == std::string_view::npos) break;
        at = body.find("</svg>", svg) + 6;
    }
    std::string text;
    bool inTag = false;
    for (std::size_t i = 0; i < noSvg.size(); ++i) {
        char c = noSvg[i];
        if (inTag) {
            inTag = c != '>';
        } else if (c == '<') {
            inTag = true;
        } else if (c == '&') {
            std::size_t semi = noSvg.find(';', i);
            std::string_view ent(noSvg.data() + i, semi - i + 1);
            text += ent == "&amp;" ? "&" : ent == "&lt;" ? "<" : ent == "&gt;" ? ">" : ent == "&quot;" ? "\"" : "'";
            i = semi;
        } else {
            text.push_back(c);
        }
    }
    return text;
}

// The text listing as a reader of the page should see it: lines ended by LF, form feeds
// gone (a page break is a rule), the left margin gone, code page 437 as UTF-8.
inline std::string ListingAsSeen(const std::string& listing, std::size_t margin = 0) {
    std::string lines;
    for (std::size_t at = 0; at < listing.size();) {
        std::size_t end = listing.find("\r\n", at);
        if (end == std::string::npos) end = listing.size();
        std::string_view line(listing.data() + at, end - at);
        line.remove_prefix(std::min(margin, line.size()));
        if (line != "\f") {
            lines.append(Cp437ToUtf8(line));
            lines.push_back('\n');
        }
        at = end + 2;
    }
    return lines;
}

}  // namespace kaldo::test
