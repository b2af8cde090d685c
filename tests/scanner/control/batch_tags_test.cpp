// kaldolist --tags: the editor tags file made from the runs' identifier tables.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/scanner/control/batch_fixture.h"

namespace kaldo::test {
namespace {

// A unit, and a program that uses it and reads an include file.
struct TagSources {
    ScratchDir dir;
    TagSources() {
        dir.write("SHAPES.PAS",
                  "unit Shapes;\n"                                 // 1
                  "interface\n"                                    // 2
                  "const\n"                                        // 3
                  "  Sides = 4;\n"                                 // 4
                  "type\n"                                         // 5
                  "  TBox = record\n"                              // 6
                  "    Width, Height: Integer;\n"                  // 7
                  "  end;\n"                                       // 8
                  "procedure Grow(var Box: TBox; By: Integer);\n"  // 9
                  "implementation\n"                               // 10
                  "procedure Grow(var Box: TBox; By: Integer);\n"  // 11
                  "var\n"                                          // 12
                  "  Step: Integer;\n"                             // 13
                  "begin\n"
                  "  Step := By;\n"
                  "  Box.Width := Box.Width + Step\n"
                  "end;\n"
                  "end.\n");
        // Widest comes from an include file, so its tag has to name LIMITS.INC and not DRAW.PAS,
        // although its scope is program Draw.
        dir.write("LIMITS.INC",
                  "const\n"            // 1
                  "  Widest = 80;\n");  // 2
        // Inner is nested in Outer to give a tag whose scope is a routine and not the program. Box
        // has the same name as a parameter of Grow, which gives two tags under one name.
        dir.write("DRAW.PAS",
                  "program Draw;\n"         // 1
                  "uses Shapes;\n"          // 2
                  "{$I LIMITS.INC}\n"       // 3
                  "var\n"                   // 4
                  "  Box: TBox;\n"          // 5
                  "procedure Outer;\n"      // 6
                  "  procedure Inner;\n"    // 7
                  "  begin\n"
                  "    Grow(Box, Widest)\n"
                  "  end;\n"
                  "begin\n"
                  "  Inner\n"
                  "end;\n"
                  "begin\n"
                  "  Outer\n"
                  "end.\n");
    }
    std::string Tags() const { return Slurp(dir.path("tags")); }
};

// Compared byte for byte at the head of the file, so a change of the program's version text has to
// be made here too. The value 1 for sorted promises readers that the names are in order.
const std::string Header =
    "!_TAG_FILE_FORMAT\t2\t/extended format; --format=1 will not append ;\" to lines/\n"
    "!_TAG_FILE_SORTED\t1\t/0=unsorted, 1=sorted, 2=foldcase/\n"
    "!_TAG_PROGRAM_NAME\tkaldolist\t//\n"
    "!_TAG_PROGRAM_VERSION\t5.50S\t//\n";

TEST(BatchTags, EveryDeclarationWithItsFileLineKindAndScope) {
    TagSources s;
    const std::string expected =
        Header +
        "Box\tDRAW.PAS\t5;\"\tkind:variable\tprogram:Draw\n"
        "Box\tSHAPES.PAS\t9;\"\tkind:parameter\troutine:Grow\n"
        "By\tSHAPES.PAS\t9;\"\tkind:parameter\troutine:Grow\n"
        "Draw\tDRAW.PAS\t1;\"\tkind:program\n"
        "Grow\tSHAPES.PAS\t11;\"\tkind:procedure\tunit:Shapes\n"
        "Height\tSHAPES.PAS\t7;\"\tkind:field\tunit:Shapes\n"
        "Inner\tDRAW.PAS\t7;\"\tkind:procedure\troutine:Outer\n"
        "Outer\tDRAW.PAS\t6;\"\tkind:procedure\tprogram:Draw\n"
        "Shapes\tSHAPES.PAS\t1;\"\tkind:unit\n"
        "Sides\tSHAPES.PAS\t4;\"\tkind:constant\tunit:Shapes\n"
        "Step\tSHAPES.PAS\t13;\"\tkind:variable\troutine:Grow\n"
        "TBox\tSHAPES.PAS\t6;\"\tkind:type\tunit:Shapes\n"
        "Widest\tLIMITS.INC\t/\\c\\<WIDEST\\>/;\"\tkind:constant\tprogram:Draw\n"
        "Width\tSHAPES.PAS\t7;\"\tkind:field\tunit:Shapes\n";
    // The unit first (its XREF file is written), then the program; the listings and
    // messages are those of a run without --tags.
    const std::vector<std::string> plain = {"-s", "createXrefFile=Yes", "-o", "*.LST", "SHAPES.PAS", "DRAW.PAS"};
    std::vector<std::string> words = plain;
    // The option goes in front, so the two runs differ in nothing else and their files and
    // messages can be compared directly.
    words.insert(words.begin(), {"--tags", s.dir.path("tags")});
    const Outcome without = ListFiles(s.dir, plain, 1);
    const Outcome with = ListFiles(s.dir, words, 1);
    EXPECT_EQ(with.status, BatchAllListed) << with.err;
    EXPECT_EQ(with.files, without.files);
    EXPECT_EQ(with.err, without.err);
    EXPECT_EQ(s.Tags(), expected);

    // Files listed at once give the same file.
    std::vector<std::string> atOnce = {"--tags", s.dir.path("tags"), "-o", "*.LST", "SHAPES.PAS", "DRAW.PAS"};
    // Removed first, so that the comparison below cannot pass on the file left by the previous
    // run.
    std::remove(s.dir.path("tags").c_str());
    EXPECT_EQ(ListFiles(s.dir, atOnce, 3).status, BatchAllListed);
    EXPECT_EQ(s.Tags(), expected);

    // The program alone: the unit's identifiers come from its XREF file (keys only, so upper
    // case) and point to its source; the include file's line is known with relative line
    // numbers.
    const Outcome alone = ListFiles(s.dir, {"--tags", "tags", "-s", "lineNumbers=Relative", "DRAW.PAS"}, 1);
    // This run depends on the ones before it: SHAPES.PAS is not on its command line, so the unit's
    // XREF file must already be in the directory.
    EXPECT_EQ(alone.status, BatchAllListed) << alone.err;
    EXPECT_EQ(s.Tags(), Header +
                            "Box\tDRAW.PAS\t5;\"\tkind:variable\tprogram:Draw\n"
                            "Draw\tDRAW.PAS\t1;\"\tkind:program\n"
                            "GROW\tSHAPES.PAS\t9;\"\tkind:procedure\tunit:Shapes\n"
                            "Inner\tDRAW.PAS\t7;\"\tkind:procedure\troutine:Outer\n"
                            "Outer\tDRAW.PAS\t6;\"\tkind:procedure\tprogram:Draw\n"
                            "SIDES\tSHAPES.PAS\t4;\"\tkind:constant\tunit:Shapes\n"
                            "TBOX\tSHAPES.PAS\t6;\"\tkind:type\tunit:Shapes\n"
                            "Widest\tLIMITS.INC\t2;\"\tkind:constant\tprogram:Draw\n");

    // Without the unit's source its identifiers have no file: they are left out.
    std::remove(s.dir.path("SHAPES.PAS").c_str());
    ListFiles(s.dir, {"--tags", "tags", "DRAW.PAS"}, 1);
    // The search is for the upper-case file name; a scope written unit:Shapes would not match it.
    EXPECT_EQ(s.Tags().find("SHAPES"), std::string::npos) << s.Tags();
}

TEST(BatchTags, SourcesOutsideTheTagsFilesDirectoryHaveFullNames) {
    TagSources s;
    s.dir.mkdir("out");
    // The tags file goes one directory below the source, so a bare SHAPES.PAS would not be found
    // from there.
    ListFiles(s.dir, {"--tags", "out/tags", "-o", "*.LST", "SHAPES.PAS"}, 1);
    const std::string tags = Slurp(s.dir.path("out/tags"));
    EXPECT_NE(tags.find("Sides\t" + s.dir.path("SHAPES.PAS") + "\t4;\""), std::string::npos) << tags;
}

TEST(BatchTags, ReadersFindTheDeclarations) {
    TagSources s;
    ListFiles(s.dir, {"--tags", "tags", "-s", "createXrefFile=Yes", "-o", "*.LST", "SHAPES.PAS", "DRAW.PAS"}, 1);
    // Without readtags the test is skipped, not failed, and none of the lookups below run.
    if (std::system("command -v readtags >/dev/null 2>&1") != 0) GTEST_SKIP() << "readtags is not installed";
    auto run = [](const std::string& command) {
        std::string text;
        // The command inherits this process's working directory, which the bare name tags in the
        // calls below relies on. If popen fails the text stays empty, and the first two
        // expectations fail.
        if (std::FILE* p = ::popen(command.c_str(), "r")) {
            char buf[512];
            // The buffer is not null-terminated, so each piece is appended with its count; a count
            // of zero ends the loop.
            for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) text.append(buf, n);
            ::pclose(p);
        }
        return text;
    };
    // Without -e readtags prints just the name, file and line; with it the kind and scope fields
    // follow.
    EXPECT_EQ(run("readtags -t tags Inner"), "Inner\tDRAW.PAS\t7\n");
    EXPECT_EQ(run("readtags -t tags -e Step"), "Step\tSHAPES.PAS\t13;\"\tkind:variable\troutine:Grow\n");
    EXPECT_EQ(run("readtags -t tags Nothing"), "");
}

TEST(BatchTags, AFileThatCannotBeWrittenFailsTheBatch) {
    TagSources s;
    // The source itself can be listed, so the failing status comes from the tags file alone.
    const Outcome o = ListFiles(s.dir, {"--tags", "no/such/dir/tags", "-o", "*.LST", "SHAPES.PAS"}, 1);
    EXPECT_EQ(o.status, BatchFileFailed);
    EXPECT_NE(o.err.find("kaldolist: cannot write the tags file no/such/dir/tags: No such file or directory"),
              std::string::npos)
        << o.err;
    // Two ways to leave out the value: the option as the last word, and an equals sign with
    // nothing after it. In the second, A.PAS must not be taken as the value.
    for (const std::vector<std::string_view>& args : {std::vector<std::string_view>{"--tags"}, {"--tags=", "A.PAS"}}) {
        BatchOptions options;
        std::string error;
        EXPECT_FALSE(ParseBatchArguments(args, options, error));
        EXPECT_NE(error.find("--tags"), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace kaldo::test
