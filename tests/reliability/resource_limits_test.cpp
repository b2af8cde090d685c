// Sources at the edges of what the scanner takes: nesting far past any real program,
// megabyte lines, comments of a hundred thousand lines, ten thousand routines, a scan
// that exhausts its memory budget, a listing device that fills up, and output places
// that cannot be written.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "tests/reliability/reliability_fixture.h"

namespace kaldo {
namespace {

using test::Repeat;
using test::RunSource;
using test::ScratchDir;
namespace fs = std::filesystem;

constexpr std::string_view MemoryOverflow = "Memory overflow error.";

// A text nested `depth` times: head, then `open` depth times, the middle, `close` depth
// times and the tail.
struct Nesting {
    const char* name;
    const char* head;
    const char* open;
    const char* middle;
    const char* close;
    const char* tail;
};

constexpr Nesting NestingCases[] = {
    {"compound statements", "program P;\nbegin\n", "begin\n", "", "end;\n", "end.\n"},
    {"if statements", "program P;\nvar i: integer;\nbegin\n", "if i = 1 then\n", "i := 2\n", "", "end.\n"},
    {"while statements", "program P;\nvar i: integer;\nbegin\n", "while i = 1 do\n", "i := 2\n", "", "end.\n"},
    {"for statements", "program P;\nvar i: integer;\nbegin\n", "for i := 1 to 2 do\n", "i := 2\n", "", "end.\n"},
    {"repeat statements", "program P;\nvar i: integer;\nbegin\n", "repeat\n", "i := 2\n", "until i = 2\n",
     "end.\n"},
    {"case statements", "program P;\nvar i: integer;\nbegin\n", "case i of 1:\n", "i := 2\n", "end\n", "end.\n"},
    {"array types", "program P;\ntype T =\n", "array[1..2] of\n", "integer", "", ";\nbegin\nend.\n"},
    {"record types", "program P;\ntype T =\n", "record a:\n", "integer\n", "end\n", ";\nbegin\nend.\n"},
    {"variant parts", "program P;\ntype T = record\n", "case integer of 1: (\n", "a: integer\n", ")\n",
     "end;\nbegin\nend.\n"},
    {"typed constant elements", "program P;\ntype T = array[1..1] of integer;\nconst C: T =\n", "(\n", "1\n", ")\n",
     ";\nbegin\nend.\n"},
    {"function arguments",
     "program P;\nvar i: integer;\nfunction F(a: integer): integer;\nbegin\nF := a\nend;\nbegin\ni :=\n", "F(\n",
     "1\n", ")\n", "\nend.\n"},
    {"array indexes", "program P;\nvar i: integer;\na: array[1..2] of integer;\nbegin\ni :=\n", "a[\n", "1\n",
     "]\n", "\nend.\n"},
};

std::string Nested(const Nesting& c, std::size_t depth) {
    return std::string(c.head) + Repeat(c.open, depth) + c.middle + Repeat(c.close, depth) + c.tail;
}

// Recursive descent takes stack at every level: a text nested deeper than any program
// is written ends with error 7 like one that exhausts memory, with its listing and
// error block, instead of overflowing the stack. Moderate nesting lists cleanly.
TEST(ResourceLimits, DeepNestingEndsWithMemoryOverflow) {
    ScratchDir dir;
    for (const Nesting& c : NestingCases) {
        test::RunResult ok = RunSource(dir, Nested(c, 40));
        EXPECT_FALSE(ok.anyError()) << c.name << " nested 40 deep";
        EXPECT_NE(ok.lower.find("end {# program p #}."), std::string::npos) << c.name;

        test::RunResult deep = RunSource(dir, Nested(c, 100000));
        EXPECT_TRUE(deep.sawError(MemoryOverflow)) << c.name << " nested 100000 deep";
        EXPECT_NE(deep.listing.find(MemoryOverflow), std::string::npos) << c.name << ": the error block is listed";
    }
}

// A line of a megabyte is cut to the line buffer: the listing line stays short, the
// text after the cut is not read as source, and the next line is scanned normally.
TEST(ResourceLimits, MegabyteLinesAreCut) {
    ScratchDir dir;
    const std::string megabyte(1 << 20, ' ');
    const std::string cases[] = {
        "program P;" + megabyte + "\nbegin\nend.\n",
        "program P;\nbegin\nend." + megabyte,  // the last line, without a line end
        "program P;\n{" + std::string(MaxSourceLine - 2, '-') + "}" + Repeat("{ never read", 80000) + "\nbegin\nend.\n",
    };
    for (const std::string& text : cases) {
        test::RunResult r = RunSource(dir, text);
        EXPECT_FALSE(r.anyError());
        // What is not read is said.
        bool said = false;
        for (const auto& m : r.messages) said = said || m.second.find("are neither scanned nor listed") != std::string::npos;
        EXPECT_TRUE(said);
        std::size_t longest = 0;
        for (std::size_t at = 0, next; at < r.listing.size(); at = next + 1) {
            next = r.listing.find('\n', at);
            if (next == std::string::npos) next = r.listing.size();
            longest = std::max(longest, next - at);
        }
        EXPECT_LT(longest, MaxWrittenLine + 300u);
    }
}

// Comment openers inside a comment do not nest: a hundred thousand of them are one
// comment, closed by the first closer of its own kind.
TEST(ResourceLimits, HundredThousandCommentOpenersAreOneComment) {
    ScratchDir dir;
    const std::string cases[] = {
        "program P;\n{\n" + Repeat("(* { (*\n", 100000) + "}\nbegin\nend.\n",
        "program P;\n(*\n" + Repeat("{ (* {\n", 100000) + "*)\nbegin\nend.\n",
        "program P;\n" + Repeat("{ a } (* b *)\n", 100000) + "begin\nend.\n",
    };
    for (const std::string& text : cases) {
        test::RunResult r = RunSource(dir, text);
        EXPECT_FALSE(r.anyError());  // the program's END is read after the comments
        EXPECT_NE(r.lower.find("end {# program p #}."), std::string::npos);
    }
}

// Ten thousand routines at one level are declared, listed, cross-referenced and mapped.
TEST(ResourceLimits, TenThousandRoutinesAtOneLevel) {
    ScratchDir dir;
    std::string text = "program P;\n";
    for (int i = 0; i < 10000; ++i) text += "procedure R" + std::to_string(i) + ";\nbegin\nend;\n";
    text += "begin\nR0;\nR9999\nend.\n";
    test::RunResult r = RunSource(dir, text);
    EXPECT_FALSE(r.anyError());
    // Declared, then listed in the cross-reference and in the procedure map.
    std::size_t count = 0;
    for (std::size_t at = r.listing.find("R9999"); at != std::string::npos; at = r.listing.find("R9999", at + 1))
        ++count;
    EXPECT_GE(count, 4u);
}

// A program that exhausts the scan's memory budget ends with error 7; the listing up to
// that line, the error block and the end-of-run reports are still written.
TEST(ResourceLimits, ExhaustedMemoryBudgetStillWritesTheReports) {
    ScratchDir dir;
    std::string text = "program P;\nvar\n";
    for (int i = 0; i < 20000; ++i) text += "v" + std::to_string(i) + ": integer;\n";
    text += "begin\nend.\n";
    test::RunResult r = RunSource(dir, text, [](Scan& scan) { scan.memory.SetBudget(600 * 1024); });
    EXPECT_TRUE(r.sawError(MemoryOverflow));
    const std::size_t error = r.listing.find(MemoryOverflow);
    ASSERT_NE(error, std::string::npos);
    EXPECT_EQ(r.listing.find("v19999"), std::string::npos);  // the scan stopped before the end
    // The cross-reference after the error lists the variables declared before it.
    EXPECT_NE(r.lower.find("\nv1 ", error), std::string::npos);
}

// A listing device that fills up: the write error is reported once, the run ends as
// the output writer says (no further reports), and nothing crashes; so too for a listing
// short enough to be held whole until the end of the run.
TEST(ResourceLimits, FullDeviceWhileWritingTheListing) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    ScratchDir dir;
    for (const int statements : {20000, 3}) {
        const std::string text =
            "program P;\nvar i: integer;\nbegin\n" + Repeat("i := i + 1;\n", statements) + "end.\n";
        for (bool printer : {false, true}) {
            std::FILE* full = printer ? nullptr : std::fopen("/dev/full", "wb");
            test::RunResult r = RunSource(dir, text, [&](Scan& scan) {
                if (printer) {
                    scan.Params.outputFile.clear();
                    scan.hooks.printerDevices = {"/dev/full", "/dev/full", "/dev/full", "/dev/full", "/dev/full"};
                } else {
                    scan.hooks.listingStream = full;
                }
            });
            if (full) std::fclose(full);
            EXPECT_TRUE(r.sawError("Error writing to output file."))
                << (printer ? "printer " : "stream ") << statements;
            std::size_t reported = 0;
            for (const auto& m : r.messages) reported += m.second == "Error writing to output file.";
            EXPECT_EQ(reported, 1u);
        }
    }
}

// Output places that cannot be written: the creation error, no scan, and the input and
// the place itself left alone.
TEST(ResourceLimits, OutputThatCannotBeCreated) {
    ScratchDir dir;
    dir.write("NOTADIR", "a file, not a directory");
    dir.mkdir("RO");
    ::chmod(dir.path("RO").c_str(), 0555);
    const bool root = ::geteuid() == 0;  // the owner's permissions do not stop root
    struct Case {
        const char* outputFile;
        bool skipForRoot;
    } cases[] = {
        {"NOTADIR\\OUT", false},
        {"MISSING\\OUT", false},
        {"RO\\OUT", true},
    };
    const std::string source = "program P;\nbegin\nend.\n";
    for (const Case& c : cases) {
        if (c.skipForRoot && root) continue;
        test::RunResult r = RunSource(dir, source, [&](Scan& scan) { scan.Params.outputFile = c.outputFile; });
        EXPECT_TRUE(r.sawError("Error in creating output file.")) << c.outputFile;
        EXPECT_EQ(test::Slurp(dir.path("MAIN.PAS")), source);
    }
    EXPECT_TRUE(fs::is_empty(dir.path("RO")));
    EXPECT_EQ(test::Slurp(dir.path("NOTADIR")), "a file, not a directory");
    ::chmod(dir.path("RO").c_str(), 0755);
}

}  // namespace
}  // namespace kaldo
