// Parser throughput on a generated program of 200,007 lines: routines with
// parameters, locals, a nested function, loops, WITH and record fields, parsed in each
// cross-reference mode (Comprehensive keeps every entry; Procedural releases locals).
#include <benchmark/benchmark.h>

#include <string>

#include "params/defaults.h"
#include "scanner/control/scan_session.h"
#include "scanner/lexer/listing_line.h"
#include "scanner/lexer/token_scanner.h"
#include "scanner/parser/decl_parser.h"
#include "scanner/parser/parser.h"
#include "scanner/symbols/predefined.h"
#include "scanner/symbols/scan_table.h"
#include "tests/support/headless_console.h"

namespace {

using namespace kaldo;

#ifndef KALDO_BENCH_ROUTINES
// A build can define another count. With 12500 the text has 4 + 12500 * 16 + 3 = 200,007 lines.
// The count must be at least 1, because the main block calls A0, the first routine.
#define KALDO_BENCH_ROUTINES 12500
#endif
constexpr int RoutineCount = KALDO_BENCH_ROUTINES;

// Returns the program text and sets lines to its line count. The count is kept by hand beside each
// piece of text, so adding or removing a \n needs the same change to the increment, or the lines/s
// figure is wrong.
std::string GenerateProgram(int routines, int& lines) {
    std::string s;
    // A routine takes roughly 340 bytes, so 400 for each holds the whole text without regrowth.
    s.reserve(static_cast<std::size_t>(routines) * 400);
    s += "PROGRAM Big;\nCONST Max = 100;\nTYPE TRec = RECORD A, B: Integer; Name: STRING[20] END;\n"
         "VAR G: Integer; R: TRec;\n";
    lines = 4;
    for (int i = 0; i < routines; ++i) {
        // Names spread over the initials, as in a real program's cross-reference.
        const std::string n = std::string(1, static_cast<char>('A' + i % 26)) + std::to_string(i);
        s += "PROCEDURE " + n + "(X: Integer; VAR Y: Integer);\n"
             "VAR I, J" + n + ": Integer; S: STRING;\n"
             "  FUNCTION Inner(Z: Integer): Integer;\n"
             "  BEGIN\n"
             "    Inner := Z * 2 + X\n"
             "  END;\n"
             "BEGIN\n"
             "  FOR I := 1 TO Max DO\n"
             "  BEGIN\n"
             "    Y := Y + Inner(I);\n"
             "    IF Y > 1000 THEN Y := 0\n"
             "  END;\n"
             "  R.A := Y; S := 'done';\n"
             "  WITH R DO B := A + J" + n + ";\n"
             "  G := G + 1\n"
             "END;\n";
        lines += 16;
    }
    s += "BEGIN\n  A0(G, G)\nEND.\n";
    lines += 3;
    return s;
}

void ParseAll(kaldo::Scan& scan, const std::string& text) {
    ResetTokenScanner(scan);
    ResetListingLine(scan);
    EnterPredefined(scan);
    ResetParser(scan);
    OpenMainText(scan, text);
    ReadFirstLine(scan);
    SetUnitState(scan, UnitState::Program);
    NextToken(scan);
    ParseProgramHeading(scan);
    ParseBlock(scan);
    // A complete parse is back at level 1 with the period of the last END as the current token.
    // Anything else throws, so a parse that stopped halfway cannot pass for a fast one.
    if (scan.parse.LexicalLevel != 1 || scan.tok.TokenKind != Token::Period) throw ScanAbort{};
}

void BM_ParseProgram(benchmark::State& state) {
    int lines = 0;
    const std::string text = GenerateProgram(RoutineCount, lines);
    // The text is generated once, outside the timing. Console and session are new in each
    // iteration so that no identifiers remain from the one before, which means their setup and
    // release are timed too.
    for (auto _ : state) {
        kaldo::test::HeadlessConsole hc;
        kaldo::ScanSession scan(hc.con);
        scan.Params = DefaultParamBlock();
        scan.Params.crossReference = static_cast<CrossRefMode>(state.range(0));
        ParseAll(scan, text);
        benchmark::DoNotOptimize(scan.parse.ProcMap[1]);
    }
    // kIsRate divides by the elapsed time, so the value has to be the lines of all iterations
    // together.
    state.counters["lines/s"] =
        benchmark::Counter(static_cast<double>(lines) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
    state.counters["lines"] = lines;
}
BENCHMARK(BM_ParseProgram)
    ->Arg(static_cast<int>(CrossRefMode::Comprehensive))
    ->Arg(static_cast<int>(CrossRefMode::Procedural))
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
