// An editor tags file in the extended format that vi, Emacs and the ctags readers use:
// `!_TAG_` header lines, then one line a declared identifier, sorted by byte,
//   NAME <tab> FILE <tab> ADDRESS;" <tab> kind:KIND [<tab> routine|unit|program|type:SCOPE]
// made from each run's own identifier table, so that a jump lands on the declaration the
// scan resolved. Identifiers of used units point to the unit's source when it is known.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace kaldo {

struct Scan;

class TagsFile {
public:
    // `path`: the tags file; its file names are written relative to its directory.
    TagsFile(std::string path, std::size_t runs);

    // Takes the identifiers of run `index` while its table still holds them. Runs of
    // different indexes may call it at once.
    void Collect(const Scan& scan, std::size_t index);

    // Writes the file (replacing it). False with a message when it cannot be written.
    bool Write(std::string& error) const;
    // The file's text.
    std::string Text() const;

    const std::string& path() const { return path_; }

private:
    struct Tag {
        std::string name;
        std::string file;     // the source's path as found, empty: the unit's source, not known yet
        std::string unit;     // an identifier of a used unit: the unit's name, upper case
        std::string address;  // a line number or a search pattern
        const char* kind;
        std::string scope;    // "routine:Parent" and the like, or empty
    };
    struct Run {
        std::vector<Tag> tags;
        std::string unitName;  // the unit this run declared (upper case), or empty
    };
    std::string path_;
    std::vector<Run> runs_;
};

}  // namespace kaldo
