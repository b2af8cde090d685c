// Statements and expressions. Nothing is built: every identifier use is recorded with its
// reference mode, WITH statements open field scopes, and the structured statements feed
// the counters, the block levels, the block diagram and the automatic END comments.
#include <string_view>

#include "scanner/lexer/include_files.h"
#include "scanner/lexer/listing_line.h"
#include "scanner/parser/ident_lookup.h"
#include "scanner/parser/parser.h"
#include "scanner/parser/statement_parser.h"
#include "scanner/parser/statement_support.h"

namespace kaldo {

namespace {

constexpr TokenSet NoTokens = 0;
constexpr WordSet NoWords = 0;
constexpr TokenSet SemicolonOnly = MakeTokenSet<std::uint8_t>({Tk::Semicolon});
constexpr TokenSet ArgumentEnd = MakeTokenSet<std::uint8_t>({Tk::Comma, Tk::RParen});
constexpr TokenSet IndexEnd = MakeTokenSet<std::uint8_t>({Tk::Comma, Tk::RBracket});
// These words close a statement without a semicolon. In IF A THEN B := C ELSE D the expression C
// runs up to ELSE, which is left for ParseIf to find.
constexpr WordSet StatementEnd = MakeWordSet<std::uint8_t>({Rw::Else, Rw::End, Rw::Until});
constexpr WordSet ThenWord = MakeWordSet<std::uint8_t>({Rw::Then});
constexpr WordSet DoWord = MakeWordSet<std::uint8_t>({Rw::Do});
constexpr WordSet OfWord = MakeWordSet<std::uint8_t>({Rw::Of});
constexpr WordSet ToWords = MakeWordSet<std::uint8_t>({Rw::To, Rw::Downto});

bool AtStatementEnd(const Scan& scan) {
    return AtEnd(scan) || IsToken(scan, Tk::Semicolon) || InWordSet(scan, StatementEnd);
}

// ParseDesignator leaves both contexts set when it returns, because ParseWith reads them to store
// the record it found. The other callers clear them at once, so that the next identifier is not
// looked up in the record of the designator before it.
void ClearContexts(ParserState& p) {
    p.RecordContext = nullptr;
    p.WithContext = nullptr;
}

PStr<20>* CommentSlot(ParserState& p) {
    if (p.AutoCommentDepth < 0 || p.AutoCommentDepth >= AutoCommentSlots) return nullptr;
    return &p.AutoCommentText[p.AutoCommentDepth];
}

// The comment a structured statement leaves for its END: the word and the token after it,
// in front of what the slot already holds.
void Comment(Scan& scan, std::uint8_t word) {
    // Must be called after the word has been passed, since the current token supplies the second
    // part of the text.
    if (!AutoCommentingOn(scan)) return;
    ParserState& p = Parser(scan);
    PStr<20>* slot = CommentSlot(p);
    if (slot == nullptr) return;
    PStr<20> text = Cased(scan, ReservedWordText(word));
    text.append(" ");
    text.append(scan.tok.TokenText.view());
    if (word == Rw::If) {
        text.append(" ");
        text.append(Cased(scan, "THEN").view());
    }
    // A statement nested directly in another shares its slot, and the inner text goes in front:
    // WHILE A DO IF B THEN BEGIN first stores WHILE A, then IF B THEN/WHILE A for the END.
    if (!slot->empty()) {
        text.append("/");
        text.append(slot->view());
    }
    *slot = text.view();
}

void DiagramOpen(Scan& scan) {
    if (!DiagrammingOn(scan)) return;
    ParserState& p = Parser(scan);
    if (p.BlockDiagramDepth < 255) p.BlockDiagramDepth += 1;
    if (p.BlockDiagramDepth <= DiagramColumns) OpenedMark(scan, p.BlockDiagramDepth) = true;
}

void DiagramClose(Scan& scan) {
    if (!DiagrammingOn(scan)) return;
    ParserState& p = Parser(scan);
    if (p.BlockDiagramDepth == 0) return;
    if (p.BlockDiagramDepth <= DiagramColumns) {
        // If the opened mark is still set when the block closes, it is taken back and no closed
        // mark is set, so such a block leaves neither mark behind.
        bool& opened = OpenedMark(scan, p.BlockDiagramDepth);
        if (opened)
            opened = false;
        else
            ClosedMark(scan, p.BlockDiagramDepth) = true;
    }
    p.BlockDiagramDepth -= 1;
}

void OpenBlock(Scan& scan) {
    ParserState& p = Parser(scan);
    p.BlockLevel += 1;
    SetLineBlockLevel(scan, p.BlockLevel);
}

// arguments = "(" expression { "," expression } ")", each matched with the formal list
// that starts at `formal`; `io` skips the file parameter of the standard read and write
// routines when the first argument is not a file.
void ParseArguments(Scan& scan, IdentEntry* formal, bool io) {
    ParserState& p = Parser(scan);
    // The current token is the opening parenthesis on the first round and a comma on later ones.
    // The loop ends at the closing parenthesis or when the formal list runs out: P(A, B, C) with
    // two formals stops at the comma before C, and the caller walks the rest.
    do {
        Advance(scan);
        // WRITE(X) with X no file matches X with the second formal; WRITE(F, X) with F a file
        // keeps F on the first.
        if (io) {
            // Only a first argument that is no file can stand for the omitted file.
            const IdentEntry* a = IsToken(scan, Tk::Ident) ? FindIdent(scan, false) : nullptr;
            if (a != nullptr && !a->isFile && formal != nullptr) formal = formal->nextInList;
            io = false;
        }
        // The mode must be set before the expression is parsed, as the names in it are recorded
        // under it. For A[I] passed to a VAR parameter, A is recorded as VarArgument, while
        // ParseDesignator switches to Use for the index I.
        bool varFormal = formal != nullptr && formal->identClass == IdentClass::VarParm;
        p.refMode = varFormal && IsPlainIdent(scan) ? RefMode::VarArgument : RefMode::Use;
        ParseExpression(scan, ArgumentEnd, NoWords);
        if (formal != nullptr) formal = formal->nextInList;
    } while (IsToken(scan, Tk::Comma) && formal != nullptr);
    p.refMode = RefMode::Use;
}

bool ContainsWord(std::string_view name, std::string_view word) { return name.find(word) != std::string_view::npos; }

// A call of the standard read and write routines of the SYSTEM unit.
bool IsIoCall(const IdentEntry* c) {
    if (c == nullptr) return false;
    std::string_view name = c->name.view();
    if (!ContainsWord(name, "READ") && !ContainsWord(name, "WRITE")) return false;
    const IdentEntry* owner = c->ownerUnit;
    return owner != nullptr && owner->name.view() == "SYSTEM";
}

// IF expression THEN statement [ ELSE statement ]
void ParseIf(Scan& scan) {
    ParserState& p = Parser(scan);
    p.Statements.ifCount += 1;
    // The level stays raised through both branches, so a chain of ELSE IF goes one deeper with
    // each IF: from level 0, the first IF runs at 1 and the one after its ELSE at 2.
    OpenBlock(scan);
    Advance(scan);
    Comment(scan, Rw::If);
    ParseExpression(scan, NoTokens, ThenWord);
    Advance(scan);
    ParseStatement(scan);
    // The test comes directly after the THEN statement, so with nested IFs the innermost one takes
    // the ELSE. That statement has also cleared the comment slot, so the ELSE text does not carry
    // the IF text along.
    if (IsWord(scan, Rw::Else)) {
        Advance(scan);
        Comment(scan, Rw::Else);
        ParseStatement(scan);
    }
    p.BlockLevel -= 1;
}

// FOR variable ":=" expression ( TO | DOWNTO ) expression DO statement
void ParseFor(Scan& scan) {
    ParserState& p = Parser(scan);
    p.Statements.forCount += 1;
    Advance(scan);
    Comment(scan, Rw::For);
    p.refMode = RefMode::ForControl;
    ParseDesignator(scan);
    ClearContexts(p);
    p.refMode = RefMode::Use;
    Advance(scan);
    ParseExpression(scan, NoTokens, ToWords);
    Advance(scan);
    ParseExpression(scan, NoTokens, DoWord);
    Advance(scan);
    ParseStatement(scan);
}

// CASE expression OF { labels ":" statement [ ";" ] } [ ELSE { statement [ ";" ] } ] END
void ParseCase(Scan& scan) {
    ParserState& p = Parser(scan);
    p.Statements.caseCount += 1;
    p.BlockLevel += 1;
    DiagramOpen(scan);
    SetLineBlockLevel(scan, p.BlockLevel);
    Advance(scan);
    Comment(scan, Rw::Case);
    // The CASE text has gone into the outer slot, where it waits for the END of the whole
    // statement. The arms write their labels one slot deeper, where the END of a BEGIN block in an
    // arm finds them.
    p.AutoCommentDepth += 1;
    ParseExpression(scan, NoTokens, OfWord);
    Advance(scan);
    while (!AtEnd(scan) && !IsWord(scan, Rw::Else) && !IsWord(scan, Rw::End)) {
        // The arm's comment is its first label as written.
        bool plain = IsPlainIdent(scan);
        bool isIdent = IsToken(scan, Tk::Ident);
        IdentKeyText label = scan.tok.RawText;
        if (!plain && !IsConstantStart(scan, NoTokens)) SourceError(scan, 15);
        if (AutoCommentingOn(scan)) {
            if (PStr<20>* slot = CommentSlot(p); slot != nullptr)
                *slot = isIdent ? Cased(scan, label.view()).view() : label.view();
        }
        while (!AtEnd(scan) && !IsToken(scan, Tk::Colon)) {
            if (IsPlainIdent(scan)) ReferenceIdent(scan);
            Advance(scan);
        }
        Advance(scan);
        ParseStatement(scan);
        if (IsToken(scan, Tk::Semicolon)) Advance(scan);
    }
    if (IsWord(scan, Rw::Else)) {
        Advance(scan);
        if (AutoCommentingOn(scan)) {
            if (PStr<20>* slot = CommentSlot(p); slot != nullptr) {
                PStr<20> text = Cased(scan, "CASE");
                text.append(" ");
                text.append(Cased(scan, "ELSE").view());
                *slot = text.view();
            }
        }
        while (!AtEnd(scan) && !IsWord(scan, Rw::End)) {
            ParseStatement(scan);
            if (IsToken(scan, Tk::Semicolon))
                Advance(scan);
            else
                break;  // anything but ";" or END here is reported as a missing END
        }
    }
    DiagramClose(scan);
    p.BlockLevel -= 1;
    // The depth goes back before the comment is requested, so that the current slot is again the
    // one holding the CASE text.
    p.AutoCommentDepth -= 1;
    ExpectWord(scan, Rw::End);
    p.AutoCommentRequest = AutoCommentingOn(scan);
    Advance(scan);
}

// The rest of a designator that starts with a typecast, at its "(": the argument, then
// selectors looked up from the type's fields. Returns the entry of the last identifier.
IdentEntry* ParseTypecastSelectors(Scan& scan, IdentEntry* type) {
    ParserState& p = Parser(scan);
    IdentEntry* x = type;
    ClearContexts(p);
    int depth = 0;
    do {
        if (IsToken(scan, Tk::LParen)) ++depth;
        if (IsToken(scan, Tk::RParen)) --depth;
        if (IsPlainIdent(scan)) {
            ParseDesignator(scan);
            ClearContexts(p);
            continue;
        }
        Advance(scan);
    } while (depth > 0 && !AtEnd(scan));
    if (IsRecordTyped(type)) p.RecordContext = type;
    bool savedCaret = scan.tok.CaretIsPointer;
    scan.tok.CaretIsPointer = true;
    while (IsToken(scan, Tk::Period) || IsToken(scan, Tk::Caret) || IsToken(scan, Tk::LBracket)) {
        if (IsToken(scan, Tk::LBracket)) {
            IdentEntry* savedRecord = p.RecordContext;
            p.RecordContext = nullptr;
            while (!AtEnd(scan) && !IsToken(scan, Tk::RBracket)) {
                Advance(scan);
                ParseExpression(scan, IndexEnd, NoWords);
            }
            p.RecordContext = savedRecord;
        }
        Advance(scan);
        if (IsPlainIdent(scan)) {
            IdentEntry* f = ReferenceIdent(scan);
            if (f != nullptr) {
                x = f;
                if (IsRecordTyped(f)) p.RecordContext = f;
            }
            Advance(scan);
        }
    }
    scan.tok.CaretIsPointer = savedCaret;
    return x;
}

// WITH designator { "," designator } DO statement
void ParseWith(Scan& scan) {
    ParserState& p = Parser(scan);
    const int level = LevelIndex(p);
    const int d = p.WithDepth[level] + 1;
    if (d > MaxWithDepth) SourceError(scan, 9);
    int n = 0;
    Advance(scan);
    Comment(scan, Rw::With);
    while (!AtEnd(scan) && !IsWord(scan, Rw::Do)) {
        if (!IsPlainIdent(scan)) {
            Advance(scan);
            continue;
        }
        IdentEntry* x = ParseDesignator(scan);
        // A typecast, TextRec(F) or PItem(P)^.Next: the type gives the fields.
        const bool cast = x != nullptr && x->identClass == IdentClass::Type && IsToken(scan, Tk::LParen);
        if (cast) x = ParseTypecastSelectors(scan, x);
        IdentEntry* r = p.RecordContext;
        if (r == nullptr) {
            // A record or object type named where a variable belongs.
            if (!cast && x != nullptr && x->identClass == IdentClass::Type && IsRecordTyped(x)) SourceError(scan, 19);
            continue;
        }
        n += 1;
        // SELF stands for the method's object, which the method body's scope holds as its type.
        bool methodObject = r == p.WithRecords.Type(level, 1, 1);
        if (!IsRecordTyped(r) || (r->identClass == IdentClass::Type && !methodObject && !cast)) SourceError(scan, 19);
        if (n > MaxWithElements) SourceError(scan, 6);
        p.WithRecords.Store(level, d, n, r, p.WithContext);
        p.WithCount[level][d] = static_cast<std::int16_t>(n);
        p.WithDepth[level] = static_cast<std::int16_t>(d);
        ClearContexts(p);
    }
    Advance(scan);
    ParseStatement(scan);
    p.WithDepth[level] = static_cast<std::int16_t>(d - 1);
    p.WithCount[level][d] = 0;
}

// WHILE expression DO statement
void ParseWhile(Scan& scan) {
    ParserState& p = Parser(scan);
    p.Statements.whileCount += 1;
    Advance(scan);
    Comment(scan, Rw::While);
    ParseExpression(scan, NoTokens, DoWord);
    Advance(scan);
    ParseStatement(scan);
}

// REPEAT statement { ";" statement } UNTIL expression
void ParseRepeat(Scan& scan) {
    ParserState& p = Parser(scan);
    p.Statements.repeatCount += 1;
    // The block stays open until the UNTIL condition has been parsed, so level and diagram cover
    // the condition too. No comment text is stored, since the loop ends with UNTIL and not with
    // END.
    p.BlockLevel += 1;
    DiagramOpen(scan);
    SetLineBlockLevel(scan, p.BlockLevel);
    Advance(scan);
    ParseStatement(scan);
    if (IsToken(scan, Tk::Semicolon)) Advance(scan);
    while (!AtEnd(scan) && !IsWord(scan, Rw::Until)) {
        ParseStatement(scan);
        if (IsToken(scan, Tk::Semicolon))
            Advance(scan);
        else
            break;  // neither ";" nor UNTIL: the UNTIL is missing
    }
    ExpectWord(scan, Rw::Until);
    Advance(scan);
    ParseExpression(scan, SemicolonOnly, StatementEnd);
    DiagramClose(scan);
    p.BlockLevel -= 1;
}

// An argument beyond the callee's formal list: recorded as a plain use with its
// selectors. Leaves the token after the designator current, which never starts another
// identifier, so the caller's walk loses nothing by advancing past it.
void SurplusArgument(Scan& scan) {
    ParseDesignator(scan);
    ClearContexts(Parser(scan));
}

// INLINE "(" { token } ")"
void ParseInline(Scan& scan) {
    Advance(scan);
    ExpectToken(scan, Tk::LParen);
    Advance(scan);
    while (!AtEnd(scan) && !IsToken(scan, Tk::RParen)) {
        if (IsPlainIdent(scan)) ReferenceIdent(scan);
        Advance(scan);
    }
    Advance(scan);
}

// GOTO label
void ParseGoto(Scan& scan) {
    Parser(scan).Statements.gotoCount += 1;
    Advance(scan);
    if (IsPlainIdent(scan) || IsToken(scan, Tk::Intgr)) ReferenceIdent(scan);
    Advance(scan);
}

// Words of the assembler that stand for themselves, never for a Pascal entity: registers
// and the operators of operands.
bool IsAssemblerWord(std::string_view key) {
    constexpr std::string_view words[] = {
        "AX",  "BX",  "CX",   "DX",    "SI",     "DI",  "BP",   "SP",    "AL",   "AH",  "BL",  "BH",   "CL",
        "CH",  "DL",  "DH",   "CS",    "DS",     "ES",  "SS",   "FS",    "GS",   "EAX", "EBX", "ECX",  "EDX",
        "ESI", "EDI", "EBP",  "ESP",   "ST",     "PTR", "OFFSET", "SEG", "TYPE", "BYTE", "WORD", "DWORD",
        "QWORD", "TBYTE", "NEAR", "FAR", "SHORT", "LOW", "HIGH", "AND", "OR",   "XOR", "NOT", "SHL",  "SHR",
        "MOD", "DUP", "VMTOFFSET"};
    for (std::string_view w : words)
        if (w == key) return true;
    return false;
}

// Prefixes after which the next word is still the instruction's mnemonic.
bool IsAssemblerPrefix(std::string_view key) {
    return key == "REP" || key == "REPE" || key == "REPNE" || key == "REPZ" || key == "REPNZ" || key == "LOCK" ||
           key == "SEGCS" || key == "SEGDS" || key == "SEGES" || key == "SEGSS";
}

// The assembler text of an ASM block, up to its END. Not parsed as Pascal: an operand
// word that names a declared Pascal entity (a variable, constant, routine, type or field)
// is recorded as a use of it; mnemonics, labels (after "@"), registers and operators are
// not, nor words that name nothing declared.
void AsmText(Scan& scan) {
    ParserState& p = Parser(scan);
    bool mnemonicDue = true;  // at an instruction's start: the next word is its mnemonic
    // The line of the previous word: the main file's line and the include file's, if any.
    std::uint32_t line = 0;
    scan.tok.inAsm = true;
    Advance(scan);
    while (!AtEnd(scan) && !IsWord(scan, Rw::End)) {
        if (IsToken(scan, Tk::Semicolon)) {
            mnemonicDue = true;
        } else if (IsToken(scan, Tk::Ident)) {
            const std::string_view key = scan.tok.IdentKey.view();
            const std::uint8_t depth = scan.incl.IncludeDepth;
            const std::uint32_t now = std::uint32_t{scan.listing.MainLineNumber} << 16 |
                                      (depth > 0 && depth <= MaxIncludeDepth ? scan.listing.IncludeLineNumber[depth] : 0u);
            if (now != line) mnemonicDue = true;
            line = now;
            if (scan.tok.afterAt) {
                // a label, or @Result and the like
            } else if (mnemonicDue) {
                mnemonicDue = IsAssemblerPrefix(key) || scan.tok.NextChar == ':';
            } else if (!IsAssemblerWord(key)) {
                const IdentEntry* e = FindIdent(scan, false);
                if (e != nullptr && e->identClass != IdentClass::Undefnd) {
                    p.refMode = RefMode::Use;
                    p.ScratchRef = ReferenceIdent(scan);
                }
            }
        }
        Advance(scan);
    }
    scan.tok.inAsm = false;
}

// INHERITED method: the method of the ancestor of the method body's object, recorded as a
// use; returns its entry with the token after it current.
IdentEntry* ParseInheritedMethod(Scan& scan) {
    ParserState& p = Parser(scan);
    Advance(scan);
    if (!IsPlainIdent(scan)) SourceError(scan, 12);
    // The object's own fields come before its ancestor's in its field chain: the entry
    // after the first of this name is the one inherited.
    IdentEntry* inherited = nullptr;
    if (const IdentEntry* object = p.WithRecords.Type(LevelIndex(p), 1, 1); object != nullptr) {
        const std::string_view key = scan.tok.IdentKey.view();
        IdentEntry* own = nullptr;
        for (IdentEntry* f = object->fields; f != nullptr; f = f->nextField) {
            if (f->name.view() != key) continue;
            if (own == nullptr) {
                own = f;
                continue;
            }
            inherited = f;
            break;
        }
        if (inherited == nullptr) inherited = own;
    }
    IdentEntry* x = nullptr;
    if (inherited != nullptr) {
        // Looked up in a context whose field list starts at the inherited entry.
        IdentEntry context = *inherited;
        context.fields = inherited;
        ClearContexts(p);
        p.RecordContext = &context;
        p.refMode = RefMode::Use;
        x = ReferenceIdent(scan);
        p.RecordContext = nullptr;
        Advance(scan);
    } else {
        x = ParseDesignator(scan);
    }
    ClearContexts(p);
    return x;
}

// INHERITED method [ arguments ]
void ParseInheritedCall(Scan& scan) {
    ParserState& p = Parser(scan);
    IdentEntry* c = ParseInheritedMethod(scan);
    if (IsToken(scan, Tk::LParen)) ParseArguments(scan, c != nullptr ? c->firstParam : nullptr, false);
    p.refMode = RefMode::Use;
    while (!AtStatementEnd(scan)) {
        Advance(scan);
        if (IsPlainIdent(scan)) SurplusArgument(scan);
    }
}

// A function named at a statement's start and not assigned to: a call (the extended syntax
// of the later dialect, taken from its first construct on, so a 5.5 listing stays as it was).
bool IsFunctionCallStatement(const Scan& scan, const IdentEntry* e) {
    if (!scan.parse.LaterDialectSeen) return false;
    if (e->identClass != IdentClass::Functn && e->identClass != IdentClass::MthdFnc) return false;
    const TokenScanner& t = scan.tok;
    char after = t.NextChar;
    if ((after == ' ' || after == '\t') && t.InMainFile) {
        after = NoChar;
        for (std::size_t i = t.Column - 1u; i < t.activeEnd; ++i)
            if (t.LineBuffer[i] != ' ' && t.LineBuffer[i] != '\t') {
                after = t.LineBuffer[i];
                break;
            }
    }
    return after == '(' || after == ';';
}

// assignment = designator ":=" expression;  call = designator [ arguments ]
void ParseSimpleStatement(Scan& scan, IdentEntry* e) {
    ParserState& p = Parser(scan);
    if (IsPlainIdent(scan)) {
        if (e == nullptr) {
            p.refMode = RefMode::Use;
            ParseDesignator(scan);
            ClearContexts(p);
            if (IsToken(scan, Tk::Assign)) Advance(scan);
        } else if (e->identClass == IdentClass::Procedr || e->identClass == IdentClass::Cnstrct ||
                   e->identClass == IdentClass::Destrct || e->identClass == IdentClass::MthdPrc ||
                   e->dataType == DataType::Procedr || IsFunctionCallStatement(scan, e)) {
            p.refMode = RefMode::Use;
            IdentEntry* c = ParseDesignator(scan);
            ClearContexts(p);
            if (IsToken(scan, Tk::LParen)) ParseArguments(scan, c != nullptr ? c->firstParam : nullptr, IsIoCall(c));
            // Arguments beyond the formal list are plain uses; each keeps its selectors,
            // so that R.Field looks the field up in R's record.
            p.refMode = RefMode::Use;
            while (!AtStatementEnd(scan)) {
                Advance(scan);
                if (IsPlainIdent(scan)) SurplusArgument(scan);
            }
            p.refMode = RefMode::Use;
        } else {
            p.refMode = e->identClass != IdentClass::Undefnd ? RefMode::Assigned : RefMode::Use;
            ParseDesignator(scan);
            ClearContexts(p);
            p.refMode = RefMode::Use;
            if (IsToken(scan, Tk::Assign)) Advance(scan);
        }
    }
    if (!AtStatementEnd(scan)) ParseExpression(scan, SemicolonOnly, StatementEnd);
}

// A compound statement's block, which the listing's levels, diagram and automatic END
// comment count: opened at its BEGIN (or ASM), closed before its END.
void OpenCompound(Scan& scan) {
    ParserState& p = Parser(scan);
    p.BlockLevel += 1;
    p.AutoCommentDepth += 1;
    DiagramOpen(scan);
    SetLineBlockLevel(scan, p.BlockLevel);
}

void CloseCompound(Scan& scan) {
    ParserState& p = Parser(scan);
    DiagramClose(scan);
    p.BlockLevel -= 1;
    p.AutoCommentDepth -= 1;
}

// The compound statement's END, with the automatic comment after it.
void ExpectCompoundEnd(Scan& scan) {
    ExpectWord(scan, Rw::End);
    Parser(scan).AutoCommentRequest = AutoCommentingOn(scan);
    Advance(scan);
}

}  // namespace

void ParseCompoundStatement(Scan& scan) {
    ParserState& p = Parser(scan);
    if (IsWord(scan, Rw::Begin)) {
        OpenCompound(scan);
        if (p.LexicalLevel == 1 && p.BlockLevel == 1 && RunUnitState(scan) == UnitState::NoHeading)
            SetRunUnitState(scan, UnitState::Program);
        Advance(scan);
        ParseStatement(scan);
        while (IsToken(scan, Tk::Semicolon)) {
            Advance(scan);
            ParseStatement(scan);
        }
        CloseCompound(scan);
    }
    ExpectCompoundEnd(scan);
}

// ASM text END: levels, diagram and END comment as a compound statement's.
void ParseAsmStatement(Scan& scan) {
    ParserState& p = Parser(scan);
    p.AsmBodyDue = false;
    p.Statements.asmCount += 1;
    OpenCompound(scan);
    AsmText(scan);
    CloseCompound(scan);
    ExpectCompoundEnd(scan);
}

void ParseStatement(Scan& scan) {
    NestingLevel level(scan);
    ParserState& p = Parser(scan);
    IdentEntry* e = nullptr;
    if (IsPlainIdent(scan) || IsToken(scan, Tk::Intgr)) {
        e = FindIdent(scan, false);
        if (e != nullptr && e->identClass == IdentClass::Label) {
            ReferenceIdent(scan);
            Advance(scan);
            ExpectToken(scan, Tk::Colon);
            Advance(scan);
            e = IsPlainIdent(scan) ? FindIdent(scan, false) : nullptr;
        }
    }
    switch (IsToken(scan, Tk::Ident) ? Word(scan) : 0) {
    case Rw::If: ParseIf(scan); break;
    case Rw::For: ParseFor(scan); break;
    case Rw::Case: ParseCase(scan); break;
    case Rw::With: ParseWith(scan); break;
    case Rw::While: ParseWhile(scan); break;
    case Rw::Repeat: ParseRepeat(scan); break;
    case Rw::Inline: ParseInline(scan); break;
    case Rw::Goto: ParseGoto(scan); break;
    case Rw::Begin: ParseCompoundStatement(scan); break;
    case Rw::Asm: ParseAsmStatement(scan); break;
    case Rw::Inherited: ParseInheritedCall(scan); break;
    default: ParseSimpleStatement(scan, e); break;
    }
    if (PStr<20>* slot = CommentSlot(p); slot != nullptr) slot->clear();
}

void ParseExpression(Scan& scan, TokenSet stopTokens, WordSet stopWords) {
    NestingLevel level(scan);
    ParserState& p = Parser(scan);
    while (!AtEnd(scan) && !InTokenSet(scan, stopTokens) && !InWordSet(scan, stopWords)) {
        const bool inherited = IsWord(scan, Rw::Inherited);
        if (!inherited && !IsPlainIdent(scan)) {
            Advance(scan);
            continue;
        }
        IdentEntry* x = inherited ? ParseInheritedMethod(scan) : ParseDesignator(scan);
        ClearContexts(p);
        bool function = x != nullptr && (x->identClass == IdentClass::Functn || x->identClass == IdentClass::Cnstrct ||
                                         x->identClass == IdentClass::MthdFnc || x->isFunctionType);
        if (!function || !IsToken(scan, Tk::LParen)) continue;
        ParseArguments(scan, x->firstParam, false);
        while (!AtEnd(scan) && !IsToken(scan, Tk::RParen)) {
            Advance(scan);
            if (IsPlainIdent(scan)) SurplusArgument(scan);
        }
        // The call's own ")" belongs to it, not to an argument list around it.
        Advance(scan);
    }
}

IdentEntry* ParseDesignator(Scan& scan) {
    ParserState& p = Parser(scan);
    if (!IsPlainIdent(scan)) {
        Advance(scan);
        return nullptr;
    }
    const int level = LevelIndex(p);
    p.WithContext = nullptr;
    const bool address = scan.tok.afterAt;
    IdentEntry* x = ReferenceIdent(scan);
    if (address && x != nullptr && x->identClass == IdentClass::Type && x->dataType == DataType::Object) {
        // @Type.Method: the method's address, looked up among the object type's methods.
        p.WithContext = nullptr;
        p.RecordContext = x;
    } else if (x != nullptr && IsRecordTyped(x) && x->identClass != IdentClass::Type && !IsMemberClass(x->identClass)) {
        if (x == SelfEntry(scan)) x = p.WithRecords.Type(level, 1, 1);
        p.WithContext = x;
        p.RecordContext = x;
    } else if (x != nullptr && IsMemberClass(x->identClass)) {
        p.WithContext = FindWithOwner(scan, x, p.WithDepth[level]);
        if (IsRecordTyped(x)) p.RecordContext = x;
    } else {
        ClearContexts(p);
    }
    bool savedCaret = scan.tok.CaretIsPointer;
    scan.tok.CaretIsPointer = true;
    for (;;) {
        Advance(scan);
        if (IsPlainIdent(scan)) {
            IdentEntry* f = ReferenceIdent(scan);
            if (f != nullptr) {
                x = f;
                if (IsRecordTyped(f) && f->identClass != IdentClass::Type) p.RecordContext = f;
            }
        } else if (IsToken(scan, Tk::LBracket)) {
            IdentEntry* savedRecord = p.RecordContext;
            IdentEntry* savedWith = p.WithContext;
            IdentEntry* savedX = x;
            RefMode savedMode = p.refMode;
            ClearContexts(p);
            p.refMode = RefMode::Use;
            while (!AtEnd(scan) && !IsToken(scan, Tk::RBracket)) {
                Advance(scan);
                ParseExpression(scan, IndexEnd, NoWords);
            }
            p.RecordContext = savedRecord;
            p.WithContext = savedWith;
            x = savedX;
            p.refMode = savedMode;
        } else if (!IsToken(scan, Tk::Period) && !IsToken(scan, Tk::Caret)) {
            break;
        }
    }
    scan.tok.CaretIsPointer = savedCaret;
    return x;
}

void ResetStatementState(Scan& scan) {
    ParserState& p = Parser(scan);
    // Set outright and not counted down, because the step back from each level is plain code that
    // a thrown ScanAbort skips; after an aborted scan the levels may be above zero.
    p.BlockLevel = 0;
    p.BlockDiagramDepth = 0;
    p.AutoCommentDepth = 0;
    p.AutoCommentText[0].clear();
    SetLineBlockLevel(scan, 0);
    ResetDiagramMarks(scan);
}

}  // namespace kaldo
