// The scanner's file search, shared by the input file, include files and unit XREF files.
#pragma once

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "params/param_block.h"

namespace kaldo {

struct FoundFile {
    std::string fullName;              // absolute host path; empty when not found
    std::uint16_t date = 0, time = 0;  // the file's DOS date and time words
    std::optional<struct stat> seen;   // what the look that found it saw, when known
    bool found() const { return !fullName.empty(); }
};

// Looks for `name` (with "." and defaultExt appended when its last component has no
// extension): unchanged when currentFirst; then with the active directory in front; then,
// unless the name starts at a drive or the root, in each directory of the search list
// (dosPath, or the environment's PATH when dosPath is empty). `opened`, when given,
// receives a descriptor open for reading on the file found, when the look that found it
// opened it (-1 otherwise): one look and no opening after it.
FoundFile FindFile(const ParamBlock& params, std::string_view name, std::string_view defaultExt, bool currentFirst,
                   int* opened = nullptr);

// Files by what they are, not by name: (device, inode) of each, in order.
struct FileIdentities {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> ids;
    void Add(const struct stat& st) { ids.emplace_back(st.st_dev, st.st_ino); }
    void Sort() { std::sort(ids.begin(), ids.end()); }
    bool Holds(const struct stat& st) const {
        return std::binary_search(ids.begin(), ids.end(),
                                  std::pair<std::uint64_t, std::uint64_t>(st.st_dev, st.st_ino));
    }
};

}  // namespace kaldo
