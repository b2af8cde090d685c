// unitgen: writes the standard units' XREF files at build time by scanning the interface
// sources of data/units with the scanner itself, in an order that lets every unit read
// the files of the units it uses.
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "console/console.h"
#include "console/headless.h"
#include "params/defaults.h"
#include "scanner/control/run.h"
#include "scanner/control/scan_session.h"

namespace {

namespace fs = std::filesystem;

struct StandardUnit {
    std::string_view source;  // file in the units directory
    bool readsXref;           // SYSTEM must not look for its own file
    bool later = false;       // a unit of the 7.0 dialect: SYSTEM's 7.0 additions are seen
};

// SYSTEM first (every other unit depends on it), CRT before TURBO3, which uses it.
constexpr std::array<StandardUnit, 10> StandardUnits = {{
    {"SYSTEM.PAS", false},
    {"CRT.PAS", true},
    {"DOS.PAS", true},
    {"PRINTER.PAS", true},
    {"OVERLAY.PAS", true},
    {"GRAPH.PAS", true},
    {"GRAPH3.PAS", true},
    {"TURBO3.PAS", true},
    {"STRINGS.PAS", true, true},  // the 7.0 units: PChar comes from SYSTEM
    {"WINDOS.PAS", true, true},
}};
static_assert(StandardUnits[0].source == "SYSTEM.PAS" && !StandardUnits[0].readsXref);

constexpr std::string_view Usage =
    "Usage: unitgen UNITS_DIR OUT_DIR [COPY_DIR]\n"
    "Scans the standard units' interface sources in UNITS_DIR and writes their XREF files\n"
    "to OUT_DIR; with COPY_DIR, copies them there too, keeping their date and time.\n";

int Fail(const std::string& message) {
    std::fprintf(stderr, "unitgen: %s\n", message.c_str());
    return 1;
}

// Scans one unit with only its XREF file wanted. True when the scan reported nothing.
bool GenerateUnit(const fs::path& source, const fs::path& outDir, bool readsXref, bool later, std::string& why) {
    kaldo::HeadlessDisplay display;
    kaldo::ScriptedKeys keys("", 'Y', false);
    kaldo::Console con;
    con.display = &display;
    con.keys = &keys;
    kaldo::DetectVideo(con);

    kaldo::ScanSession scan(con);
    kaldo::ParamBlock& p = scan.Params;
    p = kaldo::DefaultParamBlock();
    p.sourceListing = kaldo::SourceListingMode::Off;
    p.crossReference = kaldo::CrossRefMode::Off;
    p.createXrefFile = kaldo::YesNoOpt::Yes;
    p.readXrefFile = readsXref ? kaldo::YesNoOpt::Yes : kaldo::YesNoOpt::No;
    p.activeDirectory.clear();
    p.dosPath.clear();
    p.unitXrefExt = "XRF";
    scan.hooks.inputFile = source.string();
    scan.hooks.outputFile = (outDir / "*").string();
    // Only the files generated here count: never an installed copy.
    scan.hooks.dataDirectoryXref = false;
    scan.hooks.laterDialect = later;
    scan.hooks.message = [&](kaldo::StatusKind kind, std::string_view line) {
        if (kind == kaldo::StatusKind::Error || kind == kaldo::StatusKind::Detail) {
            if (!why.empty()) why += "; ";
            why += line;
        }
    };
    kaldo::RunBatchFile(scan);
    const kaldo::RunState& run = scan.run;
    if (run.errorsSeen || run.stopRequested || run.fatalError) {
        if (why.empty()) why = "the scan did not finish";
        return false;
    }
    why.clear();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string_view(argv[1]) == "--help") {
        std::fputs(Usage.data(), stdout);
        return 0;
    }
    if (argc < 3 || argc > 4) {
        std::fputs(Usage.data(), stderr);
        return 2;
    }
    std::error_code ec;
    const fs::path unitsDir = fs::absolute(argv[1], ec);
    const fs::path outDir = fs::absolute(argv[2], ec);
    fs::create_directories(outDir, ec);
    if (ec) return Fail(outDir.string() + ": " + ec.message());
    // Each unit finds the files written before it in the current directory.
    if (::chdir(outDir.c_str()) != 0) return Fail(outDir.string() + ": " + std::strerror(errno));

    for (const StandardUnit& unit : StandardUnits) {
        const fs::path source = unitsDir / unit.source;
        const fs::path xref = outDir / (fs::path(unit.source).stem().string() + ".XRF");
        fs::remove(xref, ec);  // a file from an earlier build must not be read as the new one
        std::string why;
        if (!GenerateUnit(source, outDir, unit.readsXref, unit.later, why)) return Fail(source.string() + ": " + why);
        if (!fs::is_regular_file(xref, ec)) return Fail(xref.string() + ": not written");
    }

    if (argc == 4) {
        const fs::path copyDir = fs::absolute(argv[3], ec);
        fs::create_directories(copyDir, ec);
        if (ec) return Fail(copyDir.string() + ": " + ec.message());
        for (const StandardUnit& unit : StandardUnits) {
            const std::string name = fs::path(unit.source).stem().string() + ".XRF";
            const fs::path from = outDir / name, to = copyDir / name;
            // The copy keeps the date and time: a unit's file is checked against its tag.
            if (!fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec) && ec)
                return Fail(to.string() + ": " + ec.message());
            fs::last_write_time(to, fs::last_write_time(from), ec);
            if (ec) return Fail(to.string() + ": " + ec.message());
        }
    }
    return 0;
}
