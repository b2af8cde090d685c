// kaldoscn: the scanner, started by the driver for one run.
#include <string_view>
#include <vector>

#include "scanner/control/scanner_entry.h"

int main(int argc, char** argv) {
    try {
        std::vector<std::string_view> args(argv + 1, argv + argc);
        return kaldo::ScannerMain(args);
    } catch (...) {
        // The run's own failures end in the recovery window; whatever is left still
        // ends the process with code 0, as the driver expects.
        return 0;
    }
}
