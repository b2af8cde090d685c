// Type denoters, typed-constant values and the constant tests. A type is not kept as a
// graph: its attributes are copied into the entity being declared, and record and object
// types leave a chain of field entries in the entity's `fields`.
#include <string_view>

#include "scanner/parser/ident_lookup.h"
#include "scanner/parser/parser.h"
#include "scanner/parser/statement_support.h"
#include "scanner/parser/type_parser.h"

namespace kaldo {

namespace {

constexpr TokenSet ConstantStarters =
    MakeTokenSet<std::uint8_t>({Tk::Plus, Tk::Minus, Tk::Strng, Tk::Char, Tk::Intgr, Tk::Real});

bool IsMethodWord(const Scan& scan) {
    return IsWord(scan, Rw::Procedure) || IsWord(scan, Rw::Function) || IsWord(scan, Rw::Constructor) ||
           IsWord(scan, Rw::Destructor);
}

IdentEntry* LastInFieldChain(IdentEntry* e) {
    if (e == nullptr) return nullptr;
    while (e->nextField != nullptr) e = e->nextField;
    return e;
}

// Appends `more` after `tail` (or makes it the head); returns the new tail.
IdentEntry* AppendFields(IdentEntry*& head, IdentEntry* tail, IdentEntry* more) {
    if (more == nullptr) return tail;
    if (tail == nullptr)
        head = more;
    else
        tail->nextField = more;
    return LastInFieldChain(more);
}

// RECORD and OBJECT open a comment slot naming the structure; their END requests it.
void OpenStructureComment(Scan& scan, std::uint8_t word, const IdentEntry* entity) {
    ParserState& p = Parser(scan);
    p.AutoCommentDepth += 1;
    if (!AutoCommentingOn(scan) || p.AutoCommentDepth >= AutoCommentSlots) return;
    PStr<20> text = Cased(scan, ReservedWordText(word));
    text.append(" ");
    if (entity != nullptr) text.append(Cased(scan, Spelling(*entity).view()).view());
    p.AutoCommentText[p.AutoCommentDepth] = text.view();
}

void CloseStructure(Scan& scan) {
    ParserState& p = Parser(scan);
    ExpectWord(scan, Rw::End);
    p.AutoCommentRequest = AutoCommentingOn(scan);
    Advance(scan);
    p.AutoCommentDepth -= 1;
}

void ParseSimpleType(Scan& scan, IdentEntry* entity);
IdentEntry* ParseRecordFieldList(Scan& scan);

// Enters every entity of the identifier list that starts at `entity` into a free slot
// waiting for `placeholder`.
void AddPendingPointers(Scan& scan, IdentEntry* entity, IdentEntry* placeholder) {
    ParserState& p = Parser(scan);
    for (IdentEntry* e = entity; e != nullptr; e = e->nextInList) {
        for (int slot = 1; slot <= PendingPointerSlots; ++slot) {
            if (p.PendingPointers[slot].entity == nullptr) {
                p.PendingPointers[slot] = {e, placeholder};
                break;
            }
        }
    }
}

IdentEntry* PendingTarget(Scan& scan, const IdentEntry* t) {
    ParserState& p = Parser(scan);
    for (int slot = 1; slot <= PendingPointerSlots; ++slot)
        if (p.PendingPointers[slot].entity == t) return p.PendingPointers[slot].placeholder;
    return nullptr;
}

// type-identifier = identifier [ "[" size "]" ]   (the size of TEXT buffers is skipped)
void ParseTypeIdentifier(Scan& scan, IdentEntry* entity) {
    ParserState& p = Parser(scan);
    IdentEntry* t = ReferenceIdent(scan);
    if (t == nullptr) entity->dataType = DataType::Undefnd;
    bool isText = scan.tok.IdentKey == std::string_view("TEXT");
    Advance(scan);
    if (isText && IsToken(scan, Tk::LBracket)) {
        Advance(scan);
        Advance(scan);
        ExpectToken(scan, Tk::RBracket);
        Advance(scan);
    }
    if (t == nullptr) return;
    if (t->dataType == DataType::Record) p.RecordContext = t;
    if (IdentEntry* placeholder = PendingTarget(scan, t); placeholder != nullptr)
        AddPendingPointers(scan, entity, placeholder);
    else
        entity->dataType = t->dataType;
    if (t->declLine.line != 0) SetTypeEntry(scan, entity, t);
    CopyTypeFlags(entity, t);
    entity->isPacked = t->isPacked;
    entity->firstParam = t->firstParam;
    SetFields(scan, entity, t->fields);
}

// ( ... ): the arguments of a call in a constant expression, identifiers recorded.
void WalkParenthesised(Scan& scan) {
    int depth = 0;
    do {
        if (IsToken(scan, Tk::LParen)) ++depth;
        if (IsToken(scan, Tk::RParen)) --depth;
        if (IsPlainIdent(scan)) ReferenceIdent(scan);
        Advance(scan);
    } while (depth > 0 && !AtEnd(scan));
}

bool IsBoundOperator(const Scan& scan) {
    constexpr TokenSet operators = MakeTokenSet<std::uint8_t>({Tk::Plus, Tk::Minus, Tk::Star, Tk::Slash});
    constexpr WordSet words = MakeWordSet<std::uint8_t>({Rw::Div, Rw::Mod, Rw::Shl, Rw::Shr, Rw::And, Rw::Or, Rw::Xor});
    return InTokenSet(scan, operators) || (IsToken(scan, Tk::Ident) && InWordSet(scan, words));
}

// One operand of an upper bound: a parenthesised expression, an identifier (recorded) or
// one constant token; anything else is error 15.
void ParseBoundOperand(Scan& scan) {
    if (IsToken(scan, Tk::LParen)) {
        WalkParenthesised(scan);
    } else if (IsPlainIdent(scan)) {
        ReferenceIdent(scan);
        Advance(scan);
    } else if (!IsConstantStart(scan, 0)) {
        SourceError(scan, 15);
    }
}

// The rest of an upper bound written as a constant expression (Max - 1, N * 2, Ord(C) + 1):
// valid declarations must not stop the scan, so the operands are walked and their
// identifiers recorded like the bound's own. A number right after an operand is one whose
// minus sign the token scanner took as its sign (N-1).
void ParseBoundTail(Scan& scan) {
    while (!AtEnd(scan)) {
        if (IsToken(scan, Tk::LParen)) {
            WalkParenthesised(scan);
        } else if (IsToken(scan, Tk::Intgr) || IsToken(scan, Tk::Real)) {
            Advance(scan);
        } else if (IsBoundOperator(scan)) {
            Advance(scan);
            ParseBoundOperand(scan);
        } else {
            return;
        }
    }
}

// simple-type = "(" ident-list ")" | constant ".." constant | type-identifier
void ParseSimpleType(Scan& scan, IdentEntry* entity) {
    constexpr TokenSet lowerBoundStop = MakeTokenSet<std::uint8_t>({Tk::DotDot, Tk::Semicolon});
    if (IsToken(scan, Tk::LParen)) {
        Advance(scan);
        IdentEntry* first = nullptr;
        ParseIdentList(scan, first);
        for (IdentEntry* c = first; c != nullptr; c = c->nextInList) {
            c->identClass = IdentClass::ScalVal;
            c->dataType = DataType::Integer;
        }
        entity->dataType = DataType::Scalar;
        ExpectToken(scan, Tk::RParen);
        Advance(scan);
    } else if (IsConstantStart(scan, lowerBoundStop)) {
        if (IsToken(scan, Tk::DotDot)) {
            Advance(scan);
            ParseBoundOperand(scan);
            ParseBoundTail(scan);
            entity->dataType = DataType::Range;
        }
    } else if (IsPlainIdent(scan)) {
        ParseTypeIdentifier(scan, entity);
    } else {
        SourceError(scan, 16);
    }
}

// pointer-type = "^" ( type-identifier | STRING | FILE )
void ParsePointerType(Scan& scan, IdentEntry* entity) {
    entity->isPointer = true;
    Advance(scan);
    bool isString = IsWord(scan, Rw::String);
    bool isFile = IsWord(scan, Rw::File);
    if (!isString && !isFile && !IsPlainIdent(scan)) SourceError(scan, 12);
    IdentEntry* t = nullptr;
    if (isString) {
        entity->dataType = DataType::String;
    } else if (isFile) {
        entity->isFile = true;
    } else if ((t = FindIdent(scan, false)) != nullptr) {
        entity->dataType = t->dataType;
        entity->isFile = t->isFile;
        entity->isSet = t->isSet;
        entity->isFunctionType = t->isFunctionType;
        entity->isFar = t->isFar;
        SetFields(scan, entity, t->fields);
    } else {
        DeclareIdent(scan, t, true);
        t->identClass = IdentClass::Undefnd;
        t->isForward = true;
        ParserState& p = Parser(scan);
        for (int slot = 1; slot <= PendingPointerSlots; ++slot) {
            if (p.PendingPointers[slot].entity == nullptr) {
                p.PendingPointers[slot] = {entity, t};
                break;
            }
        }
    }
    if (t != nullptr && t->declLine.line != 0) SetTypeEntry(scan, entity, t);
    ReferenceIdent(scan);
    Advance(scan);
}

// Parameters of a procedural type live one level down and stay invisible afterwards.
void ParseProceduralParameters(Scan& scan, IdentEntry* entity) {
    if (!IsToken(scan, Tk::LParen)) return;
    ParserState& p = Parser(scan);
    Advance(scan);
    if (p.LexicalLevel >= MaxLexicalLevel) SourceError(scan, 3);
    p.LexicalLevel += 1;
    p.ScopeOwner[p.LexicalLevel] = entity;
    ParseParameterList(scan, entity);
    for (IdentEntry* q = entity->firstParam; q != nullptr; q = q->nextInList) q->active = false;
    p.LexicalLevel -= 1;
    ExpectToken(scan, Tk::RParen);
    Advance(scan);
}

// function-type = FUNCTION [ parameters ] [ ":" result-type ]
void ParseFunctionType(Scan& scan, IdentEntry* entity) {
    Advance(scan);
    ParseProceduralParameters(scan, entity);
    entity->isFunctionType = true;
    if (IsToken(scan, Tk::Semicolon)) return;
    ExpectToken(scan, Tk::Colon);
    Advance(scan);
    if (!IsPlainIdent(scan) && scan.tok.IdentKey != std::string_view("STRING")) SourceError(scan, 12);
    if (IdentEntry* t = FindIdent(scan, false); t != nullptr) {
        entity->dataType = t->dataType;
        entity->isFile = t->isFile;
        entity->isSet = t->isSet;
        entity->isPointer = t->isPointer;
    } else {
        IdentEntry* declared = nullptr;
        DeclareIdent(scan, declared, true);
    }
    Advance(scan);
    ExpectToken(scan, Tk::Semicolon);
}

// field-group = ident-list ":" type   (fields of a record or instance variables of an object)
IdentEntry* ParseFieldGroup(Scan& scan, IdentClass cls) {
    ParserState& p = Parser(scan);
    IdentEntry* first = nullptr;
    ParseIdentList(scan, first);
    ExpectToken(scan, Tk::Colon);
    scan.tok.CaretIsPointer = true;
    Advance(scan);
    ParseTypeDenoter(scan, first);
    p.RecordContext = nullptr;
    scan.tok.CaretIsPointer = false;
    ResolvePendingPointers(scan, first);
    first->identClass = cls;
    first->nextField = first->nextInList;
    for (IdentEntry* f = first->nextInList; f != nullptr; f = f->nextInList) {
        f->nextField = f->nextInList;
        f->identClass = first->identClass;
        f->dataType = first->dataType;
        SetTypeEntry(scan, f, first->typeEntry);
        f->typeInitial = first->typeInitial;
        f->isPacked = first->isPacked;
        CopyTypeFlags(f, first);
        f->firstParam = first->firstParam;
        // Every field of the group carries the record's field list, so that R.B.X is
        // looked up in B's record as R.A.X is in A's.
        f->fields = first->fields;
        f->fieldsUnitNumber = first->fieldsUnitNumber;
        ResolvePendingPointers(scan, f);
    }
    return first;
}

// variant-part = CASE [ tag ":" ] tag-type OF variant { ";" variant }
// variant = constant { "," constant } ":" "(" field-list ")"
IdentEntry* ParseVariantPart(Scan& scan) {
    Advance(scan);
    if (!IsPlainIdent(scan)) SourceError(scan, 12);
    IdentKeyText name = scan.tok.IdentKey;
    IdentKeyText spelling = scan.tok.RawText;
    SourcePosition at = scan.tok.CurrentPosition;
    Advance(scan);

    IdentEntry* head = nullptr;
    IdentEntry* tail = nullptr;
    if (IsToken(scan, Tk::Colon)) {
        Advance(scan);
        if (!IsPlainIdent(scan)) SourceError(scan, 12);
        if (IdentEntry* t = ReferenceIdent(scan); t != nullptr) {
            // The tag field is declared under its own name and position.
            IdentKeyText key = scan.tok.IdentKey;
            IdentKeyText raw = scan.tok.RawText;
            SourcePosition now = scan.tok.CurrentPosition;
            scan.tok.IdentKey = name;
            scan.tok.RawText = spelling;
            scan.tok.CurrentPosition = at;
            IdentEntry* tag = nullptr;
            DeclareIdent(scan, tag, true);
            scan.tok.IdentKey = key;
            scan.tok.RawText = raw;
            scan.tok.CurrentPosition = now;
            tag->identClass = IdentClass::RecTag;
            tag->dataType = t->dataType;
            tag->typeEntry = t->typeEntry;
            tag->typeInitial = t->typeInitial;
            tag->typeUnitNumber = t->typeUnitNumber;
            tag->isPacked = t->isPacked;
            CopyTypeFlags(tag, t);
            tag->firstParam = t->firstParam;
            head = tail = tag;
        }
        Advance(scan);
        ExpectWord(scan, Rw::Of);
    } else {
        ExpectWord(scan, Rw::Of);
        IdentKeyText key = scan.tok.IdentKey;
        SourcePosition now = scan.tok.CurrentPosition;
        std::uint8_t kind = scan.tok.TokenKindValue();
        scan.tok.IdentKey = name;
        scan.tok.CurrentPosition = at;
        scan.tok.SetTokenKindValue(Tk::Ident);
        ReferenceIdent(scan);
        scan.tok.IdentKey = key;
        scan.tok.CurrentPosition = now;
        scan.tok.SetTokenKindValue(kind);
    }
    Advance(scan);
    while (!AtEnd(scan) && !IsWord(scan, Rw::End) && !IsToken(scan, Tk::RParen)) {
        ConstantKind(scan);
        while (IsToken(scan, Tk::Comma)) {
            Advance(scan);
            ConstantKind(scan);
        }
        ExpectToken(scan, Tk::Colon);
        Advance(scan);
        ExpectToken(scan, Tk::LParen);
        Advance(scan);
        tail = AppendFields(head, tail, ParseRecordFieldList(scan));
        ExpectToken(scan, Tk::RParen);
        Advance(scan);
        if (IsToken(scan, Tk::Semicolon)) Advance(scan);
    }
    return head;
}

// field-list = [ field-group { ";" [ field-group ] } ] [ variant-part ]
IdentEntry* ParseRecordFieldList(Scan& scan) {
    NestingLevel level(scan);
    IdentEntry* head = nullptr;
    IdentEntry* tail = nullptr;
    if (IsPlainIdent(scan)) {
        tail = AppendFields(head, tail, ParseFieldGroup(scan, IdentClass::RecFld));
        while (IsToken(scan, Tk::Semicolon)) {
            Advance(scan);
            if (IsPlainIdent(scan)) tail = AppendFields(head, tail, ParseFieldGroup(scan, IdentClass::RecFld));
        }
    }
    if (IsWord(scan, Rw::Case)) AppendFields(head, tail, ParseVariantPart(scan));
    return head;
}

// method-list = { method-heading [ VIRTUAL ";" ] }
IdentEntry* ParseMethodList(Scan& scan) {
    ParserState& p = Parser(scan);
    IdentEntry* head = nullptr;
    IdentEntry* tail = nullptr;
    p.InMethodList = true;
    while (!AtEnd(scan) && IsMethodWord(scan)) {
        std::uint8_t word = Word(scan);
        ParseRoutineHeading(scan, word == Rw::Function ? RoutineKind::Function : RoutineKind::Procedure);
        IdentEntry* m = p.ScopeOwner[LevelIndex(p) + 1 <= MaxLexicalLevel ? LevelIndex(p) + 1 : MaxLexicalLevel];
        if (m != nullptr) {
            m->identClass = word == Rw::Procedure     ? IdentClass::MthdPrc
                            : word == Rw::Function    ? IdentClass::MthdFnc
                            : word == Rw::Constructor ? IdentClass::Cnstrct
                                                      : IdentClass::Destrct;
            m->nextField = nullptr;
            if (tail == nullptr)
                head = m;
            else
                tail->nextField = m;
            tail = m;
        }
        if (IsWord(scan, Rw::Virtual)) {
            if (m != nullptr) m->isVirtual = true;
            Advance(scan);
            ExpectToken(scan, Tk::Semicolon);
            Advance(scan);
        }
    }
    p.InMethodList = false;
    return head;
}

// component-list = { field-group ";" } { method-heading }, then the ancestor's list
IdentEntry* ParseObjectComponentList(Scan& scan, IdentEntry* ancestor) {
    IdentEntry* head = nullptr;
    IdentEntry* tail = nullptr;
    if (IsPlainIdent(scan)) {
        tail = AppendFields(head, tail, ParseFieldGroup(scan, IdentClass::InstVar));
        while (IsToken(scan, Tk::Semicolon)) {
            Advance(scan);
            if (IsPlainIdent(scan)) tail = AppendFields(head, tail, ParseFieldGroup(scan, IdentClass::InstVar));
        }
    }
    if (IsMethodWord(scan)) tail = AppendFields(head, tail, ParseMethodList(scan));
    if (ancestor != nullptr && ancestor->fields != nullptr) {
        if (tail == nullptr)
            head = ancestor->fields;
        else
            tail->nextField = ancestor->fields;
    }
    return head;
}

// structured-type = [ PACKED ] ( ARRAY | FILE | SET | STRING | PROCEDURE | FUNCTION
//                                | RECORD | OBJECT ) ...
void ParseStructuredType(Scan& scan, IdentEntry* entity) {
    ParserState& p = Parser(scan);
    bool packed = IsWord(scan, Rw::Packed);
    if (packed) Advance(scan);
    switch (Word(scan)) {
    case Rw::Array:
        Advance(scan);
        ExpectToken(scan, Tk::LBracket);
        do {
            Advance(scan);
            ParseSimpleType(scan, entity);
        } while (IsToken(scan, Tk::Comma));
        ExpectToken(scan, Tk::RBracket);
        Advance(scan);
        ExpectWord(scan, Rw::Of);
        scan.tok.CaretIsPointer = true;
        entity->typeEntry = nullptr;
        entity->typeInitial = ' ';
        entity->typeUnitNumber = 0;
        Advance(scan);
        ParseTypeDenoter(scan, entity);
        scan.tok.CaretIsPointer = false;
        ResolvePendingPointers(scan, entity);
        entity->isArray = true;
        break;
    case Rw::File:
        Advance(scan);
        if (IsWord(scan, Rw::Of)) {
            scan.tok.CaretIsPointer = true;
            Advance(scan);
            ParseTypeDenoter(scan, entity);
            p.RecordContext = nullptr;
            scan.tok.CaretIsPointer = false;
            ResolvePendingPointers(scan, entity);
        }
        entity->isFile = true;
        break;
    case Rw::Set:
        Advance(scan);
        ExpectWord(scan, Rw::Of);
        Advance(scan);
        ParseSimpleType(scan, entity);
        entity->isSet = true;
        break;
    case Rw::String:
        Advance(scan);
        if (IsToken(scan, Tk::LBracket)) {
            Advance(scan);
            ConstantKind(scan);
            ExpectToken(scan, Tk::RBracket);
            Advance(scan);
        }
        entity->dataType = DataType::String;
        break;
    case Rw::Procedure:
        Advance(scan);
        ParseProceduralParameters(scan, entity);
        ExpectToken(scan, Tk::Semicolon);
        entity->dataType = DataType::Procedr;
        break;
    case Rw::Function:
        ParseFunctionType(scan, entity);
        break;
    case Rw::Record: {
        entity->dataType = DataType::Record;
        Advance(scan);
        OpenStructureComment(scan, Rw::Record, entity);
        bool saved = p.InFieldList;
        p.InFieldList = true;
        entity->fields = ParseRecordFieldList(scan);
        p.InFieldList = saved;
        CloseStructure(scan);
        break;
    }
    case Rw::Object: {
        entity->dataType = DataType::Object;
        Advance(scan);
        OpenStructureComment(scan, Rw::Object, entity);
        IdentEntry* ancestor = nullptr;
        if (IsToken(scan, Tk::LParen)) {
            Advance(scan);
            ancestor = ReferenceIdent(scan);
            Advance(scan);
            ExpectToken(scan, Tk::RParen);
            Advance(scan);
        }
        bool saved = p.InFieldList;
        p.InFieldList = true;
        entity->fields = ParseObjectComponentList(scan, ancestor);
        p.InFieldList = saved;
        CloseStructure(scan);
        break;
    }
    default:
        break;  // not a type: the caller's next check reports it
    }
    if (packed) entity->isPacked = true;
}

// element = "(" element ... ")" | field-value { ";" field-value } | value { "," value }
void ParseConstElement(Scan& scan);

// field-value = field ":" element
void ParseFieldValue(Scan& scan) {
    ParserState& p = Parser(scan);
    IdentEntry* f = ReferenceIdent(scan);
    IdentEntry* saved = p.RecordContext;
    if (f != nullptr && f->dataType == DataType::Record) p.RecordContext = f;
    Advance(scan);
    ExpectToken(scan, Tk::Colon);
    Advance(scan);
    ParseConstElement(scan);
    p.RecordContext = saved;
}

void ParseConstElement(Scan& scan) {
    NestingLevel level(scan);
    ParserState& p = Parser(scan);
    if (IsToken(scan, Tk::LParen)) {
        for (;;) {
            Advance(scan);
            ParseConstElement(scan);
            Advance(scan);
            if (!IsToken(scan, Tk::Comma)) break;
            Advance(scan);
            ExpectToken(scan, Tk::LParen);
        }
        return;
    }
    if (IsToken(scan, Tk::Ident)) {
        IdentEntry* f = FindIdent(scan, false);
        if (f != nullptr && (f->identClass == IdentClass::RecTag || f->identClass == IdentClass::RecFld)) {
            while (!AtEnd(scan) && !IsToken(scan, Tk::RParen)) {
                ParseFieldValue(scan);
                if (IsToken(scan, Tk::Semicolon)) Advance(scan);
            }
            return;
        }
    }
    IdentEntry* saved = p.RecordContext;
    p.RecordContext = nullptr;
    // The element ends at the list's ")" or ";"; parentheses inside it (Ord('a'), (1 + 2))
    // are its own.
    int depth = 0;
    while (!AtEnd(scan) && !(depth == 0 && (IsToken(scan, Tk::RParen) || IsToken(scan, Tk::Semicolon)))) {
        if (IsToken(scan, Tk::LParen)) ++depth;
        if (IsToken(scan, Tk::RParen)) --depth;
        if (IsPlainIdent(scan)) ReferenceIdent(scan);
        Advance(scan);
    }
    p.RecordContext = saved;
}

}  // namespace

void ParseTypeDenoter(Scan& scan, IdentEntry* entity) {
    NestingLevel level(scan);
    if (IsToken(scan, Tk::Ident) && Word(scan) != 0)
        ParseStructuredType(scan, entity);
    else if (IsToken(scan, Tk::Caret))
        ParsePointerType(scan, entity);
    else
        ParseSimpleType(scan, entity);
}

void ResolvePendingPointers(Scan& scan, IdentEntry* declared) {
    if (declared == nullptr) return;
    ParserState& p = Parser(scan);
    for (int slot = 1; slot <= PendingPointerSlots; ++slot) {
        PendingPointer& s = p.PendingPointers[slot];
        if (s.placeholder != declared || s.entity == nullptr) continue;
        declared->refFilter = 0;
        s.entity->dataType = declared->dataType;
        s.entity->fields = declared->fields;
        s = {};
    }
}

// typed-constant = "(" element { "," element } ")" | "[" set "]" | constant { token }
void ParseTypedConstValue(Scan& scan) {
    if (IsToken(scan, Tk::LParen)) {
        do {
            Advance(scan);
            ParseConstElement(scan);
        } while (IsToken(scan, Tk::Comma));
        ExpectToken(scan, Tk::RParen);
        Advance(scan);
    } else if (IsToken(scan, Tk::LBracket)) {
        Advance(scan);
        while (!AtEnd(scan) && !IsToken(scan, Tk::RBracket)) {
            if (IsPlainIdent(scan)) ReferenceIdent(scan);
            Advance(scan);
        }
        Advance(scan);
    } else {
        // A typed constant may also hold a routine (a procedural constant) or an address
        // (@X): those are recorded as uses, not refused as non-constants.
        if (IsPlainIdent(scan)) {
            ReferenceIdent(scan);
            Advance(scan);
        } else {
            ConstantKind(scan);
        }
        while (!AtEnd(scan) && !IsToken(scan, Tk::Semicolon)) {
            if (IsPlainIdent(scan)) ReferenceIdent(scan);
            Advance(scan);
        }
    }
}

std::uint8_t ConstantKind(Scan& scan) {
    std::uint8_t kind = Kind(scan);
    switch (kind) {
    case Tk::Ident: {
        IdentEntry* c = ReferenceIdent(scan);
        IdentClass cls = c != nullptr ? c->identClass : IdentClass::Undefnd;
        if (cls != IdentClass::Undefnd && cls != IdentClass::Constnt && cls != IdentClass::Functn &&
            cls != IdentClass::ScalVal)
            SourceError(scan, 15);
        kind = 0;
        if (c != nullptr) {
            switch (c->dataType) {
            case DataType::Integer: kind = Tk::Intgr; break;
            case DataType::Real: kind = Tk::Real; break;
            case DataType::Boolean: kind = Tk::Bool; break;
            case DataType::String: kind = Tk::Strng; break;
            case DataType::Char: kind = Tk::Char; break;
            default: break;
            }
        }
        break;
    }
    case Tk::Strng:
    case Tk::Char:
    case Tk::Intgr:
    case Tk::Real:
        break;
    case Tk::Plus:
    case Tk::Minus:
        Advance(scan);
        return ConstantKind(scan);
    default:
        SourceError(scan, 15);
    }
    Advance(scan);
    return kind;
}

bool IsConstantStart(Scan& scan, TokenSet stop) {
    bool starts = InTokenSet(scan, ConstantStarters);
    if (!starts && IsToken(scan, Tk::Ident)) {
        const IdentEntry* e = FindIdent(scan, false);
        starts = e != nullptr && (e->identClass == IdentClass::Constnt || e->identClass == IdentClass::Functn ||
                                  e->identClass == IdentClass::ScalVal);
    }
    if (!starts) return false;
    do {
        if (IsToken(scan, Tk::Ident)) ReferenceIdent(scan);
        Advance(scan);
    } while (stop != 0 && !AtEnd(scan) && !InTokenSet(scan, stop));
    return true;
}

std::uint8_t UnitNumber(Scan& scan, const IdentEntry* unit) {
    if (RunUnitState(scan) != 1 || unit == nullptr || unit == Parser(scan).CurrentUnit) return 0;
    return UsedUnitPosition(scan, unit);
}

}  // namespace kaldo
