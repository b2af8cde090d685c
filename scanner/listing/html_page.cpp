#include "scanner/listing/html_page.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "console/cp437.h"

namespace kaldo {

namespace {

constexpr int BarRowHeight = 18;  // one listing line, as the style sheet sets it
constexpr int BarMaxWidth = 240;

constexpr std::string_view StatementNames[HtmlStatementBars] = {"IF", "FOR", "CASE", "WHILE", "REPEAT", "GOTO"};
constexpr std::string_view UsageNames[HtmlUsageBars] = {"no",       "1 to 5",   "6 to 10",  "11 to 15",
                                                        "16 to 20", "21 to 25", "26 to 30", "31 to 35",
                                                        "36 to 40", "41 to 45", "46 or more"};

constexpr std::string_view Style = R"(
body{margin:0;font-family:sans-serif;background:#fdfdf8;color:#222}
header{position:sticky;top:0;background:#2e3b4e;color:#fff;padding:4px 12px;z-index:2}
header a{color:#cde;margin-right:1em}
header h1{display:inline;font-size:1.05em;margin-right:1.5em}
main{padding:6px 12px}
pre,.map,.chart{font-family:"DejaVu Sans Mono",monospace;font-size:13px;line-height:18px}
pre{margin:0;white-space:pre}
a{color:#1040a0;text-decoration:none}
a:hover{text-decoration:underline}
.src:target,.xe:target{background:#ffe27a;outline:1px solid #d0a000}
.src,.xe{display:inline-block;min-width:100%}
hr.page{border:0;border-top:2px dashed #9aa;margin:6px 0}
.map details>summary{white-space:pre;cursor:pointer;list-style-position:outside;margin-left:1.2em}
.map .leaf{white-space:pre;margin-left:1.2em}
.map .kids{margin-left:0}
.nl{display:none}
.chart{display:flex;align-items:flex-start;gap:1.5em}
.chart svg rect{fill:#4a78b5}
.chart svg rect.zero{fill:#ccc}
#legend{margin-top:2em;border-top:1px solid #ccc}
#legend dt{font-family:monospace;font-weight:bold;float:left;width:3em}
#legend dd{margin-left:3.5em}
table.files{border-collapse:collapse}
table.files td,table.files th{border:1px solid #bbb;padding:3px 10px;text-align:left}
table.files td.n{text-align:right}
)";

// Nothing but the page itself: no scripts, no fetches, no frames.
constexpr std::string_view Policy =
    "default-src 'none'; style-src 'unsafe-inline'; img-src data:; base-uri 'none'; form-action 'none'";

std::uint32_t PositionKey(SourcePosition p) { return (std::uint32_t{p.line} << 16) | p.subLine; }

// An identifier at a place: the key of the resolution maps.
struct Occurrence {
    std::uint32_t position;
    PStr<20> key;
    friend bool operator==(const Occurrence& a, const Occurrence& b) {
        return a.position == b.position && a.key.view() == b.key.view();
    }
};
struct OccurrenceHash {
    std::size_t operator()(const Occurrence& o) const {
        std::size_t h = o.position * 0x9E3779B97F4A7C15ull;
        for (char c : o.key.view()) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001B3ull;
        return h;
    }
};

void AppendNumber(std::string& out, unsigned long n) {
    char buf[24];
    int k = std::snprintf(buf, sizeof buf, "%lu", n);
    out.append(buf, static_cast<std::size_t>(std::max(k, 0)));
}

// Characters of a key that are not letters, digits or "_" become "-" and two hex digits,
// so anchors stay plain in a URL.
void AppendIdPart(std::string& out, std::string_view text) {
    static constexpr char Hex[] = "0123456789abcdef";
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_') {
            out.push_back(ch);
        } else {
            out.push_back('-');
            out.push_back(Hex[c >> 4]);
            out.push_back(Hex[c & 15]);
        }
    }
}

std::string SourceAnchorName(const HtmlSourceAnchor& a) {
    std::string id = "L";
    AppendNumber(id, a.mainLine);
    for (int d = 0; d < a.depth; ++d) {
        id.push_back('.');
        AppendNumber(id, a.includeLine[d]);
    }
    return id;
}

// Everything a page links: anchors of lines and entries, and who an identifier is.
class Links {
public:
    explicit Links(const HtmlCapture& h) : h_(h) {
        lineNames_.reserve(h.sourceAnchors.size());
        for (const HtmlSourceAnchor& a : h.sourceAnchors) lineNames_.push_back(SourceAnchorName(a));
        for (std::size_t i = 0; i < h.sourceAnchors.size(); ++i) {
            const HtmlSourceAnchor& a = h.sourceAnchors[i];
            if (a.depth == 0) mainLine_.emplace(a.mainLine, i);
            if (a.fileNumber >= 0) fileLine_.emplace(a.fileNumber, i);
        }
        // Every identifier's place names its line.
        for (const HtmlLine& line : h.lines) {
            if (line.sourceAnchor < 0) continue;
            for (std::uint32_t w = line.wordFrom; w < line.wordTo; ++w)
                linesAt_.emplace(PositionKey(h.words[w].at), static_cast<std::size_t>(line.sourceAnchor));
        }
        // Entry anchors, unique even for equal names declared on one line.
        entryNames_.resize(h.entries.size());
        std::unordered_map<std::string, int> used;
        for (std::size_t i = 0; i < h.entries.size(); ++i) {
            const HtmlEntry& e = h.entries[i];
            if (!e.listed) continue;
            std::string id = "X-";
            AppendIdPart(id, e.key.view());
            id.push_back('-');
            AppendNumber(id, e.declLine.line);
            if (e.declLine.subLine != 0) {
                id.push_back('.');
                AppendNumber(id, e.declLine.subLine);
            }
            int& n = used[id];
            if (++n > 1) {
                id.push_back('~');
                AppendNumber(id, static_cast<unsigned long>(n));
            }
            entryNames_[i] = std::move(id);
        }
        // Who an identifier at a place is: entries listed in the cross-reference first.
        auto enter = [&](auto& map, Occurrence o, std::uint32_t entry) {
            auto [it, fresh] = map.emplace(o, entry);
            if (!fresh && !h.entries[it->second].listed && h.entries[entry].listed) it->second = entry;
        };
        for (std::uint32_t i = 0; i < h.entries.size(); ++i) {
            const HtmlEntry& e = h.entries[i];
            enter(declared_, Occurrence{PositionKey(e.declLine), e.key}, i);
            for (std::uint32_t r = e.firstRef; r < e.firstRef + e.refCount; ++r)
                enter(referenced_, Occurrence{PositionKey(h.entryRefs[r]), e.key}, i);
        }
    }

    const std::string& LineName(std::size_t anchor) const { return lineNames_[anchor]; }
    const std::string& EntryName(std::size_t entry) const { return entryNames_[entry]; }

    // The listed line of a place: the line an identifier there was seen on, else the
    // main-file line of that number.
    const std::string* LineOf(SourcePosition p) const {
        auto it = linesAt_.find(PositionKey(p));
        if (it != linesAt_.end()) return &lineNames_[it->second];
        auto m = mainLine_.find(p.line);
        return m != mainLine_.end() ? &lineNames_[m->second] : nullptr;
    }
    const std::string* FileStart(int fileNumber) const {
        if (fileNumber == 0) return lineNames_.empty() ? nullptr : &lineNames_.front();
        auto it = fileLine_.find(fileNumber);
        return it != fileLine_.end() ? &lineNames_[it->second] : nullptr;
    }

    // Where an identifier token links: a declaration to its cross-reference entry, any
    // other use to the line of its declaration (or its entry when that line is not
    // listed). Null: no link.
    const std::string* Target(const HtmlWordSpan& w, bool& toEntry) const {
        const Occurrence o{PositionKey(w.at), w.key};
        toEntry = true;
        if (auto d = declared_.find(o); d != declared_.end())
            return h_.entries[d->second].listed ? &entryNames_[d->second] : nullptr;
        auto r = referenced_.find(o);
        if (r == referenced_.end()) return nullptr;
        const HtmlEntry& e = h_.entries[r->second];
        toEntry = false;
        if (const std::string* line = LineOf(e.declLine)) return line;
        toEntry = true;
        return e.listed ? &entryNames_[r->second] : nullptr;
    }

private:
    const HtmlCapture& h_;
    std::vector<std::string> lineNames_, entryNames_;
    std::unordered_map<std::uint32_t, std::size_t> linesAt_;
    std::unordered_map<std::uint32_t, std::size_t> mainLine_;
    std::unordered_map<int, std::size_t> fileLine_;
    std::unordered_map<Occurrence, std::uint32_t, OccurrenceHash> declared_, referenced_;
};

struct Link {
    std::size_t from, to;
    const std::string* href;
    std::string_view cls;
};

void AppendAttr(std::string& out, std::string_view text) {
    // Anchor names are plain; titles are escaped like text.
    AppendHtmlText(out, text);
}

// One line's text with its links.
void AppendLinked(std::string& out, std::string_view text, std::vector<Link>& links) {
    std::sort(links.begin(), links.end(), [](const Link& a, const Link& b) { return a.from < b.from; });
    std::size_t at = 0;
    for (const Link& l : links) {
        if (l.from < at || l.from >= text.size()) continue;  // overlapping or past the text
        const std::size_t to = std::min(l.to, text.size());
        AppendHtmlText(out, text.substr(at, l.from - at));
        out.append("<a class=\"");
        out.append(l.cls);
        out.append("\" href=\"#");
        AppendAttr(out, *l.href);
        out.append("\">");
        AppendHtmlText(out, text.substr(l.from, to - l.from));
        out.append("</a>");
        at = to;
    }
    AppendHtmlText(out, text.substr(at));
}

class PageWriter {
public:
    PageWriter(const HtmlCapture& h, std::string& out) : h_(h), links_(h), out_(out) {}

    void Listing() {
        out_.append("<pre class=\"listing\">");
        const std::size_t n = h_.lines.size();
        for (std::size_t i = 0; i < n;) {
            const HtmlLine& line = h_.lines[i];
            if (line.kind == HtmlLineKind::PageBreak) {
                out_.append("</pre><hr class=\"page\"><pre class=\"listing\">");
                ++i;
            } else if (line.kind == HtmlLineKind::Body && line.mapDepth >= 0) {
                out_.append("</pre>");
                i = MapTree(i);
                out_.append("<pre class=\"listing\">");
            } else if (line.kind == HtmlLineKind::Body && line.chart != HtmlChartKind::None) {
                out_.append("</pre>");
                i = Chart(i);
                out_.append("<pre class=\"listing\">");
            } else {
                Line(line);
                out_.push_back('\n');
                ++i;
            }
        }
        out_.append("</pre>");
    }

private:
    std::string_view TextOf(const HtmlLine& line) const {
        return std::string_view(h_.text).substr(line.textFrom, line.textLength);
    }

    // The text of a line with its links, inside its anchor when it has one.
    void Line(const HtmlLine& line) {
        const std::string_view text = TextOf(line);
        links_buf_.clear();
        for (std::uint32_t w = line.wordFrom; w < line.wordTo; ++w) {
            const HtmlWordSpan& word = h_.words[w];
            bool toEntry = false;
            if (const std::string* href = links_.Target(word, toEntry))
                links_buf_.push_back({word.column, std::size_t{word.column} + word.length, href,
                                      toEntry ? std::string_view("id decl") : std::string_view("id")});
        }
        for (std::uint32_t r = line.refFrom; r < line.refTo; ++r) {
            const HtmlLineRefSpan& ref = h_.lineRefs[r];
            if (const std::string* href = links_.LineOf(ref.at))
                links_buf_.push_back({ref.column, std::size_t{ref.column} + ref.length, href, "ref"});
        }
        if (line.fileNumber >= 0)
            if (const std::string* href = links_.FileStart(line.fileNumber))
                links_buf_.push_back(
                    {line.fileColumn, std::size_t{line.fileColumn} + line.fileLength, href, "file"});
        if (line.mapDepth >= 0)
            if (const std::string* href = links_.LineOf(line.mapTarget))
                links_buf_.push_back({line.mapColumn, std::size_t{line.mapColumn} + line.mapLength, href, "routine"});

        const char* close = nullptr;
        if (line.sourceAnchor >= 0) {
            out_.append("<span class=\"src\" id=\"");
            out_.append(links_.LineName(static_cast<std::size_t>(line.sourceAnchor)));
            out_.append("\">");
            close = "</span>";
        } else if (line.entry >= 0 && h_.entries[static_cast<std::size_t>(line.entry)].listed) {
            out_.append("<span class=\"xe\" id=\"");
            out_.append(links_.EntryName(static_cast<std::size_t>(line.entry)));
            out_.append("\">");
            close = "</span>";
        }
        AppendLinked(out_, text, links_buf_);
        if (close) out_.append(close);
    }

    // The procedure map's lines from `first` on as a tree of collapsible nodes; returns
    // the line after them.
    std::size_t MapTree(std::size_t first) {
        out_.append("<div class=\"map\" id=\"map\">");
        std::vector<int> open;  // depths of the nodes whose children follow
        std::size_t i = first;
        auto isMap = [&](std::size_t k) {
            return k < h_.lines.size() && h_.lines[k].kind == HtmlLineKind::Body && h_.lines[k].mapDepth >= 0;
        };
        for (; isMap(i); ++i) {
            const HtmlLine& line = h_.lines[i];
            const int depth = line.mapDepth;
            while (!open.empty() && open.back() >= depth) {
                out_.append("</div></details>");
                open.pop_back();
            }
            const bool parent = isMap(i + 1) && h_.lines[i + 1].mapDepth > depth;
            if (parent) {
                out_.append(depth == 0 ? "<details open><summary>" : "<details><summary>");
                Line(line);
                out_.append("<span class=\"nl\">\n</span></summary><div class=\"kids\">");
                open.push_back(depth);
            } else {
                out_.append("<div class=\"leaf\">");
                Line(line);
                out_.append("</div>\n");
            }
        }
        while (!open.empty()) {
            out_.append("</div></details>");
            open.pop_back();
        }
        out_.append("</div>");
        return i;
    }

    // A counted block of the code analysis with its bar chart beside it.
    std::size_t Chart(std::size_t first) {
        const HtmlChartKind kind = h_.lines[first].chart;
        const bool statements = kind == HtmlChartKind::Statements;
        const std::uint32_t* counts = statements ? h_.statementCounts : h_.usageCounts;
        const std::size_t bars = statements ? HtmlStatementBars : HtmlUsageBars;
        const std::string_view* names = statements ? StatementNames : UsageNames;
        const std::string_view id = statements ? "statements" : "usage";

        out_.append("<div class=\"chart\" id=\"chart-");
        out_.append(id);
        out_.append("\"><pre class=\"listing\">");
        std::size_t i = first;
        for (; i < h_.lines.size() && h_.lines[i].kind == HtmlLineKind::Body && h_.lines[i].chart == kind; ++i) {
            Line(h_.lines[i]);
            out_.push_back('\n');
        }
        out_.append("</pre>");

        std::uint32_t most = 0;
        for (std::size_t b = 0; b < bars; ++b) most = std::max(most, counts[b]);
        const int height = static_cast<int>(bars) * BarRowHeight;
        out_.append("<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"bars\" data-chart=\"");
        out_.append(id);
        out_.append("\" width=\"");
        AppendNumber(out_, BarMaxWidth + 60);
        out_.append("\" height=\"");
        AppendNumber(out_, static_cast<unsigned long>(height));
        out_.append("\" role=\"img\" aria-label=\"");
        out_.append(statements ? "Structured statements by kind" : "Identifiers by number of references");
        out_.append("\">");
        for (std::size_t b = 0; b < bars; ++b) {
            const std::uint32_t c = counts[b];
            const unsigned long width =
                most == 0 ? 0 : std::max<unsigned long>(c == 0 ? 0 : 1, 1ul * c * BarMaxWidth / most);
            out_.append("<rect class=\"");
            out_.append(c == 0 ? "bar zero" : "bar");
            out_.append("\" x=\"0\" y=\"");
            AppendNumber(out_, b * BarRowHeight + 3);
            out_.append("\" width=\"");
            AppendNumber(out_, width);
            out_.append("\" height=\"");
            AppendNumber(out_, BarRowHeight - 6);
            out_.append("\" data-count=\"");
            AppendNumber(out_, c);
            out_.append("\"><title>");
            out_.append(names[b]);
            out_.append(": ");
            AppendNumber(out_, c);
            out_.append("</title></rect><text x=\"");
            AppendNumber(out_, width + 4);
            out_.append("\" y=\"");
            AppendNumber(out_, b * BarRowHeight + 13);
            out_.append("\" font-size=\"11\">");
            AppendNumber(out_, c);
            out_.append("</text>");
        }
        out_.append("</svg></div>");
        return i;
    }

    const HtmlCapture& h_;
    Links links_;
    std::string& out_;
    std::vector<Link> links_buf_;
};

void AppendHead(std::string& out, std::string_view title) {
    out.append("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n");
    out.append("<meta http-equiv=\"Content-Security-Policy\" content=\"");
    out.append(Policy);
    out.append("\">\n<meta name=\"viewport\" content=\"width=device-width\">\n<title>");
    AppendHtmlText(out, title);
    out.append("</title>\n<style>");
    out.append(Style);
    out.append("</style>\n</head>\n");
}

void AppendLegend(std::string& out) {
    out.append(
        "<section id=\"legend\">\n<h2>Reference marks</h2>\n"
        "<p>A line reference is the line number, then the sub-line (the line within an include file, or "
        "within the routine) after a colon when line numbers show one. One character of the number may be "
        "replaced by a mark:</p>\n<dl>\n"
        "<dt>D</dt><dd>the declaration (compact cross-reference)</dd>\n"
        "<dt>*</dt><dd>assigned at the level that declares it</dd>\n"
        "<dt>&amp;</dt><dd>assigned at another level</dd>\n"
        "<dt>!</dt><dd>assigned, an identifier of another unit</dd>\n"
        "<dt>L</dt><dd>FOR loop control variable; a switch turned off or a symbol undefined</dd>\n"
        "<dt>C</dt><dd>passed as a VAR argument</dd>\n"
        "</dl>\n<p>Identifiers in the source link to their declaration; a declaration links to its "
        "cross-reference entry, whose line references link back to the source lines.</p>\n</section>\n");
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

}  // namespace

void AppendHtmlText(std::string& out, std::string_view cp437) {
    for (char ch : cp437) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '&': out.append("&amp;"); break;
            case '<': out.append("&lt;"); break;
            case '>': out.append("&gt;"); break;
            case '"': out.append("&quot;"); break;
            case '\'': out.append("&#39;"); break;
            case '\t': out.push_back('\t'); break;
            default:
                if (c >= 32 && c < 127)
                    out.push_back(ch);
                else
                    AppendUtf8(out, Cp437ToUnicode(c));
        }
    }
}

std::string RenderHtmlPage(const HtmlCapture& capture, const HtmlPageInfo& info) {
    std::string out;
    out.reserve(capture.text.size() * 2 + capture.words.size() * 40 + 8192);
    AppendHead(out, info.title);
    out.append("<body>\n<header>");
    out.append("<h1>");
    AppendHtmlText(out, info.title);
    out.append("</h1>");
    if (!info.indexHref.empty()) {
        out.append("<a href=\"");
        AppendHtmlText(out, info.indexHref);
        out.append("\">Index</a>");
    }
    if (std::any_of(capture.lines.begin(), capture.lines.end(), [](const HtmlLine& l) { return l.mapDepth >= 0; }))
        out.append("<a href=\"#map\">Map</a>");
    if (capture.analysisWritten) out.append("<a href=\"#chart-statements\">Analysis</a>");
    out.append("<a href=\"#legend\">Legend</a></header>\n<main>");
    PageWriter(capture, out).Listing();
    AppendLegend(out);
    out.append("</main>\n</body>\n</html>\n");
    return out;
}

std::string RenderHtmlIndex(const std::vector<HtmlIndexRow>& rows) {
    std::string out;
    AppendHead(out, "Listings");
    out.append("<body>\n<header><h1>Listings</h1></header>\n<main>\n<table class=\"files\">\n");
    out.append("<tr><th>File</th><th>Routines</th><th>Identifiers</th><th></th></tr>\n");
    for (const HtmlIndexRow& r : rows) {
        out.append("<tr><td>");
        if (!r.href.empty()) {
            out.append("<a href=\"");
            AppendHtmlText(out, r.href);
            out.append("\">");
            AppendHtmlText(out, r.file);
            out.append("</a>");
        } else {
            AppendHtmlText(out, r.file);
        }
        out.append("</td><td class=\"n\">");
        AppendNumber(out, r.routines);
        out.append("</td><td class=\"n\">");
        AppendNumber(out, r.identifiers);
        out.append("</td><td>");
        if (r.errors) out.append("errors reported");
        out.append("</td></tr>\n");
    }
    out.append("</table>\n</main>\n</body>\n</html>\n");
    return out;
}

std::string HtmlPageName(std::string_view inputFile, std::vector<std::string>& taken) {
    std::size_t cut = inputFile.find_last_of("/\\:");
    std::string_view name = cut == std::string_view::npos ? inputFile : inputFile.substr(cut + 1);
    if (std::size_t dot = name.rfind('.'); dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
    std::string base;
    for (char ch : name) {
        auto c = static_cast<unsigned char>(ch);
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                     c == '-' || c == '.';
        base.push_back(plain ? ch : '_');
    }
    if (base.empty() || base.front() == '.') base.insert(0, "file");
    if (SameName(base, "index")) base.append("-listing");  // the index page keeps its name
    std::string page = base + ".html";
    for (int n = 2; std::any_of(taken.begin(), taken.end(), [&](const std::string& t) { return SameName(t, page); });
         ++n) {
        page = base + "-" + std::to_string(n) + ".html";
    }
    taken.push_back(page);
    return page;
}

bool WriteHtmlFile(const std::string& path, std::string_view text, std::string& error) {
    std::string temp = path + ".XXXXXX";
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    ::fchmod(fd, 0644);
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t k = ::write(fd, text.data() + done, text.size() - done);
        if (k < 0) {
            if (errno == EINTR) continue;
            break;
        }
        done += static_cast<std::size_t>(k);
    }
    const int writeErr = done == text.size() ? 0 : errno;
    if (::close(fd) != 0 || writeErr != 0 || std::rename(name.data(), path.c_str()) != 0) {
        error = path + ": " + std::strerror(writeErr != 0 ? writeErr : errno);
        ::unlink(name.data());
        return false;
    }
    return true;
}

}  // namespace kaldo
