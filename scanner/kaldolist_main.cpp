// kaldolist: the batch front end of the scanner.
#include <cstdio>
#include <exception>
#include <string_view>
#include <vector>

#include "scanner/control/batch.h"

int main(int argc, char** argv) {
    try {
        std::vector<std::string_view> args(argv + 1, argv + argc);
        return kaldo::BatchMain(args, stdout, stderr);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kaldolist: %s\n", e.what());
        return kaldo::BatchUsageError;
    }
}
