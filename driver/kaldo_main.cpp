// kaldo: the driver. It takes no arguments and needs a terminal.
#include <cstdio>
#include <exception>
#include <memory>
#include <string>

#include "console/dos_program.h"
#include "console/terminal.h"
#include "driver/driver_state.h"

int main() {
    using namespace kaldo;
    if (!HaveTerminal()) {
        std::fputs("kaldo: the driver needs a terminal: standard input and output must both be one.\n", stderr);
        return 1;
    }
    std::string error;
    std::unique_ptr<Terminal> term = OpenTerminal(error);
    if (!term) {
        std::fprintf(stderr, "kaldo: %s\n", error.c_str());
        return 1;
    }
    auto con = std::make_unique<Console>();
    UseTerminal(*con, *term);
    int code = 0;
    std::string messages;
    try {
        auto st = std::make_unique<DriverState>(*con);
        st->ownDir = OwnDirectory();
        code = RunDriver(*st);
        messages = LastMessages(*con);
    } catch (const std::exception& e) {
        term->Close();
        std::fprintf(stderr, "kaldo: %s\n", e.what());
        return 1;
    }
    term->Close();
    // The terminal's screen is gone: the last messages are shown once more in the shell.
    std::fputs(messages.c_str(), stdout);
    return code;
}
