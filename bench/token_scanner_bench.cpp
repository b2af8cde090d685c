// Token scanner throughput on a source held in memory, every line copied into the listing
// line and flushed to a sink that only takes its length (no prefix columns, no page layout,
// no status window: a batch run's console), with a run's default options (/0: words listed
// as written, reserved words in upper case) and with identifiers in formal case (/1). The
// source is the file that KALDO_BENCH_SOURCE names (its
// include files are not read), or else a generated one of about 12 MB: routine bodies with
// identifiers, reserved words, numbers of every form, literals, comments and switch
// directives.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "params/defaults.h"
#include "scanner/control/scan_session.h"
#include "scanner/lexer/listing_line.h"
#include "scanner/lexer/token_scanner.h"
#include "scanner/symbols/predefined.h"
#include "scanner/symbols/scan_table.h"

namespace {

using namespace kaldo;

// 12,582,912 bytes, which the MB counter, dividing by 1e6, shows as roughly 12.6.
constexpr std::size_t TargetBytes = 12u * 1024u * 1024u;

// The size is tested only before a whole routine is added, so the result runs past TargetBytes by
// part of a routine and the closing lines. The extra 4096 bytes reserved cover that without a
// reallocation.
std::string GenerateSource() {
    std::string s;
    s.reserve(TargetBytes + 4096);
    s += "PROGRAM Bench;\r\n{$R+,I-}\r\n";
    for (int i = 0; s.size() < TargetBytes; ++i) {
        const std::string n = std::to_string(i);
        s += "PROCEDURE Routine" + n + "(VAR Count_" + n + ": Integer; Limit: LongInt);\r\n";
        s += "  VAR Index, Total: Integer; Ratio: Real; Name: STRING[40];\r\n";
        s += "BEGIN { the body of routine " + n + " }\r\n";
        s += "  Total := 0; Ratio := 1.5E-3 * " + n + ".25;\r\n";
        s += "  FOR Index := 1 TO Limit DO Total := Total + Index * $1F - (Index DIV 3);\r\n";
        // The doubled apostrophe stays inside the literal, and the #13#10 and ^M forms of control
        // characters follow it.
        s += "  IF (Total >= 100) AND (Ratio <> 0.0) THEN Name := 'It''s ' + #13#10 + ^M\r\n";
        s += "  ELSE Name := 'Routine " + n + "'; (* a comment in parentheses *)\r\n";
        s += "  Count_" + n + " := Count_" + n + " + Ord(Name[1]) + Mem[$40:$17];\r\n";
        s += "END;\r\n\r\n";
    }
    s += "BEGIN\r\nEND.\r\n";
    return s;
}

std::string ReadSource(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", path);
        std::exit(1);
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

const std::string& Source() {
    static const std::string source = [] {
        const char* path = std::getenv("KALDO_BENCH_SOURCE");
        return path && *path ? ReadSource(path) : GenerateSource();
    }();
    return source;
}

void BM_TokenScanner(benchmark::State& state) {
    const std::string& source = Source();
    Console con;
    std::size_t tokens = 0, listed = 0;
    for (auto _ : state) {
        ScanSession scan(con);
        scan.Params = DefaultParamBlock();
        scan.Params.sourceListing = SourceListingMode::Continuous;
        scan.Params.codeAnalysis = OnOff::On;
        if (state.range(0) == 1) scan.Params.identifierCase = CaseMode::Forml;
        scan.hooks.screenUnseen = true;
        ResetTokenScanner(scan);
        scan.listing.lineSink = [&listed](std::string_view line) { listed += line.size(); };
        ResetListingLine(scan);
        scan.run.unitState = UnitState::Program;
        EnterPredefined(scan);
        scan.parse.LexicalLevel = 1;
        OpenMainText(scan, source);
        ReadFirstLine(scan);
        tokens = 0;
        for (NextToken(scan); !scan.tok.AtEndOfText; NextToken(scan)) ++tokens;
        FlushLine(scan);
        benchmark::DoNotOptimize(scan.tok.programChars);
        benchmark::DoNotOptimize(listed);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source.size()));
    state.counters["tokens"] = static_cast<double>(tokens);
    state.counters["MB"] = static_cast<double>(source.size()) / 1e6;
}
BENCHMARK(BM_TokenScanner)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
