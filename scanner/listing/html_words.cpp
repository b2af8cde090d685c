/*
 * Works out, for each declaration and reference of a captured listing, the index of the identifier
 * word that stands there, or -1. A search copies the entries, then its worker builds two tables
 * over the words, looks everything up by exact place and retries the misses by line alone. The
 * results are plain fields without a lock, so they may be read only after Finish returns.
 */
#include "scanner/listing/html_words.h"

#include <algorithm>
#include <memory>

namespace kaldo {

std::vector<std::int32_t> HtmlWordLines(const HtmlCapture& h) {
    std::vector<std::int32_t> wordLine(h.words.size(), -1);
    for (std::size_t i = 0; i < h.lines.size(); ++i) {
        // Words of a line without a source anchor keep -1, and the tables leave them out.
        if (h.lines[i].sourceAnchor < 0) continue;
        const auto [from, to] = HtmlWordsOf(h, i);
        for (std::uint32_t w = from; w < to && w < wordLine.size(); ++w) wordLine[w] = h.lines[i].sourceAnchor;
    }
    return wordLine;
}

void HtmlFindWords(const HtmlWordTable& table, const std::vector<HtmlEntry>& entries,
                   const std::vector<SourcePosition>& entryRefs, std::size_t from, std::size_t to,
                   std::vector<std::int32_t>& declWord, std::vector<std::int32_t>& refWord, unsigned threads) {
    auto range = [&](std::size_t first, std::size_t last) {
        for (std::size_t i = first; i < last; ++i) {
            const HtmlEntry& e = entries[i];
            declWord[i] = table.Find(e.declLine, e.key.view());
            for (std::uint32_t r = e.firstRef; r < e.firstRef + e.refCount; ++r)
                refWord[r] = table.Find(entryRefs[r], e.key.view());
        }
    };
    if (threads <= 1 || to <= from) return range(from, to);
    // Each thread writes the results of its own entries only. On one thread a large
    // file's run takes 4 to 9 % longer.
    const std::size_t n = to - from;
    // Held by pointer because a BesideThread's thread writes to its own object, which must not
    // move when the vector grows.
    std::vector<std::unique_ptr<BesideThread>> helpers;
    // The caller's thread takes share 0 and helper t share t: 10 entries from 0 on 3 threads split
    // into [0, 3), [3, 6) and [6, 10).
    for (unsigned t = 1; t < threads; ++t)
        helpers.push_back(std::make_unique<BesideThread>(
            [&range, first = from + n * t / threads, last = from + n * (t + 1) / threads] { range(first, last); }));
    range(from, from + n / threads);
    for (auto& helper : helpers) helper->Join();
}

void HtmlFindMissedWords(const HtmlWordTable& byLine, const std::vector<HtmlEntry>& entries,
                         const std::vector<SourcePosition>& entryRefs, std::size_t from, std::size_t to,
                         std::vector<std::int32_t>& declWord, std::vector<std::int32_t>& refWord) {
    for (std::size_t i = from; i < to; ++i) {
        const HtmlEntry& e = entries[i];
        if (declWord[i] < 0 && e.declLine.line != 0 && !e.remote) declWord[i] = byLine.Find(e.declLine, e.key.view());
        for (std::uint32_t r = e.firstRef; r < e.firstRef + e.refCount; ++r)
            if (refWord[r] < 0) refWord[r] = byLine.Find(entryRefs[r], e.key.view());
    }
}

HtmlWordSearch::HtmlWordSearch(const HtmlCapture& h, unsigned threads)
    : wordLine(HtmlWordLines(h)), entries(h.entries), entryRefs_(h.entryRefs) {
    // The worker reads these in place, not from a copy, so `h` must outlive the search.
    const std::vector<HtmlWordSpan>& words = h.words;  // they no longer change
    worker_.emplace([this, &words, threads] { Run(words, threads); });
}

void HtmlWordSearch::Run(const std::vector<HtmlWordSpan>& words, unsigned threads) {
    // The table by line alone is made beside the exact one: a large program's routine
    // headings need it. Made after the lookups, it costs a large file's run 5 to 8 %.
    {
        BesideThread makingByLine([&] { byLine_.emplace(words, wordLine, true); });
        exact_.emplace(words, wordLine, false);
        declWord.assign(entries.size(), -1);
        refWord.assign(entryRefs_.size(), -1);
        HtmlFindWords(*exact_, entries, entryRefs_, 0, entries.size(), declWord, refWord, threads);
        // byLine_ may be read only after this Join, which also passes on a failure that the
        // destructor would drop.
        makingByLine.Join();
    }
    HtmlFindMissedWords(*byLine_, entries, entryRefs_, 0, entries.size(), declWord, refWord);
}

void HtmlWordSearch::Finish() {
    if (worker_) {
        worker_->Join();
        // With the worker gone, a further call returns at once.
        worker_.reset();
    }
}

}  // namespace kaldo
