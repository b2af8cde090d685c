// Stands in for the scanner in the launch tests: checks its command line, reads the
// hand-over and writes what it found to the file named by KALDO_STANDIN_REPORT.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/handover.h"

// Reports, as name=value lines, what a launched process can see of itself: its arguments, the
// decoded hand-over and the signal state it began with. Exit code 3 means that no report could be
// opened; a bad hand-over still ends with 0 and shows up only as handover=bad. The cursor and
// parameter lines are written only after a good read.
int main(int argc, char** argv) {
    using namespace kaldo;
    const char* reportPath = std::getenv("KALDO_STANDIN_REPORT");
    if (!reportPath) return 3;
    std::FILE* out = std::fopen(reportPath, "w");
    if (!out) return 3;
    std::fprintf(out, "argc=%d\n", argc);
    for (int i = 1; i < argc; ++i) std::fprintf(out, "arg%d=%s\n", i, argv[i]);
    long fd = -1, offset = -1;
    ScreenImage screen{};
    ParamBlock params{};
    int x = 0, y = 0;
    // argc is tested first because it guards argv[2] and argv[3], and ReadHandover runs only once
    // both numbers have parsed.
    const bool ok = argc == 4 && ParseHandoverNumber(argv[2], fd) && ParseHandoverNumber(argv[3], offset) &&
                    ReadHandover(static_cast<int>(fd), offset, screen, x, y, params);
    std::fprintf(out, "handover=%s\n", ok ? "ok" : "bad");
    if (ok) {
        std::fprintf(out, "cursor=%d,%d\n", x, y);
        std::fprintf(out, "inputFile=%s\n", params.inputFile.str().c_str());
        std::fprintf(out, "printSpooler=%d\n", static_cast<int>(params.printSpooler));
        std::string row4;
        for (int c = 1; c <= ScreenWidth; ++c) row4.push_back(static_cast<char>(screen.at(c, 4).ch));
        // Index 4 is column 5, since column 1 was pushed first.
        std::fprintf(out, "frameCorner=%d\n", static_cast<unsigned char>(row4[4]));
    }
    struct sigaction sa {};
    sigaction(SIGINT, nullptr, &sa);
    std::fprintf(out, "sigint=%s\n", sa.sa_handler == SIG_DFL ? "default" : "changed");
    sigset_t mask;
    sigprocmask(SIG_SETMASK, nullptr, &mask);
    std::fprintf(out, "sigterm=%s\n", sigismember(&mask, SIGTERM) ? "blocked" : "open");
    std::fclose(out);
    return 0;
}
