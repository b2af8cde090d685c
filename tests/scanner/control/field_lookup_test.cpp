// A field of a long record or object is looked up through its list's index, not by a walk
// over the list: over whole runs the listings must be those of the walk.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "params/defaults.h"
#include "scanner/control/run.h"
#include "tests/scanner/control/batch_fixture.h"

namespace kaldo::test {
namespace {

std::string Fields(const std::string& prefix, int count, const std::string& type = "Integer") {
    std::string out;
    for (int i = 0; i < count; ++i) out += "    " + prefix + std::to_string(i) + ": " + type + ";\n";
    return out;
}

// Records and objects longer than a walked list: names shared by two records and by a
// method and its override (both past the walked part of the descendant's list), a record
// inside a record, nested WITH statements, and two routines whose local records of the
// same shape take the same given-back entries.
std::string WideRecords() {
    std::string methods, bodies;
    for (int i = 0; i < 9; ++i) {
        methods += "    procedure M" + std::to_string(i) + ";\n";
        bodies += "procedure TBase.M" + std::to_string(i) + "; begin B" + std::to_string(i) + " := B9";
        if (i > 0) bodies += "; M" + std::to_string(i - 1);
        bodies += " end;\n";
    }
    return "program Fields;\ntype\n  TInner = record\n" + Fields("In", 20) + "  end;\n" +
           "  TWide = record\n" + Fields("F", 30) + "    Inner: TInner;\n    Shared: Integer;\n  end;\n" +
           "  TOther = record\n" + Fields("G", 24) + "    Shared: Char;\n    F3: Real;\n  end;\n" +
           "  TBase = object\n" + Fields("B", 10) + methods + "  end;\n" +
           "  TChild = object(TBase)\n" + Fields("C", 20) + "    procedure M3;\n    procedure M9;\n  end;\n" +
           "var\n  W: TWide;\n  O: TOther;\n  K: TChild;\n  Total: Integer;\n\n" +
           bodies +
           "procedure TChild.M3; begin C0 := B5; M8; TBase.M3 end;\n"
           "procedure TChild.M9; begin M3; C1 := C0 + B9 end;\n\n"
           // One entry more than Second's before the record: Second's own entry takes it.
           "procedure First;\nvar\n  Pad: Integer;\ntype\n  TLocal = record\n" + Fields("L", 40) + "  end;\n"
           "var\n  A: TLocal;\nbegin\n  A.L39 := A.L0 + Pad;\n  with A do L20 := L21 + L39\nend;\n\n"
           "procedure Second;\ntype\n  TLocal2 = record\n" + Fields("Q", 40) + "  end;\n"
           "var\n  A: TLocal2;\nbegin\n  A.Q39 := A.Q0;\n  with A do Q20 := Q21 + Q39 + Total\nend;\n\n"
           "begin\n  W.F29 := W.F0 + W.Shared;\n  W.Inner.In19 := W.F3;\n  with W do\n  begin\n"
           "    F10 := F29 + Shared;\n    Inner.In5 := F5;\n    with O do\n    begin\n      F3 := G23;\n"
           "      Shared := 'x';\n      F29 := Total\n    end;\n    with Inner do In19 := F1 + In0\n  end;\n"
           "  K.M9;\n  K.B9 := K.C1;\n  with K do begin M3; M8; B0 := C0 end;\n  First;\n  Second\nend.\n";
}

// One per-file run of NAME.PAS in the current directory; the listing it wrote.
std::string List(const std::string& name, CrossRefMode mode, bool walked, bool writeXref = false) {
    return ListToFile(name, writeXref, [&](ParamBlock& p, ScanHooks& hooks) {
        p.crossReference = mode;
        p.detailLevel = 3;
        hooks.fieldsWalked = walked;
    });
}

TEST(FieldLookups, ListWhatTheWalkOverTheFieldsLists) {
    ScratchDir dir;
    std::vector<std::string> files;
    CopyFixtures(dir, files);
    dir.write("FIELDS.PAS", WideRecords());
    files.push_back("FIELDS.PAS");
    for (const char* unit : {"GEOMETRY", "QUEUEU", "SHAPES"}) List(unit, CrossRefMode::Comprehensive, true, true);
    for (const CrossRefMode mode : {CrossRefMode::Comprehensive, CrossRefMode::Procedural}) {
        for (const std::string& file : files) {
            const std::string name = file.substr(0, file.size() - 4);
            const std::string indexed = List(name, mode, false);
            EXPECT_TRUE(indexed == List(name, mode, true)) << file << ", mode " << static_cast<int>(mode);
            if (name == "FIELDS") {
                // Every field is found: no name went undeclared.
                EXPECT_NE(indexed.find("Q39"), std::string::npos);
                EXPECT_EQ(indexed.find("Not declared"), std::string::npos);
            }
        }
    }
}

}  // namespace
}  // namespace kaldo::test
