// The input file selector: a file mask, then the matching files and the subdirectories
// of the mask's directory in a five-by-five grid that can be paged and walked down and
// up through directories.
#pragma once

#include <string>
#include <string_view>

#include "driver/driver_state.h"

namespace kaldo {

// The directory a bare name is taken to be in: activeDirectory (with a separator added
// unless it is empty, a drive only or already ends with one), expanded to a full path
// that ends with a separator.
std::string SelectorDefaultDirectory(const ParamBlock& p);

// The mask to list: a typed mask in upper case with "." and sourceInputExt added when it
// has no "."; an empty one "*." and sourceInputExt; the default directory put in front
// of a mask without a drive when activeDirectory is a drive only, or is not empty and the
// mask does not start at the root; then expanded to a full path.
std::string CompleteSelectorMask(const ParamBlock& p, std::string_view typed, const std::string& defaultDir);

// A chosen file's name as inputFile takes it: without the default directory when it
// starts with it (compared as DOS does, ignoring case).
std::string StripDefaultDirectory(std::string_view fullName, const std::string& defaultDir);

}  // namespace kaldo
