// The Screen Control window: the CGA snow setting and the five colour pairs, each pair
// shown in its own colours while it is selected.
#pragma once

#include "driver/driver_state.h"

namespace kaldo {

// Gives every cell of the screen the main colours (after a main colour changed).
void RecolourScreen(DriverState& st);

}  // namespace kaldo
