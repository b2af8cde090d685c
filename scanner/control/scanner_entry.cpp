#include "scanner/control/scanner_entry.h"

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "console/handover.h"
#include "console/headless.h"
#include "console/terminal.h"
#include "scanner/control/run.h"
#include "scanner/control/scan_session.h"
#include "scanner/listing/end_of_run.h"

namespace kaldo {

namespace {

constexpr char NotCalledByDriver[] = "This program must be called by KALDO 5.50S.";
constexpr char ParameterStringError[] = "Error in parameter string from KALDO 5.50S.";

// The screen and keys of the process: the terminal when there is one, otherwise a
// headless screen whose messages become lines on stderr and a keyboard that answers
// every prompt with its first answer.
struct ScannerConsole {
    Console con;
    std::unique_ptr<Terminal> terminal;
    HeadlessDisplay headless;
    ScriptedKeys noKeys{std::string(), 'Y', false};

    ScannerConsole() {
        if (HaveTerminal()) {
            std::string error;
            terminal = OpenTerminal(error);
        }
        if (terminal) {
            UseTerminal(con, *terminal);
        } else {
            con.display = &headless;
            con.keys = &noKeys;
        }
        DetectVideo(con);
    }
    ~ScannerConsole() {
        if (terminal) terminal->Close();
    }
};

void Line(std::FILE* f, std::string_view prefix, std::string_view text) {
    if (!prefix.empty()) std::fprintf(f, "%.*s: ", static_cast<int>(prefix.size()), prefix.data());
    std::fprintf(f, "%.*s\n", static_cast<int>(text.size()), text.data());
    std::fflush(f);
}

}  // namespace

int ScannerMain(const std::vector<std::string_view>& args) {
    if (args.empty() || args[0] != HandoverTag) {
        // Shown where the cursor stands, at the foot of the screen; nothing else.
        Line(HaveTerminal() ? stdout : stderr, {}, NotCalledByDriver);
        return 0;
    }

    ScannerConsole sc;
    Console& con = sc.con;
    ParamBlock params{};  // without a hand-over the record is all zero
    const bool launched = args.size() >= 3;
    if (launched) {
        long fd = -1, offset = -1;
        ScreenImage screen{};
        int cursorX = 1, cursorY = 1;
        if (!ParseHandoverNumber(args[1], fd) || !ParseHandoverNumber(args[2], offset) ||
            !ReadHandover(static_cast<int>(fd), offset, screen, cursorX, cursorY, params)) {
            if (sc.terminal) {
                GotoXY(con, 3, 10);
                WriteLn(con, ParameterStringError);
                WaitKeyAndFlush(con);
            } else {
                Line(stderr, {}, ParameterStringError);
            }
            return 0;
        }
        ::close(static_cast<int>(fd));
        con.Video = screen;
        GotoXY(con, cursorX, cursorY);
        MarkChanged(con);
    }

    ScanSession scan(con);
    scan.Params = params;
    scan.run.launchedByDriver = launched;
    scan.hooks.listingEncoding = ListingEncoding::Locale;
    if (!sc.terminal) {
        const std::string name = params.inputFile.str();
        scan.hooks.message = [name](StatusKind kind, std::string_view text) {
            if (kind != StatusKind::Progress) Line(stderr, name, text);
        };
    }
    RunScanner(scan);
    if (sc.terminal && !launched && !scan.run.fatalError) {
        // The emulated screen goes with the terminal: the closing lines stay in the shell.
        sc.terminal->Close();
        for (const char* line : ScannerClosingLines) Line(stdout, {}, line);
    }
    return 0;
}

}  // namespace kaldo
