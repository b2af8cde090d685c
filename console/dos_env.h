// The process environment and path lists: the directories a path search still has to try.
// The environment's PATH is split at ":" (this platform's separator); the parameter
// block's dosPath keeps its stored ";" separators.
#pragma once

#include <string>
#include <string_view>

#include "params/param_block.h"

namespace kaldo {

// The value of an environment variable; empty when it is not set.
std::string GetEnv(std::string_view name);

// The directories still to be tried, in order.
class PathList {
public:
    PathList() = default;
    PathList(std::string_view list, char separator);

    // Removes and returns the first entry: the text before the first separator (the list
    // keeps the text after it), or the whole list when it holds no separator (the list
    // becomes empty). An empty entry ("a::b") comes back as an empty text.
    std::string TakePathEntry();
    bool Empty() const { return list_.empty(); }

private:
    std::string list_;
    char separator_ = ';';
};

// The scanner's search list: dosPath split at ";" when it is not empty, otherwise the
// environment's PATH split at ":".
PathList ScannerPathList(const ParamBlock& p);

// The driver's search list: the environment's PATH split at ":" (dosPath is not used).
PathList DriverPathList();

// Starts a path search: pathList := fresh, then its first directory; empty when none.
// NextPathDir gives the following directories, empty when none is left. Empty entries
// are passed over, so an empty result always means the list is exhausted.
std::string FirstPathDir(PathList& pathList, PathList fresh);
std::string NextPathDir(PathList& pathList);

}  // namespace kaldo
