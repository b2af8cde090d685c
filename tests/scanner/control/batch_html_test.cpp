// kaldolist --html DIR: a page per input and an index beside an unchanged text listing,
// the same with files listed at once, and the failures a reader must be told of.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "tests/scanner/control/batch_fixture.h"

namespace kaldo {
namespace {

namespace fs = std::filesystem;
using test::CopyFixtures;
using test::ListFiles;
using test::Outcome;
using test::ScratchDir;
using test::Slurp;

// Every file of a directory, by name.
std::map<std::string, std::string> FilesIn(const fs::path& dir) {
    std::map<std::string, std::string> files;
    if (!fs::is_directory(dir)) return files;
    for (const auto& f : fs::directory_iterator(dir)) files[f.path().filename().string()] = Slurp(f.path().string());
    return files;
}

// The index page's rows as "file|href|routines|identifiers|note".
std::vector<std::string> IndexRows(const std::string& index) {
    std::vector<std::string> rows;
    static const std::regex row(
        R"re(<tr><td>(?:<a href="([^"]*)">)?([^<]*)(?:</a>)?</td><td class="n">(\d+)</td><td class="n">(\d+)</td><td>([^<]*)</td></tr>)re");
    for (auto it = std::sregex_iterator(index.begin(), index.end(), row); it != std::sregex_iterator(); ++it)
        rows.push_back((*it)[2].str() + "|" + (*it)[1].str() + "|" + (*it)[3].str() + "|" + (*it)[4].str() + "|" +
                       (*it)[5].str());
    return rows;
}

const std::vector<std::string> Full = {"-s", "crossReference=Comprehensive", "-s", "procTableList=On",
                                       "-s", "codeAnalysis=On",             "-o", "*.LST"};

TEST(BatchHtml, PagesBesideAnUnchangedListingWhateverTheJobs) {
    ScratchDir dir;
    std::vector<std::string> files;
    CopyFixtures(dir, files);
    std::vector<std::string> plain = Full;
    plain.insert(plain.end(), files.begin(), files.end());
    const Outcome without = ListFiles(dir, plain, 1);

    std::map<std::string, std::string> pages[2];
    for (int jobs : {1, 4}) {
        std::vector<std::string> words = {"--html", "site"};
        words.insert(words.end(), plain.begin(), plain.end());
        const Outcome with = ListFiles(dir, words, jobs);
        EXPECT_EQ(with.status, without.status) << jobs;
        EXPECT_EQ(with.files, without.files) << "the text listings change with --html, -j " << jobs;
        EXPECT_EQ(with.err, without.err) << jobs;
        // The second run lists into the first one's directory: its pages replace the old
        // ones, and nothing else is left there.
        pages[jobs == 1 ? 0 : 1] = FilesIn(dir.root() / "site");
    }
    EXPECT_EQ(pages[1], pages[0]) << "pages differ between -j 1 and -j 4, or old files remain";
    ASSERT_EQ(pages[0].size(), files.size() + 1);

    // The index follows the input order; a file whose run reported an error is marked,
    // every page is linked, and a listed program's counts are there.
    const std::vector<std::string> rows = IndexRows(pages[0]["index.html"]);
    ASSERT_EQ(rows.size(), files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string stem = fs::path(files[i]).stem().string();
        EXPECT_TRUE(rows[i].starts_with(files[i] + "|" + stem + ".html|")) << rows[i];
        const bool bad = without.err.find(files[i] + ":   Error ") != std::string::npos;
        EXPECT_EQ(rows[i].ends_with("|errors reported"), bad) << rows[i];
        EXPECT_TRUE(pages[0].count(stem + ".html")) << stem;
    }
    const auto nosemi = std::find(files.begin(), files.end(), "NOSEMI.PAS") - files.begin();
    EXPECT_TRUE(rows[static_cast<std::size_t>(nosemi)].ends_with("|errors reported")) << "a source error marks its file";
    const auto nesting = std::find(files.begin(), files.end(), "NESTING.PAS") - files.begin();
    EXPECT_EQ(rows[static_cast<std::size_t>(nesting)], "NESTING.PAS|NESTING.html|9|24|");
    EXPECT_NE(pages[0]["NESTING.html"].find("<a class=\"r\" href=\"#L48\">BETWEEN</a>"), std::string::npos);
}

TEST(BatchHtml, FailuresAreReported) {
    ScratchDir dir;
    dir.write("A.PAS", "PROGRAM A;\nVAR I: Integer;\nBEGIN\n  I := 1\nEND.\n");
    dir.write("B.PAS", "PROGRAM B;\nBEGIN\nEND.\n");
    dir.write("taken", "a file where the directory should be");

    // No directory value.
    {
        BatchOptions options;
        std::string error;
        std::vector<std::string_view> args = {"--html=", "A.PAS"};
        EXPECT_FALSE(ParseBatchArguments(args, options, error));
        EXPECT_EQ(error, "option '--html' needs a directory");
    }
    // A directory that cannot be made: nothing is listed.
    {
        const Outcome o = ListFiles(dir, {"--html", "taken/site", "-o", "*.LST", "A.PAS"}, 1);
        EXPECT_EQ(o.status, BatchUsageError);
        EXPECT_TRUE(o.err.starts_with("kaldolist: cannot make the hypertext directory taken/site: ")) << o.err;
        EXPECT_TRUE(o.files.empty());
    }
    // A page that cannot be written fails its file, not the others, and the index says so
    // by leaving it unlinked.
    for (int jobs : {1, 2}) {
        dir.mkdir("site/A.html/blocked");
        const Outcome o = ListFiles(dir, {"--html", "site", "-o", "*.LST", "A.PAS", "B.PAS"}, jobs);
        EXPECT_EQ(o.status, BatchFileFailed) << jobs;
        EXPECT_NE(o.err.find("A.PAS: cannot write the hypertext listing: "), std::string::npos) << o.err;
        EXPECT_EQ(o.files.size(), 2u) << "both text listings are written";
        const std::vector<std::string> rows = IndexRows(Slurp(dir.path("site/index.html")));
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0], "A.PAS||0|1|no page written");
        EXPECT_EQ(rows[1], "B.PAS|B.html|0|0|");
        EXPECT_TRUE(fs::is_regular_file(dir.root() / "site/B.html"));
        fs::remove_all(dir.root() / "site");
    }
}

}  // namespace
}  // namespace kaldo
