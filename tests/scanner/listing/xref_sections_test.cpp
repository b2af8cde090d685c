// A routine's cross-reference section takes its entries from the scope that closes, not
// from a walk over the whole table: over whole runs it must list exactly what that walk
// lists, in the same order.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "params/defaults.h"
#include "scanner/control/run.h"
#include "tests/scanner/control/batch_fixture.h"

namespace kaldo::test {
namespace {

// Shadowed names at every level, a FORWARD routine and method bodies whose parameters
// were declared long before, conditional symbols set inside routines, undeclared
// identifiers and a routine that names one.
constexpr std::string_view Shadows = R"(program Shadow;
{$DEFINE Outer}
type
  TCell = object
    X: Integer;
    procedure Put(X0: Integer);
    function Get: Integer;
  end;
var
  X, Y: Integer;
  C: TCell;

procedure Later(var A: Integer; B: Integer); forward;

procedure TCell.Put(X0: Integer);
begin
  X := X0
end;

function TCell.Get: Integer;
begin
  Get := X
end;

procedure First(X: Integer);
type
  TPair = record
    X, Y: Integer;
  end;
var
  Y: Integer;
  P: TPair;
  {$DEFINE InFirst}

  function Y2(Y: Integer): Integer;
  var
    X: Integer;

    procedure X3;
    var
      Y2: Integer;
    begin
      Y2 := 3;
      X := Y2
    end;

  begin
    X3;
    {$IFDEF InFirst}
    Y2 := X + Y
    {$ELSE}
    Y2 := 0
    {$ENDIF}
  end;

begin
  P.X := X;
  Y := Y2(P.X);
  Later(Y, X);
  Undecl := Y
end;

procedure Later(var A: Integer; B: Integer);
var
  X: Integer;
  procedure A1;
  begin
    A := B + X
  end;
begin
  X := 1;
  A1;
  {$IFDEF InFirst}
  A := A + 1;
  {$ENDIF}
  Undecl := A
end;

procedure Second;
var
  X: Integer;
  {$UNDEF Outer}
  {$DEFINE InFirst}
begin
  X := 2;
  Y := X;
  C.Put(X)
end;

begin
  X := 1;
  First(X);
  Second;
  Y := C.Get
end.
)";

struct Options {
    const char* name;
    void (*set)(ParamBlock&);
};

const Options OptionSets[] = {
    {"defaults", [](ParamBlock&) {}},
    {"everything listed, procedural pages",
     [](ParamBlock& p) {
         p.detailLevel = 1;
         p.sourceListing = SourceListingMode::Procedural;
         p.lineNumbers = LineNumberMode::Procedural;
         p.labelScope = p.constantScope = p.typeScope = p.variableScope = p.procScope = ScopeMode::All;
         p.constantRefs = p.typeRefs = p.variableRefs = p.procRefs = RefFilterMode::All;
         p.undeclaredIdents = OnOff::On;
     }},
    {"unused only, detail 2",
     [](ParamBlock& p) {
         p.detailLevel = 2;
         p.constantRefs = p.typeRefs = p.variableRefs = p.procRefs = RefFilterMode::Unused;
     }},
};

// The first line where two listings part, for the failure message.
std::string FirstDifference(const std::string& a, const std::string& b) {
    std::size_t line = 1, at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) line += a[at++] == '\n';
    auto lineAround = [at](const std::string& s) {
        const std::size_t from = s.rfind('\n', at == 0 ? 0 : at - 1);
        const std::size_t start = from == std::string::npos ? 0 : from + 1;
        return s.substr(start, s.find('\n', start) - start);
    };
    return "line " + std::to_string(line) + ": \"" + lineAround(a) + "\" against \"" + lineAround(b) + "\"";
}

// One per-file run of NAME.PAS in the current directory with a Procedural cross-reference;
// the listing it wrote.
std::string List(const std::string& name, const Options& o, bool walkTable, bool writeXref) {
    return ListToFile(name, writeXref, [&](ParamBlock& p, ScanHooks& hooks) {
        p.crossReference = CrossRefMode::Procedural;
        o.set(p);
        hooks.sectionsWalkTable = walkTable;
    });
}

TEST(XrefSections, ListWhatTheWalkOverTheTableLists) {
    ScratchDir dir;
    std::vector<std::string> files;
    CopyFixtures(dir, files);
    dir.write("SHADOW.PAS", Shadows);
    files.push_back("SHADOW.PAS");
    // The units first, so that the programs read their XREF files.
    for (const char* unit : {"GEOMETRY", "QUEUEU", "SHAPES"}) List(unit, OptionSets[0], true, true);

    int sections = 0;
    for (const Options& o : OptionSets) {
        for (const std::string& file : files) {
            const std::string name = file.substr(0, file.size() - 4);
            const std::string fromScope = List(name, o, false, false);
            const std::string fromTable = List(name, o, true, false);
            EXPECT_TRUE(fromScope == fromTable) << file << ", " << o.name << ": " << FirstDifference(fromScope, fromTable);
            for (std::size_t at = 0; (at = fromScope.find("XREF listing for Proc/Func", at)) != std::string::npos; ++at)
                ++sections;
        }
    }
    EXPECT_GT(sections, 100);
}

}  // namespace
}  // namespace kaldo::test
