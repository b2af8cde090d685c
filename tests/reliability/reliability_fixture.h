// A whole per-file run of one source text in a scratch directory: the listing it wrote
// and the status messages it showed, for the resource-limit and hostile-input tests.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>

#include "params/defaults.h"
#include "scanner/control/run.h"
#include "tests/scanner/control/control_fixture.h"

namespace kaldo::test {

struct RunResult {
    std::string listing;  // the listing file's text (empty when none was written)
    std::string lower;    // the same in lower case: the listing cases reserved words and identifiers
    std::vector<std::pair<StatusKind, std::string>> messages;
    bool sawError(std::string_view text) const {
        for (const auto& m : messages)
            if (m.first == StatusKind::Error && m.second.find(text) != std::string::npos) return true;
        return false;
    }
    bool anyError() const {
        for (const auto& m : messages)
            if (m.first == StatusKind::Error) return true;
        return false;
    }
};

// Runs MAIN.PAS (written from `source`) with the default record, the listing in
// MAIN.LST, the cross-reference, procedure map and code analysis on; `adjust` may
// change the scan before it runs.
template <class Adjust>
RunResult RunSource(const ScratchDir& dir, std::string_view source, Adjust adjust) {
    dir.write("MAIN.PAS", source);
    ScanFixture f;
    ParamBlock& p = f.scan.Params;
    p.inputFile = "MAIN";
    p.outputFile = "*";
    p.procTableList = OnOff::On;
    p.codeAnalysis = OnOff::On;
    p.readXrefFile = YesNoOpt::No;
    p.createXrefFile = YesNoOpt::No;
    f.scan.hooks.dataDirectoryXref = false;
    adjust(f.scan);
    PrepareRun(f.scan);
    PerFileRun(f.scan);
    RunResult r;
    r.listing = Slurp(f.scan.run.outputPath);
    r.lower = r.listing;
    for (char& c : r.lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    r.messages = f.messages;
    return r;
}
inline RunResult RunSource(const ScratchDir& dir, std::string_view source) {
    return RunSource(dir, source, [](Scan&) {});
}

// `unit` repeated n times.
inline std::string Repeat(std::string_view unit, std::size_t n) {
    std::string s;
    s.reserve(unit.size() * n);
    for (std::size_t i = 0; i < n; ++i) s.append(unit);
    return s;
}

}  // namespace kaldo::test
