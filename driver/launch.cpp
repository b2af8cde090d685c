// Alt-F9: the scanner started on the driver's record, the main form given back as it was.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "console/dos_program.h"
#include "console/handover.h"
#include "console/terminal.h"
#include "driver/child_process.h"
#include "driver/driver_state.h"

namespace kaldo {

// Reads "name: number unit" lines from /proc/meminfo, the getline taking the unit so that the next
// name starts a line; without a MemAvailable figure the free pages times the page size serve
// instead. The bytes are counted in units of 16 and held at 65535: 1 GiB is 67108864 units and
// comes back as 65535. If both sources fail, the result is 0.
unsigned AvailableParagraphs() {
    unsigned long long bytes = 0;
    std::ifstream meminfo("/proc/meminfo");
    std::string name;
    unsigned long long kib = 0;
    std::string unit;
    while (meminfo >> name >> kib) {
        std::getline(meminfo, unit);
        if (name == "MemAvailable:") {
            bytes = kib * 1024ULL;
            break;
        }
    }
    if (bytes == 0) {
        const long pages = ::sysconf(_SC_AVPHYS_PAGES), size = ::sysconf(_SC_PAGESIZE);
        if (pages > 0 && size > 0) bytes = static_cast<unsigned long long>(pages) * static_cast<unsigned long long>(size);
    }
    const unsigned long long paragraphs = bytes / 16;
    return paragraphs > 65535 ? 65535u : static_cast<unsigned>(paragraphs);
}

// Splits the command tail at white space, so one argument can never hold a blank.
std::vector<std::string> ScannerArguments(int handoverFd) {
    std::istringstream words(HandoverCommandTail(handoverFd));
    std::vector<std::string> args;
    for (std::string w; words >> w;) args.push_back(w);
    return args;
}

// Returns the user's own setting, which the caller must put back once the record has been handed
// over.
OnOff SubstituteSpooler(DriverState& st) {
    const OnOff users = st.params.printSpooler;
    st.params.printSpooler = st.effectiveSpooler;
    return users;
}

void LaunchScanner(DriverState& st) {
    Console& con = st.con;
    const ParamBlock& p = st.params;
    OpenWindow(con, 5, 4, 75, 21, 1, p.frameForeground, p.frameBackground, "", p.titleForeground,
               p.textForeground, p.textBackground);

    // A freeMemory function set in the state takes the place of the measurement.
    const unsigned available = st.freeMemory ? st.freeMemory() : AvailableParagraphs();
    if (available < ScannerMinimumParagraphs) {
        GotoXY(con, 1, 5);
        WriteLn(con, "             Kaldo requires 11008 segments of memory");
        WriteLn(con, "           to execute the scanner; you only have " + std::to_string(available) + ".");
        WriteLn(con);
        WriteLn(con, "             Hit any key to return to the driver . . . ");
        ReadDriverKey(st);
        CloseWindow(con);
        return;
    }

    const std::string scanner = FindProgram("kaldoscn", st.ownDir);
    if (scanner.empty()) {
        WriteAt(con, 5, 4, "Unable to find file \"KALDOSCN.EXE\".");
        Beep(con);
        WriteAt(con, 5, 5, "Hit any key to continue: ");
        ReadDriverKey(st);
        CloseWindow(con);
        return;
    }

    // Must come before CreateHandover, which is given st.params. Both early returns above leave
    // before this point and so have nothing to restore.
    const OnOff usersSpooler = SubstituteSpooler(st);
    std::string error;
    // The scanner opens over this screen: the main form with the launch frame on it.
    const int cursorX = con.winLeft + con.curX - 1, cursorY = con.winTop + con.curY - 1;
    // Window cursor positions count from 1, hence the 1 taken off: winLeft 5 and curX 1 give
    // screen column 5.
    const int fd = CreateHandover(con.Video, cursorX, cursorY, st.params, error);
    if (fd >= 0) {
        Refresh(con);
        SuspendTerminal();
        RunChildProgram(scanner, ScannerArguments(fd));  // its exit code is not examined
        ResumeTerminal();
        ::close(fd);
    }
    // Runs whether or not the handover was created; otherwise a later save could store the
    // substituted setting as the user's choice.
    st.params.printSpooler = usersSpooler;
    CloseWindow(con);
    MarkChanged(con);
}

}  // namespace kaldo
