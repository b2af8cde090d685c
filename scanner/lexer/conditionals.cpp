#include "scanner/lexer/conditionals.h"

#include <string_view>

#include "scanner/core/error_report.h"
#include "scanner/core/scan.h"
#include "scanner/lexer/parser_scope.h"
#include "scanner/lexer/token_scanner.h"
#include "scanner/symbols/ident_table.h"
#include "scanner/lexer/scan_idents.h"

namespace kaldo {

namespace {

constexpr int ErrDirectiveOverflow = 31;
constexpr std::uint16_t DeepestLevel = 1u << MaxConditionalDepth;
static_assert(DeepestLevel == 0x8000);

constexpr char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
constexpr bool IsSymbolChar(char c) { return IsLetter(c) || (c >= '0' && c <= '9') || c == '_'; }

enum class Word : std::uint8_t { Other, Define, Undef, Ifdef, Ifndef, Ifopt, Else, Endif };

struct DirectiveWord {
    std::string_view text;
    Word word;
};
constexpr DirectiveWord DirectiveWords[] = {
    {"DEFINE", Word::Define}, {"UNDEF", Word::Undef}, {"IFDEF", Word::Ifdef}, {"IFNDEF", Word::Ifndef},
    {"IFOPT", Word::Ifopt},   {"ELSE", Word::Else},   {"ENDIF", Word::Endif},
};
static_assert(sizeof(DirectiveWords) / sizeof(DirectiveWords[0]) == 7);

Word Classify(std::string_view text) {
    for (const DirectiveWord& d : DirectiveWords)
        if (d.text == text) return d.word;
    return Word::Other;
}

// The symbol in IdentKey is looked up and referenced in reference mode `mode`; the key is
// hashed as an identifier's meanwhile, and the comment kind is current again afterwards.
IdentEntry* ReferenceSymbol(Scan& scan, RefMode mode, bool* existed = nullptr) {
    TokenScanner& t = scan.tok;
    t.TokenKind = Token::Ident;
    if (existed) *existed = LookUpKey(scan) != nullptr;
    const RefMode saved = scan.scope.refMode;
    scan.scope.refMode = mode;
    IdentEntry* e = ReferenceKey(scan);
    scan.scope.refMode = saved;
    t.TokenKind = Token::Comment;
    return e;
}

// A false branch: the tokens up to the end of the skip go nowhere. The comment that ends
// the skip ends the directive's comment as well.
void SkipBranch(Scan& scan) {
    TokenScanner& t = scan.tok;
    if (t.skipRunning) return;  // the skip already running reads on past this branch
    SkipUntilTaken(scan);
    t.returnComment = false;  // the skip's own comment token stays inside it
    t.TokenKind = Token::Comment;
    t.RawText.clear();
    t.ReservedWord = 0;
    if (t.AtEndOfText) return;
    if (t.CurChar == '*' && t.NextChar == ')') GetChar(scan);
    t.commentEnded = true;
}

// A new depth for IFDEF, IFNDEF or IFOPT, taken when `condition` holds.
void OpenConditional(Scan& scan, bool condition) {
    TokenScanner& t = scan.tok;
    if (t.CondLevel >= DeepestLevel) ReportSourceError(scan, ErrDirectiveOverflow);
    t.CondLevel = static_cast<std::uint16_t>(t.CondLevel << 1);
    if (condition) {
        t.CondActive |= t.CondLevel;
    } else {
        t.CondActive = static_cast<std::uint16_t>(t.CondActive & ~t.CondLevel);
        SkipBranch(scan);
    }
}

void DefineOrUndefine(Scan& scan, bool define) {
    ReadSymbolName(scan);
    IdentEntry* e = ReferenceSymbol(scan, define ? RefMode::Assigned : RefMode::ForControl);
    e->active = define;
}

void IfDefined(Scan& scan, bool wantDefined) {
    ReadSymbolName(scan);
    bool existed = false;
    IdentEntry* e = ReferenceSymbol(scan, RefMode::Use, &existed);
    if (!existed) e->active = false;  // a symbol never seen before is not defined
    if (scan.Params.scanConditionals == OnOff::On) return;
    OpenConditional(scan, e->active == wantDefined);
}

void IfOption(Scan& scan) {
    TokenScanner& t = scan.tok;
    while (t.CurChar == ' ') GetChar(scan);
    t.IdentKey.clear();
    t.IdentKey.push_back('^');
    t.IdentKey.push_back(Upper(t.CurChar));
    t.TokenKind = Token::Ident;
    const bool known = LookUpKey(scan) != nullptr;
    t.TokenKind = Token::Comment;
    if (!known) return;  // no switch of that letter: no depth is opened
    IdentEntry* e = ReferenceSymbol(scan, RefMode::Use);
    if (scan.Params.scanConditionals == OnOff::On) return;
    const char sign = t.NextChar;
    OpenConditional(scan, (e->active && sign == '+') || (!e->active && sign == '-'));
}

void Else(Scan& scan) {
    TokenScanner& t = scan.tok;
    if (scan.Params.scanConditionals == OnOff::On) return;
    t.CondActive ^= t.CondLevel;
    if (ConditionalActive(scan))
        t.returnComment = t.skipRunning;  // ends the skip of the branch before
    else
        SkipBranch(scan);
}

void EndIf(Scan& scan) {
    TokenScanner& t = scan.tok;
    if (scan.Params.scanConditionals == OnOff::On || t.CondLevel == 1) return;  // outside any conditional
    t.CondActive = static_cast<std::uint16_t>(t.CondActive & ~t.CondLevel);
    t.CondLevel = static_cast<std::uint16_t>(t.CondLevel >> 1);
    if (ConditionalActive(scan)) t.returnComment = t.skipRunning;
}

}  // namespace

bool ConditionalActive(const Scan& scan) {
    const std::uint16_t level = scan.tok.CondLevel;
    const auto depths = static_cast<std::uint16_t>(level | (level - 1u));
    return (scan.tok.CondActive & depths) == depths;
}

void ReadSymbolName(Scan& scan) {
    TokenScanner& t = scan.tok;
    while (t.CurChar == ' ') GetChar(scan);
    t.IdentKey.clear();
    t.IdentKey.push_back('\\');
    while (IsSymbolChar(t.CurChar)) {
        t.IdentKey.push_back(Upper(t.CurChar));  // past 20 characters: read, not kept
        GetChar(scan);
    }
    // The characters were listed as comment text; the key is hashed as an identifier's.
    t.TokenKind = Token::Ident;
}

void SkipUntilTaken(Scan& scan) {
    TokenScanner& t = scan.tok;
    struct Running {
        bool& flag;
        explicit Running(bool& f) : flag(f) { flag = true; }
        ~Running() { flag = false; }
    } running(t.skipRunning);
    while (!ConditionalActive(scan) && !t.AtEndOfText) NextToken(scan);
}

void HandleDirective(Scan& scan) {
    TokenScanner& t = scan.tok;
    PStr<20> text{};
    text.push_back(Upper(t.CurChar));
    while (IsLetter(t.NextChar)) {
        GetChar(scan);
        text.push_back(Upper(t.CurChar));
    }
    t.returnComment = false;
    GetChar(scan);  // past the word
    switch (Classify(text.view())) {
        case Word::Define: return DefineOrUndefine(scan, true);
        case Word::Undef: return DefineOrUndefine(scan, false);
        case Word::Ifdef: return IfDefined(scan, true);
        case Word::Ifndef: return IfDefined(scan, false);
        case Word::Ifopt: return IfOption(scan);
        case Word::Else: return Else(scan);
        case Word::Endif: return EndIf(scan);
        case Word::Other: return;  // an ordinary comment
    }
}

}  // namespace kaldo
