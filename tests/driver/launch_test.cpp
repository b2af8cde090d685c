// The scanner launch: its command words, the spooler substitution, the memory and
// not-found messages, and one start of a stand-in scanner that reports its hand-over.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "console/handover.h"
#include "driver/driver_state.h"
#include "params/defaults.h"
#include "tests/support/headless_console.h"

namespace kaldo {
namespace {

using test::DumpScreen;
using test::ScreenText;

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
    // Only the pointer to the name is kept, so the name must outlive the object; the tests pass
    // literals. The old value is copied, because setenv may change the storage getenv points into.
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old, had_ = true;
        ::setenv(name, value.c_str(), 1);
    }
    // A variable that was not set before is removed rather than left empty, which is why had_ is
    // kept beside old_.
    ~ScopedEnv() {
        if (had_) ::setenv(name_, old_.c_str(), 1);
        else ::unsetenv(name_);
    }

private:
    const char* name_;
    std::string old_;
    bool had_ = false;
};

// Leaves the form drawn and field 0 highlighted, so a dump taken before a launch can be compared
// with one taken after it. N is the fallback key, and a count of zero fallbacks shows that no key
// beyond the script was read.
struct LaunchFixture {
    explicit LaunchFixture(std::string keys = {}) : hc(std::move(keys), 'N') {
        st.params = DefaultParamBlock();
        InitWindows(hc.con, st.params);
        OpenWindow(hc.con, 1, 1, 80, 25, 2, 0, 0, "", 0, 14, 0);
        SelectColours(st, ColourPair::Main);
        DrawMainScreen(st);
        ShowAllFields(st);
        HighlightField(st, 0);
    }
    test::HeadlessConsole hc;
    DriverState st{hc.con};
};

// The two sides of the limit: 11007 is refused, while 11008 is just enough. They are plain
// functions because freeMemory is called to get the figure.
unsigned Paragraphs11007() { return 11007; }
unsigned Paragraphs11008() { return 11008; }

// The words are passed separately, while the command tail joins the same three in one string, with
// two spaces after the tag in the case of 8106.
TEST(Launch, CommandWordsAreTheTagTheHandOverAndTheOffset) {
    EXPECT_EQ(ScannerArguments(7), (std::vector<std::string>{"#KD5.50S", "7", "26304"}));
    EXPECT_EQ(ScannerArguments(8106), (std::vector<std::string>{"#KD5.50S", "8106", "26304"}));
    EXPECT_EQ(HandoverCommandTail(8106), "#KD5.50S  8106 26304");
}

TEST(Launch, TheScannerSeesTheEffectiveSpoolerAndTheUsersSettingComesBack) {
    struct Case {
        OnOff users, effective;
    };
    for (const Case& c : std::vector<Case>{{OnOff::On, OnOff::Off}, {OnOff::On, OnOff::On}, {OnOff::Off, OnOff::Off}}) {
        LaunchFixture f;
        f.st.params.printSpooler = c.users;
        f.st.effectiveSpooler = c.effective;
        // The call overwrites the record's setting with the effective one and returns the user's,
        // which the caller needs in order to put it back after the launch.
        const OnOff kept = SubstituteSpooler(f.st);
        EXPECT_EQ(f.st.params.printSpooler, c.effective);
        EXPECT_EQ(kept, c.users);
    }
}

TEST(Launch, TooLittleMemoryShowsTheNumberAndStartsNothing) {
    LaunchFixture f("x");
    const std::string before = DumpScreen(f.hc.con);
    f.st.freeMemory = Paragraphs11007;
    // With an empty PATH and an own directory that does not exist, no scanner can be found,
    // whatever the memory check decides.
    ScopedEnv path("PATH", "");
    f.st.ownDir = "/nonexistent";
    LaunchScanner(f.st);
    const ScreenImage& shown = f.hc.display.Image();  // as it was while the key was awaited
    auto row = [&](int r) {
        std::string s;
        // Trailing blanks are dropped below, so a row compares by its indentation and wording
        // alone, and an empty row gives an empty string.
        for (int c = 6; c <= 74; ++c) s.push_back(static_cast<char>(shown.at(c, r).ch));
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    };
    EXPECT_EQ(row(9), "             Kaldo requires 11008 segments of memory");
    EXPECT_EQ(row(10), "           to execute the scanner; you only have 11007.");
    EXPECT_EQ(row(11), "");
    EXPECT_EQ(row(12), "             Hit any key to return to the driver . . .");
    EXPECT_EQ(DumpScreen(f.hc.con), before);
    // The single x answered the prompt; a second read would have used the fallback.
    EXPECT_EQ(f.hc.keys.FallbacksGiven(), 0u);
}

