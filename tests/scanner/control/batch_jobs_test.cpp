// kaldolist -j N: files listed at once give the listings, messages and exit status of
// the same files listed one after another.
#include <gtest/gtest.h>
#include <stdio.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "scanner/control/batch.h"
#include "tests/scanner/control/control_fixture.h"

namespace kaldo {
namespace {

namespace fs = std::filesystem;
using test::ScratchDir;
using test::Slurp;

struct Outcome {
    int status = -1;
    std::string out, err;
    std::map<std::string, std::string> files;  // the .LST files written, by name
};

std::tm FixedClock() {
    std::tm t{};
    t.tm_year = 126;
    t.tm_mon = 2;
    t.tm_mday = 14;
    t.tm_hour = 9;
    t.tm_min = 26;
    t.tm_sec = 53;
    return t;
}

Outcome ListFiles(const ScratchDir& dir, std::vector<std::string> words, int jobs) {
    words.insert(words.begin(), {"-j", std::to_string(jobs)});
    std::vector<std::string_view> args(words.begin(), words.end());
    BatchOptions options;
    std::string error;
    EXPECT_TRUE(ParseBatchArguments(args, options, error)) << error;
    options.clock = FixedClock;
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
void CopyFixtures(const ScratchDir& dir, std::vector<std::string>& files) {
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

TEST(BatchJobs, ParallelRunsGiveTheSequentialResults) {
    ScratchDir dir;
    std::vector<std::string> files;
    CopyFixtures(dir, files);
    ASSERT_GE(files.size(), 10u);
    const std::vector<std::string> full = {"-s", "crossReference=Comprehensive", "-s", "detailLevel=3",
                                           "-s", "procTableList=On",             "-s", "codeAnalysis=On"};
    struct Case {
        const char* name;
        std::vector<std::string> words;
    };
    const std::vector<Case> cases = {
        {"listings on standard output", full},
        {"detail 2, procedural listing", {"-s", "detailLevel=2", "-s", "sourceListing=Procedural"}},
        {"one listing file per input", {"-o", "*.LST", "-s", "crossReference=Comprehensive"}},
        {"quiet", {"-q", "-s", "crossReference=Procedural"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> words = c.words;
        words.insert(words.end(), files.begin(), files.end());
        const Outcome one = ListFiles(dir, words, 1);
        const Outcome many = ListFiles(dir, words, 4);
        EXPECT_EQ(one.status, 1) << c.name;  // the files with a source error
        EXPECT_EQ(many.status, one.status) << c.name;
        EXPECT_EQ(many.out, one.out) << c.name;
        EXPECT_EQ(many.err, one.err) << c.name;
        EXPECT_EQ(many.files, one.files) << c.name;
        EXPECT_FALSE(one.out.empty() && one.files.empty()) << c.name;
    }
}

// Two inputs that name the same listing file: the later one's listing is what remains,
// as when they are listed one after another.
TEST(BatchJobs, InputsSharingAListingNameKeepTheirOrder) {
    ScratchDir dir;
    dir.write("A/MAIN.PAS", "PROGRAM First;\nBEGIN\nEND.\n");
    dir.write("B/MAIN.PAS", "PROGRAM Second;\nVAR I: Integer;\nBEGIN\n  I := 1\nEND.\n");
    for (const char* spec : {"*.LST", "ALL.LST"}) {
        const std::vector<std::string> words = {"-o", spec, "A/MAIN.PAS", "B/MAIN.PAS"};
        const Outcome one = ListFiles(dir, words, 1);
        const Outcome many = ListFiles(dir, words, 2);
        ASSERT_EQ(one.files.size(), 1u) << spec;
        EXPECT_NE(one.files.begin()->second.find("SECOND"), std::string::npos) << spec;
        EXPECT_EQ(many.files, one.files) << spec;
        EXPECT_EQ(many.err, one.err) << spec;
    }
}

}  // namespace
}  // namespace kaldo
