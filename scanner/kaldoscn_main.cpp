// kaldoscn: the scanner, started by the driver for one run.
#include <string_view>
#include <vector>

#include "scanner/control/scanner_entry.h"

int main(int argc, char** argv) {
    std::vector<std::string_view> args(argv + 1, argv + argc);
    return kaldo::ScannerMain(args);
}
