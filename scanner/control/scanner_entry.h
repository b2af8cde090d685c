// kaldoscn's entry: the handshake with the driver, the intake of the handed-over record
// and screen, the choice between the terminal and stderr lines, and the run.
#pragma once

#include <string_view>
#include <vector>

namespace kaldo {

// The whole scanner process for the words after its program name. Always returns 0.
int ScannerMain(const std::vector<std::string_view>& args);

}  // namespace kaldo
