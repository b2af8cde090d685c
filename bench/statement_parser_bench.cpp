// Type and statement parser throughput on a generated program of about 200,000 lines
// that is mostly types and statements: records with variants, an object with methods,
// pointers declared before their targets, typed constants, and bodies full of WITH,
// CASE, REPEAT, calls with VAR arguments and record designators.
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

constexpr int GroupCount = 6000;

// One object type and its methods, then routines whose types, constants and variables are
// their own (same names in every routine), so the identifier table stays the size of a
// real program's when locals are released at the end of each routine.
std::string GenerateProgram(int groups, int& lines) {
    std::string s;
    s.reserve(static_cast<std::size_t>(groups) * 1300);
    s += "PROGRAM Stmts;\n"
         "TYPE TShape = OBJECT\n"
         "    X, Y: Integer;\n"
         "    CONSTRUCTOR Init(AX, AY: Integer);\n"
         "    PROCEDURE Move(DX: Integer); VIRTUAL;\n"
         "  END;\n"
         "VAR Shape: TShape; Total: Integer;\n"
         "PROCEDURE Swap(VAR A, B: Integer); BEGIN END;\n"
         "FUNCTION Twice(VAR V: Integer): Integer; BEGIN Twice := V END;\n"
         "CONSTRUCTOR TShape.Init(AX, AY: Integer);\n"
         "BEGIN\n"
         "  X := AX; Y := AY; Self.X := X + 1\n"
         "END;\n"
         "PROCEDURE TShape.Move(DX: Integer);\n"
         "BEGIN\n"
         "  WITH Self DO X := X + DX\n"
         "END;\n";
    lines = 17;
    for (int i = 0; i < groups; ++i) {
        const std::string n = std::to_string(i);
        s += "PROCEDURE Step" + n + "(Limit: Integer);\n"
             "TYPE PNode = ^TNode;\n"
             "  TKind = (Leaf, Branch);\n"
             "  TNode = RECORD\n"
             "    Key, Count: Integer;\n"
             "    Name: STRING[20];\n"
             "    Next: PNode;\n"
             "    CASE Kind: TKind OF\n"
             "      Leaf: (Value: Real);\n"
             "      Branch: (Left, Right: PNode)\n"
             "  END;\n"
             "CONST Origin: TNode = (Key: 0; Count: 1);\n"
             "  Primes: ARRAY[1..4] OF Integer = (2, 3, 5, 7);\n"
             "VAR N: TNode; P: PNode; I: Integer;\n"
             "  Table: ARRAY[1..10] OF Integer;\n"
             "BEGIN\n"
             "  FOR I := 1 TO Limit DO\n"
             "    WITH N DO\n"
             "    BEGIN\n"
             "      Key := Key + I;\n"
             "      CASE Kind OF\n"
             "        Leaf: Value := Value * 2.0;\n"
             "        Branch: IF Left <> NIL THEN Left^.Count := Count;\n"
             "      ELSE\n"
             "        Count := 0\n"
             "      END;\n"
             "      REPEAT\n"
             "        Swap(Table[I], Count);\n"
             "        Table[Twice(Key) MOD 10 + 1] := Key + Primes[2]\n"
             "      UNTIL Count >= 0;\n"
             "      WHILE P^.Next <> NIL DO P := P^.Next;\n"
             "      Shape.Move(Count); Total := Total + Origin.Key\n"
             "    END\n"
             "END;\n";
        lines += 34;
    }
    s += "BEGIN\n  Step0(Total)\nEND.\n";
    lines += 3;
    return s;
}

void BM_StatementParser(benchmark::State& state) {
    int lines = 0;
    const std::string source = GenerateProgram(GroupCount, lines);
    kaldo::test::HeadlessConsole hc({}, 'Y', false);
    for (auto _ : state) {
        ScanSession scan(hc.con);
        scan.Params = DefaultParamBlock();
        scan.Params.detailLevel = 4;  // member references are recorded too
        scan.Params.crossReference = static_cast<CrossRefMode>(state.range(0));
        ResetTokenScanner(scan);
        ResetListingLine(scan);
        ResetParser(scan);
        EnterPredefined(scan);
        OpenMainText(scan, source);
        ReadFirstLine(scan);
        NextToken(scan);
        ParseProgramHeading(scan);
        ParseBlock(scan);
        if (scan.run.errorsSeen) state.SkipWithError("the generated program did not parse");
        benchmark::DoNotOptimize(scan.parse.Statements.caseCount);
    }
    state.counters["lines/s"] =
        benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["lines"] = lines;
}
// 0 Comprehensive keeps every entry to the end; 1 Procedural releases each routine's locals.
BENCHMARK(BM_StatementParser)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
