// The Printer Control window and the check of printer command strings.
//
// A command string is read left to right: "@" is ESC, "@@" an "@", "@@@" ESC then "@";
// "^" and a character from "A" to "]" a control character, "^^" a "^"; "#" and three
// digits the character of that decimal code (000..255), "##" a "#"; anything else stands
// for itself.
#pragma once

#include <string_view>

#include "driver/driver_state.h"

namespace kaldo {

// The 1-based column at which a command string goes wrong, 0 when it is sound: a lone "@"
// as its last character, "^" followed by anything but "^" or "A".."]" (or by nothing),
// "#" followed by fewer than three characters, by three that are not all digits, or by a
// number above 255.
int CommandStringErrorColumn(std::string_view text);

}  // namespace kaldo
