// kaldolist: the batch front end of the scanner.
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <string_view>
#include <vector>

#include "scanner/control/batch.h"

int main(int argc, char** argv) {
    // Listings to a file or a pipe go out in large writes: the batch flushes them when the
    // buffer fills, not after every file (with the library's 4 KiB buffer, a run over many
    // small files takes 7 % longer).
    static char listingBuffer[std::size_t{128} << 10];
    if (!::isatty(STDOUT_FILENO)) std::setvbuf(stdout, listingBuffer, _IOFBF, sizeof listingBuffer);
    try {
        std::vector<std::string_view> args(argv + 1, argv + argc);
        return kaldo::BatchMain(args, stdout, stderr);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kaldolist: %s\n", e.what());
        return kaldo::BatchUsageError;
    }
}
