// Where everything on a hypertext page links: the anchors of the source lines and of the
// cross-reference entries, and the entry behind each identifier of the listing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "scanner/listing/html_capture.h"

namespace kaldo {

class HtmlWordSearch;

// A link target: a source line or a cross-reference entry.
struct HtmlHref {
    enum Kind : std::uint8_t { None, Line, Entry } kind = None;
    std::uint32_t index = 0;
    explicit operator bool() const { return kind != None; }
};

// Everything a page links: anchors of lines and entries, and who each identifier is.
class HtmlLinks {
public:
    // With `threads` above 1 the words' lookups are shared among threads.
    HtmlLinks(const HtmlCapture& h, unsigned threads);

    void AppendName(std::string& out, HtmlHref href) const {
        if (href.kind == HtmlHref::Line)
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
    HtmlHref MainLine(std::uint16_t line) const {
        if (line < mainLine_.size() && mainLine_[line] >= 0) return {HtmlHref::Line, static_cast<std::uint32_t>(mainLine_[line])};
        return {};
    }
    // The line of a word, else the main-file line of a place without a sub-line (one with
    // a sub-line may lie in an include file).
    HtmlHref LineOfWord(std::int32_t word, SourcePosition at) const {
        if (word >= 0) return {HtmlHref::Line, static_cast<std::uint32_t>(wordLine_[static_cast<std::size_t>(word)])};
        return at.subLine == 0 ? MainLine(at.line) : HtmlHref{};
    }
    // Where an entry is declared: nowhere in this listing for an identifier of another
    // unit, and only its own line for one declared in an include file.
    HtmlHref DeclarationOf(std::size_t entry) const {
        const HtmlEntry& e = h_.entries[entry];
        if (declWord_[entry] < 0 && (e.remote || e.fileNumber != 0)) return {};
        return LineOfWord(declWord_[entry], e.declLine);
    }
    // Where a line reference of the cross-reference points.
    HtmlHref LineOfRef(const HtmlLineRefSpan& ref) const {
        if (ref.entry < 0) return MainLine(ref.at.line);
        const auto entry = static_cast<std::size_t>(ref.entry);
        const HtmlEntry& e = h_.entries[entry];
        if (ref.ordinal < 0) return DeclarationOf(entry);
        const auto k = static_cast<std::uint32_t>(ref.ordinal);
        return k < e.refCount ? LineOfWord(refWord_[e.firstRef + k], ref.at) : MainLine(ref.at.line);
    }
    HtmlHref FileStart(int fileNumber) const {
        if (fileNumber == 0) return h_.sourceAnchors.empty() ? HtmlHref{} : HtmlHref{HtmlHref::Line, 0};
        auto it = fileLine_.find(fileNumber);
        return it != fileLine_.end() ? HtmlHref{HtmlHref::Line, static_cast<std::uint32_t>(it->second)} : HtmlHref{};
    }

    // Where an identifier token links: a declaration to its cross-reference entry, any
    // other use to the line of its declaration (or its entry when that line is not
    // listed).
    HtmlHref Target(std::uint32_t word) const {
        const std::int32_t owner = wordEntry_[word];
        if (owner < 0) return {};
        const auto entry = static_cast<std::uint32_t>(owner);
        const HtmlHref listed = h_.entries[entry].listed ? HtmlHref{HtmlHref::Entry, entry} : HtmlHref{};
        if (wordDeclares_[word]) return listed;
        const HtmlHref line = DeclarationOf(entry);
        return line ? line : listed;
    }

private:
    // The anchors of every source line and of every cross-reference entry.
    void MakeNames();

    // The words of every entry's declaration and references, looked up by place and key
    // (the entries shared out among the threads), then by line alone for what that missed.
    void FindAllWords(unsigned threads);

    // The words the run's search found; entries it did not see, and those whose
    // declaration has moved since, are looked up now in its tables.
    void TakeSearch(HtmlWordSearch& search);

    const HtmlCapture& h_;
    std::string lineNames_;                // the source lines' anchors, one after the other
    std::vector<std::uint32_t> lineFrom_;  // where each line's anchor starts in lineNames_
    std::string names_;                   // the entries' anchors, one after the other
    std::vector<std::uint32_t> nameFrom_;  // where each entry's anchor starts in names_
    std::vector<std::int32_t> mainLine_;  // by main-file line number: its listed line
    std::unordered_map<int, std::size_t> fileLine_;
    std::vector<std::int32_t> wordLine_, wordEntry_, declWord_, refWord_;
    std::vector<std::uint8_t> wordDeclares_;
};

}  // namespace kaldo
