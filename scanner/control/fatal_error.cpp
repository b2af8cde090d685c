/*
 * Turns an exception into an error number, shows it, and shuts down the run's files.
 * FatalErrorCode rethrows the stored exception to learn its type; HandleFatalError waits for a
 * key, hands on the lines still pending before it lets go of the output, and sets fatalError,
 * which makes RunScanner skip the exit screen.
 */
#include "scanner/control/fatal_error.h"

#include <ios>
#include <new>
#include <string>
#include <system_error>

#include "scanner/control/run.h"
#include "scanner/listing/page_writer.h"

namespace kaldo {

namespace {

// The system's error number when the failure carries one, else a plain I/O error.
int SystemCode(const std::error_code& ec) {
    // Other categories number their errors in their own way, so a stream failure with an iostream
    // code gives 100, while a full disk reported as ENOSPC gives 28 on Linux.
    const bool systemNumber = ec.category() == std::generic_category() || ec.category() == std::system_category();
    const int v = ec.value();
    return systemNumber && v >= 1 && v <= 255 ? v : 100;
}

}  // namespace

int FatalErrorCode(std::exception_ptr failure) {
    try {
        if (failure) std::rethrow_exception(failure);
    } catch (const std::bad_alloc&) {
        return 203;
    } catch (const std::system_error& e) {  // std::ios_base::failure is one
        return SystemCode(e.code());
    } catch (...) {
        return 255;
    }
    // Reached only for a null pointer, when there is nothing to rethrow.
    return 255;
}

void HandleFatalError(Scan& scan, int code, std::uint16_t segment, std::uint16_t offset) {
    Console& con = scan.con;
    const ParamBlock& p = scan.Params;
    const std::string lines[] = {
        " Please report the following to Tessaly Software.",
        " Turbo error code " + std::to_string(code) + " detected.",
        " Address is " + HexWord(segment) + ":" + HexWord(offset),
    };
    OpenWindow(con, 5, 18, 75, 24, 1, p.frameForeground, p.frameBackground, " KALDO Error Recovery ", p.titleForeground,
               p.textForeground, p.textBackground);
    for (const std::string& line : lines) {
        WriteLn(con, line);
        if (scan.hooks.message) scan.hooks.message(StatusKind::Error, line);
    }
    ReadKey(con);
    CloseWindow(con);
    RunState& run = scan.run;
    HandOnPendingOutput(run);  // the lines listed so far are kept
    ReleaseOutputHold(run);
    // A borrowed stream belongs to the caller, so it is flushed but left open.
    if (run.output && !run.outputBorrowed)
        std::fclose(run.output);
    else if (run.output)
        std::fflush(run.output);
    run.output = nullptr;
    run.outputOpen = false;
    run.input.Close();
    run.fatalError = true;
}

}  // namespace kaldo
