/*
 * Runs whole scans over small main texts whose include directives name real files, then checks the
 * tokens, the listed lines with their numbers, and what was asked or reported. IncludeTest
 * supplies a temporary directory, a key script and capture hooks. Words scans a text to its end,
 * while Start with NextToken lets a test stop between tokens to inspect the include state or
 * change the disk. Files must exist before their directive is scanned: the name is looked up then,
 * but the file is opened after the rest of the line. Two parameterized tests cover the name search
 * and the listing and cross-reference choices.
 */
#include "scanner/lexer/include_files.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console/dos_time.h"
#include "scanner/parser/ident_lookup.h"
#include "tests/scanner/lexer/scan_fixture.h"

namespace kaldo::test {
namespace {

namespace fs = std::filesystem;

// One listed line with the numbers the listing gives it.
struct Listed {
    std::string text;
    int line, subLine;  // MainLineNumber; the include file's line number, 0 in the main file
    friend bool operator==(const Listed&, const Listed&) = default;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Listed; without it a failed comparison would show raw bytes.
void PrintTo(const Listed& l, std::ostream* os) { *os << "{\"" << l.text << "\", " << l.line << ", " << l.subLine << "}"; }

// Scans over include files written into a temporary directory (the active directory),
// answering prompts from a key script that the stop prompt's poll never sees.
class IncludeTest : public ScanFixture {
protected:
    IncludeTest() {
        std::string templ = (fs::temp_directory_path() / "kaldo_inc_XXXXXX").string();
        // mkdtemp overwrites the XXXXXX in the buffer with the name it made, so templ holds the
        // real directory only after this call.
        if (!::mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
        dir = templ;
        scan.con.keys = &keys;
        ParamBlock& p = scan.Params;
        p.activeDirectory.assign(dir.string());
        p.dosPath.assign(dir.string());
        // With both options at Yes a test that leaves them alone gets no question; tests about
        // prompts set Opt themselves.
        p.sourceIncludeFiles = YesNoOpt::Yes;
        p.xrefIncludeFiles = YesNoOpt::Yes;
        p.crossReference = CrossRefMode::Comprehensive;
        p.includeXrefExt.assign("IXR");
        // This replaces the sink set by ScanFixture, so it must fill listed as well, or
        // ListedError and Listing would find nothing. The numbers are taken while the line is
        // being listed, because depth and counters move on with the scan.
        scan.listing.lineSink = [this](std::string_view line) {
            const int depth = scan.incl.IncludeDepth;
            listed.emplace_back(line);
            numbered.push_back({std::string(line), scan.listing.MainLineNumber,
                                scan.tok.InMainFile ? 0 : scan.listing.IncludeLineNumber[depth]});
        };
        scan.hooks.message = [this](StatusKind, std::string_view line) { messages.emplace_back(line); };
    }
    ~IncludeTest() override {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // The temporary stream closes at the end of the statement, so the text is on disk before a
    // scan looks for it. Binary mode keeps the line ends exactly as given.
    void Write(const std::string& name, const std::string& text) { std::ofstream(dir / name, std::ios::binary) << text; }

    // The identifiers handed on, joined by spaces.
    std::string Words(std::string text) {
        // ScanAll clears listed but knows nothing of numbered, so a second call in one test would
        // otherwise add to the first call's lines. The messages are kept across calls.
        numbered.clear();
        std::string out;
        for (const ScannedToken& t : ScanAll(std::move(text)))
            if (t.kind == Token::Ident) out += (out.empty() ? "" : " ") + t.text;
        return out;
    }

    // Matches any part of a message and looks at everything since the fixture was built or
    // messages was last cleared, not just at the latest scan.
    bool Said(std::string_view text) const {
        for (const std::string& m : messages)
            if (m.find(text) != std::string::npos) return true;
        return false;
    }

    fs::path dir;
    ScriptedKeys keys{"", 'Y', false};
    std::vector<Listed> numbered;
    std::vector<std::string> messages;
};

// --- Names and the search --------------------------------------------------------------

struct NameCase {
    const char* directive;  // the name as the directive gives it
    const char* onDisk;     // the file that must be read (under the active directory's parent for "..")
};

class IncludeNames : public IncludeTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(IncludeNames, FindTheFileTheDirectiveNames) {
    const NameCase& c = GetParam();
    fs::create_directory(dir / "sub");
    scan.Params.activeDirectory.assign((dir / "sub").string());
    scan.Params.dosPath.assign((dir / "sub").string());
    // Adding 3 skips the "../", so "../INC.PAS" is created as INC.PAS in dir, the parent of the
    // active directory sub.
    const fs::path target = std::string(c.onDisk).starts_with("../") ? dir / (c.onDisk + 3) : dir / "sub" / c.onDisk;
    std::ofstream(target) << "found\n";
    Write("sub/INC.INC", "wrong\n");  // never taken for INC: the default extension is .PAS
    EXPECT_EQ(Words(std::string("a {$I ") + c.directive + "}\nb"), "A FOUND B") << c.directive;
    ASSERT_EQ(scan.incl.CurrentFileNumber, 1);
    // Compares the files themselves rather than their paths, so the table may spell the name with
    // other separators or through "..".
    EXPECT_TRUE(fs::equivalent(scan.incl.FileTable[1].name, target)) << c.directive;
}

// The pair inc with INC.PAS and lower with lower.pas means that, on a case-sensitive file system,
// neither an all-upper nor an all-lower search would pass.
INSTANTIATE_TEST_SUITE_P(Directives, IncludeNames,
                         ::testing::Values(NameCase{"INC", "INC.PAS"}, NameCase{"inc", "INC.PAS"},
                                           NameCase{"A.INC", "A.INC"}, NameCase{"..\\INC", "../INC.PAS"},
                                           NameCase{"../INC", "../INC.PAS"}, NameCase{"lower", "lower.pas"},
                                           NameCase{"  SPACED", "SPACED.PAS"}));

// A missing file is not fatal: the scan goes on, no file number is used up and the listing shows
// no error. The report reaches the message hook while the status window's name field stays blank.
TEST_F(IncludeTest, FileThatIsNotFoundIncludesNothingAndIsNamedOnlyToABatchRun) {
    EXPECT_EQ(Words("a {$I MISSING} b\nc"), "A B C");
    EXPECT_EQ(scan.incl.CurrentFileNumber, 0);
    EXPECT_EQ(ListedError(), 0);
    EXPECT_EQ(ScreenText(scan.con, 22, 9, 50), std::string(50, ' '));
    EXPECT_TRUE(Said("MISSING.PAS: include file not found"));
}

// --- Reading ---------------------------------------------------------------------------

TEST_F(IncludeTest, RestOfTheLineComesFirstThenTheFileThenTheNextLine) {
    Write("INC.PAS", "x;\ny;\n");
    scan.Params.lineNumbers = LineNumberMode::Relative;
    EXPECT_EQ(Words("a {$I INC} b\nc"), "A B X Y C");
    // The main line number stands still at 1 while the file's own lines count 1 and 2, and moves
    // to 2 with the next main line.
    EXPECT_EQ(numbered, (std::vector<Listed>{{"a {$I INC} b", 1, 0}, {"x;", 1, 1}, {"y;", 1, 2}, {"c", 2, 0}}));
    EXPECT_TRUE(scan.tok.InMainFile);
    EXPECT_EQ(scan.incl.IncludeDepth, 0);
}

TEST_F(IncludeTest, NestedFilesReturnToTheirIncludingFileAtItsNextLine) {
    Write("ONE.PAS", "o1\n{$I TWO}\no2\n");
    Write("TWO.PAS", "t1\nt2");
    Start("{$I ONE}\nm");
    std::vector<std::string> names;
    for (NextToken(scan); scan.tok.TokenKind == Token::Ident; NextToken(scan)) {
        names.push_back(scan.tok.IdentKey.str() + "@" + std::to_string(scan.incl.IncludeDepth));
        if (scan.tok.IdentKey == "T1") {  // the status window names the file being read
            // Padding with 50 blanks before cutting to 50 gives the expected field for a name
            // shorter or longer than the window's space.
            EXPECT_EQ(ScreenText(scan.con, 22, 9, 50), (scan.incl.FileTable[2].name + std::string(50, ' ')).substr(0, 50));
        }
    }
    // The last line, "m", reaches the listing through this call; ScanAll does the same for tests
    // that use Words.
    FlushLine(scan);
    EXPECT_EQ(names, (std::vector<std::string>{"O1@1", "T1@2", "T2@2", "O2@1", "M@0"}));
    // Line numbers are kept per depth: TWO.PAS starts again at 1, and ONE.PAS then resumes at 3
    // for "o2".
    EXPECT_EQ(numbered, (std::vector<Listed>{{"{$I ONE}", 1, 0},
                                             {"o1", 1, 1},
                                             {"{$I TWO}", 1, 2},
                                             {"t1", 1, 1},
                                             {"t2", 1, 2},
                                             {"o2", 1, 3},
                                             {"m", 2, 0}}));
    ASSERT_EQ(scan.incl.CurrentFileNumber, 2);
    EXPECT_EQ(fs::path(scan.incl.FileTable[1].name).filename(), "ONE.PAS");
    EXPECT_EQ(fs::path(scan.incl.FileTable[2].name).filename(), "TWO.PAS");
    const auto stamp = FileDosStamp(scan.incl.FileTable[2].name);
    ASSERT_TRUE(stamp.has_value());
    EXPECT_EQ(scan.incl.FileTable[2].dateTime, FileDateTimeText(*stamp));
    // Back in the main file the include line of the status window is blank.
    EXPECT_EQ(ScreenText(scan.con, 22, 9, 50), std::string(50, ' '));
}

TEST_F(IncludeTest, EightNestedFilesAreReadANinthIsError25) {
    for (int depth : {8, 9}) {
        // Each file names the next one and the last names none. The second round rewrites F8.PAS,
        // so that it now leads on to F9.PAS.
        for (int i = 1; i <= depth; ++i)
            Write("F" + std::to_string(i) + ".PAS",
                  "f" + std::to_string(i) + (i < depth ? " {$I F" + std::to_string(i + 1) + "}\n" : "\n"));
        if (depth == 8) {
            EXPECT_EQ(Words("{$I F1} m"), "M F1 F2 F3 F4 F5 F6 F7 F8");
            EXPECT_EQ(ListedError(), 0);
        } else {
            EXPECT_THROW(Words("{$I F1} m"), ScanAbort);
            // The abort skips the final flush in ScanAll, but the error lines are already in
            // listed, which that scan had emptied at its start.
            EXPECT_EQ(ListedError(), 25);
            EXPECT_TRUE(Said("Include File depth > 8"));
        }
    }
}

TEST_F(IncludeTest, FileThatCannotBeOpenedIsError23) {
    Write("GONE.PAS", "g\n");
    Start("{$I GONE} x");
    NextToken(scan);  // the directive is set up, the file is pending
    EXPECT_EQ(scan.tok.IdentKey, "X");
    // The removal must come between the two tokens. Done before the first, the name would not be
    // found and the directive would merely be passed over; done after the second, the file would
    // already be open.
    fs::remove(dir / "GONE.PAS");
    EXPECT_THROW(NextToken(scan), ScanAbort);
    EXPECT_EQ(ListedError(), 23);
}

TEST_F(IncludeTest, FileWhoseFirstLineCannotBeReadIsError24) {
    Write("DIR.PAS", "d\n");
    Start("{$I DIR} x");
    NextToken(scan);
    // The regular file has to go first, since create_directory does not replace one with a
    // directory.
    fs::remove(dir / "DIR.PAS");
    fs::create_directory(dir / "DIR.PAS");  // opens, but reading it fails
    EXPECT_THROW(NextToken(scan), ScanAbort);
    EXPECT_EQ(ListedError(), 24);
}

TEST_F(IncludeTest, FilesWithoutTextOrWithLeadingEmptyLines) {
    Write("EMPTY.PAS", "");
    Write("BLANK.PAS", "\n\r\n\n");
    Write("LEAD.PAS", "\n\nz\n\nw");
    scan.Params.lineNumbers = LineNumberMode::Relative;
    EXPECT_EQ(Words("a {$I EMPTY}\nb {$I BLANK}\nc {$I LEAD}\nd"), "A B C Z W D");
    EXPECT_EQ(numbered, (std::vector<Listed>{{"a {$I EMPTY}", 1, 0},
                                             {"b {$I BLANK}", 2, 0},
                                             {"c {$I LEAD}", 3, 0},
                                             {"z", 3, 1},
                                             {"", 3, 2},
                                             {"w", 3, 3},
                                             {"d", 4, 0}}));
    EXPECT_EQ(scan.incl.CurrentFileNumber, 3);
}

TEST_F(IncludeTest, DirectiveOnTheLastLineIsStillFollowed) {
    Write("TAIL.PAS", "t\n");
    // The end of the main text must not end the scan while an included file is still pending.
    EXPECT_EQ(Words("a {$I TAIL}"), "A T");
}

TEST_F(IncludeTest, MoreThanFortyFilesShareTheLastNumber) {
    Write("X.PAS", "x\n");
    std::string text;
    for (int i = 0; i < 41; ++i) text += "{$I X}\n";
    const std::string words = Words(text);
    // 41 one-letter words with 40 spaces between them make 81 characters, so files beyond the
    // table are still read. Including the same file again takes a new number until the table is
    // full.
    EXPECT_EQ(words.size(), 41u * 2 - 1);
    EXPECT_EQ(scan.incl.CurrentFileNumber, MaxFileTable);
}

TEST_F(IncludeTest, DeclarationsInTheFileCarryItsNumber) {
    Write("DECL.PAS", "v\n");
    Start("{$I DECL}\n");
    NextToken(scan);
    ASSERT_EQ(scan.tok.IdentKey, "V");
    // Must run while V is the current token, since the entry is made or found for that identifier.
    IdentEntry* e = ReferenceIdent(scan);
    EXPECT_EQ(e->fileNumber, 1);
}

// --- Decisions -------------------------------------------------------------------------

struct DecisionCase {
    const char* name;
    YesNoOpt list, xref;
    const char* keys;
    bool read, listed, xrefed;
    std::vector<const char*> asked;  // the questions, in order
    // Only zero or not zero matters: the test compares it with Exhausted and does not check a
    // count.
    std::size_t keysLeft = 0;
};

class Decisions : public IncludeTest, public ::testing::WithParamInterface<DecisionCase> {};

TEST_P(Decisions, ListAndCrossReferenceTheFileAsTold) {
    const DecisionCase& c = GetParam();
    scan.Params.sourceIncludeFiles = c.list;
    scan.Params.xrefIncludeFiles = c.xref;
    keys.Push(c.keys);
    Write("INC.PAS", "inside\n");
    Start("{$I INC} a\nb");
    std::string words;
    bool listedInside = false, xrefInside = false;
    for (NextToken(scan); scan.tok.TokenKind == Token::Ident; NextToken(scan)) {
        words += scan.tok.IdentKey.str() + " ";
        // Sampled while the file's own token is current, because both flags are back to true once
        // the main file resumes.
        if (scan.tok.IdentKey == "INSIDE") listedInside = scan.incl.ListIncludeLines, xrefInside = scan.incl.XrefIncludeText;
    }
    FlushLine(scan);
    EXPECT_EQ(words, c.read ? "A INSIDE B " : "A B ");
    if (c.read) {
        EXPECT_EQ(listedInside, c.listed);
        EXPECT_EQ(xrefInside, c.xrefed);
    }
    bool insideListed = false;
    for (const std::string& l : listed) insideListed |= l == "inside";
    EXPECT_EQ(insideListed, c.read && c.listed);
    std::vector<std::string> asked;
    // Other status texts arrive through the same hook, so only questions and key waits are kept,
    // in order. The prefixes have to match the prompt constants below.
    for (const std::string& m : messages)
        if (m.starts_with("Include this file") || m.starts_with("Hit any key")) asked.push_back(m);
    EXPECT_EQ(asked, std::vector<std::string>(c.asked.begin(), c.asked.end()));
    EXPECT_EQ(keys.Exhausted(), c.keysLeft == 0);
    // The main file's own text is always listed and cross-referenced.
    EXPECT_TRUE(scan.incl.ListIncludeLines);
    EXPECT_TRUE(scan.incl.XrefIncludeText);
}

// The prompts are compared whole, trailing blank included. The cross-reference question offers F
// when the file is not being listed, and leaves it out when it is.
constexpr const char* AskList = "Include this file in the source? <Y,N>: ";
constexpr const char* AskXref = "Include this file for XREF? <Y,N>: ";
constexpr const char* AskXrefOrFile = "Include this file for XREF? <Y,N,F>: ";
constexpr const char* KeyWait = "Hit any key to continue . . . ";
using YNO = YesNoOpt;

// In "xn" the x is no valid answer and is passed over, and the lower-case n counts as No. In "YfN"
// the Y lists the file, so F is not on offer, f is passed over and N declines the cross-reference.
// "NN" leaves no use for the file, so it is not read. The File option without an XREF file costs a
// key wait if the file is unlisted, but acts like Yes if it is listed.
INSTANTIATE_TEST_SUITE_P(
    Include, Decisions,
    ::testing::Values(
        DecisionCase{"YesYes", YNO::Yes, YNO::Yes, "", true, true, true, {}},
        DecisionCase{"NoYes", YNO::No, YNO::Yes, "", true, false, true, {}},
        DecisionCase{"YesNo", YNO::Yes, YNO::No, "", true, true, false, {}},
        DecisionCase{"NoNoIsAComment", YNO::No, YNO::No, "", false, false, false, {}},
        DecisionCase{"OptAnsweredNo", YNO::Opt, YNO::Yes, "xn", true, false, true, {AskList}},
        DecisionCase{"OptAnsweredYes", YNO::Opt, YNO::No, "y", true, true, false, {AskList}},
        DecisionCase{"OptOptListed", YNO::Opt, YNO::Opt, "YfN", true, true, false, {AskList, AskXref}},
        DecisionCase{"OptOptNotListedYes", YNO::Opt, YNO::Opt, "NY", true, false, true, {AskList, AskXrefOrFile}},
        DecisionCase{"OptOptNeither", YNO::Opt, YNO::Opt, "NN", false, false, false, {AskList, AskXrefOrFile}},
        // "F" without an XREF file: a key wait, then the text is read without cross-referencing.
        DecisionCase{"FileAnswerWithoutXrefFile", YNO::No, YNO::Opt, "Fk", true, false, false,
                     {AskXrefOrFile, KeyWait}},
        DecisionCase{"FileLabelNotListed", YNO::No, YNO::File, "k", true, false, false, {KeyWait}},
        DecisionCase{"FileLabelListed", YNO::Yes, YNO::File, "", true, true, true, {}}),
    [](const ::testing::TestParamInfo<DecisionCase>& i) { return std::string(i.param.name); });

// With its XREF file the file's identifiers come from there: its text is not read.
TEST_F(IncludeTest, FileAnswerWithAnXrefFileWaitsForNoKey) {
    scan.Params.sourceIncludeFiles = YesNoOpt::No;
    scan.Params.xrefIncludeFiles = YesNoOpt::Opt;
    // F answers the question; the k is surplus on purpose, so a key wait would use it up and the
    // last check would fail.
    keys.Push("Fk");
    Write("INC.PAS", "inside\n");
    Write("INC.IXR", "");
    EXPECT_EQ(Words("{$I INC.PAS} a"), "A");
    EXPECT_TRUE(Said("Error in reading XREF file."));  // the reader was given the empty file
    EXPECT_EQ(ListedError(), 0);
    EXPECT_FALSE(Said(KeyWait));
    EXPECT_FALSE(keys.Exhausted());
}

TEST_F(IncludeTest, OffOptionsDecideWithoutAsking) {
    Write("INC.PAS", "inside\n");
    scan.Params.sourceIncludeFiles = YesNoOpt::Opt;
    scan.Params.xrefIncludeFiles = YesNoOpt::Opt;
    // Listing off: never listed, so only the cross-reference question (with "F") is asked.
    scan.Params.sourceListing = SourceListingMode::Off;
    keys.Push("Y");
    EXPECT_EQ(Words("{$I INC} a"), "A INSIDE");
    EXPECT_FALSE(Said(AskList));
    EXPECT_TRUE(Said(AskXrefOrFile));
    // Cross-reference off as well: nothing to read the file for.
    scan.Params.crossReference = CrossRefMode::Off;
    // Words keeps old messages, so the question from the first scan would still be found by the
    // check below.
    messages.clear();
    EXPECT_EQ(Words("{$I INC} a"), "A");
    EXPECT_FALSE(Said("Include this file"));
}

TEST_F(IncludeTest, NestedFileDecisionsEndWithTheFile) {
    // The outer file is listed and cross-referenced, the nested one neither listed nor
    // cross-referenced; the outer file's last line is listed again.
    scan.Params.sourceIncludeFiles = YesNoOpt::Opt;
    scan.Params.xrefIncludeFiles = YesNoOpt::Opt;
    // Two answers per file: Y and Y for OUTER.PAS, then N to listing and Y to cross-reference for
    // INNER.PAS. That last Y is why I1 is among the words although "i1" is not listed; N would
    // have skipped the file.
    keys.Push("YY" "NY");
    Write("OUTER.PAS", "o1 {$I INNER} o2\no3\n");
    Write("INNER.PAS", "i1\n");
    EXPECT_EQ(Words("{$I OUTER}\nm"), "O1 O2 I1 O3 M");
    EXPECT_EQ(listed, (std::vector<std::string>{"{$I OUTER}", "o1 {$I INNER} o2", "o3", "m"}));
}

}  // namespace
}  // namespace kaldo::test
