#include "scanner/listing/html_page.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>

#include "console/cp437.h"
#include "scanner/listing/html_words.h"
#include "scanner/listing/listing_line.h"

namespace kaldo {

namespace {

constexpr int BarRowHeight = 18;  // one listing line, as the style sheet sets it
constexpr int BarMaxWidth = 240;
constexpr std::size_t ChunkSize = 1 << 16;  // a page goes out in pieces of about this size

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
pre span[id]:target{background:#ffe27a;outline:1px solid #d0a000}
pre span[id]{display:inline-block;min-width:100%;scroll-margin-top:3em}
a.d{font-weight:bold}
a.u{font-style:italic}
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

// A literal appended with its length known when compiling.
template <std::size_t N>
void Put(std::string& out, const char (&text)[N]) {
    out.append(text, N - 1);
}

void AppendNumber(std::string& out, unsigned long n) {
    char digits[24];
    out.append(JustifiedNumber(static_cast<long>(n), 0, digits));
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


// A link target: a source line or a cross-reference entry.
struct Href {
    enum Kind : std::uint8_t { None, Line, Entry } kind = None;
    std::uint32_t index = 0;
    explicit operator bool() const { return kind != None; }
};

// Everything a page links: anchors of lines and entries, and who each identifier is.
class Links {
public:
    Links(const HtmlCapture& h, unsigned threads) : h_(h) {
        // What the run's search found is complete before anything reads it.
        if (h.wordSearch) h.wordSearch->Finish();
        MakeNames();
        for (std::size_t i = 0; i < h.sourceAnchors.size(); ++i) {
            const HtmlSourceAnchor& a = h.sourceAnchors[i];
            if (a.depth == 0) {
                if (mainLine_.size() <= a.mainLine) mainLine_.resize(a.mainLine + 1u, -1);
                if (mainLine_[a.mainLine] < 0) mainLine_[a.mainLine] = static_cast<std::int32_t>(i);
            }
            if (a.fileNumber >= 0) fileLine_.emplace(a.fileNumber, i);
        }
        // The word behind each declaration and reference: found during the run when a
        // search was started there, else now.
        if (h.wordSearch && h.wordSearch->wordLine.size() == h.words.size())
            TakeSearch(*h.wordSearch);
        else
            FindAllWords(threads);

        // Who each identifier is: the entry it declares or refers to, entries of the
        // cross-reference first.
        wordEntry_.assign(h.words.size(), -1);
        wordDeclares_.assign(h.words.size(), 0);
        auto claim = [&](std::int32_t w, std::uint32_t entry, bool declares) {
            if (w < 0) return;
            const auto k = static_cast<std::size_t>(w);
            std::int32_t& owner = wordEntry_[k];
            const bool better =
                owner < 0 || (!h.entries[static_cast<std::size_t>(owner)].listed && h.entries[entry].listed);
            if (!better && !(declares && !wordDeclares_[k])) return;
            owner = static_cast<std::int32_t>(entry);
            if (declares) wordDeclares_[k] = 1;
        };
        for (std::uint32_t i = 0; i < h.entries.size(); ++i) {
            const HtmlEntry& e = h.entries[i];
            claim(declWord_[i], i, true);
            for (std::uint32_t r = e.firstRef; r < e.firstRef + e.refCount; ++r)
                if (refWord_[r] != declWord_[i]) claim(refWord_[r], i, false);
        }
        entryHref_.resize(h.entries.size());
        useHref_.resize(h.entries.size());
        for (std::uint32_t i = 0; i < h.entries.size(); ++i) {
            const Href entry = h.entries[i].listed ? Href{Href::Entry, i} : Href{};
            entryHref_[i] = entry;
            const Href line = DeclarationOf(i);
            useHref_[i] = line ? line : entry;
        }
    }

    void AppendName(std::string& out, Href href) const {
        if (href.kind == Href::Line)
            out.append(LineName(href.index));
        else
            out.append(EntryName(href.index));
    }
    std::string_view LineName(std::size_t anchor) const {
        return std::string_view(lineNames_).substr(lineFrom_[anchor], lineFrom_[anchor + 1] - lineFrom_[anchor]);
    }
    std::string_view EntryName(std::size_t entry) const {
        return std::string_view(names_).substr(nameFrom_[entry], nameFrom_[entry + 1] - nameFrom_[entry]);
    }
    bool Declares(std::uint32_t word) const { return wordDeclares_[word] != 0; }

    // The listed main-file line of a number.
    Href MainLine(std::uint16_t line) const {
        if (line < mainLine_.size() && mainLine_[line] >= 0) return {Href::Line, static_cast<std::uint32_t>(mainLine_[line])};
        return {};
    }
    // The line of a word, else the main-file line of a place without a sub-line (one with
    // a sub-line may lie in an include file).
    Href LineOfWord(std::int32_t word, SourcePosition at) const {
        if (word >= 0) return {Href::Line, static_cast<std::uint32_t>(wordLine_[static_cast<std::size_t>(word)])};
        return at.subLine == 0 ? MainLine(at.line) : Href{};
    }
    // Where an entry is declared: nowhere in this listing for an identifier of another
    // unit, and only its own line for one declared in an include file.
    Href DeclarationOf(std::size_t entry) const {
        const HtmlEntry& e = h_.entries[entry];
        if (declWord_[entry] < 0 && (e.remote || e.fileNumber != 0)) return {};
        return LineOfWord(declWord_[entry], e.declLine);
    }
    // Where a line reference of the cross-reference points.
    Href LineOfRef(const HtmlLineRefSpan& ref) const {
        if (ref.entry < 0) return MainLine(ref.at.line);
        const auto entry = static_cast<std::size_t>(ref.entry);
        const HtmlEntry& e = h_.entries[entry];
        if (ref.ordinal < 0) return DeclarationOf(entry);
        const auto k = static_cast<std::uint32_t>(ref.ordinal);
        return k < e.refCount ? LineOfWord(refWord_[e.firstRef + k], ref.at) : MainLine(ref.at.line);
    }
    Href FileStart(int fileNumber) const {
        if (fileNumber == 0) return h_.sourceAnchors.empty() ? Href{} : Href{Href::Line, 0};
        auto it = fileLine_.find(fileNumber);
        return it != fileLine_.end() ? Href{Href::Line, static_cast<std::uint32_t>(it->second)} : Href{};
    }

    // Where an identifier token links: a declaration to its cross-reference entry, any
    // other use to the line of its declaration (or its entry when that line is not
    // listed).
    Href Target(std::uint32_t word) const {
        const std::int32_t owner = wordEntry_[word];
        if (owner < 0) return {};
        const auto entry = static_cast<std::uint32_t>(owner);
        return wordDeclares_[word] ? entryHref_[entry] : useHref_[entry];
    }

private:
    // The anchors of every source line and of every cross-reference entry.
    void MakeNames() {
        const HtmlCapture& h = h_;
        const HtmlWordSearch* search = h.wordSearch.get();
        if (search != nullptr && search->lineFrom.size() == h.sourceAnchors.size() + 1) {
            lineNames_ = search->lineNames;
            lineFrom_ = search->lineFrom;
        } else {
            HtmlLineNames(h.sourceAnchors, lineNames_, lineFrom_);
        }
        // Entry anchors, unique even for equal names declared on one line: the second
        // and later entries (in entry order) of one name and line are numbered. The
        // listed entries in order of name, line and number: from the search's order of
        // the entries it saw when no other entry is listed, else sorted now.
        std::vector<std::uint32_t> order;
        order.reserve(h.entries.size());
        bool ordered = search != nullptr && search->nameOrder.size() == search->entries.size() &&
                       search->entries.size() <= h.entries.size();
        for (std::size_t i = 0; ordered && i < h.entries.size(); ++i) {
            const HtmlEntry& e = h.entries[i];
            if (!e.listed) continue;
            ordered = i < search->entries.size() && e.declLine == search->entries[i].declLine &&
                      e.key.view() == search->entries[i].key.view();
        }
        if (ordered) {
            for (std::uint32_t i : search->nameOrder)
                if (h.entries[i].listed) order.push_back(i);
        } else {
            for (std::uint32_t i = 0; i < h.entries.size(); ++i)
                if (h.entries[i].listed) order.push_back(i);
            HtmlSortByName(h.entries, order);
        }
        std::vector<std::uint32_t> sameBefore(h.entries.size(), 0);
        for (std::size_t k = 1; k < order.size(); ++k) {
            const HtmlEntry& a = h.entries[order[k - 1]];
            const HtmlEntry& b = h.entries[order[k]];
            if (a.key.view() == b.key.view() && a.declLine == b.declLine) sameBefore[order[k]] = sameBefore[order[k - 1]] + 1;
        }
        nameFrom_.assign(h.entries.size() + 1, 0);
        names_.reserve(order.size() * 16);
        for (std::size_t i = 0; i < h.entries.size(); ++i) {
            nameFrom_[i] = static_cast<std::uint32_t>(names_.size());
            const HtmlEntry& e = h.entries[i];
            if (!e.listed) continue;
            names_.append("X-");
            AppendIdPart(names_, e.key.view());
            names_.push_back('-');
            AppendNumber(names_, e.declLine.line);
            if (e.declLine.subLine != 0) {
                names_.push_back('.');
                AppendNumber(names_, e.declLine.subLine);
            }
            if (sameBefore[i] > 0) {
                names_.push_back('~');
                AppendNumber(names_, sameBefore[i] + 1ul);
            }
        }
        nameFrom_.back() = static_cast<std::uint32_t>(names_.size());

    }

    // The words of every entry's declaration and references, looked up by place and key
    // (the entries shared out among the threads), then by line alone for what that missed.
    void FindAllWords(unsigned threads) {
        const HtmlCapture& h = h_;
        wordLine_ = HtmlWordLines(h);
        const HtmlWordTable table(h.words, wordLine_, false);
        declWord_.assign(h.entries.size(), -1);
        refWord_.assign(h.entryRefs.size(), -1);
        HtmlFindWords(table, h.entries, h.entryRefs, 0, h.entries.size(), declWord_, refWord_, threads);
        HtmlFindMissedWords(HtmlWordTable(h.words, wordLine_, true), h.entries, h.entryRefs, 0, h.entries.size(),
                            declWord_, refWord_);
    }

    // The words the run's search found; entries it did not see, and those whose
    // declaration has moved since, are looked up now in its tables.
    void TakeSearch(HtmlWordSearch& search) {
        const HtmlCapture& h = h_;
        search.Finish();
        wordLine_ = search.wordLine;
        declWord_.assign(h.entries.size(), -1);
        refWord_.assign(h.entryRefs.size(), -1);
        const std::size_t seen = std::min(search.entries.size(), h.entries.size());
        std::copy(search.declWord.begin(), search.declWord.begin() + static_cast<std::ptrdiff_t>(seen), declWord_.begin());
        std::copy(search.refWord.begin(),
                  search.refWord.begin() + static_cast<std::ptrdiff_t>(std::min(search.refWord.size(), refWord_.size())),
                  refWord_.begin());
        for (std::size_t i = 0; i < seen; ++i) {
            const HtmlEntry& now = h.entries[i];
            const HtmlEntry& then = search.entries[i];
            if (now.declLine == then.declLine && now.key.view() == then.key.view()) continue;
            declWord_[i] = search.exact().Find(now.declLine, now.key.view());
        }
        HtmlFindWords(search.exact(), h.entries, h.entryRefs, seen, h.entries.size(), declWord_, refWord_, 1);
        HtmlFindMissedWords(search.byLine(), h.entries, h.entryRefs, 0, h.entries.size(), declWord_, refWord_);
    }

    const HtmlCapture& h_;
    std::string lineNames_;                // the source lines' anchors, one after the other
    std::vector<std::uint32_t> lineFrom_;  // where each line's anchor starts in lineNames_
    std::string names_;                   // the entries' anchors, one after the other
    std::vector<std::uint32_t> nameFrom_;  // where each entry's anchor starts in names_
    std::vector<std::int32_t> mainLine_;  // by main-file line number: its listed line
    std::unordered_map<int, std::size_t> fileLine_;
    std::vector<std::int32_t> wordLine_, wordEntry_, declWord_, refWord_;
    std::vector<std::uint8_t> wordDeclares_;
    std::vector<Href> entryHref_;  // where a declaration links: its entry, when listed
    std::vector<Href> useHref_;    // where a use links: the declaration's line, else the entry
};

struct Link {
    std::size_t from, to;
    Href href;
    std::string_view cls;  // empty for the common links (uses, references)
};

class PageWriter {
public:
    PageWriter(const HtmlCapture& h, const Links& links, std::string& out) : h_(h), links_(links), out_(out) {}

    // Lines [from, to) of the listing, inside an open <pre>. `to` must be a place where a
    // construct ends (see PieceBoundaries). With a sink, the text goes out in pieces.
    void Listing(std::size_t from, std::size_t to, const std::function<void(std::string_view)>* sink) {
        for (std::size_t i = from; i < to;) {
            const HtmlLine& line = h_.lines[i];
            const HtmlLineExtra* extra = HtmlExtraOf(h_, line);
            if (line.kind == HtmlLineKind::PageBreak) {
                Put(out_, "</pre><hr class=\"page\"><pre class=\"listing\">");
                ++i;
            } else if (extra != nullptr && extra->mapDepth >= 0) {
                Put(out_, "</pre>");
                i = MapTree(i);
                Put(out_, "<pre class=\"listing\">");
            } else if (line.chart != HtmlChartKind::None) {
                Put(out_, "</pre>");
                i = Chart(i);
                Put(out_, "<pre class=\"listing\">");
            } else {
                Line(i);
                out_.push_back('\n');
                ++i;
            }
            if (sink != nullptr && out_.size() >= ChunkSize) {
                (*sink)(out_);
                out_.clear();
            }
        }
    }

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
    void Line(std::size_t i) {
        const HtmlLine& line = h_.lines[i];
        const std::string_view text = std::string_view(h_.text).substr(line.textFrom, line.textLength);
        const HtmlLineExtra* extra = HtmlExtraOf(h_, line);
        links_buf_.clear();
        if (line.sourceAnchor >= 0) {
            const auto [from, to] = HtmlWordsOf(h_, i);
            for (std::uint32_t w = from; w < to; ++w) {
                const HtmlWordSpan& word = h_.words[w];
                // A declaration links to its entry ("d"); so does a use whose declaration
                // is not in the listing ("u": undeclared, or declared in an unlisted file).
                if (const Href href = links_.Target(w))
                    links_buf_.push_back({word.column, std::size_t{word.column} + word.length, href,
                                          href.kind == Href::Line ? std::string_view()
                                          : links_.Declares(w)    ? std::string_view("d")
                                                                  : std::string_view("u")});
            }
        }
        const auto [refFrom, refTo] = HtmlRefsOf(h_, i);
        for (std::uint32_t r = refFrom; r < refTo; ++r) {
            const HtmlLineRefSpan& ref = h_.lineRefs[r];
            if (const Href href = links_.LineOfRef(ref))
                links_buf_.push_back({ref.column, std::size_t{ref.column} + ref.length, href, {}});
        }
        if (extra != nullptr && extra->fileNumber >= 0)
            if (const Href href = links_.FileStart(extra->fileNumber))
                links_buf_.push_back({extra->fileColumn, std::size_t{extra->fileColumn} + extra->fileLength, href, "f"});
        if (extra != nullptr && extra->mapDepth >= 0) {
            const Href href = extra->mapEntry >= 0 ? links_.DeclarationOf(static_cast<std::size_t>(extra->mapEntry))
                                                   : links_.MainLine(extra->mapTarget.line);
            if (href)
                links_buf_.push_back({extra->mapColumn, std::size_t{extra->mapColumn} + extra->mapLength, href, "r"});
        }

        bool close = false;
        if (line.sourceAnchor >= 0 && !line.continued) {
            Put(out_, "<span id=\"");
            out_.append(links_.LineName(static_cast<std::size_t>(line.sourceAnchor)));
            Put(out_, "\">");
            close = true;
        } else if (line.continued) {
            Put(out_, "<span class=\"c\">");
            close = true;
        } else if (extra != nullptr && extra->entry >= 0 && h_.entries[static_cast<std::size_t>(extra->entry)].listed) {
            Put(out_, "<span class=\"x\" id=\"");
            out_.append(links_.EntryName(static_cast<std::size_t>(extra->entry)));
            Put(out_, "\">");
            close = true;
        }
        AppendLinked(text);
        if (close) Put(out_, "</span>");
    }

    // The text with its links (sorted by column; overlapping ones and ones past the text
    // are left out).
    void AppendLinked(std::string_view text) {
        std::sort(links_buf_.begin(), links_buf_.end(), [](const Link& a, const Link& b) { return a.from < b.from; });
        std::size_t at = 0;
        for (const Link& l : links_buf_) {
            if (l.from < at || l.from >= text.size()) continue;
            const std::size_t to = std::min(l.to, text.size());
            AppendHtmlText(out_, text.substr(at, l.from - at));
            if (l.cls.empty()) {
                Put(out_, "<a href=\"#");
            } else {
                Put(out_, "<a class=\"");
                out_.append(l.cls);
                Put(out_, "\" href=\"#");
            }
            links_.AppendName(out_, l.href);
            Put(out_, "\">");
            AppendHtmlText(out_, text.substr(l.from, to - l.from));
            Put(out_, "</a>");
            at = to;
        }
        AppendHtmlText(out_, text.substr(at));
    }

    // The procedure map's lines from `first` on as a tree of collapsible nodes; returns
    // the line after them.
    std::size_t MapTree(std::size_t first) {
        Put(out_, "<div class=\"map\" id=\"map\">");
        std::vector<int> open;  // depths of the nodes whose children follow
        std::size_t i = first;
        for (; MapDepth(i) >= 0; ++i) {
            const int depth = MapDepth(i);
            while (!open.empty() && open.back() >= depth) {
                Put(out_, "</div></details>");
                open.pop_back();
            }
            if (MapDepth(i + 1) > depth) {
                out_.append(depth == 0 ? "<details open><summary>" : "<details><summary>");
                Line(i);
                Put(out_, "<span class=\"nl\">\n</span></summary><div class=\"kids\">");
                open.push_back(depth);
            } else {
                Put(out_, "<div class=\"leaf\">");
                Line(i);
                Put(out_, "</div>\n");
            }
        }
        while (!open.empty()) {
            Put(out_, "</div></details>");
            open.pop_back();
        }
        Put(out_, "</div>");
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

        Put(out_, "<div class=\"chart\" id=\"chart-");
        out_.append(id);
        Put(out_, "\"><pre class=\"listing\">");
        std::size_t i = first;
        for (; i < h_.lines.size() && h_.lines[i].chart == kind; ++i) {
            Line(i);
            out_.push_back('\n');
        }
        Put(out_, "</pre>");

        std::uint32_t most = 0;
        for (std::size_t b = 0; b < bars; ++b) most = std::max(most, counts[b]);
        const int height = static_cast<int>(bars) * BarRowHeight;
        Put(out_, "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"bars\" data-chart=\"");
        out_.append(id);
        Put(out_, "\" width=\"");
        AppendNumber(out_, BarMaxWidth + 60);
        Put(out_, "\" height=\"");
        AppendNumber(out_, static_cast<unsigned long>(height));
        Put(out_, "\" role=\"img\" aria-label=\"");
        out_.append(statements ? "Structured statements by kind" : "Identifiers by number of references");
        Put(out_, "\">");
        for (std::size_t b = 0; b < bars; ++b) {
            const std::uint32_t c = counts[b];
            const unsigned long width =
                most == 0 ? 0 : std::max<unsigned long>(c == 0 ? 0 : 1, 1ul * c * BarMaxWidth / most);
            Put(out_, "<rect class=\"");
            out_.append(c == 0 ? "bar zero" : "bar");
            Put(out_, "\" x=\"0\" y=\"");
            AppendNumber(out_, b * BarRowHeight + 3);
            Put(out_, "\" width=\"");
            AppendNumber(out_, width);
            Put(out_, "\" height=\"");
            AppendNumber(out_, BarRowHeight - 6);
            Put(out_, "\" data-count=\"");
            AppendNumber(out_, c);
            Put(out_, "\"><title>");
            out_.append(names[b]);
            Put(out_, ": ");
            AppendNumber(out_, c);
            Put(out_, "</title></rect><text x=\"");
            AppendNumber(out_, width + 4);
            Put(out_, "\" y=\"");
            AppendNumber(out_, b * BarRowHeight + 13);
            Put(out_, "\" font-size=\"11\">");
            AppendNumber(out_, c);
            Put(out_, "</text>");
        }
        Put(out_, "</svg></div>");
        return i;
    }

    const HtmlCapture& h_;
    const Links& links_;
    std::string& out_;
    std::vector<Link> links_buf_;
};

void AppendHead(std::string& out, std::string_view title) {
    Put(out, "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n");
    Put(out, "<meta http-equiv=\"Content-Security-Policy\" content=\"");
    out.append(Policy);
    Put(out, "\">\n<meta name=\"viewport\" content=\"width=device-width\">\n<title>");
    AppendHtmlText(out, title);
    Put(out, "</title>\n<style>");
    out.append(Style);
    Put(out, "</style>\n</head>\n");
}

void AppendLegend(std::string& out) {
    Put(out, 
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
    std::size_t run = 0;  // printable ASCII that needs no escape goes out in runs
    for (std::size_t i = 0; i < cp437.size(); ++i) {
        const auto c = static_cast<unsigned char>(cp437[i]);
        const bool plain = (c >= 32 && c < 127 && c != '&' && c != '<' && c != '>' && c != '"' && c != '\'') || c == '\t';
        if (plain) continue;
        out.append(cp437.data() + run, i - run);
        run = i + 1;
        switch (c) {
            case '&': Put(out, "&amp;"); break;
            case '<': Put(out, "&lt;"); break;
            case '>': Put(out, "&gt;"); break;
            case '"': Put(out, "&quot;"); break;
            case '\'': Put(out, "&#39;"); break;
            default: AppendUtf8(out, Cp437ToUnicode(c));
        }
    }
    out.append(cp437.data() + run, cp437.size() - run);
}

namespace {

// The listing's lines cut into pieces of about `lines` lines, each starting a construct
// of its own: [bounds[k], bounds[k + 1]).
std::vector<std::size_t> PieceBoundaries(const HtmlCapture& h, std::size_t lines) {
    std::vector<std::size_t> bounds{0};
    for (std::size_t i = std::max<std::size_t>(lines, 1); i < h.lines.size(); i = bounds.back() + std::max<std::size_t>(lines, 1)) {
        while (i < h.lines.size() && !PageWriter::StartsConstruct(h, i)) ++i;
        if (i < h.lines.size() && i > bounds.back()) bounds.push_back(i);
    }
    bounds.push_back(h.lines.size());
    return bounds;
}

// The listing part of a page rendered by `threads` threads, piece by piece, and handed to
// the sink in order; at most a few pieces per thread wait to be handed out. A long page
// is most of a large file's run: rendered on one thread, the run takes 35 % longer.
void RenderListingAtOnce(const HtmlCapture& capture, const Links& links, const std::vector<std::size_t>& bounds,
                         unsigned threads, const std::function<void(std::string_view)>& sink) {
    const std::size_t pieces = bounds.size() - 1;
    const std::size_t window = 2 * std::size_t{threads};
    std::vector<std::string> text(pieces);
    std::vector<char> ready(pieces, 0);
    std::size_t handedOut = 0;
    std::exception_ptr failure;
    std::mutex lock;
    std::condition_variable changed;
    std::atomic<std::size_t> next{0};
    auto worker = [&] {
        for (std::size_t k = next++; k < pieces; k = next++) {
            {
                std::unique_lock<std::mutex> g(lock);
                changed.wait(g, [&] { return k < handedOut + window || failure; });
                if (failure) return;
            }
            std::string piece;
            try {
                piece.reserve((bounds[k + 1] - bounds[k]) * 96);
                PageWriter(capture, links, piece).Listing(bounds[k], bounds[k + 1], nullptr);
            } catch (...) {
                std::lock_guard<std::mutex> g(lock);
                if (!failure) failure = std::current_exception();
                changed.notify_all();
                return;
            }
            std::lock_guard<std::mutex> g(lock);
            text[k] = std::move(piece);
            ready[k] = 1;
            changed.notify_all();
        }
    };
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t) {
        try {
            pool.emplace_back(worker);
        } catch (const std::system_error&) {
            break;
        }
    }
    if (pool.empty()) {
        std::string out;
        PageWriter(capture, links, out).Listing(0, capture.lines.size(), &sink);
        sink(out);
        return;
    }
    try {
        for (std::size_t k = 0; k < pieces; ++k) {
            std::string piece;
            {
                std::unique_lock<std::mutex> g(lock);
                changed.wait(g, [&] { return ready[k] || failure; });
                if (failure) break;
                piece = std::move(text[k]);
            }
            sink(piece);
            std::lock_guard<std::mutex> g(lock);
            handedOut = k + 1;
            changed.notify_all();
        }
    } catch (...) {
        std::lock_guard<std::mutex> g(lock);
        if (!failure) failure = std::current_exception();
        changed.notify_all();
    }
    for (std::thread& t : pool) t.join();
    if (failure) std::rethrow_exception(failure);
}

void RenderPage(const HtmlCapture& capture, const HtmlPageInfo& info, std::string& out,
                const std::function<void(std::string_view)>* sink) {
    AppendHead(out, info.title);
    Put(out, "<body>\n<header>");
    Put(out, "<h1>");
    AppendHtmlText(out, info.title);
    Put(out, "</h1>");
    if (!info.indexHref.empty()) {
        Put(out, "<a href=\"");
        AppendHtmlText(out, info.indexHref);
        Put(out, "\">Index</a>");
    }
    if (std::any_of(capture.extras.begin(), capture.extras.end(), [](const HtmlLineExtra& x) { return x.mapDepth >= 0; }))
        Put(out, "<a href=\"#map\">Map</a>");
    if (capture.analysisWritten) Put(out, "<a href=\"#chart-statements\">Analysis</a>");
    Put(out, "<a href=\"#legend\">Legend</a></header>\n<main>");
    Put(out, "<pre class=\"listing\">");
    const bool atOnce = sink != nullptr && info.threads > 1 && capture.words.size() >= info.atOnceFrom;
    const Links links(capture, atOnce ? info.threads : 1);
    const std::vector<std::size_t> bounds = PieceBoundaries(capture, atOnce ? info.pieceLines : capture.lines.size());
    const auto threads = static_cast<unsigned>(std::min<std::size_t>(info.threads, bounds.size() - 1));
    if (atOnce && threads > 1) {
        (*sink)(out);
        out.clear();
        RenderListingAtOnce(capture, links, bounds, threads, *sink);
    } else {
        PageWriter(capture, links, out).Listing(0, capture.lines.size(), sink);
    }
    Put(out, "</pre>");
    AppendLegend(out);
    Put(out, "</main>\n</body>\n</html>\n");
    if (sink != nullptr) (*sink)(out);
}

}  // namespace

std::string RenderHtmlPage(const HtmlCapture& capture, const HtmlPageInfo& info) {
    std::string out;
    out.reserve(capture.text.size() * 2 + capture.words.size() * 24 + 8192);
    RenderPage(capture, info, out, nullptr);
    return out;
}

void RenderHtmlPage(const HtmlCapture& capture, const HtmlPageInfo& info,
                    const std::function<void(std::string_view)>& sink) {
    std::string out;
    out.reserve(ChunkSize + 4096);
    RenderPage(capture, info, out, &sink);
}

std::string RenderHtmlIndex(const std::vector<HtmlIndexRow>& rows) {
    std::string out;
    AppendHead(out, "Listings");
    Put(out, "<body>\n<header><h1>Listings</h1></header>\n<main>\n<table class=\"files\">\n");
    Put(out, "<tr><th>File</th><th>Routines</th><th>Identifiers</th><th></th></tr>\n");
    for (const HtmlIndexRow& r : rows) {
        Put(out, "<tr><td>");
        if (!r.href.empty()) {
            Put(out, "<a href=\"");
            AppendHtmlText(out, r.href);
            Put(out, "\">");
            AppendHtmlText(out, r.file);
            Put(out, "</a>");
        } else {
            AppendHtmlText(out, r.file);
        }
        Put(out, "</td><td class=\"n\">");
        AppendNumber(out, r.routines);
        Put(out, "</td><td class=\"n\">");
        AppendNumber(out, r.identifiers);
        Put(out, "</td><td>");
        if (r.errors) Put(out, "errors reported");
        if (r.href.empty()) out.append(r.errors ? "; no page written" : "no page written");
        Put(out, "</td></tr>\n");
    }
    Put(out, "</table>\n</main>\n</body>\n</html>\n");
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

HtmlFileWriter::~HtmlFileWriter() {
    if (file_ != nullptr) {
        std::fclose(file_);
        ::unlink(temp_.c_str());
    }
}

bool HtmlFileWriter::Open(const std::string& path, std::string& error) {
    path_ = path;
    std::vector<char> name(path.begin(), path.end());
    const std::string_view suffix = ".XXXXXX";
    name.insert(name.end(), suffix.begin(), suffix.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    ::fchmod(fd, 0644);
    temp_ = name.data();
    file_ = ::fdopen(fd, "wb");
    if (file_ == nullptr) {
        error = path + ": " + std::strerror(errno);
        ::close(fd);
        ::unlink(temp_.c_str());
        return false;
    }
    return true;
}

void HtmlFileWriter::Write(std::string_view text) {
    if (file_ != nullptr) std::fwrite(text.data(), 1, text.size(), file_);
}

bool HtmlFileWriter::Commit(std::string& error) {
    if (file_ == nullptr) return false;
    const bool written = std::ferror(file_) == 0;
    const int writeErr = written ? 0 : errno;
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (!written || !closed || std::rename(temp_.c_str(), path_.c_str()) != 0) {
        error = path_ + ": " + std::strerror(writeErr != 0 ? writeErr : errno);
        ::unlink(temp_.c_str());
        return false;
    }
    return true;
}

bool WriteHtmlFile(const std::string& path, std::string_view text, std::string& error) {
    HtmlFileWriter file;
    if (!file.Open(path, error)) return false;
    file.Write(text);
    return file.Commit(error);
}

}  // namespace kaldo
