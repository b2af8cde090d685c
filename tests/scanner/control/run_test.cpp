/*
 * Runs the scan's control sequence on a headless console in a scratch directory and checks what it
 * leaves in the run state, on the screen, in the kept messages and on disk. PrepareRun comes first
 * and PerFileRun second, and the parameters and hooks have to be set before both. Other tests call
 * single steps directly, such as ScanFile, OpenPrinterDevice or HandleFatalError, and then set up
 * by hand the state that step expects. The rest check text and code helpers that need no run at
 * all.
 */
#include "scanner/control/run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "scanner/control/fatal_error.h"
#include "scanner/core/status_window.h"
#include "scanner/symbols/predefined.h"
#include "scanner/symbols/scan_table.h"
#include "tests/scanner/control/control_fixture.h"

namespace kaldo {
namespace {

using test::AttrAt;
using test::ScanFixture;
using test::ScratchDir;
using test::ScreenText;
namespace fs = std::filesystem;

// The directory is declared before the scan, so it is current before the scan is built and is
// removed after the scan is gone.
class RunTest : public ::testing::Test {
protected:
    RunTest() {
        dir.write("main.pas");
        f.scan.Params.inputFile = "MAIN";
        f.scan.Params.outputFile = "*";
    }
    // Tests change f.scan before calling this. The order matters, since PerFileRun works on what
    // PrepareRun has set up.
    void Run() {
        PrepareRun(f.scan);
        PerFileRun(f.scan);
    }
    ScratchDir dir;
    ScanFixture f;
};

TEST_F(RunTest, ListsIntoANewFileNamedAfterTheInput) {
    Run();
    EXPECT_TRUE(fs::exists(dir.path("main.LST")));
    EXPECT_EQ(f.scan.run.inputPath, dir.path("main.pas"));
    EXPECT_EQ(f.scan.run.inputName, "main");
    EXPECT_EQ(f.scan.run.outputPath, dir.path("main.LST"));
    EXPECT_FALSE(f.scan.run.outputOpen);  // closed by the end of the run
    EXPECT_FALSE(f.scan.run.stopRequested);
    // An error in the set-up beeps once, so a count of 0 shows that none was reported.
    EXPECT_EQ(f.hc.con.BeepCount, 0);
    // Twenty characters are compared because the path's length depends on the temporary directory.
    // Column 18 and row 5 of the window are column 22 and row 8 of the screen.
    EXPECT_EQ(f.at(18, 5, 20), f.scan.run.inputPath.substr(0, 20));
    EXPECT_EQ(f.at(18, 7, 20), f.scan.run.outputPath.substr(0, 20));
}

TEST_F(RunTest, OutputNameRules) {
    struct Case {
        const char* outputFile;
        const char* activeDirectory;
        const char* expected;  // relative to the scratch directory
    } cases[] = {
        {"*", "", "main.LST"},  // the input is main.pas: its name as found
        {"LST\\*.LIS", "", "lst/main.LIS"},
        {"OUT", "", "OUT.LST"},
        {"OUT.TXT", "", "OUT.TXT"},
        {"*", "out", "out/main.LST"},
        {"*", "D:", "main.LST"},
        {"sub\\..\\OUT", "", "OUT.LST"},
    };
    // The directories are in lower case on purpose: LST\*.LIS has to end up in the existing lst,
    // while the new file keeps .LIS as written.
    dir.mkdir("lst");
    dir.mkdir("out");
    dir.mkdir("sub");
    for (const auto& c : cases) {
        // A new scan for each row, so that no path or stop flag is left over from the row before.
        ScanFixture g;
        g.scan.Params.inputFile = "MAIN";
        g.scan.Params.outputFile = c.outputFile;
        g.scan.Params.activeDirectory = c.activeDirectory;
        // True just for the row with active directory "out", which then has an input of its own
        // there.
        if (*c.activeDirectory == 'o') dir.write("out/main.pas");
        PrepareRun(g.scan);
        PerFileRun(g.scan);
        EXPECT_EQ(g.scan.run.outputPath, dir.path(c.expected)) << c.outputFile << " in " << c.activeDirectory;
        EXPECT_TRUE(fs::exists(dir.path(c.expected))) << c.expected;
        EXPECT_FALSE(g.scan.run.stopRequested) << c.outputFile;
    }
}

// PROG finds Prog.pas, and the listing is Prog.LST, not PROG.LST.
TEST_F(RunTest, StarTakesTheInputsNameAsFound) {
    ScanFixture g;
    dir.write("Prog.pas");
    g.scan.Params.inputFile = "PROG";
    g.scan.Params.outputFile = "*";
    PrepareRun(g.scan);
    PerFileRun(g.scan);
    EXPECT_EQ(g.scan.run.outputPath, dir.path("Prog.LST"));
}

TEST_F(RunTest, AnExistingOutputIsOverwritten) {
    dir.write("main.LST", "old listing");
    Run();
    EXPECT_EQ(test::Slurp(dir.path("main.LST")).find("old listing"), std::string::npos);
}

TEST_F(RunTest, LongNamesFromTheHooksAreUsedWhole) {
    const std::string deep = std::string(60, 'x');
    dir.write(deep + "/" + std::string(45, 'n') + ".pas");
    // The names in the hooks win over MAIN and "*" in the record. The input is 60 + 1 + 45 = 106
    // characters long before its extension, far more than the window can show.
    f.scan.hooks.inputFile = deep + "/" + std::string(45, 'n');
    f.scan.hooks.outputFile = deep + "/*.out";
    Run();
    EXPECT_EQ(f.scan.run.outputPath, dir.path(deep + "/" + std::string(45, 'n') + ".out"));
    EXPECT_TRUE(fs::exists(f.scan.run.outputPath));
    // The screen shows what fits before the frame; nothing wraps onto the next row.
    EXPECT_EQ(ScreenText(f.hc.con, 75, 8, 1), "\xBA");
    EXPECT_EQ(ScreenText(f.hc.con, 5, 9, 2), "\xBA ");
    // The path starts at screen column 18 + 4 = 22, so 53 characters reach column 74, and the
    // frame stands at column 75.
    EXPECT_EQ(f.at(18, 5, 53), f.scan.run.inputPath.substr(0, 53));
}

// One way to spoil a set-up that would otherwise work. The lambdas capture nothing, so they
// convert to the plain function pointer held in arrange.
struct SetupErrorCase {
    const char* what;
    void (*arrange)(ScanFixture&, ScratchDir&);
    const char* message;
    // True where the settings alone rule out a run, with nothing to produce or no input named.
    // False where a file can't be found or created.
    bool cancelled;
};

const SetupErrorCase SetupErrors[] = {
    {"all outputs off",
     [](ScanFixture& g, ScratchDir&) {
         g.scan.Params.sourceListing = SourceListingMode::Off;
         g.scan.Params.crossReference = CrossRefMode::Off;
         g.scan.Params.createXrefFile = YesNoOpt::No;
     },
     "A lister must be \"ON\".", true},
    {"no input file", [](ScanFixture& g, ScratchDir&) { g.scan.Params.inputFile.clear(); }, "Input file needed.", true},
    {"input not found", [](ScanFixture& g, ScratchDir&) { g.scan.Params.inputFile = "NOPE"; },
     "Unable to find input file.", false},
    {"output directory missing", [](ScanFixture& g, ScratchDir&) { g.scan.Params.outputFile = "NODIR\\X.LST"; },
     "Error in creating output file.", false},
    {"output would overwrite the input", [](ScanFixture& g, ScratchDir&) { g.scan.Params.outputFile = "*.pas"; },
     "Error in creating output file.", false},
};

TEST(RunSetupErrors, ShowTheirMessageAtRow16WithOneBeep) {
    for (const SetupErrorCase& c : SetupErrors) {
        ScratchDir dir;
        dir.write("main.pas", "program keep;\nbegin\nend.\n");
        ScanFixture g;
        g.scan.Params.inputFile = "MAIN";
        g.scan.Params.outputFile = "*";
        c.arrange(g, dir);
        // Both steps are called in every case, whichever of them finds the error. A single beep
        // and the message still in place show that the other step does not report again.
        PrepareRun(g.scan);
        PerFileRun(g.scan);
        const std::string msg = c.message;
        // Window column 3 and row 16 are screen column 7 and row 19, the cell whose colour is read
        // further down.
        EXPECT_EQ(g.at(3, 16, static_cast<int>(msg.size())), msg) << c.what;
        EXPECT_EQ(g.hc.con.BeepCount, 1) << c.what;
        EXPECT_TRUE(g.scan.run.stopRequested) << c.what;
        EXPECT_EQ(g.scan.run.runCancelled, c.cancelled) << c.what;
        EXPECT_FALSE(g.scan.run.outputOpen) << c.what;
        EXPECT_TRUE(g.saw(msg)) << c.what;
        // The message is in the window's text colours.
        EXPECT_EQ(AttrAt(g.hc.con, 7, 19), 0x70) << c.what;
        // The input is never touched.
        std::ifstream in(dir.path("main.pas"));
        std::string first;
        std::getline(in, first);
        EXPECT_EQ(first, "program keep;") << c.what;
    }
}

TEST_F(RunTest, InputNotFoundCreatesNoOutput) {
    f.scan.Params.inputFile = "NOPE";
    Run();
    EXPECT_FALSE(fs::exists(dir.path("NOPE.LST")));
    EXPECT_FALSE(fs::exists(dir.path(".LST")));
    // The one entry left is the fixture's own main.pas, so no file was created under any other
    // name either.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.root()), fs::directory_iterator{}), 1);
}

TEST_F(RunTest, InputThatCannotBeOpened) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads any file";
    ::chmod(dir.path("main.pas").c_str(), 0);
    // A file of mode 0 can still be found by its name, so the error has to be the one about
    // opening, not the one about finding.
    Run();
    EXPECT_EQ(f.at(3, 16, 26), "Unable to open input file.");
    EXPECT_FALSE(fs::exists(dir.path("MAIN.LST")));
}

// A listing to a stream has no file; a unit's XREF file, when one is to be written, is
// named after the input in the input's folder.
TEST_F(RunTest, ListingToAStream) {
    // Without an XREF file the output path stays empty. With one it is the input's path without
    // its extension, the base for that file's name.
    for (const auto& [create, path] :
         {std::pair{YesNoOpt::No, std::string()}, std::pair{YesNoOpt::Yes, dir.path("main")}}) {
        ScanFixture g;
        g.scan.Params = f.scan.Params;
        g.scan.Params.createXrefFile = create;
        std::FILE* stream = std::tmpfile();
        // Takes the place of the record's "*", so no listing file appears although one is named.
        // The stream belongs to the caller, which closes it below.
        g.scan.hooks.listingStream = stream;
        PrepareRun(g.scan);
        PerFileRun(g.scan);
        EXPECT_FALSE(fs::exists(dir.path("MAIN.LST")));
        EXPECT_EQ(g.scan.run.outputKind, OutputKind::DiskFile);
        EXPECT_EQ(g.scan.run.outputPath, path) << static_cast<int>(create);
        std::fclose(stream);  // still open: the run only flushed it
    }
}

class PrinterTest : public RunTest {
protected:
    // Runs after the base constructor and undoes its "*": an empty outputFile sends the listing to
    // the printer. The devices all point at a path that does not exist, so a test can't reach a
    // real printer by mistake.
    PrinterTest() {
        f.scan.Params.outputFile.clear();
        f.scan.Params.printerPort = PrinterPort::COM1;
        for (std::string& device : f.scan.hooks.printerDevices) device = dir.path("no-such-device");
    }
};

TEST_F(PrinterTest, OpensTheDeviceOfThePort) {
    dir.write("com1.dev", "");
    // COM1 uses entry 3 of the devices. The file has to exist already, because opening a device
    // does not create it.
    f.scan.hooks.printerDevices[3] = dir.path("com1.dev");
    f.scan.Params.createXrefFile = YesNoOpt::Yes;
    // "@" is sent as escape and "^L" as control-L, 0x0C. The expected text is split after \x1b
    // because the E is a hex digit and would be read as part of the escape.
    f.scan.Params.printerStartSequence = "@E^L";
    Run();
    // The start sequence went to the device first, as escape, "E" and a form feed.
    EXPECT_EQ(test::Slurp(dir.path("com1.dev")).substr(0, 3),
              "\x1b"
              "E\x0c");
    EXPECT_EQ(f.scan.run.outputKind, OutputKind::Printer);
    EXPECT_EQ(f.scan.run.printerDevice, dir.path("com1.dev"));
    EXPECT_EQ(f.at(18, 7, 13), " ---> Printer");
    // The printer takes the listing, so this path serves the XREF file that was asked for, beside
    // the input.
    EXPECT_EQ(f.scan.run.outputPath, dir.path("main"));
    EXPECT_FALSE(f.scan.run.stopRequested);
}

TEST_F(PrinterTest, ADeviceThatIsNotReadyIsNeitherCreatedNorWaitedFor) {
    const std::string fifo = dir.path("lpt.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    f.scan.hooks.printerDevices[3] = fifo;
    f.scan.run.printerDevice = fifo;
    // Opening a FIFO for writing normally waits until someone reads it. The call has to fail at
    // once instead, or the run would hang on a printer that is not ready.
    EXPECT_FALSE(OpenPrinterDevice(f.scan));  // no reader: returns at once
    f.scan.run.printerDevice = dir.path("lp9");
    EXPECT_FALSE(OpenPrinterDevice(f.scan));
    EXPECT_FALSE(fs::exists(dir.path("lp9")));

    // Opened without blocking, because a plain open for reading would wait for a writer that this
    // same thread has yet to open.
    int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    f.scan.run.printerDevice = fifo;
    ASSERT_TRUE(OpenPrinterDevice(f.scan));
    std::fputs("X", f.scan.run.output);
    // The byte has to leave the stdio buffer before the read, which does not wait and would fail
    // on an empty FIFO.
    std::fflush(f.scan.run.output);
    char c = 0;
    EXPECT_EQ(::read(reader, &c, 1), 1);
    EXPECT_EQ(c, 'X');
    std::fclose(f.scan.run.output);
    // Cleared so that the scan is not left with a pointer to a closed stream.
    f.scan.run.output = nullptr;
    ::close(reader);
}

TEST_F(RunTest, ScanStartNeedsAThousandBytesFree) {
    // What the per-file set-up takes (the predefined identifiers) before the scan starts.
    std::size_t setUp = 0;
    {
        // Measures the predefined identifiers on a scan of its own, so the limit follows their
        // size when the list of them changes.
        ScanFixture g;
        EnterPredefined(g.scan);
        setUp = g.scan.memory.Used();
    }
    for (std::size_t spare : {std::size_t{999}, std::size_t{1000}}) {
        ScanFixture g;
        g.scan.Params.inputFile = "MAIN";
        g.scan.Params.outputFile = "*";
        // Leaves exactly spare bytes once the identifiers are in: 999 is one too few, 1000 is just
        // enough.
        g.scan.memory.SetBudget(setUp + spare);
        PrepareRun(g.scan);
        PerFileRun(g.scan);
        const bool overflow = spare < 1000;
        // Below the threshold the scan stops before its first line is read; at it the
        // scan starts (and runs out of memory later, once it declares something).
        EXPECT_EQ(g.at(3, 16, 32), "  Error 7:Memory overflow error.") << spare;
        // Both cases end with the same message, so the line buffer tells them apart: it is empty
        // when no line was read.
        EXPECT_EQ(g.scan.tok.LineBuffer.empty(), overflow) << spare;
        EXPECT_FALSE(g.scan.run.fatalError) << spare;
        EXPECT_EQ(g.scan.memory.Used(), 0u) << "given back at the end of the run";
    }
}

// The budget is used up before the scan proper starts. The error shown is the same, it does not
// count as a fatal one, and no listing remains.
TEST_F(RunTest, MemoryRunningOutDuringTheSetUpEndsTheRunToo) {
    f.scan.memory.SetBudget(1500);
    Run();
    EXPECT_EQ(f.at(3, 16, 32), "  Error 7:Memory overflow error.");
    EXPECT_FALSE(f.scan.run.fatalError);
    EXPECT_FALSE(fs::exists(dir.path("main.LST")));
}

TEST_F(RunTest, ScanParsesTheWholeText) {
    dir.write("main.pas", "program first;\r\nbegin end.\r\n");
    PrepareRun(f.scan);
    // PerFileRun is left out here, so the test itself does what ScanFile relies on: it sets the
    // path and opens the input.
    f.scan.run.inputPath = dir.path("main.pas");
    ASSERT_TRUE(f.scan.run.input.Open(f.scan.run.inputPath));
    ScanFile(f.scan);
    // After the last line has been read, sourceLine holds the first line and LineBuffer the
    // second, both without their carriage return.
    EXPECT_EQ(f.scan.run.sourceLine, "program first;");
    EXPECT_EQ(f.scan.tok.LineBuffer, "begin end.");
    EXPECT_EQ(f.scan.tok.TokenKind, Token::Period);
    EXPECT_EQ(f.scan.run.unitState, UnitState::Program);
    EXPECT_FALSE(f.scan.run.errorsSeen);
    // ScanFile returns with this flag still set.
    EXPECT_TRUE(f.scan.run.ScanActive);
}

// The ruler is as long as the column width less the left margin: 12 - 2 gives the ten characters
// "....|....1". A margin wider than the column, 0 - 8, gives an empty ruler.
TEST(ColumnHeading, TitlesInFrontOfTheCutRuler) {
    struct Case {
        LineNumberMode lines;
        OnOff lexical, block;
        BlockDiagramMode diagram;
        int width, margin;
        const char* expected;
    } cases[] = {
        {LineNumberMode::Off, OnOff::Off, OnOff::Off, BlockDiagramMode::Off, 10, 0, "....|....1"},
        {LineNumberMode::Extended, OnOff::On, OnOff::On, BlockDiagramMode::Ascii, 12, 2,
         "Line Lv Blk Blocking ....|....1"},
        {LineNumberMode::Relative, OnOff::Off, OnOff::Off, BlockDiagramMode::Graphic, 5, 0, "Line SubL Blocking ....|"},
        {LineNumberMode::Procedural, OnOff::Off, OnOff::On, BlockDiagramMode::Off, 3, 0, "Line SubL Blk ..."},
        {LineNumberMode::Off, OnOff::Off, OnOff::Off, BlockDiagramMode::Off, 0, 8, ""},
    };
    for (const auto& c : cases) {
        ParamBlock p{};
        p.lineNumbers = c.lines;
        p.lexicalLevels = c.lexical;
        p.blockLevels = c.block;
        p.blockDiagramming = c.diagram;
        p.printerColumnWidth = static_cast<std::int16_t>(c.width);
        p.leftMargin = static_cast<std::uint8_t>(c.margin);
        EXPECT_EQ(BuildColumnHeading(p).view(), c.expected);
    }
    ParamBlock wide{};
    wide.printerColumnWidth = 255;
    wide.lineNumbers = LineNumberMode::Relative;
    wide.lexicalLevels = OnOff::On;
    wide.blockLevels = OnOff::On;
    PStr<200> h = BuildColumnHeading(wide);
    // The titles take 10 characters for "Line SubL ", 3 for "Lv ", 4 for "Blk " and 9 for
    // "Blocking ". The ruler stops at 132 although the width is 255, so its end shows the 13 of
    // column 130 and two more dots.
    EXPECT_EQ(h.size(), 10u + 3 + 4 + 9 + 132);
    EXPECT_EQ(h.view().substr(h.size() - 7), "...13..");
}

TEST(HexWord, FourUpperCaseDigits) {
    const std::pair<std::uint16_t, const char*> cases[] = {
        {0, "0000"}, {0x00F0, "00F0"}, {0xABCD, "ABCD"}, {0x1234, "1234"}, {0xFFFF, "FFFF"}};
    for (const auto& [value, text] : cases) EXPECT_EQ(HexWord(value), text);
}

TEST(FatalError, CodesForTheFailuresThatReachIt) {
    auto code = [](auto e) { return FatalErrorCode(std::make_exception_ptr(e)); };
    EXPECT_EQ(code(std::bad_alloc()), 203);
    EXPECT_EQ(code(std::system_error(std::make_error_code(std::errc::no_space_on_device))), ENOSPC);
    // This exception is itself a std::system_error, but its code belongs to the stream category.
    // Its value must not be passed on as a system error number, so a fixed code is used.
    EXPECT_EQ(code(std::ios_base::failure("read")), 100);  // no system error number
    EXPECT_EQ(code(std::runtime_error("x")), 255);
}

TEST_F(RunTest, AnUnexpectedFailureShowsTheRecoveryWindowAndClosesTheOutput) {
    PrepareRun(f.scan);
    // Opened by hand in place of PerFileRun. HandleFatalError closes it, so the test must not
    // close it again.
    f.scan.run.output = std::fopen(dir.path("partial.lst").c_str(), "wb");
    f.scan.run.outputOpen = true;
    HoldOutput(f.scan.run);
    WriteOutputLine(f.scan, "listed before the failure");
    // Taken before the window opens and compared byte for byte afterwards, so colours have to be
    // restored as well as characters.
    ScreenImage before = f.hc.con.Video;
    std::string shownInWindow;
    // Looks at the screen while the window waits for its key.
    struct Spy : KeySource {
        Scan* scan;
        std::string* seen;
        // The window is on the screen just while a key is awaited, so this is the moment to copy
        // it. Four rows are joined into one string, and the key returned ends the wait.
        int ReadKey() override {
            *seen = test::ScreenRow(scan->con, 18) + test::ScreenRow(scan->con, 19) + test::ScreenRow(scan->con, 20) +
                    test::ScreenRow(scan->con, 21);
            return 'x';
        }
        bool KeyPressed() override { return false; }
    } spy;
    spy.scan = &f.scan;
    spy.seen = &shownInWindow;
    f.hc.con.keys = &spy;
    HandleFatalError(f.scan, 101, 0x1234, 0x00AB);
    EXPECT_NE(shownInWindow.find(" KALDO Error Recovery "), std::string::npos);
    EXPECT_NE(shownInWindow.find(" Please report the following to Tessaly Software."), std::string::npos);
    EXPECT_NE(shownInWindow.find(" Turbo error code 101 detected."), std::string::npos);
    EXPECT_NE(shownInWindow.find(" Address is 1234:00AB"), std::string::npos);
    EXPECT_EQ(std::memcmp(&before, &f.hc.con.Video, sizeof before), 0);  // the window is gone
    EXPECT_EQ(f.scan.run.output, nullptr);
    EXPECT_FALSE(f.scan.run.outputOpen);
    EXPECT_TRUE(f.scan.run.fatalError);
    EXPECT_TRUE(f.saw(" Turbo error code 101 detected."));
    // What was listed before the failure is in the file.
    std::ifstream partial(dir.path("partial.lst"), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(partial), {}), "listed before the failure\r\n");
}

TEST_F(RunTest, RunBatchFileTurnsAnEscapingFailureIntoTheRecoveryWindow) {
    // A message hook that fails stands in for a failure deep in the run.
    bool thrown = false;
    // Replaces the fixture's hook, so it has to keep the messages itself for saw() to find. The
    // flag lets it throw once: the recovery sends messages too, and a second throw would escape
    // from it.
    f.scan.hooks.message = [&](StatusKind, std::string_view line) {
        if (!thrown && line.find("main.pas") != std::string_view::npos) {
            thrown = true;
            // Carries a real system error number, EIO, which is 5 on Linux and appears as the code
            // in the recovery text.
            throw std::ios_base::failure("disk", std::error_code(EIO, std::generic_category()));
        }
        f.messages.push_back({StatusKind::Error, std::string(line)});
    };
    // Called without PrepareRun or PerFileRun around it. The exception must end inside this call,
    // or the test would fail here.
    RunBatchFile(f.scan);
    EXPECT_TRUE(thrown);
    EXPECT_TRUE(f.scan.run.fatalError);
    EXPECT_TRUE(f.saw(" Turbo error code 5 detected."));
}

}  // namespace
}  // namespace kaldo
