// The File Control window: the directory search path, the default extensions and the
// two unit XREF file options.
#pragma once

#include <string>
#include <string_view>

#include "driver/driver_state.h"

namespace kaldo {

// The environment's PATH as a dosPath list: its ":" separators become ";" (the form the
// record stores and the scanner splits), cut to the field's 40 characters.
std::string DosPathFromEnvPath(std::string_view envPath);

}  // namespace kaldo
