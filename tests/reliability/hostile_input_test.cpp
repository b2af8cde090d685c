// Names from the source text reach the file system: include files must be regular
// files (a device or a FIFO would hang or flood the scan), and the XREF file writer
// leaves no temporary file behind when it cannot put its file in place.
#include <sys/stat.h>

#include <filesystem>

#include "tests/reliability/reliability_fixture.h"

namespace kaldo {
namespace {

using test::RunSource;
using test::ScratchDir;
namespace fs = std::filesystem;

TEST(HostileInput, IncludeNamesThatAreNotRegularFilesAreNotFound) {
    ScratchDir dir;
    dir.mkdir("DIR.INC");
    ASSERT_EQ(::mkfifo(dir.path("PIPE.INC").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", dir.path("ZERO.INC"));
    fs::create_symlink("/dev/tty", dir.path("TTY.INC"));
    fs::create_symlink("/proc/self/fd/0", dir.path("STDIN.INC"));
    fs::create_symlink("PIPE.INC", dir.path("LINK.INC"));
    const char* names[] = {"ZERO.INC", "TTY.INC", "STDIN.INC", "PIPE.INC", "LINK.INC", "DIR.INC", "/dev/zero"};
    for (const char* name : names) {
        test::RunResult r = RunSource(dir, std::string("program P;\n{$I ") + name + "}\nbegin\nend.\n");
        bool leftOut = false;
        for (const auto& m : r.messages) leftOut = leftOut || m.second.find("include file not found") != std::string::npos;
        EXPECT_TRUE(leftOut) << name;
        EXPECT_FALSE(r.anyError()) << name;
        EXPECT_NE(r.lower.find("end {# program p #}."), std::string::npos) << name;
    }
}

// The XREF file of a unit is written beside a temporary file and renamed into place; a
// place that cannot take it (here a directory of that name) gives error 29 and leaves
// neither the file nor the temporary behind.
TEST(HostileInput, FailedXrefWriteLeavesNoTemporaryFile) {
    ScratchDir dir;
    dir.mkdir("U.XRF");
    test::RunResult r = RunSource(dir, "unit U;\ninterface\nconst C = 1;\nimplementation\nend.\n", [](Scan& scan) {
        scan.Params.createXrefFile = YesNoOpt::Yes;
        scan.Params.unitXrefExt = "XRF";
    });
    EXPECT_TRUE(r.sawError("Error 29:Error in writing to XREF file"));
    EXPECT_TRUE(fs::is_directory(dir.path("U.XRF")));
    for (const auto& e : fs::directory_iterator(dir.root()))
        EXPECT_EQ(e.path().filename().string().find(".U.XRF."), std::string::npos) << e.path();
}

// Status lines reach standard error, where a terminal reads them: control bytes of a
// source text or of a name it gives come out as the screen's glyphs, never as controls.
TEST(HostileInput, StatusLinesCarryNoTerminalControls) {
    ScratchDir dir;
    const std::string texts[] = {
        "program P;\nbegin\n\x1b]2;title\x07\nend.\n",     // an unknown symbol
        "program P;\n{$I \x1b[31mRED\x1b[0m}\nbegin\nend.\n",  // an include name
    };
    for (const std::string& text : texts) {
        test::RunResult r = RunSource(dir, text);
        ASSERT_FALSE(r.messages.empty());
        for (const auto& m : r.messages) {
            for (char c : m.second) {
                EXPECT_FALSE(static_cast<unsigned char>(c) < 32 || c == 127) << m.second;
            }
        }
    }
    test::RunResult r = RunSource(dir, texts[0]);
    EXPECT_TRUE(r.sawError("Error 5:\"\xE2\x86\x90\" is an unknown symbol."));  // the screen's arrow glyph
}

}  // namespace
}  // namespace kaldo
