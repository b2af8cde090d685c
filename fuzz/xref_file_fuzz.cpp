// The unit XREF file reader on arbitrary files: the input is "U.XRF", the XREF file of
// the unit a fixed program uses. The file's date and time are set to the tag its unit
// header record carries, so the reader goes past the tag check into the records; the
// program's references then resolve against whatever was entered.
#include <fcntl.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

#include "fuzz/fuzz_support.h"
#include "params/defaults.h"
#include "scanner/control/run.h"
#include "scanner/control/scan_session.h"

namespace kaldo::fuzz {
namespace {

constexpr std::string_view Program =
    "program P;\nuses U;\nvar r: URec;\nbegin\n  UP(UC);\n  r.a := UF(r.b);\n  with r do a := UC\nend.\n";

// The local time a DOS date and time word name.
std::time_t StampTime(std::uint16_t date, std::uint16_t time) {
    std::tm t{};
    t.tm_year = (date >> 9) + 80;
    t.tm_mon = ((date >> 5) & 15) - 1;
    t.tm_mday = date & 31;
    t.tm_hour = time >> 11;
    t.tm_min = (time >> 5) & 63;
    t.tm_sec = (time & 31) * 2;
    t.tm_isdst = -1;
    return std::mktime(&t);
}

}  // namespace
}  // namespace kaldo::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    using namespace kaldo::fuzz;
    ScratchDir();
    WriteFile("P.PAS", Program);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kaldo;
    using namespace kaldo::fuzz;
    RemoveAllBut({"P.PAS"});
    WriteFile("U.XRF", data, size);
    // The unit header record (the second 92-byte record) holds the tag at offsets 79, 81.
    constexpr std::size_t TagAt = 92 + 79;
    if (size >= TagAt + 4) {
        const auto date = static_cast<std::uint16_t>(data[TagAt] | data[TagAt + 1] << 8);
        const auto time = static_cast<std::uint16_t>(data[TagAt + 2] | data[TagAt + 3] << 8);
        const std::time_t when = StampTime(date, time);
        if (when != static_cast<std::time_t>(-1)) {
            const struct timespec times[2] = {{when, 0}, {when, 0}};
            ::utimensat(AT_FDCWD, "U.XRF", times, 0);
        }
    }

    HeadlessDisplay display;
    CyclingKeys keys({}, "YFN");
    Console con;
    con.display = &display;
    con.keys = &keys;
    DetectVideo(con);
    ScanSession scan(con);
    scan.Params = DefaultParamBlock();
    scan.Params.activeDirectory.clear();
    scan.Params.dosPath.clear();
    scan.Params.inputFile = "P";
    scan.Params.outputFile = "*";
    scan.Params.readXrefFile = YesNoOpt::Yes;
    scan.Params.unitXrefExt = "XRF";
    scan.Params.detailLevel = 3;
    scan.Params.procTableList = OnOff::On;
    scan.hooks.dataDirectoryXref = false;
    RunBatchFile(scan);
    return 0;
}
