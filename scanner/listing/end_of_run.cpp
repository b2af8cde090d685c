#include "scanner/listing/end_of_run.h"

#include <cstdio>

#include "scanner/control/run.h"
#include "scanner/control/status_window.h"

namespace kaldo {

void EndRun(Scan& scan) {
    RunState& run = scan.run;
    if (run.outputOpen) {
        bool failed = false;
        if (run.output) {
            if (run.outputBorrowed) {
                failed = std::fflush(run.output) != 0 || std::ferror(run.output);
            } else {
                failed = std::ferror(run.output) != 0;
                failed = std::fclose(run.output) != 0 || failed;
            }
        }
        run.output = nullptr;
        run.outputOpen = false;
        if (failed) ShowSetupError(scan, "Error in closing output file.");
    }
    run.input.Close();
}

void ExitScanner(Scan& scan) {
    Console& con = scan.con;
    StatusText(scan, 3, KeyWaitRow, "Hit any key to exit . . . ");
    ReadKey(con);
    if (scan.run.launchedByDriver) return;
    SetWindow(con, 1, 1, ScreenWidth, ScreenHeight);
    RestoreScreen(con);
    GotoXY(con, 1, ScreenHeight);
    std::uint8_t attr = AttrUnderCursor(con);
    TextColor(con, attr % 16);
    TextBackground(con, attr / 16);
    for (const char* line : {"", "", "Thanks for using KALDO.", "", "Kaldo Scanner ended normally.", ""})
        WriteLn(con, line);
    Refresh(con);
}

}  // namespace kaldo
