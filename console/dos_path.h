// DOS file names on this platform.
//
// "\" and "/" are both separators; a leading separator is the root. A drive prefix
// "X:" has no meaning here and is dropped: "C:\SRC\MAIN.PAS" is "/SRC/MAIN.PAS",
// "D:TEST.PAS" is "TEST.PAS" in the current directory. DOS names are upper case and
// files here often lower case: a name that does not exist as written is matched
// case-insensitively (ASCII), component by component. Host paths have no length limit.
#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>
#include <string_view>

namespace kaldo {

// The host path of an existing regular file (or, with wantDirectory, of a directory):
// the name as written first, then matched case-insensitively. A relative name gives a
// relative path. Where several names differ only in case, the lowest by character
// codes is taken. nullopt when nothing fits (or the name is empty). `seen`, when given,
// receives what the look that found the path saw of it. `opened`, when given (a file),
// receives a descriptor open for reading on the file found as written, its look being the
// opening; -1 when the file was found otherwise or could not be opened (no permission).
std::optional<std::string> ResolveExisting(std::string_view dosName, bool wantDirectory = false,
                                           struct stat* seen = nullptr, int* opened = nullptr);

// The host path for a file to be created: the drive dropped, separators mapped to "/",
// the leading directories that exist matched case-insensitively, the last component
// kept as written.
std::string ToHostPath(std::string_view dosName);

// The absolute host path of a name against the current directory, with the drive
// dropped, separators mapped, empty and "." components removed and ".." folded (never
// above the root). The name need not exist. A trailing separator is kept.
std::string ExpandFullPath(std::string_view name);

// While one lives, ExpandFullPath takes the current directory as it was when this was
// made instead of asking the system for every name: for a run that never changes its
// directory (a batch over many files). Made and ended while no other thread expands names.
class WorkingDirectoryKept {
public:
    WorkingDirectoryKept();
    ~WorkingDirectoryKept();
    WorkingDirectoryKept(const WorkingDirectoryKept&) = delete;
    WorkingDirectoryKept& operator=(const WorkingDirectoryKept&) = delete;

private:
    std::string dir_;
    const std::string* before_;
};

// The file name of a path: the characters after its last ":", "\" or "/"; a name of
// more than 12 characters gives its first 12.
std::string FileNameOf(std::string_view path);

}  // namespace kaldo
