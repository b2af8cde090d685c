// The progress line of a run over several files and the summary line at its end.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "scanner/control/batch_progress.h"
#include "tests/scanner/control/batch_fixture.h"

namespace kaldo::test {
namespace {

// What a terminal shows of `text`: a carriage return goes back to the line's start and later
// characters overwrite, a line feed ends the line. Trailing blanks are dropped; the last
// element is the line the cursor stands on.
std::vector<std::string> Screen(const std::string& text) {
    std::vector<std::string> lines(1);
    std::size_t column = 0;
    for (char c : text) {
        std::string& line = lines.back();
        if (c == '\n') {
            lines.emplace_back();
            column = 0;
        } else if (c == '\r') {
            column = 0;
        } else {
            if (column < line.size())
                line[column] = c;
            else
                line.push_back(c);
            ++column;
        }
    }
    for (std::string& line : lines) line.erase(line.find_last_not_of(' ') + 1);
    return lines;
}

std::vector<std::string> Lines(const std::string& text) { return Screen(text); }

struct Sources {
    ScratchDir dir;
    Sources() {
        dir.write("A.PAS", "PROGRAM A;\nBEGIN\nEND.\n");
        dir.write("B.PAS", "PROGRAM B;\nBEGIN\n  X := 1\nEND.\n");  // X undeclared: no error
        dir.write("C.PAS", "PROGRAM C;\nBEGIN\nEND\n");              // no period: a source error
    }
};

TEST(BatchProgress, SeveralFilesEndWithASummaryUnlessQuiet) {
    Sources s;
    struct Case {
        std::vector<std::string> words;
        std::string summary;  // how the summary line starts, empty when there is none
    };
    const Case cases[] = {
        {{"-o", "*.LST", "A.PAS", "B.PAS", "C.PAS"}, "kaldolist: 3 files listed, 1 with errors, "},
        {{"-o", "*.LST", "A.PAS", "B.PAS"}, "kaldolist: 2 files listed, 0 with errors, "},
        {{"-o", "-", "A.PAS", "C.PAS"}, "kaldolist: 2 files listed, 1 with errors, "},
        {{"-q", "-o", "*.LST", "A.PAS", "C.PAS"}, ""},
        {{"-o", "*.LST", "C.PAS"}, ""},
    };
    for (const Case& c : cases) {
        for (int jobs : {1, 3}) {
            const Outcome o = ListFiles(s.dir, c.words, jobs);
            const std::string label = c.words.back() + " -j " + std::to_string(jobs);
            if (c.summary.empty()) {
                EXPECT_EQ(o.summary, "") << label;
                EXPECT_EQ(o.err.find("files listed"), std::string::npos) << label;
                continue;
            }
            EXPECT_TRUE(o.summary.starts_with(c.summary)) << label << ": " << o.summary;
            EXPECT_TRUE(o.summary.ends_with(" s\n")) << o.summary;
            // Not on a terminal: no progress line.
            EXPECT_EQ(o.err.find('\r'), std::string::npos) << label;
        }
    }
}

TEST(BatchProgress, TheLineShowsAboveTheMessagesAndIsErasedAtTheEnd) {
    Sources s;
    const std::vector<std::string> words = {"-o", "*.LST", "A.PAS", "B.PAS", "C.PAS"};
    for (int jobs : {1, 3}) {
        const Outcome plain = ListFiles(s.dir, words, jobs);
        const Outcome shown = ListFiles(s.dir, words, jobs, BatchOptions{}.heldOutputLimit,
                                        BatchOptions{}.passRunningFrom, 60);
        EXPECT_EQ(shown.status, plain.status);
        EXPECT_EQ(shown.files, plain.files);
        // The line was drawn for the files in turn...
        EXPECT_NE(shown.err.find("\rkaldolist: 0 of 3 files, "), std::string::npos) << shown.err;
        EXPECT_NE(shown.err.find("kaldolist: 2 of 3 files, "), std::string::npos) << shown.err;
        EXPECT_NE(shown.err.find(", C.PAS"), std::string::npos);
        // ...every message is still there, whole and in order, and nothing is left of the line.
        std::vector<std::string> screen = Screen(shown.err);
        EXPECT_EQ(screen.back(), "") << shown.err;
        EXPECT_EQ(screen, Lines(plain.err)) << "-j " << jobs;
        EXPECT_TRUE(shown.summary.starts_with("kaldolist: 3 files listed, 1 with errors")) << shown.summary;
        // Never wider than the terminal less one column, so it never wraps.
        const Outcome narrow = ListFiles(s.dir, words, jobs, BatchOptions{}.heldOutputLimit,
                                         BatchOptions{}.passRunningFrom, 20);
        for (std::size_t at = narrow.err.find('\r'); at != std::string::npos; at = narrow.err.find('\r', at + 1)) {
            const std::size_t end = narrow.err.find_first_of("\r\n", at + 1);
            const std::string drawn = narrow.err.substr(at + 1, end == std::string::npos ? end : end - at - 1);
            if (drawn.starts_with("kaldolist: ") && drawn.find(" of 3") != std::string::npos) {
                EXPECT_LE(drawn.size(), 19u) << drawn;
            }
        }
    }
    // Nothing of it with -q, nor with one file.
    for (const std::vector<std::string>& quiet :
         {std::vector<std::string>{"-q", "-o", "*.LST", "A.PAS", "B.PAS"}, {"-o", "*.LST", "A.PAS"}}) {
        const Outcome o =
            ListFiles(s.dir, quiet, 1, BatchOptions{}.heldOutputLimit, BatchOptions{}.passRunningFrom, 60);
        EXPECT_EQ(o.err.find('\r'), std::string::npos) << o.err;
    }
}

TEST(BatchProgress, ElapsedTime) {
    using namespace std::chrono;
    const std::pair<steady_clock::duration, const char*> cases[] = {
        {milliseconds(0), "0.0 s"},      {milliseconds(430), "0.4 s"},   {milliseconds(59990), "59.9 s"},
        {seconds(60), "1:00"},           {seconds(62 * 60 + 7), "1:02:07"}, {seconds(3599), "59:59"},
    };
    for (const auto& [elapsed, text] : cases) EXPECT_EQ(ElapsedText(elapsed), text);
}

}  // namespace
}  // namespace kaldo::test
