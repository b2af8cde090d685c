// The driver's start-up (logo, help file, database, main form) and its end.
#include <string>
#include <string_view>

#include "console/dos_program.h"
#include "console/dos_spooler.h"
#include "console/terminal.h"
#include "driver/child_process.h"
#include "driver/driver_state.h"

namespace kaldo {

namespace {

// The product name in block letters; '#' stands for a full block.
constexpr std::string_view LogoLines[7] = {
    "                ##   ##    ###    ##       ######     #####",
    "                ##  ##    ## ##   ##       ##   ##   ##   ##",
    "                ## ##    ##   ##  ##       ##    ##  ##   ##",
    "                ####     #######  ##       ##    ##  ##   ##",
    "                ## ##    ##   ##  ##       ##    ##  ##   ##",
    "                ##  ##   ##   ##  ##       ##   ##   ##   ##",
    "                ##   ##  ##   ##  #######  ######     #####",
};

void ShowLogo(Console& con) {
    ClrScr(con);
    WriteLn(con);
    for (std::string_view line : LogoLines) {
        // 0xDB is 219, the full block in code page 437.
        for (char c : line) WriteChar(con, c == '#' ? '\xDB' : c);
        WriteLn(con);
    }
    WriteLn(con);
    WriteLn(con, "                                Version 5.50S");
}

// The database, built by seedparm when it is missing and the user agrees.
bool OpenParameterDatabase(DriverState& st) {
    Console& con = st.con;
    // Each turn looks for the file anew, so a run of seedparm is judged by whether the database
    // can then be opened, not by its exit status. Results of OpenDatabase other than Ok and Fatal
    // lead to the same question as a missing file.
    for (;;) {
        const std::string path = FindDataFile("KALDO.DB", st.ownDir);
        if (!path.empty()) {
            const DbOpenResult r = OpenDatabase(st, path);
            if (r == DbOpenResult::Ok) return true;
            if (r == DbOpenResult::Fatal) return false;
        }
        WriteLn(con, "Unable to find KALDO.DB file.");
        WriteLn(con, "If you are running Kaldo for the first time,");
        WriteLn(con, "  you must run SEEDPARM to build this file.");
        WriteText(con, "Do you wish to execute SEEDPARM? <Y,n>: ");
        const int key = ReadDriverKey(st);
        if (key != 'Y' && key != 'y') {
            Beep(con);
            return false;
        }
        WriteChar(con, static_cast<char>(key));
        WriteLn(con);
        // Stays 2 when FindProgram finds nothing, so a missing seedparm is reported like a failed
        // start.
        int dosError = 2;  // file not found
        const std::string seedparm = FindProgram("seedparm", st.ownDir);
        if (!seedparm.empty()) {
            // Shows the lines written so far before the terminal is handed over; seedparm has it
            // until ResumeTerminal.
            Refresh(con);
            SuspendTerminal();
            const ChildRun run = RunChildProgram(seedparm, {});
            ResumeTerminal();
            MarkChanged(con);
            dosError = run.started ? 0 : DosErrorOf(run.error);
        }
        if (dosError != 0) {
            // Without the builder there is no database to work on: the driver ends.
            WriteLn(con, "DOS Error #" + std::to_string(dosError) + " detected.");
            Beep(con);
            return false;
        }
    }
}

}  // namespace

// Has to be called again when the setting changes, as st.effectiveSpooler is a separate copy.
void UpdateEffectiveSpooler(DriverState& st) {
    st.effectiveSpooler = PrintSpoolerInstalled() ? st.params.printSpooler : OnOff::Off;
}

bool StartDriver(DriverState& st) {
    Console& con = st.con;
    // OpenWindow reads VideoType and the stack depth, so these calls keep this order.
    DetectVideo(con);
    st.colourDisplay = con.VideoType != 0;
    InitWindows(con, st.params);
    // Style 2 draws no frame. The screen from before goes into entry 1, from where CloseWindow in
    // EndDriver brings it back.
    OpenWindow(con, 1, 1, 80, 25, 2, 0, 0, "", 0, 14, 0);
    ShowLogo(con);
    st.soughtKey = "SYSTEM";

    std::string error;
    const std::string helpPath = FindDataFile("KALDO.HLP", st.ownDir);
    if (helpPath.empty() || !OpenHelpFile(st.help, helpPath, error)) {
        WriteLn(con, "Unable to find KALDO.HLP file.");
        Beep(con);
        return false;
    }
    if (!OpenParameterDatabase(st)) return false;

    UpdateEffectiveSpooler(st);
    HideCursor(st);
    con.cgaSnow = st.params.cgaSnow == CgaSnowMode::Yes;
    // The border colour is kept and edited, but a terminal has no border to set.
    SelectColours(st, ColourPair::Main);
    DrawMainScreen(st);
    ShowAllFields(st);
    st.currentField = 0;
    st.parametersModified = false;
    return true;
}

void EndDriver(DriverState& st) {
    Console& con = st.con;
    NormalCursor(st);
    SelectColours(st, ColourPair::Main);
    CloseWindow(con);  // the screen as it was before the driver started
    GotoXY(con, 1, 25);
    // Read after CloseWindow, so the farewell takes the colours of the restored screen: 0x1E gives
    // foreground 14 on background 1.
    const std::uint8_t attr = AttrUnderCursor(con);
    TextColor(con, attr & 0x0F);
    TextBackground(con, attr >> 4);
    WriteLn(con);
    WriteLn(con, "Thanks for using Kaldo.");
    WriteLn(con);
    WriteLn(con, "Kaldo Driver ended normally.");
}

// After a failed start the window is left open, so that the final Refresh shows the messages in
// it; the result is 0 either way.
int RunDriver(DriverState& st) {
    if (StartDriver(st)) {
        RunKeyLoop(st);
        EndDriver(st);
    }
    Refresh(st.con);
    return 0;
}

std::string LastMessages(const Console& con) {
    std::string out;
    std::string pendingBlank;
    bool any = false;
    // ShowLogo fills rows 1 to 10 with an empty row, seven logo lines, another empty row and the
    // version, so the messages start in row 11.
    for (int row = 11; row <= ScreenHeight; ++row) {
        std::string line;
        for (int col = 1; col <= ScreenWidth; ++col) line.push_back(static_cast<char>(con.Video.at(col, row).ch));
        while (!line.empty() && (line.back() == ' ' || line.back() == '\0')) line.pop_back();
        // Empty rows are held back until text follows: A, an empty row and B keep the gap between
        // them, while empty rows before the first text and after the last are left out.
        if (line.empty()) {
            if (any) pendingBlank += "\n";
            continue;
        }
        out += pendingBlank + line + "\n";
        pendingBlank.clear();
        any = true;
    }
    return out;
}

}  // namespace kaldo
