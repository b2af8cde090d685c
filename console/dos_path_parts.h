// Pieces of DOS name handling shared by the path, directory and program helpers.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kaldo {

constexpr bool IsDosSeparator(char c) { return c == '\\' || c == '/'; }
constexpr char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// A DOS name without its drive, split at both separators (empty components dropped).
// The views point into the name passed in.
struct DosNameParts {
    bool absolute = false;           // began with a separator
    bool trailingSeparator = false;  // ended with one
    std::vector<std::string_view> components;
};
DosNameParts SplitDosName(std::string_view dosName);

// base + "/" + comp (no separator doubled; an empty base gives comp alone).
std::string JoinHost(const std::string& base, std::string_view comp);

// The name with its ASCII letters upper-cased: the key names are compared by.
std::string UpperAsciiCopy(std::string_view name);

}  // namespace kaldo

namespace kaldo {

// The absolute path of an executable regular file named name in an absolute directory
// of PATH; empty and relative entries are skipped, and with skipCurrentDirectory so is
// the directory that is the current one. Empty when none.
std::string FindExecutableOnPath(std::string_view name, bool skipCurrentDirectory);

// An executable regular file (after links).
bool IsExecutableFile(const std::string& path);

}  // namespace kaldo
