#include "scanner/parser/routine_parser.h"

#include "scanner/core/status_window.h"
#include "scanner/lexer/token_scanner.h"
#include "scanner/lexer/listing_line.h"
#include "scanner/parser/decl_parser.h"
#include "scanner/lexer/later_dialect.h"
#include "scanner/parser/ident_lookup.h"
#include "scanner/parser/parser.h"
#include "scanner/parser/parser_hooks.h"
#include "scanner/parser/proc_map.h"
#include "scanner/parser/statement_support.h"
#include "scanner/symbols/ident_table.h"

namespace kaldo {

namespace {

constexpr WordSet BodyStarters = MakeWordSet({Rw::Const, Rw::Constructor, Rw::Destructor, Rw::Function, Rw::Label,
                                              Rw::Procedure, Rw::Type, Rw::Var, Rw::Begin, Rw::Asm});

// A type name in a heading: an identifier, or the reserved word STRING.
bool IsTypeName(Scan& scan) { return IsPlainIdent(scan) || scan.tok.IdentKey == "STRING"; }

// Raises the lexical level for a routine's parameters and body (error 3 above 15).
void OpenLevel(Scan& scan, IdentEntry* routine) {
    ParserState& p = scan.parse;
    if (p.LexicalLevel + 1 > MaxLexicalLevel) SourceError(scan, 3);
    p.LexicalLevel = static_cast<std::int16_t>(p.LexicalLevel + 1);
    const int level = LevelIndex(p);
    scan.listing.LineLexicalLevel = static_cast<std::uint8_t>(level);
    p.ScopeOwner[level] = routine;
    p.ScopeMark[level] = scan.ids.lastDeclared;
    scan.listing.LevelLineNumber[level] = 1;
}

// What a parameter or a later member of its group takes over from its type.
void CopyParameter(IdentEntry* to, const IdentEntry* from) {
    to->fields = from->fields;
    to->fieldsUnitNumber = from->fieldsUnitNumber;
    to->dataType = from->dataType;
    to->typeEntry = from->typeEntry;
    to->typeInitial = from->typeInitial;
    to->typeUnitNumber = from->typeUnitNumber;
    to->isPacked = from->isPacked;
    to->isArray = from->isArray;
    to->isFile = from->isFile;
    to->isSet = from->isSet;
    to->isPointer = from->isPointer;
    to->isFunctionType = from->isFunctionType;
    to->isFar = from->isFar;
    to->firstParam = from->firstParam;
}

// ARRAY OF before a parameter's element type (an open array parameter): consumed.
bool OpenArrayOf(Scan& scan, IdentEntry* group) {
    if (!IsWord(scan, Rw::Array)) return false;
    NoteLaterDialect(scan);
    Advance(scan);
    ExpectWord(scan, Rw::Of);
    Advance(scan);
    group->isArray = true;
    return true;
}

// [VAR | CONST] ident-list [ ":" [ ARRAY OF ] ( type-ident | STRING | FILE ) ]; returns the
// group's first entry.
IdentEntry* ParameterGroup(Scan& scan) {
    const bool isVar = IsWord(scan, Rw::Var);
    const bool isConst = IsWord(scan, Rw::Const);  // a value parameter that the routine does not change
    if (isConst) NoteLaterDialect(scan);
    if (isVar || isConst) Advance(scan);
    IdentEntry* g = nullptr;
    ParseIdentList(scan, g);
    if (!IsToken(scan, Tk::Colon) && (isVar || isConst)) {
        g->dataType = DataType::Undefnd;  // untyped VAR or CONST parameter
        g->identClass = isVar ? IdentClass::VarParm : IdentClass::FrmParm;
    } else {
        Advance(scan);
        const bool openArray = OpenArrayOf(scan, g);
        if (!IsPlainIdent(scan) && scan.tok.IdentKey != "STRING" && scan.tok.IdentKey != "FILE")
            SourceError(scan, 12);
        if (openArray && Word(scan) != 0) {
            // ARRAY OF STRING, ARRAY OF FILE: the element type is not copied.
        } else if (scan.tok.IdentKey == "STRING" && Word(scan) == Rw::String) {
            g->dataType = DataType::String;
        } else if (scan.tok.IdentKey == "FILE" && Word(scan) == Rw::File) {
            g->isFile = true;
        } else {
            const IdentEntry* t = ReferenceIdent(scan);
            CopyParameter(g, t);
            g->fieldsUnitNumber = t->fields != nullptr ? UnitNumber(scan, t->fields->ownerUnit) : 0;
            g->typeUnitNumber = t->typeEntry != nullptr ? UnitNumber(scan, t->typeEntry->ownerUnit) : 0;
        }
        if (openArray) g->isArray = true;
        g->identClass = isVar ? IdentClass::VarParm : IdentClass::FrmParm;
        Advance(scan);
    }
    for (IdentEntry* e = g->nextInList; e != nullptr; e = e->nextInList) {
        CopyParameter(e, g);
        e->identClass = g->identClass;
    }
    return g;
}

IdentEntry* LastInList(IdentEntry* e) {
    while (e->nextInList != nullptr) e = e->nextInList;
    return e;
}

// The heading of a new routine: entry, level, procedure-map node, parameters, result.
void NewRoutineHeading(Scan& scan, RoutineKind kind, bool inObject) {
    ParserState& p = scan.parse;
    IdentEntry* e = nullptr;
    DeclareIdent(scan, e, true);
    e->identClass = kind == RoutineKind::Function ? IdentClass::Functn : IdentClass::Procedr;
    OpenLevel(scan, e);
    LinkRoutineNode(scan, e);
    Advance(scan);
    if (IsToken(scan, Tk::LParen)) {
        Advance(scan);
        ParseParameterList(scan, e);
        ExpectToken(scan, Tk::RParen);
        Advance(scan);
    }
    if (kind == RoutineKind::Function && !IsToken(scan, Tk::Semicolon)) {
        ExpectToken(scan, Tk::Colon);
        Advance(scan);
        if (!IsTypeName(scan)) SourceError(scan, 12);
        if (const IdentEntry* t = FindIdent(scan, false)) {
            e->dataType = t->dataType;
            e->isFile = t->isFile;
            e->isSet = t->isSet;
            e->isPointer = t->isPointer;
        } else {
            IdentEntry* unknown = nullptr;  // an undeclared result type, at the parameters' level
            DeclareIdent(scan, unknown, true);
        }
        Advance(scan);
    }
    ExpectToken(scan, Tk::Semicolon);
    if (p.InInterface || inObject) {
        p.LexicalLevel = static_cast<std::int16_t>(p.LexicalLevel - 1);
        CloseScope(scan, false);  // a heading without a body here
    }
    p.DirectivesDue = true;
    Advance(scan);
}

// The heading that starts the body of routine e, declared earlier (FORWARD, in the
// interface part, or as a method of `objectType`).
void BodyHeading(Scan& scan, RoutineKind kind, IdentEntry* e, IdentEntry* objectType) {
    ParserState& p = scan.parse;
    OpenLevel(scan, e);
    const int level = LevelIndex(p);
    e->active = true;
    e->declLine = scan.tok.CurrentPosition;  // the declaration line now names the body
    for (IdentEntry* q = e->firstParam; q != nullptr; q = q->nextInList) q->active = true;
    ParametersVisibleAgain(scan, e);
    ProcMapNode* node = MoveBodyNode(scan, e);
    if (node == nullptr) SourceError(scan, 17);
    StampNode(scan, node);
    e->isForward = false;
    Advance(scan);
    if (IsToken(scan, Tk::LParen)) {  // the parameter list repeated: nothing new is declared
        while (!IsToken(scan, Tk::RParen) && !AtEnd(scan)) {
            if (IsPlainIdent(scan))
                if (IdentEntry* q = FindIdent(scan, false)) SetActive(scan.ids, *q, true);
            Advance(scan);
        }
        Advance(scan);
    }
    if (kind == RoutineKind::Function && IsToken(scan, Tk::Colon)) {  // the result type repeated
        Advance(scan);
        if (!IsTypeName(scan)) SourceError(scan, 12);
        Advance(scan);
    }
    e->awaitingBody = false;
    if (IsMethodClass(e->identClass) && objectType != nullptr) {
        // The object's fields and methods are visible in the body as in WITH Self DO.
        p.WithDepth[level] = 1;
        p.WithCount[level][1] = 1;
        p.WithRecords.Store(level, 1, 1, objectType, nullptr);
    }
    ExpectToken(scan, Tk::Semicolon);
    p.DirectivesDue = true;
    Advance(scan);
}

// Entries a closed scope gives back: its locals, and the parameters of the routines it
// declared (its own parameters stay: callers still walk its parameter list).
bool Releasable(const IdentEntry* e, int inner, const IdentEntry* unit) {
    const bool param = e->identClass == IdentClass::FrmParm || e->identClass == IdentClass::VarParm;
    return e->ownerUnit == unit && (param ? e->level == inner + 1 : e->level == inner);
}

// Takes the entries the closed scope leaves behind out of the table. Only entries declared
// since the scope opened can qualify (older ones at these levels went with their own
// scopes), so they are taken out of the declaration log and each out of its chain.
void ReleaseScope(Scan& scan, int inner, const IdentEntry* mark) {
    const IdentEntry* unit = scan.parse.CurrentUnit;
    IdentEntry** link = &scan.ids.lastDeclared;
    while (*link != nullptr && *link != mark) {
        IdentEntry* e = *link;
        if (!Releasable(e, inner, unit)) {
            link = &e->prevDeclared;
            continue;
        }
        *link = e->prevDeclared;
        e->prevDeclared = nullptr;
        UnlinkIdent(scan, e);
        if (KeptOnRelease(e->identClass)) continue;
        // A pointer still waiting for its type must not keep a given-back entry: the
        // memory is reused for later declarations.
        for (PendingPointer& slot : scan.parse.PendingPointers)
            if (slot.entity == e || slot.placeholder == e) slot = PendingPointer{};
        ReleaseEntry(scan, e);
    }
}

}  // namespace

// heading: (PROCEDURE | FUNCTION | CONSTRUCTOR | DESTRUCTOR) [type "."] ident
//          [ "(" parameters ")" ] [ ":" result-type ] ";"
void ParseRoutineHeading(Scan& scan, RoutineKind kind) {
    ParserState& p = scan.parse;
    Advance(scan);
    if (!IsPlainIdent(scan)) SourceError(scan, 12);
    if (scan.Params.lineNumbers == LineNumberMode::Procedural) scan.tok.CurrentPosition.subLine = 1;
    bool inObject = p.InMethodList;
    IdentEntry* objectType = nullptr;
    IdentEntry* e = FindIdent(scan, false);
    // Only an object type starts Type.Method: a function whose result points to an object has
    // that data type too.
    if (e != nullptr && e->dataType == DataType::Object && e->identClass == IdentClass::Type && !p.InMethodList) {
        objectType = ReferenceIdent(scan);  // a method body: Type.Method
        p.RecordContext = objectType;
        Advance(scan);
        ExpectToken(scan, Tk::Period);
        Advance(scan);
        inObject = true;
        e = FindIdent(scan, false);
        p.RecordContext = nullptr;
    }
    // A method heading inside an object type always declares the method, whatever a
    // routine of the same name outside the object is.
    // An entry that only earlier uses made (a field of a record type not declared here) is
    // no declaration either.
    const bool onlyUsed = e != nullptr && e->declLine.line == 0 && e->identClass == IdentClass::Undefnd;
    const bool isNew = p.InMethodList || e == nullptr || e->level != p.LexicalLevel ||
                       e->ownerUnit != p.CurrentUnit || (e->isPublic && e->declLine.line == 0) || onlyUsed;
    if (isNew) {
        NewRoutineHeading(scan, kind, inObject);
        return;
    }
    if (!e->isForward && !e->awaitingBody && !IsMethodClass(e->identClass)) SourceError(scan, 21);
    BodyHeading(scan, kind, e, objectType);
}

namespace {

// interrupt-directive = "INTERRUPT" ";" { call-directive ";" }
void ParseInterruptDirective(Scan& scan, IdentEntry* routine) {
    if (routine != nullptr) routine->isInterrupt = true;
    Advance(scan);
    ExpectToken(scan, Tk::Semicolon);
    Advance(scan);
    ParseCallDirectives(scan, routine);
}

// inline-directive = "INLINE" "(" code-bytes ")" ";"   (stops on the ";"; the code bytes'
// identifiers are recorded as references)
void ParseInlineBytes(Scan& scan, IdentEntry* routine) {
    if (routine != nullptr) routine->isInline = true;
    Advance(scan);
    ExpectToken(scan, Tk::LParen);
    Advance(scan);
    while (!IsToken(scan, Tk::RParen) && !AtEnd(scan)) {
        if (IsPlainIdent(scan)) Parser(scan).ScratchRef = ReferenceIdent(scan);
        Advance(scan);
    }
    Advance(scan);
    ExpectToken(scan, Tk::Semicolon);
}

}  // namespace

// heading ( INLINE "(" ... ")" | [INTERRUPT ";"] block | FORWARD | EXTERNAL ... ) ";"
void ParseRoutineDeclaration(Scan& scan, RoutineKind kind) {
    ParserState& p = scan.parse;
    if (scan.Params.sourceListing == SourceListingMode::Procedural && !p.InInterface) ParserFinishSourcePage(scan);
    ParseRoutineHeading(scan, kind);
    const int level = LevelIndex(p);
    IdentEntry* routine = p.ScopeOwner[p.InInterface && level < MaxLexicalLevel ? level + 1 : level];
    ParseCallDirectives(scan, routine);
    if (p.InInterface) {
        // An interrupt handler's heading may say so in the interface too.
        if (kind == RoutineKind::Procedure && IsWord(scan, Rw::Interrupt)) ParseInterruptDirective(scan, routine);
        // An INLINE routine of the interface: its code bytes follow its heading there.
        if (IsWord(scan, Rw::Inline)) {
            ParseInlineBytes(scan, routine);
            Advance(scan);
        }
        return;
    }
    bool hadBody = false;
    // A method body may repeat its VIRTUAL; INTERRUPT may come before FORWARD or EXTERNAL.
    if (routine != nullptr && IsMethodClass(routine->identClass) && IsWord(scan, Rw::Virtual)) {
        Advance(scan);
        ExpectToken(scan, Tk::Semicolon);
        Advance(scan);
    }
    if (kind == RoutineKind::Procedure && IsWord(scan, Rw::Interrupt) && routine != nullptr)
        ParseInterruptDirective(scan, routine);
    if (IsWord(scan, Rw::Inline)) {
        ParseInlineBytes(scan, routine);
    } else if (InWordSet(scan, BodyStarters) || (kind == RoutineKind::Procedure && IsWord(scan, Rw::Interrupt))) {
        if (IsWord(scan, Rw::Interrupt)) ParseInterruptDirective(scan, routine);
        ParseBlock(scan);
        ExpectToken(scan, Tk::Semicolon);
        p.WithDepth[LevelIndex(p)] = 0;
        hadBody = true;
    } else if (IsWord(scan, Rw::Forward)) {
        if (routine != nullptr) routine->isForward = true;
        Advance(scan);
        ExpectToken(scan, Tk::Semicolon);
    } else if (IsWord(scan, Rw::External)) {
        if (ProcMapNode* n = p.ProcMap[level]; n != nullptr && n->entry != nullptr) n->entry->isExternal = true;
        Advance(scan);
        while (!IsToken(scan, Tk::Semicolon) && !AtEnd(scan)) {
            if (IsPlainIdent(scan)) p.ScratchRef = ReferenceIdent(scan);
            Advance(scan);
        }
    } else {
        // No accepted continuation: the level stays raised (error 11 at the end), and the
        // scopes no longer match the declaration log.
        scan.ids.scopesInLog = false;
        return;
    }
    p.LexicalLevel = static_cast<std::int16_t>(p.LexicalLevel - 1);
    Advance(scan);
    CloseScope(scan, hadBody);
}

// parameters: group { ";" group }
void ParseParameterList(Scan& scan, IdentEntry* routine) {
    if (!IsWord(scan, Rw::Var) && !IsWord(scan, Rw::Const) && !IsPlainIdent(scan)) return;
    IdentEntry* g = ParameterGroup(scan);
    if (routine != nullptr) routine->firstParam = g;
    IdentEntry* last = LastInList(g);
    while (IsToken(scan, Tk::Semicolon)) {
        Advance(scan);
        g = ParameterGroup(scan);
        // A group merged with an entry of an earlier group must not close the chain.
        if (g != last && LastInList(g) != last) {
            last->nextInList = g;
            last = LastInList(g);
        }
    }
}

void ParseCallDirectives(Scan& scan, IdentEntry* routine) {
    while (IsToken(scan, Tk::Ident) && Word(scan) >= Rw::Far && Word(scan) <= Rw::Assembler) {
        const std::uint8_t word = Word(scan);
        if (routine != nullptr && word == Rw::Far) routine->isFar = true;
        if (routine != nullptr && word == Rw::Near) routine->isFar = false;
        if (word == Rw::Assembler) scan.parse.AsmBodyDue = true;
        Advance(scan);
        ExpectToken(scan, Tk::Semicolon);
        Advance(scan);
    }
}

void CloseScope(Scan& scan, bool hadBody) {
    const ParserState& p = scan.parse;
    const int inner = p.LexicalLevel + 1;
    if (scan.Params.crossReference == CrossRefMode::Procedural && hadBody) {
        ParserWriteCrossReference(scan, inner);
        if (scan.Params.sourceListing == SourceListingMode::Procedural) ParserFinishXrefPage(scan);
    }
    // Out of scope: what was declared at the inner level since it opened, and the routine's
    // parameters, which a body made visible again.
    const bool known = inner >= 1 && inner <= MaxLexicalLevel;
    const IdentEntry* mark = known ? p.ScopeMark[inner] : nullptr;
    for (IdentEntry* e = scan.ids.lastDeclared; e != nullptr && e != mark; e = e->prevDeclared)
        if (e->level == inner) e->active = false;
    if (const IdentEntry* routine = known ? p.ScopeOwner[inner] : nullptr)
        for (IdentEntry* q = routine->firstParam; q != nullptr; q = q->nextInList)
            if (q->level == inner) q->active = false;
    if (scan.Params.crossReference != CrossRefMode::Comprehensive) ReleaseScope(scan, inner, mark);
    if (!p.InInterface) ShowFreeMemory(scan);
}

}  // namespace kaldo
