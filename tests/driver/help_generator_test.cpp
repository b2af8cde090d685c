// helpgen, run as the build runs it: a source that fits every window becomes the help
// file; one that does not fails with a message naming the field and writes nothing.
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "driver/help.h"

namespace kaldo {
namespace {

// Runs the built helpgen program on small help sources and checks its exit status, its messages
// and the file it writes. A test takes the text from ValidSource, changes one part of it and hands
// it to Run, which stores it in the private directory and starts the program through the shell.
// Run also sets src_ and out_, so out_ is empty until the first Run of a test. SetUp makes a fresh
// directory for each test and TearDown removes it.
class HelpGenerator : public ::testing::Test {
protected:
    void SetUp() override {
        std::string templ = (std::filesystem::temp_directory_path() / "kaldo-helpgen-XXXXXX").string();
        // mkdtemp puts the final name into templ itself, so dir_ is copied after the call. A fatal
        // failure here keeps the test body from running.
        ASSERT_NE(::mkdtemp(templ.data()), nullptr);
        dir_ = templ;
    }
    void TearDown() override {
        // With an error code, a failed cleanup does not throw out of TearDown.
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    // One short section per field, each "== n" followed by "text of n".
    static std::string ValidSource() {
        std::string s = "# a comment\n";
        for (std::size_t n = 0; n < FieldCount; ++n) s += "== " + std::to_string(n) + " name\n text of " + std::to_string(n) + "\n\n";
        return s;
    }

    // Runs helpgen on source; its exit status and what it printed.
    int Run(const std::string& source, std::string& output) {
        src_ = dir_ + "/help.txt";
        out_ = dir_ + "/KALDO.HLP";
        // The stream is a temporary, closed at the end of this statement, so the source is
        // complete on disk before helpgen starts.
        std::ofstream(src_, std::ios::binary) << source;
        // The quotes keep paths with spaces in one piece. popen passes on standard output only, so
        // 2>&1 is needed to catch the error messages.
        std::string cmd = "'" + std::string(KALDO_BINARY_DIR) + "/bin/helpgen' '" + src_ + "' '" + out_ + "' 2>&1";
        FILE* p = ::popen(cmd.c_str(), "r");
        if (!p) return -1;
        output.clear();
        char buf[512];
        while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) output.append(buf, n);
        // pclose waits for the command and gives a wait status, not the exit code, which has to be
        // taken out of it. A command ended by a signal counts as -1, like a failed popen.
        int status = ::pclose(p);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string dir_, src_, out_;
};

TEST_F(HelpGenerator, WritesSixtyRecordsFromTheSource) {
    std::string source = ValidSource();
    // Field 12 gets the most lines its window holds, one of them as wide as allowed.
    const std::string wide(HelpTextWidth, 'w');
    // Seven lines go in and five are kept: the empty one after " a" counts because text follows
    // it, while the two at the end are dropped.
    source.replace(source.find(" text of 12\n"), 12, " a\n\n" + wide + "\n b\n c\n\n\n");
    std::string output;
    ASSERT_EQ(Run(source, output), 0) << output;
    EXPECT_EQ(output, "");
    std::ifstream in(out_, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // Must stop the test on failure, since the copies below read at fixed offsets up to the last
    // record.
    ASSERT_EQ(bytes.size(), FieldCount * HelpRecordSize);

    HelpRecord r{};
    // Records stand in field order without a header, so field n starts at n * HelpRecordSize.
    std::memcpy(&r, bytes.data() + 59 * HelpRecordSize, HelpRecordSize);
    EXPECT_EQ(r.linesInUse, 1);
    EXPECT_EQ(r.lines[0].view(), " text of 59");
    std::memcpy(&r, bytes.data() + 12 * HelpRecordSize, HelpRecordSize);
    ASSERT_EQ(r.linesInUse, 5) << "trailing empty lines are dropped";
    EXPECT_EQ(r.lines[1].view(), "");
    EXPECT_EQ(r.lines[2].view(), wide);
    EXPECT_EQ(r.lines[4].view(), " c");
}

// Every case spoils one spot of a valid source and expects exit status 1, a message for that fault
// and no help file. For field 12 the frame rows 9 and 16 leave six rows inside, and the prompt
// takes one, so five lines fit and the sixth is refused.
TEST_F(HelpGenerator, RefusesTextThatDoesNotFitOrIsMalformed) {
    struct Case {
        const char* what;
        std::string from, to;  // the change made to a valid source
        const char* message;
    } cases[] = {
        {"too many lines", " text of 12\n", " 1\n 2\n 3\n 4\n 5\n 6\n",
         "field 12 (\" Auto Commenting (\"On\"/\"Off\") \") has 6 lines; its window (rows 9..16) holds 5"},
        {"too wide", " text of 3\n", std::string(69, 'x') + "\n",
         ":12: field 3 (\" Source Listing (\"Continuous\"/\"Procedural\"/\"Off\") \"): the line has 69 characters; its "
         "window holds 68"},
        {"missing field", "== 59 name\n text of 59\n", "", "field 59 (\" Create XREF File (\"Yes\"/\"No\"/\"Opt\") \") has no help text"},
        {"duplicate field", "== 59 name\n", "== 58 again\n", "field 58 already has help text from line"},
        {"field out of range", "== 59 name\n", "== 60 name\n", "field 60 is outside 0..59"},
        {"tab", " text of 7\n", "\ttext\n", "only printable ASCII characters may be used"},
        {"text before any section", "# a comment\n", "stray\n", ":1: text outside a section"},
    };
    for (const Case& c : cases) {
        std::string source = ValidSource();
        std::size_t at = source.find(c.from);
        // Guards the replacement: if ValidSource changes and the text is no longer found, the case
        // stops here instead of running on an unchanged source.
        ASSERT_NE(at, std::string::npos) << c.what;
        source.replace(at, c.from.size(), c.to);
        // An old help file is planted so that its absence later shows that helpgen removed it. The
        // path is spelled out because out_ is not yet set on the first pass.
        std::ofstream(dir_ + "/KALDO.HLP") << "stale";
        std::string output;
        EXPECT_EQ(Run(source, output), 1) << c.what;
        EXPECT_NE(output.find(c.message), std::string::npos) << c.what << ":\n" << output;
        EXPECT_NE(output.find("not written"), std::string::npos) << c.what;
        EXPECT_FALSE(std::filesystem::exists(out_)) << c.what << ": no help file is left behind";
    }
}

}  // namespace
}  // namespace kaldo
