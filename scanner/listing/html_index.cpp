/*
 * Builds the index page of a batch run as one HTML string and picks the file names of the pages it
 * links. HtmlPageName keeps names unique only against the `taken` list, so one list has to serve
 * the whole batch. RenderHtmlIndex works from finished rows, writes them in the order given and
 * keeps no state between calls.
 */
#include "scanner/listing/html_index.h"

#include <algorithm>

#include "scanner/listing/html_style.h"
#include "scanner/listing/html_text.h"

namespace kaldo {

namespace {

// Folds ASCII letters only; bytes of other characters must match exactly.
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

}  // namespace

std::string RenderHtmlIndex(const std::vector<HtmlIndexRow>& rows) {
    std::string out;
    AppendHtmlHead(out, "Listings");
    HtmlPut(out, "<body>\n<header><h1>Listings</h1></header>\n<main>\n<table class=\"files\">\n");
    HtmlPut(out, "<tr><th>File</th><th>Routines</th><th>Identifiers</th><th></th></tr>\n");
    for (const HtmlIndexRow& r : rows) {
        HtmlPut(out, "<tr><td>");
        if (!r.href.empty()) {
            HtmlPut(out, "<a href=\"");
            AppendHtmlText(out, r.href);
            HtmlPut(out, "\">");
            AppendHtmlText(out, r.file);
            HtmlPut(out, "</a>");
        } else {
            AppendHtmlText(out, r.file);
        }
        HtmlPut(out, "</td><td class=\"n\">");
        AppendHtmlNumber(out, r.routines);
        HtmlPut(out, "</td><td class=\"n\">");
        AppendHtmlNumber(out, r.identifiers);
        HtmlPut(out, "</td><td>");
        if (r.errors) HtmlPut(out, "errors reported");
        // A row can carry both notes, and the semicolon then joins them.
        if (r.href.empty()) out.append(r.errors ? "; no page written" : "no page written");
        HtmlPut(out, "</td></tr>\n");
    }
    HtmlPut(out, "</table>\n</main>\n</body>\n</html>\n");
    return out;
}

std::string HtmlPageName(std::string_view inputFile, std::vector<std::string>& taken) {
    std::size_t cut = inputFile.find_last_of("/\\:");
    std::string_view name = cut == std::string_view::npos ? inputFile : inputFile.substr(cut + 1);
    // Only the last extension goes: "a/unit.old.pas" gives "unit.old". A leading dot starts no
    // extension, so ".cfg" stays whole here and becomes "file.cfg" below.
    if (std::size_t dot = name.rfind('.'); dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
    std::string base;
    for (char ch : name) {
        auto c = static_cast<unsigned char>(ch);
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                     c == '-' || c == '.';
        base.push_back(plain ? ch : '_');
    }
    // A path ending in a separator leaves nothing, and gets the name "file".
    if (base.empty() || base.front() == '.') base.insert(0, "file");
    if (SameName(base, "index")) base.append("-listing");  // the index page keeps its name
    std::string page = base + ".html";
    // Clashes count up from 2: with "Main.html" taken, "src/MAIN.PAS" gets "MAIN-2.html".
    for (int n = 2; std::any_of(taken.begin(), taken.end(), [&](const std::string& t) { return SameName(t, page); });
         ++n) {
        page = base + "-" + std::to_string(n) + ".html";
    }
    taken.push_back(page);
    return page;
}

}  // namespace kaldo
