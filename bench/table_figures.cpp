// What the identifier table holds at the end of a run: entries, distinct names,
// references and reference blocks, and the bytes each takes. Prints one line of
// "name=value" pairs for the benchmark script.
//
//   table_figures [--set FIELD=VALUE]... FILE
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "console/dos_program.h"
#include "console/headless.h"
#include "params/defaults.h"
#include "params/field_table.h"
#include "scanner/control/run.h"
#include "scanner/control/scan_session.h"
#include "scanner/symbols/ident_table.h"
#include "scanner/lexer/scan_idents.h"

int main(int argc, char** argv) {
    using namespace kaldo;
    ParamBlock record = DefaultParamBlock();
    std::string file;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if ((a == "-s" || a == "--set") && i + 1 < argc) {
            std::string why;
            if (!ApplySetting(record, argv[++i], why)) {
                std::fprintf(stderr, "table_figures: %s: %s\n", argv[i], why.c_str());
                return 2;
            }
        } else {
            file = std::string(a);
        }
    }
    if (file.empty()) {
        std::fprintf(stderr, "usage: table_figures [--set FIELD=VALUE]... FILE\n");
        return 2;
    }
    HeadlessDisplay display;
    ScriptedKeys keys("", 'Y', false);
    Console con;
    con.display = &display;
    con.keys = &keys;
    DetectVideo(con);
    ScanSession scan(con);
    scan.Params = record;
    scan.hooks.inputFile = file;
    std::FILE* sink = std::fopen("/dev/null", "w");
    scan.hooks.listingStream = sink;
    IdentTableFigures f;
    bool measured = false;
    // The end of the run reports its count before the scan's memory goes: the table is
    // complete then.
    scan.hooks.message = [&](StatusKind kind, std::string_view line) {
        if (kind == StatusKind::Error) std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
        if (line.starts_with("Identifiers cross referenced")) {
            f = MeasureIdentTable(scan);
            measured = true;
        }
    };
    RunBatchFile(scan);
    std::fclose(sink);
    if (!measured) {
        std::fprintf(stderr, "table_figures: the run did not reach its end\n");
        return 1;
    }
    std::printf("entries=%zu names=%zu references=%zu blocks=%zu entry_bytes=%zu index_bytes=%zu block_bytes=%zu "
                "sizeof_entry=%zu sizeof_block=%zu\n",
                f.entries, f.names, f.references, f.blocks, f.entryBytes, f.indexBytes, f.blockBytes,
                sizeof(IdentEntry), sizeof(RefBlock));
    return 0;
}
