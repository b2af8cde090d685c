// The driver's start-up and end: the help file and database messages, the offer to
// build the database, and the closing lines.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "driver/driver_state.h"
#include "tests/support/headless_console.h"

namespace kaldo {
namespace {

namespace fs = std::filesystem;

// The driver started in a private directory (its working and its own directory), with
// no PATH to find anything else on.
class StartupTest : public ::testing::Test {
protected:
    // mkdtemp fills in the XXXXXX inside templ itself, so templ holds the real name only after the
    // call. The old working directory and PATH are saved before each is replaced, because TearDown
    // puts them back.
    void SetUp() override {
        std::string templ = (fs::temp_directory_path() / "kaldo-start-XXXXXX").string();
        ASSERT_NE(::mkdtemp(templ.data()), nullptr);
        dir_ = templ;
        oldCwd_ = fs::current_path();
        fs::current_path(dir_);
        if (const char* p = std::getenv("PATH")) oldPath_ = p;
        ::setenv("PATH", "", 1);
    }
    void TearDown() override {
        // Leave the directory before removing it, so the process never stands in a deleted one.
        fs::current_path(oldCwd_);
        ::setenv("PATH", oldPath_.c_str(), 1);
        // With an error_code, remove_all reports a failure instead of throwing out of TearDown.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    void WithHelpFile() { fs::copy_file(std::string(KALDO_BINARY_DIR) + "/bin/KALDO.HLP", dir_ / "KALDO.HLP"); }
    void WithSeedparm() { fs::create_symlink(std::string(KALDO_BINARY_DIR) + "/bin/seedparm", dir_ / "seedparm"); }
    // The builder runs in the working directory, which SetUp made dir_, so its database lands
    // there. Removing the link afterwards deletes only the link and leaves a directory with a
    // database but no builder.
    void WithDatabase() {
        WithSeedparm();
        ASSERT_EQ(std::system("./seedparm >/dev/null"), 0);
        fs::remove(dir_ / "seedparm");
    }
    // The messages below the logo, as the shell is shown them at the end.
    struct Run {
        bool started;
        std::string messages;
        int beeps;
    };
    // The console is built first because the state is constructed on hc.con. The messages and
    // beeps are copied into the result before both go out of scope.
    Run Start(std::string keys, int fallbackKey = 'N') {
        test::HeadlessConsole hc(std::move(keys), fallbackKey);
        DriverState st(hc.con);
        st.ownDir = dir_.string();
        const bool started = StartDriver(st);
        return {started, LastMessages(hc.con), hc.con.BeepCount};
    }

    fs::path dir_;
    fs::path oldCwd_;
    std::string oldPath_;
};

// The database is there, so the help file is the one thing missing and its message must stand
// alone.
TEST_F(StartupTest, WithoutTheHelpFileItEndsAfterItsMessage) {
    WithDatabase();
    const Run r = Start("");
    EXPECT_FALSE(r.started);
    EXPECT_EQ(r.messages, "Unable to find KALDO.HLP file.\n");
    EXPECT_EQ(r.beeps, 1);
}

// The refusing "n" is not expected after the prompt, whereas the accepted "y" in the
// missing-builder test is.
TEST_F(StartupTest, WithoutTheDatabaseItOffersToBuildItAndEndsOnNo) {
    WithHelpFile();
    const Run r = Start("n");
    EXPECT_FALSE(r.started);
    EXPECT_EQ(r.messages,
              "Unable to find KALDO.DB file.\n"
              "If you are running Kaldo for the first time,\n"
              "  you must run SEEDPARM to build this file.\n"
              "Do you wish to execute SEEDPARM? <Y,n>:\n");
    EXPECT_EQ(r.beeps, 1);
}

// Nothing but the answer "Y" can create KALDO.DB here, since WithDatabase is not called.
TEST_F(StartupTest, YesRunsTheBuilderAndLoadsWhatItBuilt) {
    WithHelpFile();
    WithSeedparm();
    const Run r = Start("Y");
    EXPECT_TRUE(r.started);
    EXPECT_TRUE(fs::exists(dir_ / "KALDO.DB"));
    EXPECT_EQ(r.beeps, 0);
}

// With no link in the directory and an empty PATH, there is no builder to run, so accepting the
// offer must end the start.
TEST_F(StartupTest, YesWithoutTheBuilderReportsTheDosError) {
    WithHelpFile();
    const Run r = Start("y");
    EXPECT_FALSE(r.started);
    EXPECT_NE(r.messages.find("Do you wish to execute SEEDPARM? <Y,n>: y\nDOS Error #2 detected.\n"),
              std::string::npos)
        << r.messages;
    EXPECT_EQ(r.beeps, 1);
}

TEST_F(StartupTest, LoadsTheSystemRecordDrawsTheFormAndEndsWithTheClosingLines) {
    WithHelpFile();
    WithDatabase();
    // Y is not a hexadecimal digit, so the string is two keys, Esc and Y. They are for the key
    // loop, and the test keeps its own state instead of using Start because it goes on after
    // start-up.
    test::HeadlessConsole hc("\x1bY", 'N');
    DriverState st(hc.con);
    st.ownDir = dir_.string();
    ASSERT_TRUE(StartDriver(st));
    EXPECT_EQ(st.params.recordKey.str(), "SYSTEM");
    EXPECT_EQ(st.soughtKey.str(), "SYSTEM");
    EXPECT_EQ(test::ScreenText(hc.con, 8, 2, 40), "Kaldo Ver 5.50S Pascal Lister/Referencer");
    EXPECT_EQ(hc.con.Cursor, CursorShape::Hidden);
    EXPECT_EQ(st.currentField, 0);
    EXPECT_FALSE(st.parametersModified);

    RunKeyLoop(st);
    EndDriver(st);
    EXPECT_EQ(LastMessages(hc.con), "Thanks for using Kaldo.\n\nKaldo Driver ended normally.\n");
    EXPECT_EQ(hc.con.WindowDepth, 1);
    EXPECT_EQ(st.db.fd, -1);  // closed by the exit sequence
    // No fallback key was handed out, so the two scripted keys were enough to leave the loop.
    EXPECT_EQ(hc.keys.FallbacksGiven(), 0u);
}

}  // namespace
}  // namespace kaldo
