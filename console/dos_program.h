// Finding the system's programs and data files.
#pragma once

#include <string>
#include <string_view>

namespace kaldo {

// The directory of the running program (from /proc/self/exe); empty when unknown.
std::string OwnDirectory();

// The absolute path of an executable program: ownDir first, then the absolute
// directories of PATH. Relative PATH entries are skipped, and so is a directory that is
// the current directory unless it is ownDir: a program planted in the working directory
// is never run. Empty when not found.
std::string FindProgram(std::string_view name, const std::string& ownDir);

// The absolute path of a data file: the current directory, PATH, the installed data
// directory (KALDO_DATA_DIR when the build defines it), ownDir, then ownDir/../share/kaldo.
// Names are matched case-insensitively. Empty when not found.
std::string FindDataFile(std::string_view name, const std::string& ownDir);

}  // namespace kaldo
