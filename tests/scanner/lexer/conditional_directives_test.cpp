/*
 * Checks which source text the conditional directives hand on as tokens, and what they leave
 * behind in the identifier table and the scan state. A table of short sources is scanned twice,
 * once with untaken branches skipped and once with every branch scanned, and the identifiers that
 * come out are compared. Separate tests then look at the symbol entries, the nesting limit and
 * single tokens. Conditional symbols and switches are found through the ordinary identifier
 * lookup, under keys with a prefix character. The scanConditionals parameter must be set before a
 * scan starts, since it decides whether branches are skipped.
 */
#include "scanner/lexer/conditionals.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scanner/parser/ident_lookup.h"
#include "scanner/symbols/ident_table.h"
#include "tests/scanner/lexer/scan_fixture.h"

namespace kaldo::test {
namespace {

// The identifiers handed on, joined by spaces.
std::string Words(const std::vector<ScannedToken>& tokens) {
    std::string out;
    for (const ScannedToken& t : tokens) {
        // Drops punctuation, so a leftover closing brace or other sign in a source does not show
        // up in the expected words.
        if (t.kind != Token::Ident) continue;
        if (!out.empty()) out += ' ';
        out += t.text;
    }
    return out;
}

struct BranchCase {
    // Becomes part of the test's name in gtest, so it must be unique within the table and hold
    // only letters, digits and underscores.
    const char* name;
    const char* source;
    const char* takenOff;  // identifiers handed on with scanConditionals Off
    const char* takenOn;   // ... and On (every branch scanned)
};

class Branches : public ScanFixture, public ::testing::WithParamInterface<BranchCase> {};

TEST_P(Branches, HandOnTheTakenTextAndListEverything) {
    const BranchCase& c = GetParam();
    for (OnOff mode : {OnOff::Off, OnOff::On}) {
        scan.Params.scanConditionals = mode;
        const auto tokens = ScanAll(c.source);
        EXPECT_EQ(Words(tokens), mode == OnOff::Off ? c.takenOff : c.takenOn)
            << c.source << (mode == OnOff::Off ? " (Off)" : " (On)");
        // Every character read reaches the listing, skipped or not.
        std::string lines = c.source;
        // Listing() joins the lines with a bar, so the line breaks of the source are turned into
        // bars before the comparison.
        for (char& ch : lines)
            if (ch == '\n') ch = '|';
        EXPECT_EQ(Listing(), lines) << c.source;
        EXPECT_TRUE(scan.tok.AtEndOfText);
    }
}

// Source words may be in lower case, while the expected words are in upper case. A DEFINE inside a
// skipped branch still takes effect, so Y counts as defined afterwards, but a switch such as R+
// inside one does not. A stray ELSE starts a skip that the next ELSE ends: of a, b and c, only b
// is lost.
INSTANTIATE_TEST_SUITE_P(
    Directives, Branches,
    ::testing::Values(
        BranchCase{"UndefinedTakesElse", "{$IFDEF X} a {$ELSE} b {$ENDIF} c", "B C", "A B C"},
        BranchCase{"DefinedTakesThen", "{$DEFINE X}{$IFDEF X} a {$ELSE} b {$ENDIF} c", "A C", "A B C"},
        BranchCase{"PredefinedSymbol", "{$IFDEF VER55} a {$ELSE} b {$ENDIF}", "A", "A B"},
        BranchCase{"IfndefOfNewSymbol", "{$IFNDEF NEW} a {$ELSE} b {$ENDIF}", "A", "A B"},
        BranchCase{"Undef", "{$DEFINE X}{$UNDEF X}{$IFDEF X} a {$ENDIF} b", "B", "A B"},
        BranchCase{"LowerCaseWords", "{$define Sym_1}{$ifdef SYM_1} a {$endif}", "A", "A"},
        BranchCase{"DefineInSkippedBranch", "{$IFDEF NO}{$DEFINE Y}{$ENDIF}{$IFDEF Y} a {$ENDIF}", "A", "A"},
        BranchCase{"NestedBothTaken", "{$DEFINE A}{$IFDEF A} a {$IFDEF B} b {$ELSE} c {$ENDIF} d {$ENDIF} e",
                   "A C D E", "A B C D E"},
        // A branch nested in a skipped one is skipped although its own condition holds.
        BranchCase{"NestedTrueInSkipped", "{$DEFINE B}{$IFDEF A} a {$IFDEF B} b {$ENDIF} c {$ELSE} d {$ENDIF} e",
                   "D E", "A B C D E"},
        BranchCase{"NestedElseInSkipped", "{$IFDEF A} a {$IFDEF B} b {$ELSE} c {$ENDIF} d {$ENDIF} e", "E",
                   "A B C D E"},
        BranchCase{"StrayEndifIsIgnored", "a {$ENDIF} b", "A B", "A B"},
        BranchCase{"StrayElseSkipsToTheNextOne", "a {$ELSE} b {$ELSE} c", "A C", "A B C"},
        BranchCase{"SkippedBranchReachesTheEnd", "a {$IFDEF X} b\nc", "A", "A B C"},
        BranchCase{"IfoptBeforeSwitch", "{$IFOPT R+} a {$ELSE} b {$ENDIF}", "B", "A B"},
        BranchCase{"IfoptAfterSwitch", "{$R+}{$IFOPT R+} a {$ELSE} b {$ENDIF}", "A", "A B"},
        BranchCase{"IfoptMinusAfterSwitch", "{$R+}{$IFOPT R-} a {$ELSE} b {$ENDIF}", "B", "A B"},
        BranchCase{"SwitchInSkippedBranchIgnored", "{$IFDEF X}{$R+}{$ENDIF}{$IFOPT R+} a {$ELSE} b {$ENDIF}", "B",
                   "A B"},
        // No switch Z: no depth opens, so its ENDIF closes the IFDEF's.
        BranchCase{"IfoptWithoutSwitchOpensNoDepth", "{$IFDEF X}{$IFOPT Z+} a {$ENDIF} b {$ENDIF} c", "B C",
                   "A B C"},
        BranchCase{"ParenComments", "(*$IFDEF X*) a (*$ELSE*) b (*$ENDIF*) c", "B C", "A B C"},
        BranchCase{"BraceEndedByParen", "{$IFDEF X} a (*$ENDIF*) b } c", "B C", "A B C"},
        BranchCase{"ParenEndedByBrace", "(*$IFDEF X*) a {$ENDIF} b *) c", "B C", "A B C"},
        BranchCase{"AcrossLines", "{$IFDEF X}\n  a;\n{$ELSE}\n  b;\n{$ENDIF}\nc", "B C", "A B C"},
        BranchCase{"DirectiveTextAfterTheSymbol", "{$IFDEF X note} a {$ENDIF} b", "B", "A B"}),
    [](const ::testing::TestParamInfo<BranchCase>& i) { return std::string(i.param.name); });

class ConditionalTest : public ScanFixture {
protected:
    // The entry of a conditional or switch symbol ("\X", "^R"), or nil.
    IdentEntry* Symbol(const char* key) {
        // Conditional symbols are stored under a backslash and switches under a caret, with the
        // name in upper case. The lookup works on the current token, so this overwrites the
        // token's key and kind; call it after the scan, not between tokens that are still to be
        // examined.
        scan.tok.IdentKey.assign(key);
        scan.tok.TokenKind = Token::Ident;
        return FindIdent(scan, false);
    }
    // Keeps the order in which the references are visited, which the tests compare with the order
    // of the directives in the source.
    static std::vector<RefMode> Modes(const IdentEntry& e) {
        std::vector<RefMode> out;
        ForEachReference(e, [&](const RefBlock& b, int k) { out.push_back(b.mode[k]); });
        return out;
    }
};

TEST_F(ConditionalTest, SymbolReferencesCarryTheirModes) {
    scan.Params.scanConditionals = OnOff::Off;
    ScanAll("{$DEFINE Sym}\n{$IFDEF SYM}{$ENDIF}\n{$UNDEF Sym}\n{$IFNDEF sym}{$ENDIF}\n{$IFOPT R+}{$ENDIF}");
    IdentEntry* sym = Symbol("\\SYM");
    ASSERT_NE(sym, nullptr);
    EXPECT_FALSE(sym->active);
    // DEFINE records Assigned, IFDEF and IFNDEF record Use, and UNDEF records ForControl. ENDIF
    // adds nothing, so the four directives that name the symbol give four references.
    EXPECT_EQ(Modes(*sym), (std::vector<RefMode>{RefMode::Assigned, RefMode::Use, RefMode::ForControl, RefMode::Use}));
    ASSERT_EQ(scan.ids.buckets[BucketOf('\\')] != nullptr, true);
    IdentEntry* r = Symbol("^R");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(Modes(*r), (std::vector<RefMode>{RefMode::Use}));
    EXPECT_EQ(sym->declLine.line, 0);  // first met as a reference
}

// Testing an unknown symbol is enough to create its entry. The entry stays inactive, and creating
// it must not add a second reference to the one made by the test itself.
TEST_F(ConditionalTest, IfndefCreatesTheSymbolUndefinedWithOneReference) {
    ScanAll("{$IFNDEF Fresh} a {$ENDIF}");
    IdentEntry* e = Symbol("\\FRESH");
    ASSERT_NE(e, nullptr);
    EXPECT_FALSE(e->active);
    EXPECT_EQ(e->identClass, IdentClass::Undefnd);
    EXPECT_EQ(Modes(*e).size(), 1u);
}

TEST_F(ConditionalTest, SymbolNamesAreCutTo19Characters) {
    // The letters A to S are 19 characters. The 26-letter name is cut to them, so DEFINE and IFDEF
    // meet in the same entry; with the backslash its key is 20 characters long.
    auto tokens = ScanAll("{$DEFINE ABCDEFGHIJKLMNOPQRSTUVWXYZ}{$IFDEF ABCDEFGHIJKLMNOPQRS} a {$ENDIF}");
    EXPECT_EQ(Words(tokens), "A");
    EXPECT_NE(Symbol("\\ABCDEFGHIJKLMNOPQRS"), nullptr);
}

TEST_F(ConditionalTest, FifteenOpenConditionalsAreAcceptedTheSixteenthIsError31) {
    std::string fifteen, closing;
    // VER55 is predefined, so each of these conditionals is taken and the nesting depth alone is
    // under test.
    for (int i = 0; i < 15; ++i) fifteen += "{$IFDEF VER55}\n", closing += "{$ENDIF}\n";
    scan.Params.scanConditionals = OnOff::Off;
    EXPECT_EQ(Words(ScanAll(fifteen + " a " + closing + " b")), "A B");
    EXPECT_EQ(ListedError(), 0);

    // The fifteen are still open here, so the sixteenth overflows. That is fatal and ends the scan
    // with an exception.
    EXPECT_THROW(ScanAll(fifteen + "{$IFNDEF X} a"), ScanAbort);
    EXPECT_EQ(ListedError(), 31);
    // Picks the sixth listed line from the end. The position depends on what is listed after the
    // error, so a change there moves it.
    EXPECT_EQ(listed[listed.size() - 6], "31:Directive overflow.");

    // Every branch scanned: no depth is kept, so no limit.
    scan.Params.scanConditionals = OnOff::On;
    EXPECT_EQ(Words(ScanAll(fifteen + "{$IFDEF VER55} a")), "A");
}

TEST_F(ConditionalTest, SkippedTokensReachNeitherParserNorSwitches) {
    scan.Params.scanConditionals = OnOff::Off;
    // Tokens are fetched one at a time here, so that the scan state can be examined right after
    // the skip.
    Start("{$IFDEF X} x {$F+} {$ENDIF} y");
    NextToken(scan);
    EXPECT_EQ(scan.tok.TokenKind, Token::Ident);
    EXPECT_EQ(scan.tok.IdentKey, "Y");
    EXPECT_FALSE(scan.tok.farCalls);
    EXPECT_TRUE(ConditionalActive(scan));
    // Level 1 means that no conditional is open; the ENDIF has brought the depth back to it.
    EXPECT_EQ(scan.tok.CondLevel, 1);
}

TEST_F(ConditionalTest, BranchEndInANestedTokenIsNotAComment) {
    // The comment that ends a skip is never handed to the caller as a token.
    scan.Params.scanConditionals = OnOff::Off;
    // The first skip ends at an ENDIF and the second at an ELSE. In both cases the same call must
    // go on to the semicolon behind the directive.
    Start("{$IFDEF X} a {$ENDIF} ; {$IFDEF X} b {$ELSE} ; {$ENDIF}");
    for (int i = 0; i < 2; ++i) {
        NextToken(scan);
        EXPECT_EQ(scan.tok.TokenKind, Token::Semicolon) << i;
    }
}

}  // namespace
}  // namespace kaldo::test
