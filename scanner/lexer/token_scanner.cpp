#include "scanner/lexer/token_scanner.h"

#include <array>
#include <string>

#include "scanner/core/error_report.h"
#include "scanner/core/scan.h"
#include "scanner/core/source_errors.h"
#include "scanner/core/status_window.h"
#include "scanner/lexer/case_word.h"
#include "scanner/lexer/conditionals.h"
#include "scanner/lexer/include_files.h"
#include "scanner/lexer/listing_line.h"
#include "scanner/lexer/parser_scope.h"
#include "scanner/lexer/later_dialect.h"
#include "scanner/symbols/ident_table.h"
#include "scanner/symbols/reserved_words.h"
#include "scanner/lexer/scan_idents.h"

namespace kaldo {

namespace {

// --- Character classes ------------------------------------------------------------------

enum CharClassBits : std::uint8_t { Blank = 1, IdentStart = 2, Digit = 4, HexDigit = 8, Switch = 16 };

constexpr std::array<std::uint8_t, 256> MakeCharClasses() {
    std::array<std::uint8_t, 256> t{};
    t[' '] = t['\t'] = Blank;
    t['\r'] = Blank;  // a carriage return the reader leaves in a line (the text's last one)
    for (int c = 'A'; c <= 'Z'; ++c) t[c] |= IdentStart;
    for (int c = 'a'; c <= 'z'; ++c) t[c] |= IdentStart;
    t['_'] |= IdentStart;
    for (int c = '0'; c <= '9'; ++c) t[c] |= Digit | HexDigit;
    for (int c = 'A'; c <= 'F'; ++c) t[c] |= HexDigit;
    for (char c : std::string_view("ABDEFIKLNORSTV")) t[static_cast<unsigned char>(c)] |= Switch;
    return t;
}
constexpr auto CharClass = MakeCharClasses();

constexpr bool Is(char c, std::uint8_t bits) { return (CharClass[static_cast<unsigned char>(c)] & bits) != 0; }
constexpr bool IsBlank(char c) { return Is(c, Blank); }
constexpr bool IsStarter(char c) { return Is(c, IdentStart); }
constexpr bool IsIdentChar(char c) { return Is(c, IdentStart | Digit); }
constexpr bool IsDigit(char c) { return Is(c, Digit); }
constexpr char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr bool IsHex(char c) { return Is(Upper(c), HexDigit); }

static_assert(IsStarter('_') && !IsStarter('0') && IsIdentChar('9') && IsHex('f') && !IsHex('g'));

// The characters of a literal that its token text keeps.
constexpr std::size_t LiteralTextLength = 20;

constexpr std::string_view StopPrompt = "Do you wish to stop scanning? <Y,N>: ";
constexpr std::size_t StopPromptBlank = 38;  // columns blanked after the answer

// --- Lines -----------------------------------------------------------------------------

// The part of the line read as source: all of it, or up to the active column.
std::uint16_t ActiveEnd(const Scan& scan, std::size_t length) {
    if (scan.Params.activeProcedures == OnOff::On && scan.Params.activeColumn < length)
        return scan.Params.activeColumn;
    return static_cast<std::uint16_t>(length);
}

// A new line begins: column 1, and the levels the listing shows for it.
void StartLine(Scan& scan) {
    TokenScanner& t = scan.tok;
    t.Column = 1;
    t.activeEnd = ActiveEnd(scan, t.LineBuffer.size());
    const ParserScope& p = scan.scope;
    scan.listing.LineLexicalLevel = static_cast<std::uint8_t>(LevelIndex(p));
    scan.listing.LineBlockLevel = static_cast<std::uint8_t>(p.BlockLevel < 0 ? 0 : p.BlockLevel > 255 ? 255 : p.BlockLevel);
}

// The character after NextChar on the line, or NoChar.
char PeekAfterNext(const TokenScanner& t) {
    return t.Column + 1u <= t.activeEnd ? t.LineBuffer[t.Column] : NoChar;
}

// The characters that the stand-ins in the line's [from, to) stand for, as they go into
// the listing line. Only lines of a UTF-8 text with characters that code page 437 lacks.
[[gnu::noinline, gnu::cold]] void NoteUnmappedSpan(Scan& scan, std::size_t from, std::size_t to) {
    const TokenScanner& t = scan.tok;
    for (std::size_t i = from; i < to; ++i)
        if (t.LineBuffer[i] == Unmapped) NoteUnmapped(scan, t.lineOriginals[i]);
}

[[gnu::always_inline]] inline void Fetch(Scan& scan) {
    TokenScanner& t = scan.tok;
    t.CurChar = t.LineBuffer[t.Column - 1];
    if (t.Column < t.activeEnd) t.NextChar = t.LineBuffer[t.Column];
    ++t.Column;
    // Identifier and reserved-word text reaches the listing as a whole, cased.
    if (t.TokenKind == Token::Ident || (t.TokenKind == Token::None && IsStarter(t.CurChar))) return;
    if (t.lineOriginals) [[unlikely]]
        NoteUnmappedSpan(scan, t.Column - 2u, t.Column - 1u);
    ListSourceText(scan.listing, t.LineBuffer.s + t.Column - 2u, 1);
}

// The next character lies on the line being read (of the main file or an include file),
// so that no line end has to be handled to fetch it.
inline bool OnLine(const TokenScanner& t) { return t.Column <= t.activeEnd && !t.AtEndOfText; }

// GetChar for the common case, inline in the loops that read many characters: the next
// character lies on the current line. Anything else goes through GetChar.
inline void StepChar(Scan& scan) {
    TokenScanner& t = scan.tok;
    if (!OnLine(t)) return GetChar(scan);
    t.NextChar = NoChar;
    Fetch(scan);
    if (scan.Params.codeAnalysis == OnOff::On) {
        ++t.programChars;
        if (t.TokenKind == Token::Comment) ++t.commentChars;
    }
}

// The scanner on the line's character `to - 1`, as after fetching it.
inline void MoveOnTo(TokenScanner& t, std::size_t to) {
    t.CurChar = t.LineBuffer[to - 1];
    t.NextChar = to < t.activeEnd ? t.LineBuffer[to] : NoChar;
    t.Column = static_cast<std::uint16_t>(to + 1);
}

// StepChar for each character of the line's [from, to), in one step; the characters of
// [from, listed) reach the listing line as they stand (one copy), the rest (a word's
// first character) with their token.
[[gnu::always_inline]] inline void TakeSpan(Scan& scan, std::size_t from, std::size_t listed, std::size_t to) {
    TokenScanner& t = scan.tok;
    if (t.lineOriginals) [[unlikely]]
        NoteUnmappedSpan(scan, from, listed);
    ListSourceText(scan.listing, t.LineBuffer.s + from, listed - from);
    if (scan.Params.codeAnalysis == OnOff::On) {
        const auto n = static_cast<std::uint32_t>(to - from);
        t.programChars += n;
        if (t.TokenKind == Token::Comment) t.commentChars += n;
    }
    MoveOnTo(t, to);
}
[[gnu::always_inline]] inline void TakeSpan(Scan& scan, std::size_t from, std::size_t to) {
    TakeSpan(scan, from, to, to);
}

// Between tokens: moves onto the next character that is not a blank, the token's first;
// the blanks before it on a line are taken as one span.
inline void SkipBlanks(Scan& scan) {
    TokenScanner& t = scan.tok;
    for (;;) {
        if (OnLine(t)) {
            const char* const line = t.LineBuffer.s;
            const std::size_t from = t.Column - 1u;  // NextChar's place
            std::size_t to = from;
            while (to < t.activeEnd && IsBlank(line[to])) ++to;
            if (to < t.activeEnd) {
                // The blanks and the token's first character (a word's goes into the
                // listing with the word).
                TakeSpan(scan, from, IsStarter(line[to]) ? to : to + 1, to + 1);
                return;
            }
            TakeSpan(scan, from, to);  // blanks to the line's end
        }
        GetChar(scan);
        if (!IsBlank(t.CurChar)) return;
    }
}

// Inside a comment: the line's characters up to and including the next `stop`, or to the
// line's end.
inline void TakeCommentText(Scan& scan, char stop) {
    TokenScanner& t = scan.tok;
    if (!OnLine(t) || t.TokenKind != Token::Comment) return;
    const std::size_t from = t.Column - 1u;  // NextChar's place
    const std::string_view rest = t.LineBuffer.view().substr(from, t.activeEnd - from);
    const std::size_t at = rest.find(stop);
    TakeSpan(scan, from, at == std::string_view::npos ? t.activeEnd : from + at + 1);
}

// Inside a quoted string, after CurChar (which is kept): the line's characters up to the
// next quote, kept as far as the value has room (the character that finds it full is
// fetched singly and reported).
inline void TakeStringText(Scan& scan) {
    TokenScanner& t = scan.tok;
    if (!OnLine(t)) return;
    const std::size_t from = t.Column - 1u;  // NextChar's place
    const std::string_view rest = t.LineBuffer.view().substr(from, t.activeEnd - from);
    const std::size_t room = t.StringValue.Capacity - t.StringValue.size();
    const std::size_t n = std::min(std::min(rest.find('\''), rest.size()), room);
    if (n == 0) return;
    t.StringValue.append(rest.substr(0, n));
    TakeSpan(scan, from, from + n);
}

// --- The stop prompt --------------------------------------------------------------------

void PollStop(Scan& scan) {
    if (!scan.tok.pollStop || !KeyPressed(scan.con)) return;
    const char key = AskQuestion(scan, StopPrompt, "YN", StopPromptBlank);
    if (key == 'Y') ReportSourceError(scan, Err::UserAbort);
}

// --- Automatic comments -----------------------------------------------------------------

std::string_view KindWord(IdentClass c) {
    switch (c) {
        case IdentClass::Procedr:
        case IdentClass::MthdPrc:
            return ReservedWordText(Rw::Procedure);
        case IdentClass::Functn:
        case IdentClass::MthdFnc:
            return ReservedWordText(Rw::Function);
        case IdentClass::Cnstrct:
            return ReservedWordText(Rw::Constructor);
        case IdentClass::Destrct:
            return ReservedWordText(Rw::Destructor);
        case IdentClass::Unit:
            return ReservedWordText(Rw::Unit);
        case IdentClass::Program:
            return ReservedWordText(Rw::Program);
        default:
            return {};
    }
}

// After an END: names the routine that ends, or the structures whose slots are filled;
// an automatic comment from an earlier listing is replaced.
void InsertAutoComment(Scan& scan) {
    TokenScanner& t = scan.tok;
    ParserScope& p = scan.scope;
    const int depth = p.AutoCommentDepth;
    const IdentEntry* owner = p.ScopeOwner[LevelIndex(p)];
    const bool due = depth == 0 ? owner != nullptr
                                : depth > 0 && depth < AutoCommentSlots && !p.AutoCommentText[depth].empty();
    if (!due) return;

    // The blank before the comment.
    if (t.NextChar == ' ') {
        GetChar(scan);
        if (t.NextChar == '{' && PeekAfterNext(t) == '#') GetChar(scan);
    } else {
        AppendListingChar(scan, ' ');
    }
    // An old automatic comment: its text goes, its brackets stay.
    if (t.CurChar == '{' && t.NextChar == '#') {
        GetChar(scan);
        t.TokenKind = Token::Ident;
        while (!t.AtEndOfText && !(t.CurChar == '#' && t.NextChar == '}')) GetChar(scan);
        GetChar(scan);
        t.TokenKind = Token::None;
        AppendListingChar(scan, ' ');
    } else {
        AppendListing(scan, "{# ");
    }
    if (depth == 0) {
        // The routine, program or unit of this level.
        AppendListing(scan, CaseWord(scan, KindWord(owner->identClass), true).view());
        AppendListingChar(scan, ' ');
        AppendListing(scan, CaseWord(scan, Spelling(*owner).view(), false)
                                .view());
        AppendListingChar(scan, ' ');
    } else {
        // The structures closed by this END, outermost last.
        for (int k = AutoCommentSlots - 1; k >= depth; --k) {
            if (p.AutoCommentText[k].empty()) continue;
            AppendListing(scan, p.AutoCommentText[k].view());
            AppendListingChar(scan, ' ');
            p.AutoCommentText[k].clear();
        }
    }
    AppendListing(scan, "#}");
}

// --- Directives -------------------------------------------------------------------------

// "U" and a space: the unit file name for the next name of a USES list.
void ReadUnitFileName(Scan& scan) {
    TokenScanner& t = scan.tok;
    GetChar(scan);
    while (t.CurChar == ' ') GetChar(scan);
    t.UnitFileName.clear();
    while (!t.AtEndOfText && t.CurChar != ' ' && t.CurChar != '*' && t.CurChar != '}') {
        t.UnitFileName.push_back(Upper(t.CurChar));
        GetChar(scan);
    }
}

// A comment whose first character is "$", with the scanner on the "$".
void Directive(Scan& scan) {
    TokenScanner& t = scan.tok;
    GetChar(scan);
    CapturePosition(scan);
    const char letter = Upper(t.CurChar);

    // Switches: letters with "+" or "-", separated by commas.
    if (Is(letter, Switch) && (t.NextChar == '+' || t.NextChar == '-')) {
        if (!ConditionalActive(scan)) return;
        do {
            const char sw = Upper(t.CurChar);
            const bool on = t.NextChar == '+';
            if (sw == 'F') t.farCalls = on;
            t.IdentKey.clear();
            t.IdentKey.push_back('^');
            t.IdentKey.push_back(sw);
            t.TokenKind = Token::Ident;
            const RefMode saved = scan.scope.refMode;
            scan.scope.refMode = on ? RefMode::Assigned : RefMode::ForControl;
            IdentEntry* e = ReferenceKey(scan);
            scan.scope.refMode = saved;
            e->active = on;
            t.TokenKind = Token::Comment;
            GetChar(scan);  // onto the sign
            if (t.NextChar == ',') {
                GetChar(scan);
                GetChar(scan);
            }
        } while (t.NextChar == '+' || t.NextChar == '-');
        return;
    }
    if (letter == 'I' && t.NextChar == ' ') return SetUpInclude(scan);
    if (letter == 'U' && t.NextChar == ' ') return ReadUnitFileName(scan);
    if (letter == 'D' || letter == 'E' || letter == 'I' || letter == 'U') HandleDirective(scan);
}

// --- Tokens -----------------------------------------------------------------------------

// The first character after the current word that is not a blank, as far as the line
// shows it (NextChar alone on a line of an include file).
char NextNonBlank(const TokenScanner& t) {
    if (!t.InMainFile || !IsBlank(t.NextChar)) return t.NextChar;
    for (std::size_t i = t.Column - 1u; i < t.activeEnd; ++i)
        if (!IsBlank(t.LineBuffer[i])) return t.LineBuffer[i];
    return NoChar;
}

// A later word where the parser's state shows that a 5.5 source could not have an
// identifier of that name (the rule is given with the words, in reserved_words.h).
std::uint8_t LaterWordHere(Scan& scan) {
    TokenScanner& t = scan.tok;
    const std::uint8_t w = LookupLaterWord(t.IdentKey.view());
    if (w == 0) return 0;
    const ParserScope& p = scan.scope;
    switch (w) {
    case Rw::Asm:
    case Rw::Inherited: {
        if (p.BlockLevel <= 0 && !(w == Rw::Asm && p.AsmBodyDue)) return 0;
        const IdentEntry* e = LookUpKey(scan);
        return e == nullptr || e->identClass == IdentClass::Undefnd ? w : 0;
    }
    case Rw::Private:
    case Rw::Public: {
        const bool componentStart = t.prevKind == static_cast<std::uint8_t>(Token::Semicolon) ||
                                    t.prevKind == static_cast<std::uint8_t>(Token::RParen) ||
                                    (t.prevKind == static_cast<std::uint8_t>(Token::Ident) && t.prevWord == Rw::Object);
        if (p.ObjectComponents <= 0 || !componentStart) return 0;
        const char after = NextNonBlank(t);
        return after == ':' || after == ',' ? 0 : w;
    }
    default:  // FAR, NEAR, EXPORT, ASSEMBLER
        return p.DirectivesDue ? w : 0;
    }
}

// Whether the directives after a routine heading may still go on after this token.
bool KeepsDirectivesDue(const TokenScanner& t) {
    if (t.TokenKind == Token::Semicolon) return true;
    if (t.TokenKind != Token::Ident) return false;
    const std::uint8_t w = t.ReservedWord;
    return (w >= Rw::Far && w <= Rw::Assembler) || w == Rw::Forward || w == Rw::Interrupt || w == Rw::Virtual;
}

void ScanIdentifier(Scan& scan) {
    TokenScanner& t = scan.tok;
    t.TokenKind = Token::Ident;
    CapturePosition(scan);
    // The word lies on the line from CurChar on and is taken as one span: as written and
    // in upper case, kept to 63 characters (the listing shows it whole).
    const char* const line = t.LineBuffer.s;
    const std::size_t start = t.Column - 2u, from = t.Column - 1u;  // CurChar's and NextChar's places
    std::size_t to = from;
    while (to < t.activeEnd && IsIdentChar(line[to])) ++to;
    if (to > from) {
        MoveOnTo(t, to);
        if (scan.Params.codeAnalysis == OnOff::On) t.programChars += static_cast<std::uint32_t>(to - from);
    }
    const std::string_view written(line + start, to - start);
    const std::size_t kept = std::min(written.size(), t.RawText.Capacity);
    for (std::size_t i = 0; i < kept; ++i) {
        t.RawText.s[i] = written[i];
        t.IdentKey.s[i] = UpperCase(written[i]);
    }
    t.RawText.len = t.IdentKey.len = static_cast<std::uint8_t>(kept);
    t.ReservedWord = LookupReservedWord(t.IdentKey.view());
    if (t.inAsm)
        t.ReservedWord = t.ReservedWord == Rw::End && !t.afterAt ? Rw::End : 0;
    else if (t.ReservedWord == 0 && (t.ReservedWord = LaterWordHere(scan)) != 0)
        NoteLaterDialect(scan);
    const bool reserved = t.ReservedWord != 0;
    // Assembler text is listed as written.
    const CaseMode mode = reserved ? scan.Params.reserveWordCase
                                   : t.inAsm ? CaseMode::AsIs : scan.Params.identifierCase;
    // The listed form is cased from the line, not from the copies just stored (a wide
    // read of bytes only just written one at a time would wait for them).
    const bool cased = CaseCopy(mode, t.TokenText.s, written.data(), kept);
    t.TokenText.len = static_cast<std::uint8_t>(kept);
    if (scan.hooks.html && !reserved) {
        WriteListedSpan(scan.listing);  // the word's column
        scan.listing.sink->HtmlWord(scan);
    }
    // Mostly the word is listed as written, and stays in the span taken from the line.
    const bool asWritten = !cased && (kept == written.size() || mode == CaseMode::AsIs);
    const bool emboldened = reserved && scan.Params.reservedWordEmbolding != EmboldMode::Off;
    if (asWritten && !emboldened)
        ListSourceText(scan.listing, written.data(), written.size());
    else
        AppendListedWord(scan, written, mode, reserved);
}

// The digits after CurChar on its line, taken as one span (a number ends at the line's end).
void AppendDigits(Scan& scan, bool hex) {
    TokenScanner& t = scan.tok;
    if (!OnLine(t)) return;
    const char* const line = t.LineBuffer.s;
    const std::size_t from = t.Column - 1u;  // NextChar's place
    std::size_t to = from;
    while (to < t.activeEnd && (hex ? IsHex(line[to]) : IsDigit(line[to]))) ++to;
    if (to == from) return;
    t.IdentKey.append(std::string_view(line + from, to - from));
    TakeSpan(scan, from, to);
}

void ScanNumber(Scan& scan) {
    TokenScanner& t = scan.tok;
    t.TokenKind = Token::Intgr;
    t.IdentKey.clear();
    const bool hex = t.CurChar == '$';
    if (hex) {
        t.IdentKey.push_back('$');
        GetChar(scan);
    }
    CapturePosition(scan);
    t.IdentKey.push_back(t.CurChar);
    AppendDigits(scan, hex);
    if (!hex && t.NextChar == '.') {
        const char after = PeekAfterNext(t);
        if (after != NoChar && after != '.') {  // ".." stays a token of its own
            t.TokenKind = Token::Real;
            t.IdentKey.push_back('.');
            GetChar(scan);
            GetChar(scan);
            if (IsDigit(t.CurChar)) {
                t.IdentKey.push_back(t.CurChar);
                AppendDigits(scan, false);
            }
        }
    }
    if (!hex && (t.NextChar == 'E' || t.NextChar == 'e')) {
        GetChar(scan);
        t.IdentKey.push_back('E');
        GetChar(scan);
        if (t.CurChar == '+' || t.CurChar == '-') {
            t.IdentKey.push_back(t.CurChar);
            GetChar(scan);
        }
        t.IdentKey.push_back(t.CurChar);
        AppendDigits(scan, false);
    }
    // In assembler text a number runs on into its letters: 0FFh, 10b.
    while (t.inAsm && IsIdentChar(t.NextChar)) {
        GetChar(scan);
        t.IdentKey.push_back(Upper(t.CurChar));
    }
    t.IdentKey.truncate(LiteralTextLength);  // a number's text keeps 20 characters, as a literal's
    t.RawText = t.IdentKey;
    t.TokenText = t.IdentKey;
}

// In assembler text: a string in double quotes, on its line.
void ScanAsmString(Scan& scan) {
    TokenScanner& t = scan.tok;
    t.TokenKind = Token::Strng;
    t.StringValue.clear();
    while (t.NextChar != '"' && t.NextChar != NoChar && !t.AtEndOfText) GetChar(scan);
    if (t.NextChar == '"') GetChar(scan);
    t.RawText.clear();
    t.TokenText.clear();
}

// A literal: quoted parts, "#" character codes and "^" control characters in a row.
void ScanLiteral(Scan& scan) {
    TokenScanner& t = scan.tok;
    t.TokenKind = Token::Strng;
    t.StringValue.clear();
    t.StringValue.push_back(t.CurChar);
    for (;;) {
        switch (t.CurChar) {
            case '\'':
                GetChar(scan);
                while (!t.AtEndOfText && !(t.CurChar == '\'' && t.NextChar != '\'')) {
                    if (t.CurChar == '\'') GetChar(scan);  // a doubled quote stands for one
                    if (t.StringValue.size() >= t.StringValue.Capacity) ReportSourceError(scan, Err::StringTooLong);
                    t.StringValue.push_back(t.CurChar);
                    TakeStringText(scan);
                    GetChar(scan);
                }
                t.StringValue.push_back('\'');
                break;
            case '#': {
                bool hex = false;
                if (t.NextChar == '$') {
                    GetChar(scan);
                    hex = true;
                }
                while (hex ? IsHex(t.NextChar) : IsDigit(t.NextChar)) {
                    GetChar(scan);
                    t.StringValue.push_back(t.CurChar);
                }
                break;
            }
            default:  // '^'
                GetChar(scan);
                t.StringValue.push_back(t.CurChar);
                break;
        }
        if (t.NextChar != '\'' && t.NextChar != '#' && t.NextChar != '^') break;
        GetChar(scan);  // onto the next part's opening character, which is not kept
    }
    const std::string_view v = t.StringValue.view();
    if ((v.size() == 3 && v[0] == '\'') || (v.size() == 2 && v[0] == '^') || (v.size() < 5 && v[0] == '#'))
        t.TokenKind = Token::Char;
    t.RawText.assign(v.substr(0, LiteralTextLength));
    t.TokenText = t.RawText;
}

// "(*" ... "*)"; true when the comment is to be returned as a token.
bool ParenComment(Scan& scan) {
    TokenScanner& t = scan.tok;
    t.TokenKind = Token::Comment;
    GetChar(scan);
    GetChar(scan);
    if (t.CurChar == '$') Directive(scan);
    while (!t.AtEndOfText && !t.commentEnded && !(t.CurChar == '*' && t.NextChar == ')')) {
        StepChar(scan);
        if (t.CurChar != '*') TakeCommentText(scan, '*');
    }
    if (t.returnComment) return true;
    if (!t.commentEnded) GetChar(scan);
    t.commentEnded = false;
    return false;
}

// "{" ... "}"; true when the comment is to be returned as a token.
bool BraceComment(Scan& scan) {
    TokenScanner& t = scan.tok;
    t.TokenKind = Token::Comment;
    GetChar(scan);
    if (t.CurChar == '#' && scan.Params.autoCommenting == OnOff::On) {
        // An automatic comment of an earlier listing: dropped from the listing.
        t.TokenKind = Token::Ident;
        ListingText& line = scan.listing.ListingLine;
        if (ListingLineText(scan).ends_with("{#")) line.truncate(line.size() - 2);
        while (!t.AtEndOfText && t.CurChar != '}') GetChar(scan);
    } else if (t.CurChar == '$') {
        Directive(scan);
    }
    while (!t.AtEndOfText && !t.commentEnded && t.CurChar != '}') {
        StepChar(scan);
        if (t.CurChar != '}') TakeCommentText(scan, '}');
    }
    t.commentEnded = false;
    return t.returnComment;
}

// One pass of the token loop from the current character; true when a token is complete.
bool Dispatch(Scan& scan) {
    TokenScanner& t = scan.tok;
    const char c = t.CurChar;
    if (IsStarter(c)) {
        ScanIdentifier(scan);
        return true;
    }
    if (IsDigit(c) || c == '$') {
        ScanNumber(scan);
        return true;
    }
    auto one = [&](Token k) {
        t.TokenKind = k;
        return true;
    };
    auto two = [&](char second, Token pair, Token single) {
        if (t.NextChar == second) {
            GetChar(scan);
            t.TokenKind = pair;
        } else {
            t.TokenKind = single;
        }
        return true;
    };
    switch (c) {
        case '\'':
        case '#':
            ScanLiteral(scan);
            return true;
        case '^':
            if (t.CaretIsPointer) return one(Token::Caret);
            ScanLiteral(scan);
            return true;
        case '(':
            if (t.NextChar == '*') return ParenComment(scan);
            return one(Token::LParen);
        case '{':
            return BraceComment(scan);
        case ')': return one(Token::RParen);
        case '*': return one(Token::Times);
        case '+': return one(Token::Plus);
        case ',': return one(Token::Comma);
        case '-': return one(Token::Minus);
        case '/': return one(Token::Slash);
        case ';': return one(Token::Semicolon);
        case '=': return one(Token::Equal);
        case '[': return one(Token::LBracket);
        case ']': return one(Token::RBracket);
        case '}': return one(Token::RBracket);
        case '\\': return one(Token::Backslash);
        case '.': return two('.', Token::DotDot, Token::Period);
        case ':': return two('=', Token::Becomes, Token::Colon);
        case '>': return two('=', Token::GreaterEqual, Token::Greater);
        case '<':
            if (t.NextChar == '=') return two('=', Token::LessEqual, Token::Less);
            return two('>', Token::NotEqual, Token::Less);
        default:
            if (t.AtEndOfText) return true;  // the kind stays 0
            if (t.inAsm) {
                if (c == '"') {
                    ScanAsmString(scan);
                    return true;
                }
                return one(Token::Backslash);  // an assembler symbol (?, &, %, !, |): passed over
            }
            ReportSourceError(scan, Err::UnknownSymbol);
            return true;
    }
}

}  // namespace

void ResetTokenScanner(Scan& scan) {
    scan.tok = TokenScanner{};
    scan.tok.pollStop = PollsMatter(scan.con);
    scan.incl = IncludeState{};
}

void OpenMainText(Scan& scan, std::string_view text) { scan.run.input.OpenMemory(text); }

namespace {

// A line longer than any line read whole: what is not read is said, never dropped unseen.
void ReportOverflow(Scan& scan, const SourceReader& from) {
    if (from.Overflow() == 0) return;
    const ListingState& l = scan.listing;
    const int depth = scan.tok.InMainFile ? 0 : scan.incl.IncludeDepth;
    const unsigned number = depth == 0 ? l.MainLineNumber : l.IncludeLineNumber[depth] + 1u;
    std::string text = depth == 0 ? "line " : scan.incl.IncludeNames[depth] + ": line ";
    text += std::to_string(number) + ": " + std::to_string(from.Overflow()) + " characters after column " +
            std::to_string(MaxSourceLine) + " are neither scanned nor listed";
    StatusText(scan, 1, 1, text, StatusKind::Detail);
}

}  // namespace

bool ReadSourceLine(Scan& scan, SourceReader& from) {
    TokenScanner& t = scan.tok;
    if (scan.listing.spanLength != 0) WriteListedSpan(scan.listing);  // it lies in the line read over
    const bool got = from.ReadLine(t.LineBuffer);
    if (!got) t.LineBuffer.clear();
    t.lineOriginals = got ? from.Originals() : nullptr;
    if (got && from.Overflow() != 0) [[unlikely]]
        ReportOverflow(scan, from);
    return got;
}

void TakeFirstLine(Scan& scan) {
    if (scan.listing.spanLength != 0) WriteListedSpan(scan.listing);
    scan.tok.LineBuffer = scan.run.sourceLine;
    scan.tok.lineOriginals = scan.run.input.Originals();
    ReportOverflow(scan, scan.run.input);
    scan.tok.TokenKind = Token::None;
    StartLine(scan);
}

void ReadFirstLine(Scan& scan) {
    if (!scan.run.input.ReadLine(scan.run.sourceLine)) scan.run.sourceLine.clear();
    TakeFirstLine(scan);
}

void BeginSourceLine(Scan& scan, bool newLevels) {
    if (newLevels) return StartLine(scan);
    scan.tok.Column = 1;
    scan.tok.activeEnd = ActiveEnd(scan, scan.tok.LineBuffer.size());
}

void ListRestOfLine(Scan& scan) {
    TokenScanner& t = scan.tok;
    if (t.AtEndOfText || t.Column > t.activeEnd) return;
    const std::size_t from = t.Column - 1u;
    if (t.lineOriginals) NoteUnmappedSpan(scan, from, t.activeEnd);
    ListSourceText(scan.listing, t.LineBuffer.s + from, t.activeEnd - from);
    t.Column = static_cast<std::uint16_t>(t.activeEnd + 1);
    t.NextChar = NoChar;
}

void CapturePosition(Scan& scan) {
    const ListingState& l = scan.listing;
    SourcePosition& at = scan.tok.CurrentPosition;
    at.line = l.MainLineNumber;
    at.subLine = 0;
    const std::uint8_t depth = scan.incl.IncludeDepth;
    if (depth > 0 && depth <= MaxIncludeDepth && scan.Params.lineNumbers == LineNumberMode::Relative)
        at.subLine = l.IncludeLineNumber[depth];
    else if (scan.Params.lineNumbers == LineNumberMode::Procedural)
        at.subLine = l.LevelLineNumber[l.LineLexicalLevel <= MaxLexicalLevel ? l.LineLexicalLevel : MaxLexicalLevel];
}

void GetChar(Scan& scan) {
    TokenScanner& t = scan.tok;
    t.CurChar = NoChar;
    t.NextChar = NoChar;
    for (;;) {
        if (!t.InMainFile) {
            // An include file (back in the main file when it has ended).
            if (GetIncludeChar(scan)) {
                Fetch(scan);
                break;
            }
            continue;
        }
        if (t.AtEndOfText) break;
        // The main file.
        if (t.Column > t.activeEnd && scan.run.input.AtEnd()) {
            // An include directive on the last line is still followed after that line.
            if (scan.incl.IncludePending) {
                FlushLine(scan);
                if (!t.InMainFile) continue;
            }
            t.AtEndOfText = true;
            scan.run.input.Close();
            break;
        }
        if (t.Column <= t.activeEnd) {
            Fetch(scan);
            break;
        }
        FlushLine(scan);
        if (!t.InMainFile) continue;  // an include file opened after the line
        ReadSourceLine(scan, scan.run.input);
        StartLine(scan);
    }
    // Character counts for the code analysis.
    if (scan.Params.codeAnalysis == OnOff::On) {
        ++t.programChars;
        if (t.TokenKind == Token::Comment) ++t.commentChars;
    }
}

void NextToken(Scan& scan) {
    TokenScanner& t = scan.tok;
    if (t.AtEndOfText) return;
    PollStop(scan);
    t.prevKind = t.TokenKindValue();
    t.prevWord = t.ReservedWord;
    t.afterAt = false;
    t.RawText.clear();
    t.ReservedWord = 0;
    if (t.AtEndOfText) return;
    for (;;) {
        t.StringValue.clear();
        t.TokenKind = Token::None;
        t.returnComment = false;
        if (scan.scope.AutoCommentRequest) {
            InsertAutoComment(scan);
            scan.scope.AutoCommentRequest = false;
        }
        SkipBlanks(scan);
        if (t.CurChar == '-' && IsDigit(t.NextChar)) GetChar(scan);  // the sign is listed, not a token
        if (t.CurChar == '@') {
            t.afterAt = true;
            do GetChar(scan);  // the address operator is listed, not a token
            while (t.CurChar == ' ' || (t.inAsm && t.CurChar == '@'));
        }
        if (Dispatch(scan)) break;
    }
    if (!HasText(t.TokenKind)) t.TokenText.clear();
    if (scan.scope.DirectivesDue && !KeepsDirectivesDue(t)) scan.scope.DirectivesDue = false;
}

}  // namespace kaldo
