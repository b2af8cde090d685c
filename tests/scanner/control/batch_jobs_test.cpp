// kaldolist -j N: files listed at once give the listings, messages and exit status of
// the same files listed one after another.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "console/folder_listing.h"
#include "tests/scanner/control/batch_fixture.h"

namespace kaldo {
namespace {

using test::CopyFixtures;
using test::ListFiles;
using test::Outcome;
using test::ScratchDir;
using test::Slurp;
namespace fs = std::filesystem;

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
    // The output that may wait for earlier files: the usual room; none, so that each file
    // starts only when all before it are written and is listed straight to the output;
    // one byte, so that files run at once but none starts while one waits; a few kilobytes,
    // so that waiting jobs are woken again once half of what waits is written.
    const std::size_t limits[] = {BatchOptions{}.heldOutputLimit, 0, 1, 8192};
    for (const Case& c : cases) {
        std::vector<std::string> words = c.words;
        words.insert(words.end(), files.begin(), files.end());
        const Outcome one = ListFiles(dir, words, 1);
        EXPECT_EQ(one.status, 1) << c.name;  // the files with a source error
        EXPECT_FALSE(one.out.empty() && one.files.empty()) << c.name;
        for (std::size_t limit : limits) {
            const Outcome many = ListFiles(dir, words, 4, limit);
            EXPECT_EQ(many.status, one.status) << c.name << ", limit " << limit;
            EXPECT_EQ(many.out, one.out) << c.name << ", limit " << limit;
            EXPECT_EQ(many.err, one.err) << c.name << ", limit " << limit;
            EXPECT_EQ(many.files, one.files) << c.name << ", limit " << limit;
        }
    }
}

// A long file taken while the file before it is still being written is held only until
// its turn (and, still running then, until the held part reaches its bound); from then
// on its listing and its messages pass straight on, and all of both arrive in order (its
// source error, at its end, comes after the switch).
TEST(BatchJobs, ALongFileHeldBehindAnotherPassesStraightOnAtItsTurn) {
    ScratchDir dir;
    std::string text = "PROGRAM Long;\nVAR Total: Integer;\n";
    for (int k = 0; k < 4000; ++k)
        text += "PROCEDURE Step" + std::to_string(k) +
                ";\nVAR I: Integer;\nBEGIN\n  FOR I := 1 TO 10 DO Total := Total + I\nEND;\n";
    text += "BEGIN\n  Total := 0\n{ never closed\nEND.\n";
    dir.write("FIRST.PAS", "PROGRAM First;\nBEGIN\nEND.\n");
    dir.write("LONG.PAS", text);
    dir.write("LAST.PAS", "PROGRAM Last;\nVAR I: Integer;\nBEGIN\n  I := 1\nEND.\n");
    const std::vector<std::string> words = {"-s", "crossReference=Comprehensive", "-s", "procTableList=On",
                                            "FIRST.PAS", "LONG.PAS", "LAST.PAS"};
    const Outcome one = ListFiles(dir, words, 1);
    ASSERT_EQ(one.status, BatchFileFailed);
    ASSERT_NE(one.err.find("LONG.PAS"), std::string::npos) << one.err;
    ASSERT_NE(one.out.find("Step3999"), std::string::npos);
    const BatchOptions usual;
    const std::pair<std::size_t, std::size_t> limits[] = {
        {usual.heldOutputLimit, usual.passRunningFrom}, {usual.heldOutputLimit, 1}, {1, 1}, {1, 4096}};
    for (const auto& [held, pass] : limits) {
        const Outcome many = ListFiles(dir, words, 2, held, pass);
        const std::string label = "held " + std::to_string(held) + ", passed from " + std::to_string(pass);
        EXPECT_EQ(many.status, one.status) << label;
        EXPECT_EQ(many.out, one.out) << label;
        EXPECT_EQ(many.err, one.err) << label;
    }
}

// Inputs that name the same listing file: the later one's listing is what remains, as
// when they are listed one after another, and a warning names the listing it replaced,
// quiet or not. Inputs with listings of their own get no warning.
TEST(BatchJobs, InputsSharingAListingNameKeepTheirOrder) {
    ScratchDir dir;
    dir.write("A/MAIN.PAS", "PROGRAM First;\nBEGIN\nEND.\n");
    dir.write("B/MAIN.PAS", "PROGRAM Second;\nVAR I: Integer;\nBEGIN\n  I := 1\nEND.\n");
    dir.write("B/OTHER.PAS", "PROGRAM Other;\nBEGIN\nEND.\n");
    const std::string replaced = "B/MAIN.PAS: its listing replaces that of A/MAIN.PAS in ";
    struct Case {
        std::vector<std::string> words;
        std::size_t listings;
        std::string warning;  // how the warning ends, empty when there is none
    };
    const Case cases[] = {
        {{"-o", "*.LST", "A/MAIN.PAS", "B/MAIN.PAS"}, 1, "MAIN.LST\n"},
        {{"-o", "ALL.LST", "A/MAIN.PAS", "B/MAIN.PAS"}, 1, "ALL.LST\n"},
        {{"-q", "-o", "ALL.LST", "A/MAIN.PAS", "B/MAIN.PAS"}, 1, "ALL.LST\n"},
        {{"-o", "*.LST", "A/MAIN.PAS", "B/OTHER.PAS"}, 2, ""},
    };
    for (const Case& c : cases) {
        std::string label;
        for (const std::string& w : c.words) label += w + " ";
        const Outcome one = ListFiles(dir, c.words, 1);
        const Outcome many = ListFiles(dir, c.words, 2);
        EXPECT_EQ(one.status, BatchAllListed) << label;
        ASSERT_EQ(one.files.size(), c.listings) << label;
        EXPECT_EQ(many.files, one.files) << label;
        EXPECT_EQ(many.err, one.err) << label;
        const std::size_t at = one.err.find(replaced);
        if (c.warning.empty()) {
            EXPECT_EQ(at, std::string::npos) << one.err;
            continue;
        }
        EXPECT_NE(one.files.begin()->second.find("SECOND"), std::string::npos) << label;
        ASSERT_NE(at, std::string::npos) << one.err;
        EXPECT_TRUE(one.err.ends_with(c.warning)) << one.err;
    }

    // Pairs among other files: the others run at once, each pair in input order, with
    // the messages and listings of one job, however little output may wait.
    dir.write("C/MAIN.PAS", "PROGRAM Third;\nBEGIN\nEND.\n");
    dir.write("C/OTHER.PAS", "PROGRAM Another;\nVAR S: STRING;\nBEGIN\n  S := ''\nEND.\n");
    dir.write("C/SOLO.PAS", "PROGRAM Solo;\nBEGIN\nEND.\n");
    const std::vector<std::string> words = {"-o",         "*.LST",      "A/MAIN.PAS",  "B/OTHER.PAS",
                                            "B/MAIN.PAS", "C/SOLO.PAS", "C/MAIN.PAS",  "C/OTHER.PAS"};
    const Outcome one = ListFiles(dir, words, 1);
    ASSERT_EQ(one.files.size(), 3u);
    EXPECT_NE(one.files.at("MAIN.LST").find("THIRD"), std::string::npos);
    EXPECT_NE(one.err.find("C/MAIN.PAS: its listing replaces that of B/MAIN.PAS in "), std::string::npos) << one.err;
    for (std::size_t limit : {BatchOptions{}.heldOutputLimit, std::size_t{0}, std::size_t{1}}) {
        const Outcome many = ListFiles(dir, words, 4, limit);
        EXPECT_EQ(many.files, one.files) << limit;
        EXPECT_EQ(many.err, one.err) << limit;
        EXPECT_EQ(many.status, one.status) << limit;
    }
}

// No listing replaces a source of the same run: a listing file that is another input is
// refused, as one that is the file's own input is, the other files are listed, and every
// source stays as it was.
TEST(BatchFolders, NoListingReplacesASourceOfTheRun) {
    ScratchDir dir;
    const std::map<std::string, std::string> sources = {
        {"A.PAS", "PROGRAM First;\nBEGIN\nEND.\n"},
        {"B.PAS", "PROGRAM Second;\nBEGIN\nEND.\n"},
        {"OUT/A.PAS", "PROGRAM Third;\nBEGIN\nEND.\n"},
    };
    for (const auto& [name, text] : sources) dir.write(name, text);
    struct Case {
        std::vector<std::string> words;
        std::vector<std::array<std::string, 3>> refused;  // each listing refused: input, listing, why
        std::string listed;                               // a listing file made, empty for none
    };
    const Case cases[] = {
        {{"-o", "B.PAS", "A.PAS", "B.PAS"},
         {{{"A.PAS", "B.PAS", "is one of the input files"}, {"B.PAS", "B.PAS", "is the input file"}}},
         ""},
        // Inputs named as the runs find them: without extension, in another case.
        {{"-o", "B.PAS", "A", "b"},
         {{{"A", "B.PAS", "is one of the input files"}, {"b", "B.PAS", "is the input file"}}},
         ""},
        {{"-o", "OUT/*.PAS", "A.PAS", "B.PAS", "OUT/A.PAS"},
         {{{"A.PAS", "OUT/A.PAS", "is one of the input files"}, {"OUT/A.PAS", "OUT/A.PAS", "is the input file"}}},
         "OUT/B.PAS"},
    };
    const std::string root = dir.root().string() + "/";
    for (const Case& c : cases) {
        for (int jobs : {1, 4}) {
            const Outcome o = ListFiles(dir, c.words, jobs);
            const std::string label = c.words[1] + ", -j " + std::to_string(jobs);
            EXPECT_EQ(o.status, BatchFileFailed) << label;
            for (const auto& [input, listing, why] : c.refused) {
                const std::string line = input + ": " + root + listing + ": " + why + "\n";
                EXPECT_NE(o.err.find(line), std::string::npos) << label << "\n" << line << "\n" << o.err;
            }
            for (const auto& [name, text] : sources)
                EXPECT_EQ(Slurp((dir.root() / name).string()), text) << label << ": " << name;
            if (c.listed.empty()) continue;
            const fs::path listed = dir.root() / c.listed;
            EXPECT_NE(Slurp(listed.string()).find("PROGRAM Second"), std::string::npos) << label;
            fs::remove(listed);
        }
    }
}

// Listings written beside their sources change the folder with every file, and each
// file's units are looked for in that folder first: the run reads each folder once, as
// many times for thirty files as for three.
TEST(BatchFolders, ListingsBesideTheSourcesLeaveTheFolderReadOnce) {
    ScratchDir dir;
    auto folderReads = [&](int files) {
        std::vector<std::string> words = {"-o", "*.LST"};
        for (int i = 0; i < files; ++i) {
            const std::string name = "P" + std::to_string(i) + ".PAS";
            dir.write(name, "PROGRAM P" + std::to_string(i) + ";\nUSES Crt;\nBEGIN\n  ClrScr\nEND.\n");
            words.push_back(name);
        }
        FollowFolderChanges(true);  // no listing kept from before
        const std::size_t before = FolderReads();
        const Outcome o = ListFiles(dir, words, 1);
        EXPECT_EQ(o.status, BatchAllListed) << o.err;
        EXPECT_EQ(o.files.size(), static_cast<std::size_t>(files));
        return FolderReads() - before;
    };
    const std::size_t few = folderReads(3);
    EXPECT_EQ(folderReads(30), few);
}

}  // namespace
}  // namespace kaldo