// Exactly 11008 passes the memory check, so the message that appears is the one about the missing
// file. The lengths 35 and 25 used below are those of the two expected texts.
TEST(Launch, EnoughMemoryGoesOnToLookForTheScanner) {
    LaunchFixture f("x");
    const std::string before = DumpScreen(f.hc.con);
    f.st.freeMemory = Paragraphs11008;
    ScopedEnv path("PATH", "");
    f.st.ownDir = "/nonexistent";
    LaunchScanner(f.st);
    const ScreenImage& shown = f.hc.display.Image();
    std::string line, prompt;
    for (int c = 10; c < 10 + 35; ++c) line.push_back(static_cast<char>(shown.at(c, 8).ch));
    for (int c = 10; c < 10 + 25; ++c) prompt.push_back(static_cast<char>(shown.at(c, 9).ch));
    EXPECT_EQ(line, "Unable to find file \"KALDOSCN.EXE\".");
    EXPECT_EQ(prompt, "Hit any key to continue: ");
    EXPECT_EQ(f.hc.con.BeepCount, 1);
    EXPECT_EQ(DumpScreen(f.hc.con), before);
}

TEST(Launch, StartsTheScannerWithTheRecordAndTheScreenAndRestoresTheForm) {
    const std::string standinDir = std::string(KALDO_BINARY_DIR) + "/test-standin";
    ASSERT_TRUE(std::filesystem::exists(standinDir + "/kaldoscn")) << "stand-in scanner not built";
    const std::string report =
        (std::filesystem::temp_directory_path() / ("kaldo-launch-" + std::to_string(::getpid()))).string();
    // The report's path travels in the environment, as the command words are fixed. The process
    // number in the name keeps runs that overlap from sharing a file.
    ScopedEnv reportEnv("KALDO_STANDIN_REPORT", report);
    ScopedEnv path("PATH", "");

    LaunchFixture f;
    f.st.ownDir = standinDir;
    f.st.freeMemory = Paragraphs11008;
    f.st.params.inputFile = "INVENTRY";
    f.st.params.printSpooler = OnOff::On;
    f.st.effectiveSpooler = OnOff::Off;
    const std::string before = DumpScreen(f.hc.con);
    // Copied after the settings above and before the launch, so the comparison at the end covers
    // the whole record, including the spooler setting that is replaced for the scanner.
    const ParamBlock record = f.st.params;

    // What the driver's own handlers would be: the child must start with the defaults.
    struct sigaction ignore {}, oldInt {};
    // An ignored signal and a blocked one both survive the start of a new program, whereas a
    // handler function would be reset. The report can therefore say default and open only if the
    // launch undoes both for the child.
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGINT, &ignore, &oldInt);
    sigset_t term, oldMask;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    sigprocmask(SIG_BLOCK, &term, &oldMask);
    LaunchScanner(f.st);
    // The mask and the SIGINT action are put back before the checks, so the rest of the test
    // program runs with its own settings.
    sigprocmask(SIG_SETMASK, &oldMask, nullptr);
    sigaction(SIGINT, &oldInt, nullptr);

    std::ifstream in(report);
    const std::string got((std::istreambuf_iterator<char>(in)), {});
    std::filesystem::remove(report);
    // The count of 4 includes the program's name. The value of arg2 is copied from the report
    // itself, so any hand-over number is accepted, and handover=ok tells whether it worked.
    EXPECT_EQ(got,
              "argc=4\n"
              "arg1=#KD5.50S\n"
              "arg2=" + got.substr(got.find("arg2=") + 5, got.find('\n', got.find("arg2=")) - got.find("arg2=") - 5) +
                  "\n"
                  "arg3=26304\n"
                  "handover=ok\n"
                  "cursor=6,5\n"           // the launch window's first cell
                  "inputFile=INVENTRY\n"
                  "printSpooler=1\n"       // Off: no spooler is in force
                  "frameCorner=201\n"      // the launch frame is on the screen it was given
                  "sigint=default\n"
                  "sigterm=open\n");
    EXPECT_EQ(f.st.params.printSpooler, OnOff::On);
    EXPECT_EQ(std::memcmp(&f.st.params, &record, sizeof record), 0);
    EXPECT_EQ(DumpScreen(f.hc.con), before);
    // The launch window is closed again, leaving the depth as the fixture made it.
    EXPECT_EQ(f.hc.con.WindowDepth, 2);
}

TEST(DriverProgram, WithoutATerminalSaysSoAndEnds) {
    const std::string kaldo = std::string(KALDO_BINARY_DIR) + "/bin/kaldo";
    const std::string err =
        (std::filesystem::temp_directory_path() / ("kaldo-noterm-" + std::to_string(::getpid()))).string();
    // Input and output go to /dev/null so that neither is a terminal; the message is caught from
    // the error output.
    const int status = std::system((kaldo + " </dev/null >/dev/null 2>" + err).c_str());
    std::ifstream in(err);
    const std::string message((std::istreambuf_iterator<char>(in)), {});
    std::filesystem::remove(err);
    // The exit status has a meaning only if the program ended by itself, so this check must stop
    // the test. The file is already removed by then.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(message, "kaldo: the driver needs a terminal: standard input and output must both be one.\n");
}

}  // namespace
}  // namespace kaldo
