// The end of the run: the reference-listing question, what is written for each
// cross-reference setting, closing, write failures and the print spooler.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "scanner/core/status_window.h"
#include "tests/scanner/listing/xref_fixture.h"

namespace kaldo::test {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view Prompt = "Do you want a reference listing? <Y,N>: ";

// A small program with everything the reports print.
void Populate(XrefScan& x) {
    x.Program("DEMO");
    x.At(3);
    x.Declare("COUNT", IdentClass::Var);
    x.At(7);
    x.Reference("COUNT", RefMode::Assigned);
    ParamBlock& p = x.scan.Params;
    // With these two switched on, the map and the code analysis have something to write besides
    // the cross-reference, so an empty listing in a test below means that EndRun held the reports
    // back.
    p.procTableList = OnOff::On;
    p.codeAnalysis = OnOff::On;
}

// keysRead counts ignored keys too: "x7n" gives 3, because x and 7 are read and passed over before
// n answers. Without errors the expected number is 0, as no question is asked.
struct AnswerCase {
    std::string_view keys;
    bool errors;
    bool listed;
    std::size_t keysRead;
};

class ReferenceQuestion : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(ReferenceQuestion, AskedOnlyAfterSourceErrors) {
    const AnswerCase& c = GetParam();
    XrefScan x(std::string(c.keys));
    Populate(x);
    x.scan.run.errorsSeen = c.errors;
    DrawStatusWindow(x.scan);
    EndRun(x.scan);
    const std::string out = x.Listing();
    EXPECT_EQ(x.Saw(Prompt), c.errors);
    EXPECT_EQ(x.hc.keys.Consumed(), c.keysRead);
    EXPECT_EQ(out.find("XREF Listing of Identifiers.") != std::string::npos, c.listed) << out;
    EXPECT_EQ(out.find("Procedure/Function Map:") != std::string::npos, c.listed);
    EXPECT_EQ(out.find("Code Analysis:") != std::string::npos, c.listed);
    // Closed and counted either way.
    EXPECT_FALSE(x.scan.run.outputOpen);
    EXPECT_EQ(x.scan.run.output, nullptr);
    // The total follows what was listed, not what was declared: COUNT is in the table either way,
    // but answering N leaves the number at 0.
    EXPECT_TRUE(x.Saw(c.listed ? "Identifiers cross referenced: 1" : "Identifiers cross referenced: 0"));
    // The prompt's place in the status window (column 3, row 15) is blank again, or shows the count.
    if (c.errors) {
        // The count text is 31 characters long and covers only the start of the 40-character
        // prompt. If the field of 41 were not blanked first, the prompt's tail "? <Y,N>: " would
        // still stand after the number; the last 10 columns are checked for that.
        EXPECT_EQ(ScreenText(x.hc.con, 7 + 31, 18, 41 - 31), std::string(10, ' '));
    }
}

// The case with the NUL passes its length of 3, since a string_view made from the bare literal
// would end at the NUL and hold no keys. NUL and N together are one extended key, so y is the
// third key read and the first real answer.
INSTANTIATE_TEST_SUITE_P(Answers, ReferenceQuestion,
                         ::testing::Values(AnswerCase{"N", true, false, 1},
                                           // Other keys are ignored; either case answers.
                                           AnswerCase{"x7n", true, false, 3}, AnswerCase{"qy", true, true, 2},
                                           // An extended key's scan code is no answer.
                                           AnswerCase{std::string_view("\0Ny", 3), true, true, 3},
                                           AnswerCase{"", false, true, 0}));

TEST(EndRun, CrossReferenceOffWritesNoReportsAndNoCount) {
    XrefScan x;
    Populate(x);
    // This setting overrides both report switches that Populate turned on.
    x.scan.Params.crossReference = CrossRefMode::Off;
    x.scan.Params.sourceListing = SourceListingMode::Continuous;
    x.scan.run.errorsSeen = true;  // and asks nothing
    EndRun(x.scan);
    EXPECT_EQ(x.Listing(), "");
    EXPECT_FALSE(x.Saw(Prompt));
    EXPECT_FALSE(x.Saw("Identifiers cross referenced"));
    EXPECT_FALSE(x.scan.run.outputOpen);
}

TEST(EndRun, DetailFourWritesNothingAndCountsNothing) {
    XrefScan x;
    Populate(x);
    x.scan.Params.detailLevel = 4;
    EndRun(x.scan);
    EXPECT_EQ(x.Listing(), "");
    // Unlike with the cross-reference set to Off, the count line is still shown, with 0 even
    // though COUNT is declared.
    EXPECT_TRUE(x.Saw("Identifiers cross referenced: 0"));
}

TEST(EndRun, ACancelledRunOnlyCloses) {
    XrefScan x;
    Populate(x);
    x.scan.run.runCancelled = true;
    EndRun(x.scan);
    EXPECT_EQ(x.Listing(), "");
    EXPECT_FALSE(x.scan.run.outputOpen);
    EXPECT_TRUE(x.Saw("Identifiers cross referenced: 0"));
}

TEST(EndRun, ARunEndedInsideASectionStillGetsTheGlobalOneWithoutQuestion) {
    XrefScan x;
    Populate(x);
    // This is the state of a run that stopped while a section's cross-reference was being written.
    // It suppresses the question even though errorsSeen is set.
    x.scan.page.XrefActive = true;
    x.scan.run.errorsSeen = true;
    EndRun(x.scan);
    EXPECT_FALSE(x.Saw(Prompt));
    EXPECT_NE(x.Listing().find("XREF Listing of Identifiers."), std::string::npos);
}

TEST(EndRun, AWriteFailureInTheReportsEndsCleanly) {
    XrefScan x;
    x.Program("DEMO");
    for (int i = 0; i < 3000; ++i) {
        x.At(static_cast<std::uint16_t>(3 + i));
        x.Declare("V" + std::to_string(i), IdentClass::Var);
    }
    std::FILE* full = std::fopen("/dev/full", "wb");
    ASSERT_NE(full, nullptr);
    x.scan.run.output = full;
    // The stream now belongs to the run, so EndRun has to close it and clear the pointer, even
    // after the failure.
    x.scan.run.outputBorrowed = false;
    EXPECT_NO_THROW(EndRun(x.scan));
    EXPECT_TRUE(x.Saw("Error writing to output file."));
    // One failure gives one message: closing the stream after the failed write must not report a
    // second error.
    EXPECT_FALSE(x.Saw("Error in closing output file."));
    EXPECT_TRUE(x.scan.run.runCancelled);
    EXPECT_EQ(x.scan.run.output, nullptr);
    EXPECT_TRUE(x.Saw("Identifiers cross referenced: "));
}

// A stand-in `lp` on PATH that records how it was called.
class FakeSpooler : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "kaldo-xref-XXXXXX").string();
        // mkdtemp replaces the X's inside pattern itself, so pattern holds the real directory name
        // once the call succeeds. A failure leaves dir_ empty and the assertion stops the test.
        dir_ = ::mkdtemp(pattern.data()) ? pattern : std::string();
        ASSERT_FALSE(dir_.empty());
        const std::string lp = dir_ + "/lp";
        // The script writes each argument on a line of its own, which lets a test see exactly how
        // the arguments were split.
        std::ofstream(lp) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" << dir_ << "/called\"\n";
        fs::permissions(lp, fs::perms::owner_all);
        const char* path = std::getenv("PATH");
        oldPath_ = path ? path : "";
        ::setenv("PATH", dir_.c_str(), 1);
    }
    void TearDown() override {
        ::setenv("PATH", oldPath_.c_str(), 1);
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // A missing record file reads as an empty string, which is how a test sees that lp was not
    // run.
    std::string Called() const {
        std::ifstream in(dir_ + "/called");
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    std::string dir_, oldPath_;
};

TEST_F(FakeSpooler, AListingFileGoesToTheSpoolerWhenAsked) {
    XrefScan x;
    Populate(x);
    x.scan.Params.printSpooler = OnOff::On;
    const std::string listing = dir_ + "/DEMO.LST";
    x.scan.run.output = std::fopen(listing.c_str(), "wb");
    ASSERT_NE(x.scan.run.output, nullptr);
    x.scan.run.outputBorrowed = false;
    x.scan.run.outputPath = listing;
    EndRun(x.scan);
    // The record is read as soon as EndRun returns, so the spooler command must have finished by
    // then. The "--" comes first to keep a file name that starts with a dash from being taken as
    // an option.
    EXPECT_EQ(Called(), "--\n" + listing + "\n");
}

TEST_F(FakeSpooler, NotWhenOffNorForAStreamOrThePrinter) {
    {
        XrefScan x;  // spooler Off
        Populate(x);
        x.scan.run.outputPath = dir_ + "/DEMO.LST";
        EndRun(x.scan);
    }
    {
        XrefScan x;  // a borrowed stream has no file by the output name
        Populate(x);
        // The spooler is on here, so only the borrowed stream can keep lp from being called.
        x.scan.Params.printSpooler = OnOff::On;
        x.scan.run.outputPath = dir_ + "/DEMO";
        EndRun(x.scan);
    }
    EXPECT_EQ(Called(), "");
}

}  // namespace
}  // namespace kaldo::test
