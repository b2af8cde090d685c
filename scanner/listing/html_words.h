// Finding the identifier token behind a declaration or reference of the hypertext
// listing: a table of the listed identifiers by place and key, and the work of finding
// them all, which may run beside the rest of the run.
#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "scanner/listing/html_capture.h"

namespace kaldo {

inline std::uint32_t HtmlPositionKey(SourcePosition p) { return (std::uint32_t{p.line} << 16) | p.subLine; }

// Work run on a thread of its own beside the caller's: joined at the latest when it goes
// out of scope; Join hands on what it threw. Without a thread to be had, the work is
// done at once.
class BesideThread {
public:
    template <class F>
    explicit BesideThread(F work) {
        try {
            thread_ = std::thread([this, work] {
                try {
                    work();
                } catch (...) {
                    failure_ = std::current_exception();
                }
            });
        } catch (const std::system_error&) {
            work();
        }
    }
    BesideThread(const BesideThread&) = delete;
    BesideThread& operator=(const BesideThread&) = delete;
    ~BesideThread() {
        if (thread_.joinable()) thread_.join();
    }
    void Join() {
        if (thread_.joinable()) thread_.join();
        if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
    }

private:
    std::thread thread_;
    std::exception_ptr failure_;
};

// The identifiers of the listed source lines, found by place and key: an open-addressing
// table of word numbers (one probe sequence per lookup, no node per word). Against a
// std::unordered_map it saves a third of a large file's run and 60 MiB of peak memory. Each slot
// keeps a check value, so a probe reads a word only when place and key likely match.
// With `lineOnly` a place is its line number alone (the sub-line of a routine heading
// is reset after its name was read, so a heading's name is found by its line).
class HtmlWordTable {
public:
    HtmlWordTable(const std::vector<HtmlWordSpan>& words, const std::vector<std::int32_t>& wordLine, bool lineOnly)
        : words_(words), lineOnly_(lineOnly) {
        std::size_t listed = 0;
        for (std::int32_t l : wordLine) listed += l >= 0;
        std::size_t size = 16;
        while (size < 2 * listed) size *= 2;
        slots_.reserve(size);
        AdviseLargePages(slots_.data(), size * sizeof(Slot));
        slots_.assign(size, Slot{});
        mask_ = size - 1;
        for (std::size_t w = 0; w < words.size(); ++w) {
            if (wordLine[w] < 0) continue;
            const std::uint64_t h = Hash(words[w].at, words[w].key.view());
            const auto check = static_cast<std::uint32_t>(h >> 32);
            std::size_t i = h & mask_;
            for (; slots_[i].word != 0; i = (i + 1) & mask_)
                if (slots_[i].check == check && Same(slots_[i].word - 1, words[w].at, words[w].key.view()))
                    break;  // the first one stays
            if (slots_[i].word == 0) slots_[i] = {static_cast<std::uint32_t>(w + 1), check};
        }
    }

    // The first listed word with this key at this place, or -1.
    std::int32_t Find(SourcePosition at, std::string_view key) const {
        const std::uint64_t h = Hash(at, key);
        const auto check = static_cast<std::uint32_t>(h >> 32);
        for (std::size_t i = h & mask_; slots_[i].word != 0; i = (i + 1) & mask_)
            if (slots_[i].check == check && Same(slots_[i].word - 1, at, key))
                return static_cast<std::int32_t>(slots_[i].word - 1);
        return -1;
    }

private:
    struct Slot {
        std::uint32_t word = 0;  // word number + 1, 0 empty
        std::uint32_t check = 0;
    };

    std::uint64_t Hash(SourcePosition at, std::string_view key) const {
        if (lineOnly_) at.subLine = 0;
        std::uint64_t h = 0xcbf29ce484222325ull ^ HtmlPositionKey(at);
        for (char c : key) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001B3ull;
        return HtmlMixBits(h);
    }
    bool Same(std::uint32_t w, SourcePosition at, std::string_view key) const {
        const bool place = lineOnly_ ? words_[w].at.line == at.line : words_[w].at == at;
        return place && words_[w].key.view() == key;
    }

    const std::vector<HtmlWordSpan>& words_;
    bool lineOnly_;
    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
};

// The word behind every declaration and reference of the entries gathered so far, found
// on a thread of its own while the run goes on writing its reports. Started once the
// listed source lines are complete (the words do not change after that); it works on
// copies of the entries, which the reports go on changing.
class HtmlWordSearch {
public:
    // Copies what it needs from `h` and starts; `threads` share the lookups.
    HtmlWordSearch(const HtmlCapture& h, unsigned threads);
    HtmlWordSearch(const HtmlWordSearch&) = delete;
    HtmlWordSearch& operator=(const HtmlWordSearch&) = delete;

    // Waits for the search; hands on what it threw.
    void Finish();

    // After Finish: the line of every word, the word of the first `entryCount` entries'
    // declarations (as their places were when the search began) and of their references.
    std::vector<std::int32_t> wordLine, declWord, refWord;
    std::vector<HtmlEntry> entries;  // the entries as they were
    const HtmlWordTable& exact() const { return *exact_; }
    const HtmlWordTable& byLine() const { return *byLine_; }

private:
    void Run(const std::vector<HtmlWordSpan>& words, unsigned threads);

    std::vector<SourcePosition> entryRefs_;
    std::optional<HtmlWordTable> exact_, byLine_;
    std::optional<BesideThread> worker_;
};

// Every listed word's line: the source anchor of the listing line that holds it, -1 for
// none.
std::vector<std::int32_t> HtmlWordLines(const HtmlCapture& h);

// The word of each declaration and reference of entries [from, to), by exact place, on
// `threads` threads.
void HtmlFindWords(const HtmlWordTable& table, const std::vector<HtmlEntry>& entries,
                   const std::vector<SourcePosition>& entryRefs, std::size_t from, std::size_t to,
                   std::vector<std::int32_t>& declWord, std::vector<std::int32_t>& refWord, unsigned threads);

// Looks again by line alone for what the exact place missed among entries [from, to).
void HtmlFindMissedWords(const HtmlWordTable& byLine, const std::vector<HtmlEntry>& entries,
                         const std::vector<SourcePosition>& entryRefs, std::size_t from, std::size_t to,
                         std::vector<std::int32_t>& declWord, std::vector<std::int32_t>& refWord);

}  // namespace kaldo
