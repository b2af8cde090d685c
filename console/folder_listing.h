// The names of folders, for the case-insensitive match of file names.
//
// Reading a folder for every name not found as written made a run over many files in one
// folder cost the square of their number, so a folder's names are kept between searches
// while the path names the same folder. They hold while the folder's modification time is
// unchanged, and are kept only when that time lay at least two seconds before the reading
// (a change within the same tick of a coarse clock would otherwise go unseen). A folder
// that changes (a run writing its listings beside its sources) would so be read again at
// every search: where the system reports a folder's changes (a local file system), such a
// folder is watched from before it is read, and the kept names follow its changes.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace kaldo {

// The names in folder `dir` (a host path, "" for the current one) that are `upper` when
// upper-cased (ASCII), as written, in ascending order of character codes; nullopt when
// the folder cannot be read.
std::optional<std::vector<std::string>> FolderNamesLike(const std::string& dir, const std::string& upper);

// Whether a kept listing of `dir`, still current, has no name that is `upper` when
// upper-cased: then nothing of that name is there. False when no listing is kept.
bool KeptListingLacks(const std::string& dir, const std::string& upper);

// For tests: how many times folders have been read from the system, and whether kept
// listings may follow their folders' changes (on by default; off drops every listing).
std::size_t FolderReads();
void FollowFolderChanges(bool on);

}  // namespace kaldo
