/*
 * Feeds short Pascal sources to the token scanner and checks the tokens, the listing text, the
 * error reports and the counters that come out. Tables of cases run through ScanAll, which scans a
 * whole text from a fresh start and also lists its last line. Tests that must look at or change
 * state between two tokens call Start and then NextToken by hand, and there the last line stays
 * pending until FlushLine. Both ways work on the fixture's one scan session, whose Params, parse
 * and tok members the tests set to stand in for the options and the parser.
 */
#include "scanner/lexer/token_scanner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scanner/core/source_errors.h"
#include "scanner/listing/error_report.h"
#include "scanner/parser/ident_lookup.h"
#include "scanner/symbols/reserved_words.h"
#include "tests/scanner/lexer/scan_fixture.h"

namespace kaldo::test {
namespace {

using T = Token;

// Symbols are expected with empty text, since their kind says everything; identifiers come back in
// upper case.
struct TokenCase {
    const char* source;
    std::vector<ScannedToken> tokens;
};

class TokenForms : public ScanFixture, public ::testing::WithParamInterface<TokenCase> {};

TEST_P(TokenForms, GiveKindAndText) {
    const TokenCase& c = GetParam();
    EXPECT_EQ(ScanAll(c.source), c.tokens) << c.source;
}

// A minus directly before a digit gives no Minus token, so "a-1" is just A and 1, while "a - b"
// has all three. An exponent alone does not make a Real: 1E5 stays Intgr. Its "e" is raised to
// upper case, but hex digits keep their case. Text stops at 20 characters, so the 24-digit number
// loses its last four.
INSTANTIATE_TEST_SUITE_P(
    Numbers, TokenForms,
    ::testing::Values(
        TokenCase{"a-1", {{T::Ident, "A"}, {T::Intgr, "1"}}},
        TokenCase{"a - b", {{T::Ident, "A"}, {T::Minus, ""}, {T::Ident, "B"}}},
        TokenCase{"1..10", {{T::Intgr, "1"}, {T::DotDot, ""}, {T::Intgr, "10"}}},
        TokenCase{"1.5", {{T::Real, "1.5"}}},
        TokenCase{"1E5 2e-3 3.25E+10", {{T::Intgr, "1E5"}, {T::Intgr, "2E-3"}, {T::Real, "3.25E+10"}}},
        TokenCase{"$FF $1f", {{T::Intgr, "$FF"}, {T::Intgr, "$1f"}}},
        // The number ends after its "." part; the "e" is read and listed but is no token.
        TokenCase{"1.e5", {{T::Real, "1."}, {T::Intgr, "5"}}},
        TokenCase{"123456789012345678901234", {{T::Intgr, "12345678901234567890"}}}));

// The text keeps the outer quotes and folds a doubled quote into one. Exactly one character makes
// a Char; none or several make a Strng. Touching pieces join into one token, and a later piece
// loses its opening mark: #13#10 becomes "#1310" and ^G'x' becomes "^Gx'". The "$" of a hex
// character code is dropped too.
INSTANTIATE_TEST_SUITE_P(
    Literals, TokenForms,
    ::testing::Values(TokenCase{"'It''s'", {{T::Strng, "'It's'"}}},
                      TokenCase{"'x'", {{T::Char, "'x'"}}},
                      TokenCase{"''''", {{T::Char, "'''"}}},
                      TokenCase{"''", {{T::Strng, "''"}}},
                      TokenCase{"'ab'#13#10", {{T::Strng, "'ab'1310"}}},
                      TokenCase{"#65", {{T::Char, "#65"}}},
                      TokenCase{"#$41", {{T::Char, "#41"}}},
                      TokenCase{"#13#10", {{T::Strng, "#1310"}}},
                      TokenCase{"^M", {{T::Char, "^M"}}},
                      TokenCase{"^G'x'", {{T::Strng, "^Gx'"}}}));

// A "}" outside a comment reads as RBracket, and "@" gives no token at all. Comments vanish but
// still separate words, so x{c}(*d*)y is two identifiers. The last case has 70 characters and
// loses the final seven, "rs_only".
INSTANTIATE_TEST_SUITE_P(
    Symbols, TokenForms,
    ::testing::Values(
        TokenCase{"<= <> < >= > : := = . , ( ) + - * / [ ] ; \\",
                  {{T::LessEqual, ""}, {T::NotEqual, ""}, {T::Less, ""},     {T::GreaterEqual, ""}, {T::Greater, ""},
                   {T::Colon, ""},     {T::Becomes, ""},  {T::Equal, ""},    {T::Period, ""},       {T::Comma, ""},
                   {T::LParen, ""},    {T::RParen, ""},   {T::Plus, ""},     {T::Minus, ""},        {T::Times, ""},
                   {T::Slash, ""},     {T::LBracket, ""}, {T::RBracket, ""}, {T::Semicolon, ""},    {T::Backslash, ""}}},
        TokenCase{"a } b", {{T::Ident, "A"}, {T::RBracket, ""}, {T::Ident, "B"}}},
        TokenCase{"@ p", {{T::Ident, "P"}}},
        TokenCase{"x{c}(*d*)y", {{T::Ident, "X"}, {T::Ident, "Y"}}},
        TokenCase{"{}(**)z", {{T::Ident, "Z"}}},
        TokenCase{"a\n\n\tb  ", {{T::Ident, "A"}, {T::Ident, "B"}}},
        TokenCase{"Abcdefghij_klmnopqrstuvwxyz", {{T::Ident, "ABCDEFGHIJ_KLMNOPQRSTUVWXYZ"}}},
        TokenCase{"Seventy_characters_long_identifier_kept_to_sixty_three_characters_only",
                  {{T::Ident, "SEVENTY_CHARACTERS_LONG_IDENTIFIER_KEPT_TO_SIXTY_THREE_CHARACTE"}}}));

// Sources that end inside something still open end the scan with the tokens read so far.
INSTANTIATE_TEST_SUITE_P(TruncatedText, TokenForms,
                         ::testing::Values(TokenCase{"x 'abc", {{T::Ident, "X"}, {T::Strng, "'abc'"}}},
                                           TokenCase{"x { comment", {{T::Ident, "X"}}},
                                           TokenCase{"x (* comment\n more", {{T::Ident, "X"}}},
                                           TokenCase{"x {# old automatic", {{T::Ident, "X"}}},
                                           TokenCase{"x {$U name", {{T::Ident, "X"}}},
                                           TokenCase{"x {$R+", {{T::Ident, "X"}}},
                                           TokenCase{"x @", {{T::Ident, "X"}}},
                                           TokenCase{"x #", {{T::Ident, "X"}, {T::Char, "#"}}}));

using TokenScannerTest = ScanFixture;

// ReservedWord is the word's number, or 0 for identifiers and symbols. The chosen case form
// reaches both the token text and the listing; Forml raises the letter after an underscore as
// well, giving My_Var.
TEST_F(TokenScannerTest, ReservedWordsAreNumberedAndCasedInTheListing) {
    scan.Params.reserveWordCase = CaseMode::Lower;
    scan.Params.identifierCase = CaseMode::Forml;
    Start("BEGIN my_var := Begin; END.");
    std::vector<std::pair<std::uint8_t, std::string>> seen;
    for (NextToken(scan); scan.tok.TokenKind != Token::None; NextToken(scan))
        seen.emplace_back(scan.tok.ReservedWord, scan.tok.TokenText.str());
    // Stepping with NextToken leaves the only line pending, and Listing() would be empty without
    // this flush.
    FlushLine(scan);
    std::vector<std::pair<std::uint8_t, std::string>> want = {{4, "begin"}, {0, "My_Var"}, {0, ""}, {4, "begin"},
                                                              {0, ""},      {13, "end"},   {0, ""}};
    EXPECT_EQ(seen, want);
    EXPECT_EQ(Listing(), "begin My_Var := begin; end.");
}

// The listing holds the source as written, so the doubled quote that the token text folds is still
// double here. Listing() joins the lines with "|".
TEST_F(TokenScannerTest, ListingKeepsEveryCharacterOfTheLine) {
    ScanAll("  x := 'a''b' + $1F; { note }\n\tIF y THEN z(1.5E3)");
    EXPECT_EQ(Listing(), "  x := 'a''b' + $1F; { note }|\tIF y THEN z(1.5E3)");
}

// Identifiers are significant to 63 characters; the listing shows every character of one
// in its case form, however long.
TEST_F(TokenScannerTest, LongIdentifiersAreListedWhole) {
    // 24 characters and 46 more make 70, seven past the significant length, so a listing built
    // from the cut name would come out short.
    const std::string seventy = "Initialize_String_Table_" + std::string(46, 'x');
    struct Case {
        CaseMode mode;
        std::string source, listed;
    };
    const Case cases[] = {
        {CaseMode::AsIs, "abcdefghijklmnopqrstuvwxyz;", "abcdefghijklmnopqrstuvwxyz;"},
        {CaseMode::Upper, "Initialize_String_Table:=1", "INITIALIZE_STRING_TABLE:=1"},
        {CaseMode::Forml, "initialize_string_table", "Initialize_String_Table"},
        {CaseMode::Lower, seventy + ";", "initialize_string_table_" + std::string(46, 'x') + ";"},
        {CaseMode::Upper, "(" + seventy + ")", "(INITIALIZE_STRING_TABLE_" + std::string(46, 'X') + ")"},
    };
    for (const Case& c : cases) {
        // Set before the scan, because words take their case form as they are read; ScanAll leaves
        // Params alone but starts a new listing.
        scan.Params.identifierCase = c.mode;
        ScanAll(c.source);
        EXPECT_EQ(Listing(), c.listed) << c.source;
    }
}

TEST_F(TokenScannerTest, CaretIsPointerGivesThePointerToken) {
    Start("p ^Integer");
    NextToken(scan);
    // Must be set before the caret is read: without it "^" and a following letter form a control
    // character literal, as "^M" does in the literal cases.
    scan.tok.CaretIsPointer = true;
    NextToken(scan);
    EXPECT_EQ(scan.tok.TokenKind, Token::Caret);
    scan.tok.CaretIsPointer = false;
    NextToken(scan);
    EXPECT_EQ(scan.tok.IdentKey, "INTEGER");
}

// A source line holds at most 132 characters, so the longest literals run over a line end.
TEST_F(TokenScannerTest, StringOf131CharactersIsAcceptedAnd132IsError4) {
    // The token text has room for 132 characters: the opening quote, 100 a's and 31 b's fill it
    // exactly. The line end inside the literal adds nothing.
    const std::string ok = "'" + std::string(100, 'a') + "\n" + std::string(31, 'b') + "'";
    auto tokens = ScanAll(ok);
    ASSERT_EQ(tokens.size(), 1u);
    EXPECT_EQ(tokens[0].kind, Token::Strng);
    ASSERT_EQ(tokens[0].text.size(), 132u);  // the closing quote does not fit
    EXPECT_EQ(tokens[0].text.substr(128), "bbbb");
    EXPECT_EQ(ListedError(), 0);

    // With one b more, the 32nd b would be character 133 of the text, so the scan aborts there,
    // before the closing quote is reached.
    Start("'" + std::string(100, 'a') + "\n" + std::string(32, 'b') + "'");
    EXPECT_THROW(NextToken(scan), ScanAbort);
    EXPECT_EQ(ListedError(), 4);
    // The line is quoted up to the character that found the string full.
    EXPECT_EQ(listed.at(listed.size() - 2), "\"" + std::string(32, 'b') + "\"");
}

TEST_F(TokenScannerTest, UnterminatedStringRunsIntoTheNextLinesUntilError4) {
    // The first two calls take "s" and ":=". The third stores 'abc as four characters, has room
    // for 128 x's and fails on the next one.
    Start("s := 'abc\n" + std::string(140, 'x'));
    NextToken(scan);
    NextToken(scan);
    EXPECT_THROW(NextToken(scan), ScanAbort);
    EXPECT_EQ(ListedError(), 4);
}

TEST_F(TokenScannerTest, CharacterThatStartsNoTokenIsError5) {
    for (const char* src : {"a & b", "a ! b", "a ? b", "a \f b", "a \"b\""}) {
        // Emptied for each source, so that the fixed indexes below count from the start of this
        // report.
        listed.clear();
        Start(src);
        // Reads the valid "a"; the bad character sits at index 2 of each source and is met by the
        // next call.
        NextToken(scan);
        EXPECT_THROW(NextToken(scan), ScanAbort) << src;
        ASSERT_GE(listed.size(), 7u) << src;
        std::string expected = std::string("5:\"") + src[2] + "\" is an unknown symbol.";
        EXPECT_EQ(listed[1], expected);
        // The location block quotes the line up to the character, the caret under it.
        EXPECT_EQ(listed[5], std::string("\"a ") + src[2] + "\"");
        // The quoted line starts with a quote mark, which moves source index 2 to position 3;
        // hence three blanks before the caret. The error number follows it.
        EXPECT_EQ(listed[6], "   ^5");
        EXPECT_TRUE(scan.run.errorsSeen);
    }
}

TEST_F(TokenScannerTest, ErrorMessageAppearsInTheStatusWindow) {
    Start("a ! b");
    NextToken(scan);
    EXPECT_THROW(NextToken(scan), ScanAbort);
    // Column 3, row 16 of the window at screen column 5, row 4.
    const std::string message = "  Error 5:\"!\" is an unknown symbol.";
    // Window and cell positions both count from 1, so the column is 5 + 3 - 1 = 7 and the row 4 +
    // 16 - 1 = 19.
    EXPECT_EQ(ScreenText(scan.con, 7, 19, static_cast<int>(message.size())), message);
    EXPECT_EQ(scan.con.BeepCount, 1);
}

TEST_F(TokenScannerTest, PlaceholderAtLineEndAndEndOfText) {
    Start("ab\ncd");
    NextToken(scan);
    // After a word, CurChar is its last character and NextChar looks one ahead. At a line end the
    // lookahead is the placeholder and not the "c" of the next line, which keeps "ab" and "cd"
    // apart.
    EXPECT_EQ(scan.tok.CurChar, 'b');
    EXPECT_EQ(scan.tok.NextChar, NoChar);
    NextToken(scan);
    EXPECT_EQ(scan.tok.IdentKey, "CD");
    NextToken(scan);
    EXPECT_EQ(scan.tok.TokenKind, Token::None);
    EXPECT_TRUE(scan.tok.AtEndOfText);
    EXPECT_EQ(scan.tok.CurChar, NoChar);
    EXPECT_EQ(scan.tok.NextChar, NoChar);
    // Calls past the end are harmless to the state: they keep giving None, so a caller may ask
    // again.
    NextToken(scan);
    NextToken(scan);
    EXPECT_EQ(scan.tok.TokenKind, Token::None);
    // The last line stays in the listing line for the run to flush.
    EXPECT_EQ(Listing(), "ab");
    EXPECT_EQ(ListingLineText(scan), "cd");
}

TEST_F(TokenScannerTest, EmptyTextGivesNoToken) {
    EXPECT_TRUE(ScanAll("").empty());
    // Two empty lines and one of three blanks are listed; the final line end does not open a
    // fourth line.
    EXPECT_TRUE(ScanAll("\n\n   \n").empty());
    EXPECT_EQ(Listing(), "||   ");
}

// A position is a pair of main line number and routine line number. The second stays 0 here, as
// the routine line is only asked for in the next test.
TEST_F(TokenScannerTest, PositionsCarryTheMainLineNumber) {
    Start("a\n\n  b {$R+}");
    NextToken(scan);
    EXPECT_EQ(scan.tok.CurrentPosition, (SourcePosition{1, 0}));
    NextToken(scan);
    EXPECT_EQ(scan.tok.CurrentPosition, (SourcePosition{3, 0}));
    EXPECT_EQ(scan.listing.MainLineNumber, 3);
}

TEST_F(TokenScannerTest, ProceduralLineNumbersGiveTheRoutineLine) {
    scan.Params.lineNumbers = LineNumberMode::Procedural;
    Start("a\nb\nc");
    // Seeds the routine line counter before the first token. "a" still gets 7 and "b" gets 8, so
    // the counter moves on with each new line and not on the first read.
    scan.listing.LevelLineNumber[1] = 7;
    NextToken(scan);
    EXPECT_EQ(scan.tok.CurrentPosition, (SourcePosition{1, 7}));
    NextToken(scan);
    EXPECT_EQ(scan.tok.CurrentPosition, (SourcePosition{2, 8}));
}

// A switch letter acts on a symbol whose key is "^" and the letter. "+" makes it active and
// records an Assigned reference, "-" makes it inactive and records ForControl. One comment may
// hold several switches, parted by commas.
TEST_F(TokenScannerTest, SwitchDirectivesSetSymbolsAndRecordReferences) {
    Start("{$R+,I-} x {$F+}");
    NextToken(scan);
    EXPECT_EQ(scan.tok.IdentKey, "X");

    for (auto [key, on, mode] : {std::tuple{"^R", true, RefMode::Assigned}, std::tuple{"^I", false, RefMode::ForControl}}) {
        // FindIdent takes its key from the current token, so the token is overwritten by hand; the
        // next NextToken replaces it.
        scan.tok.IdentKey = key;
        scan.tok.TokenKind = Token::Ident;
        IdentEntry* e = FindIdent(scan, false);
        ASSERT_NE(e, nullptr) << key;
        EXPECT_EQ(e->active, on) << key;
        ASSERT_NE(e->refs, nullptr) << key;
        EXPECT_EQ(FirstRefBlock(*e)->count, 2) << key;
        EXPECT_EQ(FirstRefBlock(*e)->mode[0], mode) << key;
        EXPECT_EQ(FirstRefBlock(*e)->position[0], (SourcePosition{1, 0})) << key;
    }
    // The $F+ comment stands after "x" and is only read on the way to the next token, so the flag
    // is still off here.
    EXPECT_FALSE(scan.tok.farCalls);
    NextToken(scan);
    EXPECT_TRUE(scan.tok.farCalls);
    // Recording the switches used other reference modes; afterwards the mode must be Use again, or
    // the next identifier would be recorded wrongly.
    EXPECT_EQ(scan.parse.refMode, RefMode::Use);
    EXPECT_EQ(Listing(), "");
    EXPECT_EQ(ListingLineText(scan), "{$R+,I-} x {$F+}");
}

TEST_F(TokenScannerTest, SwitchLetterWithoutSymbolCreatesAnUndeclaredEntry) {
    // The "(*" form carries directives just as "{" does. No symbol is known for this letter, so
    // the entry is made on the spot with class Undefnd and still takes the switch state.
    ScanAll("(*$A+*) y");
    scan.tok.IdentKey = "^A";
    scan.tok.TokenKind = Token::Ident;
    IdentEntry* e = FindIdent(scan, false);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->identClass, IdentClass::Undefnd);
    EXPECT_TRUE(e->active);
}

TEST_F(TokenScannerTest, UnitFileNameDirectiveFillsTheSlot) {
    auto tokens = ScanAll("uses {$U my.tpu} Crt;");
    // The name is stored in upper case and outlasts the tokens read after it; the directive itself
    // adds none to the three.
    EXPECT_EQ(scan.tok.UnitFileName, "MY.TPU");
    EXPECT_EQ(tokens.size(), 3u);
}

TEST_F(TokenScannerTest, OtherDirectivesAreOrdinaryComments) {
    auto tokens = ScanAll("{$DEFINE X} a {$I inc.pas} (*$IFDEF X*) b {$M 1024}");
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_EQ(tokens[1].text, "B");
}

TEST_F(TokenScannerTest, OldAutomaticCommentIsDroppedWhenAutoCommentingIsOn) {
    // Auto commenting is left at the fixture's setting, which is on. Only the comment goes; the
    // blank before it stays, giving "END ;".
    ScanAll("END {# PROCEDURE Old #};");
    EXPECT_EQ(Listing(), "END ;");
}

TEST_F(TokenScannerTest, OldAutomaticCommentIsKeptWhenAutoCommentingIsOff) {
    scan.Params.autoCommenting = OnOff::Off;
    auto tokens = ScanAll("END {# PROCEDURE Old #};");
    EXPECT_EQ(Listing(), "END {# PROCEDURE Old #};");
    EXPECT_EQ(tokens.size(), 2u);
}

// The two case modes style different parts of the generated comment: reserved the word for the
// routine's kind, ident the routine's name.
struct AutoCommentCase {
    const char* source;
    CaseMode reserved, ident;
    const char* listing;
};

class AutoComment : public ScanFixture, public ::testing::WithParamInterface<AutoCommentCase> {};

// The END of procedure Draw's body, with the parser's request set after it was read.
TEST_P(AutoComment, NamesTheRoutineAfterItsEnd) {
    const AutoCommentCase& c = GetParam();
    scan.Params.reserveWordCase = c.reserved;
    scan.Params.identifierCase = c.ident;
    Start(c.source);
    IdentEntry draw{};
    draw.name = "DRAW";
    // The name is the upper-case key; the spelling is what the AsIs form lists.
    SetSpelling(draw, "Draw");
    draw.identClass = IdentClass::Procedr;
    scan.parse.LexicalLevel = 2;
    // With no structure text pending, the comment describes the owner of the current lexical
    // level, so the index must match LexicalLevel.
    scan.parse.ScopeOwner[2] = &draw;
    NextToken(scan);
    ASSERT_EQ(scan.tok.ReservedWord, Rw::End);
    // Set between END and the semicolon: the next NextToken writes the comment ahead of the token
    // it reads, then clears the request so that it is written once.
    scan.parse.AutoCommentRequest = true;
    NextToken(scan);
    EXPECT_EQ(scan.tok.TokenKind, Token::Semicolon);
    EXPECT_FALSE(scan.parse.AutoCommentRequest);
    FlushLine(scan);
    EXPECT_EQ(Listing(), c.listing);
}

// The comment follows END after exactly one blank and touches the semicolon, whether or not the
// source had a blank there. In the last case the old FUNCTION comment is dropped and the new one
// takes its place.
INSTANTIATE_TEST_SUITE_P(
    Cases, AutoComment,
    ::testing::Values(AutoCommentCase{"end;", CaseMode::Upper, CaseMode::AsIs, "END {# PROCEDURE Draw #};"},
                      AutoCommentCase{"end ;", CaseMode::Lower, CaseMode::Upper, "end {# procedure DRAW #};"},
                      AutoCommentCase{"END;", CaseMode::Forml, CaseMode::Lower, "End {# Procedure draw #};"},
                      AutoCommentCase{"End {# FUNCTION Old #};", CaseMode::AsIs, CaseMode::AsIs,
                                      "End {# PROCEDURE Draw #};"}));

TEST_F(TokenScannerTest, AutoCommentWritesThePendingStructureSlots) {
    Start("end;");
    // Slots from the depth upward are written, the highest first: slot 4, then slot 2, with unused
    // slot 3 leaving no gap. They are emptied afterwards, so a later END does not repeat them.
    scan.parse.AutoCommentDepth = 2;
    scan.parse.AutoCommentText[2] = "IF x THEN";
    scan.parse.AutoCommentText[4] = "CASE c";
    NextToken(scan);
    scan.parse.AutoCommentRequest = true;
    NextToken(scan);
    FlushLine(scan);
    EXPECT_EQ(Listing(), "END {# CASE c IF x THEN #};");
    EXPECT_TRUE(scan.parse.AutoCommentText[2].empty());
    EXPECT_TRUE(scan.parse.AutoCommentText[4].empty());
}

TEST_F(TokenScannerTest, NoAutoCommentWithoutOwnerOrSlot) {
    Start("end; end;");
    NextToken(scan);
    scan.parse.AutoCommentRequest = true;  // depth 0, no scope owner
    NextToken(scan);
    // Takes the second "end", so that the next request again falls between an END and its
    // semicolon.
    NextToken(scan);
    scan.parse.AutoCommentDepth = 3;       // an empty slot
    scan.parse.AutoCommentRequest = true;
    NextToken(scan);
    FlushLine(scan);
    EXPECT_EQ(Listing(), "END; END;");
}

TEST_F(TokenScannerTest, ActiveColumnEndsTheSourceLine) {
    scan.Params.activeProcedures = OnOff::On;
    scan.Params.activeColumn = 20;
    // "a := b;" and 13 blanks fill the 20 columns, so "c" in column 21 and all after it is neither
    // scanned nor listed. The "{" out there opens no comment, and "next" is found.
    auto tokens = ScanAll("a := b;             c := d; { beyond }\nnext");
    std::vector<ScannedToken> want = {{T::Ident, "A"}, {T::Becomes, ""}, {T::Ident, "B"}, {T::Semicolon, ""},
                                      {T::Ident, "NEXT"}};
    EXPECT_EQ(tokens, want);
    EXPECT_EQ(Listing(), "a := b;             |next");
}

TEST_F(TokenScannerTest, ActiveColumnCutsAWordAtTheBoundary) {
    scan.Params.activeProcedures = OnOff::On;
    scan.Params.activeColumn = 20;
    // 18 blanks leave two columns, enough for "ab" only.
    auto tokens = ScanAll("                  abcdef");
    ASSERT_EQ(tokens.size(), 1u);
    EXPECT_EQ(tokens[0].text, "AB");
}

TEST_F(TokenScannerTest, CharacterCountsFollowCodeAnalysis) {
    ScanAll("ab {cd}");
    EXPECT_EQ(scan.tok.programChars, 8u);  // seven characters and the end of the text
    EXPECT_EQ(scan.tok.commentChars, 3u);  // "c", "d" and "}" are read inside the comment

    // The counters start again with each scan, so the zeros show that nothing was counted, not
    // that 8 and 3 were left over.
    scan.Params.codeAnalysis = OnOff::Off;
    ScanAll("ab {cd}");
    EXPECT_EQ(scan.tok.programChars, 0u);
    EXPECT_EQ(scan.tok.commentChars, 0u);
}

// Runs of blanks and comment text, within a line and across line ends: every character
// is listed as it stands and counted once, and the tokens after them are found.
struct RunCase {
    const char* source;
    std::vector<ScannedToken> tokens;
    // Counts every character on the lines and one for the end of the text; line ends add nothing.
    // For "a", four blanks, a line end, four blanks and "b" that is 5 + 5 + 1 = 11.
    std::uint32_t programChars;
    std::uint32_t commentChars;
};

class BlankAndCommentRuns : public ScanFixture, public ::testing::WithParamInterface<RunCase> {};

TEST_P(BlankAndCommentRuns, AreListedAndCountedCharacterByCharacter) {
    const RunCase& c = GetParam();
    EXPECT_EQ(ScanAll(c.source), c.tokens) << c.source;
    std::string lines = c.source;
    // Listing() shows line breaks as "|", so the source is put in the same form before comparing.
    for (char& ch : lines)
        if (ch == '\n') ch = '|';
    EXPECT_EQ(Listing(), lines);
    EXPECT_EQ(scan.tok.programChars, c.programChars) << c.source;
    EXPECT_EQ(scan.tok.commentChars, c.commentChars) << c.source;
}

// Of a "(*" only the "(" is read outside the comment. "(* a * b ) *)" has 13 characters, so 12
// count as comment.
INSTANTIATE_TEST_SUITE_P(
    Runs, BlankAndCommentRuns,
    ::testing::Values(
        RunCase{"a \t  b", {{T::Ident, "A"}, {T::Ident, "B"}}, 7, 0},
        RunCase{"a    \n    b", {{T::Ident, "A"}, {T::Ident, "B"}}, 11, 0},
        // Inside a comment: "{" is read before the comment begins; the rest, "}" too, inside it.
        RunCase{"x {one two}y", {{T::Ident, "X"}, {T::Ident, "Y"}}, 13, 8},
        RunCase{"x { a\n  b } y", {{T::Ident, "X"}, {T::Ident, "Y"}}, 13, 7},
        RunCase{"x (* a * b ) *) y", {{T::Ident, "X"}, {T::Ident, "Y"}}, 18, 12},
        RunCase{"x (* a\n*)y", {{T::Ident, "X"}, {T::Ident, "Y"}}, 10, 5},
        RunCase{"x {}{\n}(**)y", {{T::Ident, "X"}, {T::Ident, "Y"}}, 12, 5},
        // A closer at a line end; "*" and ")" on two lines close nothing.
        RunCase{"x { a }\ny", {{T::Ident, "X"}, {T::Ident, "Y"}}, 9, 4},
        RunCase{"x (* a *\n) *)y", {{T::Ident, "X"}, {T::Ident, "Y"}}, 14, 9},
        // String bodies and digits are runs too.
        RunCase{"s:='a  b'+12345", {{T::Ident, "S"}, {T::Becomes, ""}, {T::Strng, "'a  b'"}, {T::Plus, ""},
                                    {T::Intgr, "12345"}}, 16, 0},
        RunCase{"'ab\ncd'", {{T::Strng, "'abcd'"}}, 7, 0}));

// A line is read to its 4096th character: a word, a blank run, a comment or a string that
// goes on past it ends there, the rest of the line neither scanned nor listed.
TEST_F(TokenScannerTest, RunsEndWhereTheLineIsCut) {
    // Leaves four columns before the cut: "abcdefgh" keeps "abcd". In " {ab}x" the four are the
    // blank, "{", "a" and "b", so the closer is lost and the comment runs on to the "}" of the
    // next line. The string case loses its closing quote the same way.
    const std::string blanks(MaxSourceLine - 4, ' ');
    struct Case {
        std::string source;
        std::vector<ScannedToken> tokens;
        std::string listed;
    };
    // Placed to end exactly at the cut: all 70 letters are listed, the token keeps 63, and the "x"
    // behind them is gone.
    const std::string word = std::string(70, 'w');
    const Case cases[] = {
        {blanks + "abcdefgh\nz", {{T::Ident, "ABCD"}, {T::Ident, "Z"}}, blanks + "abcd|z"},
        {std::string(MaxSourceLine - 70, ' ') + word + "x\nz",
         {{T::Ident, std::string(63, 'W')}, {T::Ident, "Z"}}, std::string(MaxSourceLine - 70, ' ') + word + "|z"},
        {std::string(MaxSourceLine + 9, ' ') + "\nz", {{T::Ident, "Z"}}, std::string(MaxSourceLine, ' ') + "|z"},
        {blanks + " {ab}x\nc} y", {{T::Ident, "Y"}}, blanks + " {ab|c} y"},
        {blanks + " 'ab'\nc' y", {{T::Strng, "'abc'"}, {T::Ident, "Y"}}, blanks + " 'ab|c' y"},
    };
    for (const Case& c : cases) {
        // Prints the size on failure, as the sources are thousands of characters long.
        EXPECT_EQ(ScanAll(c.source), c.tokens) << c.source.size();
        EXPECT_EQ(Listing(), c.listed) << c.source.size();
    }
}

TEST_F(TokenScannerTest, ErrorTextsNameTheExpectedTokenOrWord) {
    Start("x");
    // The last argument fills the quoted part of the message: a token kind for Expected, a
    // reserved word number for ExpectedWord. Error 21 has no such part and goes without.
    EXPECT_EQ(SourceErrorText(scan, Err::Expected, static_cast<int>(Token::Semicolon)), "  Error 13:\";\" expected.");
    EXPECT_EQ(SourceErrorText(scan, Err::ExpectedWord, Rw::Begin), "  Error 14:\"BEGIN\" expected.");
    EXPECT_EQ(SourceErrorText(scan, 21), "  Error 21:Identifier already declared.");
}

TEST_F(TokenScannerTest, XrefFileErrorsLetTheScanGoOn) {
    Start("x");
    // Unlike the scan errors above, these four return to the caller: they mark the run as having
    // errors but add no report to the listing.
    for (int n : {26, 27, 28, 29}) EXPECT_NO_THROW(ReportSourceError(scan, n));
    EXPECT_TRUE(scan.run.errorsSeen);
    EXPECT_TRUE(listed.empty());
}

// The stop prompt: a key pressed during the scan asks whether to stop.
class StopPrompt : public ScanFixture {
protected:
    StopPrompt() : ScanFixture("xN") {}
};

TEST_F(StopPrompt, AnswerNGoesOnAndBlanksThePrompt) {
    Start("a b");
    NextToken(scan);  // reads "x" (ignored) and "N"
    EXPECT_EQ(scan.tok.IdentKey, "A");
    // Once answered, the 38 cells of the prompt must be blank again, or it would stay on the
    // screen while the scan goes on.
    EXPECT_EQ(ScreenText(scan.con, 7, 18, 38), std::string(38, ' '));
    NextToken(scan);
    EXPECT_EQ(scan.tok.IdentKey, "B");
}

class StopPromptYes : public ScanFixture {
protected:
    // One key is enough: the key that interrupts the scan is itself taken as the answer.
    StopPromptYes() : ScanFixture("y") {}
};

TEST_F(StopPromptYes, AnswerYIsError8WithoutLocation) {
    Start("a b");
    EXPECT_THROW(NextToken(scan), ScanAbort);
    // Only heading and message; an abort by the user has no source position to quote.
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0], "Error in source:");
    EXPECT_EQ(listed[1], "8:User aborted parsing process.");
}

// Whether the tokens poll at all: a console with a display, or keys that polls see, is
// polled; a batch run's console (no display, keys held back for the prompts) is not.
TEST(StopPoll, OnlyAConsoleThatCanAnswerIsPolled) {
    struct Case {
        bool display, pollSeesKeys, polled;
    };
    for (const Case c : {Case{true, true, true}, Case{true, false, true}, Case{false, true, true},
                         Case{false, false, false}}) {
        HeadlessConsole console("y", 'Y', c.pollSeesKeys);
        // Must come before ResetTokenScanner, which settles pollStop from the console as it is
        // then. Either a display or visible keys is enough for polling; only the case with neither
        // turns it off.
        if (!c.display) console.con.display = nullptr;
        ScanSession scan(console.con);
        ResetTokenScanner(scan);
        EXPECT_EQ(scan.tok.pollStop, c.polled) << c.display << c.pollSeesKeys;
        EXPECT_EQ(PollsMatter(console.con), c.polled) << c.display << c.pollSeesKeys;
    }
}

}  // namespace
}  // namespace kaldo::test
