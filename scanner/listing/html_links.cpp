/*
 * Resolves the links of a page once, when HtmlLinks is constructed, so that the accessors in the
 * header only look up arrays. Anchors are named first; then the word behind each declaration and
 * reference is taken from the run's own search or looked up here; last, each word is given the
 * entry that owns it. The steps share arrays indexed by line, word, entry or reference number,
 * with -1 for nothing found. The capture is held by reference, so it must outlive the object and
 * keep its order.
 */
#include "scanner/listing/html_links.h"

#include <algorithm>

#include "scanner/listing/html_text.h"
#include "scanner/listing/html_words.h"

namespace kaldo {

namespace {

// A source line's anchor: "L", the main-file line, and ".n" for each include level.
void AppendLineAnchor(std::string& out, const HtmlSourceAnchor& a) {
    char digits[24];
    out.push_back('L');
    out.append(JustifiedNumber(a.mainLine, 0, digits));
    // The second test keeps the loop inside includeLine, which has MaxIncludeDepth elements,
    // whatever depth says.
    for (int d = 0; d < a.depth && d < MaxIncludeDepth; ++d) {
        out.push_back('.');
        out.append(JustifiedNumber(a.includeLine[d], 0, digits));
    }
}

// Every source line's anchor ("L12", "L46.7"), one after the other in `names`, line i's
// at [from[i], from[i + 1]).
void LineNames(const std::vector<HtmlSourceAnchor>& anchors, std::string& names,
               std::vector<std::uint32_t>& from) {
    names.clear();
    // The extra element at the end gives the last name an end too; with no anchors it is the only
    // one, 0.
    from.resize(anchors.size() + 1);
    names.reserve(anchors.size() * 8);
    for (std::size_t i = 0; i < anchors.size(); ++i) {
        from[i] = static_cast<std::uint32_t>(names.size());
        AppendLineAnchor(names, anchors[i]);
    }
    from.back() = static_cast<std::uint32_t>(names.size());
}

// Sorts entry numbers by name, then declaration place, then number.
void SortByName(const std::vector<HtmlEntry>& entries, std::vector<std::uint32_t>& order) {
    // The entry number as last key makes the order total, so the result does not depend on how
    // std::sort treats equals. MakeNames relies on entries of one name and place standing together
    // in ascending number.
    std::sort(order.begin(), order.end(), [&](std::uint32_t x, std::uint32_t y) {
        const HtmlEntry& a = entries[x];
        const HtmlEntry& b = entries[y];
        if (const int c = a.key.view().compare(b.key.view()); c != 0) return c < 0;
        if (HtmlPositionKey(a.declLine) != HtmlPositionKey(b.declLine))
            return HtmlPositionKey(a.declLine) < HtmlPositionKey(b.declLine);
        return x < y;
    });
}

}  // namespace

HtmlLinks::HtmlLinks(const HtmlCapture& h, unsigned threads) : h_(h) {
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
    // A word may be claimed by several entries. A claim wins if the word is free, if it brings a
    // listed entry in place of an unlisted one, or if it is the word's first declaration. Say
    // unlisted entry 3 refers to a word, then listed entry 5 does: 5 takes it. Listed entry 8 gets
    // it from 5 only by declaring it.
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
    // Entries claim in ascending number, so between equal claims the lower number keeps the word.
    for (std::uint32_t i = 0; i < h.entries.size(); ++i) {
        const HtmlEntry& e = h.entries[i];
        claim(declWord_[i], i, true);
        for (std::uint32_t r = e.firstRef; r < e.firstRef + e.refCount; ++r)
            if (refWord_[r] != declWord_[i]) claim(refWord_[r], i, false);
    }
}

void HtmlLinks::MakeNames() {
    const HtmlCapture& h = h_;
    LineNames(h.sourceAnchors, lineNames_, lineFrom_);
    // Entry anchors, unique even for equal names declared on one line: the second
    // and later entries (in entry order) of one name and line are numbered.
    std::vector<std::uint32_t> order;
    order.reserve(h.entries.size());
    for (std::uint32_t i = 0; i < h.entries.size(); ++i)
        if (h.entries[i].listed) order.push_back(i);
    SortByName(h.entries, order);
    // Counts the equal entries before each one by comparing neighbours in sorted order. Three
    // listed entries with one name and place get 0, 1 and 2, and their anchors end in nothing,
    // "~2" and "~3".
    std::vector<std::uint32_t> sameBefore(h.entries.size(), 0);
    for (std::size_t k = 1; k < order.size(); ++k) {
        const HtmlEntry& a = h.entries[order[k - 1]];
        const HtmlEntry& b = h.entries[order[k]];
        if (a.key.view() == b.key.view() && a.declLine == b.declLine) sameBefore[order[k]] = sameBefore[order[k - 1]] + 1;
    }
    // Indexed by entry number, listed or not: an unlisted entry still records its start, which
    // makes its name an empty range and keeps the end of the entry before it right.
    nameFrom_.assign(h.entries.size() + 1, 0);
    names_.reserve(order.size() * 16);
    for (std::size_t i = 0; i < h.entries.size(); ++i) {
        nameFrom_[i] = static_cast<std::uint32_t>(names_.size());
        const HtmlEntry& e = h.entries[i];
        if (!e.listed) continue;
        names_.append("X-");
        AppendHtmlIdPart(names_, e.key.view());
        names_.push_back('-');
        AppendHtmlNumber(names_, e.declLine.line);
        if (e.declLine.subLine != 0) {
            names_.push_back('.');
            AppendHtmlNumber(names_, e.declLine.subLine);
        }
        if (sameBefore[i] > 0) {
            names_.push_back('~');
            AppendHtmlNumber(names_, sameBefore[i] + 1ul);
        }
    }
    nameFrom_.back() = static_cast<std::uint32_t>(names_.size());

}

// wordLine_ has to be filled before the tables are built from it, and both result arrays sized
// before the searches write into them. The second pass, by line alone, comes last so that it only
// has to fill what the exact one left at -1.
void HtmlLinks::FindAllWords(unsigned threads) {
    const HtmlCapture& h = h_;
    wordLine_ = HtmlWordLines(h);
    const HtmlWordTable table(h.words, wordLine_, false);
    declWord_.assign(h.entries.size(), -1);
    refWord_.assign(h.entryRefs.size(), -1);
    HtmlFindWords(table, h.entries, h.entryRefs, 0, h.entries.size(), declWord_, refWord_, threads);
    HtmlFindMissedWords(HtmlWordTable(h.words, wordLine_, true), h.entries, h.entryRefs, 0, h.entries.size(),
                        declWord_, refWord_);
}

// The search worked on its own list of entries, which may be shorter than the capture's by now.
// Its results are copied for the entries both have, then corrected and completed.
void HtmlLinks::TakeSearch(HtmlWordSearch& search) {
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
    // A copied declaration word holds only while the entry's place and key are what the search
    // saw; otherwise it is looked up again, and may become -1.
    for (std::size_t i = 0; i < seen; ++i) {
        const HtmlEntry& now = h.entries[i];
        const HtmlEntry& then = search.entries[i];
        if (now.declLine == then.declLine && now.key.view() == then.key.view()) continue;
        declWord_[i] = search.exact().Find(now.declLine, now.key.view());
    }
    // With 900 entries seen out of 1000, this looks up 900 to 999. The pass by line then starts
    // from 0, since entries already seen can have misses too.
    HtmlFindWords(search.exact(), h.entries, h.entryRefs, seen, h.entries.size(), declWord_, refWord_, 1);
    HtmlFindMissedWords(search.byLine(), h.entries, h.entryRefs, 0, h.entries.size(), declWord_, refWord_);
}

}  // namespace kaldo
