// The scan context: every record of one scanner run, created per run and passed first
// to every scanner operation. Each subsystem keeps its own record as one member here.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>

#include "console/console.h"
#include "params/param_block.h"
#include "scanner/control/scan_memory.h"

namespace kaldo {

// Ends a scan early: thrown by a fatal source error, a user abort or a printer abort,
// and caught by the run sequence, which then runs the end-of-run and exit steps.
struct ScanAbort {};

// What surrounds a run: set by kaldoscn, kaldolist or a test before the run starts.
struct ScanHooks {
    // Receives the status window's messages as lines (batch runs, no terminal); may be empty.
    std::function<void(std::string_view line)> message;
    // The local date and time of the run; tests inject a fixed one.
    std::function<std::tm()> clock;
};

// Run flags and names of the scanner's run sequence (every subsystem may read them).
struct RunState {
    bool launchedByDriver = false;
    bool stopRequested = false;
    bool runCancelled = false;
    bool outputOpen = false;
    std::uint8_t outputKind = 0;  // 0 a disk file, 2 the printer
    bool errorsSeen = false;
    std::string inputPath;        // the input file as found (full name; not cut on this platform)
    std::string inputDir, inputName, inputExt;
    std::string outputSpecDir, outputSpecName, outputSpecExt;
    PStr<200> columnHeading{};
    std::string outputPath;
};

struct Scan {
    explicit Scan(Console& console) : con(console) {}
    Scan(const Scan&) = delete;
    Scan& operator=(const Scan&) = delete;

    Console& con;
    ParamBlock Params{};
    ScanMemory memory;
    ScanHooks hooks;
    RunState run;
    // Subsystem records follow, one member each (run state, token scanner, identifier
    // table, parser, listing ...), declared in their subsystem's headers.
};

}  // namespace kaldo
