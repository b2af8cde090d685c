// The scanner's whole per-file run on arbitrary bytes as the source text: set-up, scan
// and end of run on a headless screen, with include files and unit XREF files found in
// the process's scratch directory. The first byte also picks one of a few option sets,
// so listing, cross-reference and memory-budget paths all get their share.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

#include "fuzz/fuzz_support.h"
#include "params/defaults.h"
#include "scanner/control/run.h"
#include "scanner/control/scan_session.h"

namespace kaldo::fuzz {
namespace {

// Include files the fuzzed text may name; LOOP.INC includes itself, so nesting runs out.
constexpr std::string_view IncludeA = "const IncA = 1;\ntype TIncA = record x, y: integer end;\n";
constexpr std::string_view IncludeB = "{$I A.INC}\nvar IncB: TIncA;\nprocedure PB; begin IncB.x := IncA end;\n";
constexpr std::string_view IncludeLoop = "{ again }\n{$I LOOP.INC}\n";
constexpr std::string_view UnitU = "unit U;\ninterface\nconst UC = 2;\nprocedure UP(a: integer);\n"
                                   "implementation\nprocedure UP; begin end;\nend.\n";

std::tm FixedClock() {
    std::tm t{};
    t.tm_year = 90;
    t.tm_mon = 0;
    t.tm_mday = 2;
    t.tm_hour = 3;
    return t;
}

void SetProfile(ParamBlock& p, std::uint8_t pick, std::size_t& budget, std::string& answers) {
    p = DefaultParamBlock();
    p.activeDirectory.clear();
    p.dosPath.clear();
    p.inputFile = "MAIN";
    p.outputFile = "*";
    p.sourceInputExt = "PAS";
    p.sourceOutputExt = "LST";
    p.detailLevel = 3;
    p.codeAnalysis = OnOff::On;
    p.procTableList = OnOff::On;
    budget = ScanMemory::DefaultBudget;
    answers = "Y";
    switch (pick & 3) {
        case 0:
            break;
        case 1:  // procedural everything, relative numbers, graphic blocks
            p.sourceListing = SourceListingMode::Procedural;
            p.crossReference = CrossRefMode::Procedural;
            p.lineNumbers = LineNumberMode::Procedural;
            p.blockDiagramming = BlockDiagramMode::Graphic;
            p.autoCommenting = OnOff::On;
            p.activeProcedures = OnOff::On;
            p.sourceIncludeFiles = YesNoOpt::Opt;
            p.xrefIncludeFiles = YesNoOpt::Opt;
            p.undeclaredIdents = OnOff::On;
            p.scanConditionals = OnOff::On;
            answers = "FYN";
            break;
        case 2:  // paging with headers and markers on a narrow printer page, answers "No"
            p.sourceHeader = OnOff::On;
            p.sourcePaging = OnOff::On;
            p.headerMarkers = OnOff::On;
            p.xrefHeader = OnOff::On;
            p.xrefPaging = OnOff::On;
            p.linesPerPage = 10;
            p.printerColumnWidth = 50;
            p.leftMargin = 20;
            p.reserveWordCase = CaseMode::Forml;
            p.identifierCase = CaseMode::Lower;
            p.createXrefFile = YesNoOpt::Yes;
            answers = "N";
            break;
        case 3:  // a small memory budget: error 7 comes early
            p.crossReference = CrossRefMode::Comprehensive;
            p.readXrefFile = YesNoOpt::No;
            budget = 48 * 1024;
            break;
    }
}

}  // namespace
}  // namespace kaldo::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    using namespace kaldo::fuzz;
    ScratchDir();
    WriteFile("A.INC", IncludeA);
    WriteFile("B.INC", IncludeB);
    WriteFile("LOOP.INC", IncludeLoop);
    WriteFile("U.PAS", UnitU);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kaldo;
    using namespace kaldo::fuzz;
    RemoveAllBut({"A.INC", "B.INC", "LOOP.INC", "U.PAS"});
    WriteFile("MAIN.PAS", data, size);

    ParamBlock params{};
    std::size_t budget = 0;
    std::string answers;
    SetProfile(params, size > 0 ? data[0] : 0, budget, answers);

    HeadlessDisplay display;
    CyclingKeys keys({}, answers);
    Console con;
    con.display = &display;
    con.keys = &keys;
    DetectVideo(con);
    ScanSession scan(con);
    scan.Params = params;
    scan.memory.SetBudget(budget);
    scan.hooks.clock = FixedClock;
    scan.hooks.dataDirectoryXref = true;
    RunBatchFile(scan);
    return 0;
}
