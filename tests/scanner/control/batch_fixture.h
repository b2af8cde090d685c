// Runs kaldolist's batch front end in-process on scratch directories: its status, what it
// wrote on standard output and standard error, and the listing files it left.
#pragma once

#include <gtest/gtest.h>
#include <stdio.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "scanner/control/batch.h"
#include "scanner/control/run.h"
#include "tests/scanner/control/control_fixture.h"
#include "tests/support/clock_reading.h"

namespace kaldo::test {

namespace fs = std::filesystem;

struct Outcome {
    int status = -1;
    std::string out, err;
    std::string summary;  // the summary line of a run over several files, taken off `err`
    std::map<std::string, std::string> files;  // the .LST files written, by name
};

inline std::tm BatchClock() { return ClockReading(2026, 3, 14, 9, 26, 53); }

// The options of `kaldolist -j JOBS WORDS...`, with the tests' clock.
inline BatchOptions BatchWords(std::vector<std::string> words, int jobs) {
    words.insert(words.begin(), {"-j", std::to_string(jobs)});
    std::vector<std::string_view> args(words.begin(), words.end());
    BatchOptions options;
    std::string error;
    EXPECT_TRUE(ParseBatchArguments(args, options, error)) << error;
    options.clock = BatchClock;
    return options;
}

inline Outcome ListFiles(const ScratchDir& dir, std::vector<std::string> words, int jobs,
                         std::size_t heldOutputLimit = BatchOptions{}.heldOutputLimit,
                         std::size_t passRunningFrom = BatchOptions{}.passRunningFrom,
                         std::optional<std::size_t> progressWidth = {}) {
    BatchOptions options = BatchWords(std::move(words), jobs);
    options.heldOutputLimit = heldOutputLimit;
    options.passRunningFrom = passRunningFrom;
    options.progressWidth = progressWidth;
    Outcome o;
    char *outText = nullptr, *errText = nullptr;
    std::size_t outSize = 0, errSize = 0;
    std::FILE* out = open_memstream(&outText, &outSize);
    std::FILE* err = open_memstream(&errText, &errSize);
    o.status = RunBatch(options, out, err);
    std::fclose(out);
    std::fclose(err);
    o.out.assign(outText, outSize);
    o.err.assign(errText, errSize);
    // The summary line ends the messages; it holds the run's time, so that it is kept apart.
    if (const std::size_t at = o.err.rfind("kaldolist: ", o.err.size() > 0 ? o.err.size() - 1 : 0);
        at != std::string::npos && (at == 0 || o.err[at - 1] == '\n' || o.err[at - 1] == '\r') &&
        o.err.find(" files listed, ", at) != std::string::npos) {
        o.summary = o.err.substr(at);
        o.err.resize(at);
    }
    std::free(outText);
    std::free(errText);
    for (const auto& f : fs::recursive_directory_iterator(dir.root())) {
        if (f.path().extension() != ".LST") continue;
        o.files[fs::relative(f.path(), dir.root()).string()] = Slurp(f.path().string());
        fs::remove(f.path());
    }
    return o;
}

// The fixture programs (with their include files) and a few that end in a source error.
inline void CopyFixtures(const ScratchDir& dir, std::vector<std::string>& files) {
    const fs::path from = fs::path(KALDO_SOURCE_DIR) / "tests/fixtures/pascal";
    for (const auto& f : fs::directory_iterator(from)) {
        const std::string ext = f.path().extension().string();
        if (ext != ".PAS" && ext != ".INC") continue;
        fs::copy_file(f.path(), dir.root() / f.path().filename());
        if (ext == ".PAS") files.push_back(f.path().filename().string());
    }
    for (const char* bad : {"NOSEMI.PAS", "OPENCMT.PAS"}) {
        fs::copy_file(from / "bad" / bad, dir.root() / bad);
        files.push_back(bad);
    }
    std::sort(files.begin(), files.end());
}

// One per-file run of NAME.PAS in the current directory, its listing in NAME.LST with the
// procedure map and the code analysis, unit XREF files read (and written with
// `writeXref`), the standard units' folder not searched; `adjust` sets the rest of the
// record and the hooks. The listing it wrote.
template <typename Adjust>
std::string ListToFile(const std::string& name, bool writeXref, Adjust adjust) {
    ScanFixture f;
    ParamBlock& p = f.scan.Params;
    p.inputFile = name;
    p.outputFile = "*";
    p.procTableList = OnOff::On;
    p.codeAnalysis = OnOff::On;
    p.readXrefFile = YesNoOpt::Yes;
    p.createXrefFile = writeXref ? YesNoOpt::Yes : YesNoOpt::No;
    f.scan.hooks.clock = BatchClock;
    f.scan.hooks.dataDirectoryXref = false;
    adjust(p, f.scan.hooks);
    PrepareRun(f.scan);
    PerFileRun(f.scan);
    return Slurp(f.scan.run.outputPath);
}

}  // namespace kaldo::test
