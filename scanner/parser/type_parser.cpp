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

// Tokens that begin a constant by themselves. Identifiers are missing because only their class
// decides, which IsConstantStart looks up.
constexpr TokenSet ConstantStarters =
    MakeTokenSet<std::uint8_t>({Tk::Plus, Tk::Minus, Tk::Strng, Tk::Char, Tk::Intgr, Tk::Real});

// Walks from an opening "(" or "[" to its matching closer and past it, recording every
// identifier as a reference: the operands of a constant expression are not evaluated.
void WalkBalanced(Scan& scan) {
    int depth = 0;
    do {
        if (IsToken(scan, Tk::LParen) || IsToken(scan, Tk::LBracket)) ++depth;
        if (IsToken(scan, Tk::RParen) || IsToken(scan, Tk::RBracket)) --depth;
        if (IsToken(scan, Tk::Ident) && Word(scan) == 0) ReferenceIdent(scan);
        Advance(scan);
    } while (depth > 0 && !AtEnd(scan));
}

bool IsMethodWord(const Scan& scan) {
    return IsWord(scan, Rw::Procedure) || IsWord(scan, Rw::Function) || IsWord(scan, Rw::Constructor) ||
           IsWord(scan, Rw::Destructor);
}

// Follows nextField to the entry whose link is null; a null start gives null.
IdentEntry* LastInFieldChain(IdentEntry* e) {
    if (e == nullptr) return nullptr;
    while (e->nextField != nullptr) e = e->nextField;
    return e;
}

// Appends `more` after `tail` (or makes it the head); returns the new tail.
IdentEntry* AppendFields(IdentEntry*& head, IdentEntry* tail, IdentEntry* more) {
    // An empty `more` leaves head and tail alone, so callers can append an optional part without
    // testing it first. `more` may be a whole chain: appending B, C, D after A returns D, and the
    // next group is hooked on there.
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
    // The depth is counted even when no text is kept, because CloseStructure lowers it whatever
    // the setting. A structure at depth AutoCommentSlots or deeper is only counted, which keeps
    // the index into AutoCommentText in range.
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
    // The request is made while END is still the current token. The depth falls only after the
    // next token has been read, so during that Advance AutoCommentDepth still names this
    // structure's slot.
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
    // Each entity of the list needs a slot of its own, since ResolvePendingPointers completes one
    // entity per slot. An entity that finds no free slot is passed over without an error.
    for (IdentEntry* e = entity; e != nullptr; e = e->nextInList) {
        for (int slot = 1; slot <= PendingPointerSlots; ++slot) {
            if (p.PendingPointers[slot].entity == nullptr) {
                p.PendingPointers[slot] = {e, placeholder};
                break;
            }
        }
    }
}

// Notes `entity` as a pointer to the outer type `outer` (see OuterPointer); false when every
// slot is taken.
bool NoteOuterPointer(Scan& scan, IdentEntry* entity, IdentEntry* outer, SourcePosition at) {
    for (int slot = 1; slot <= PendingPointerSlots; ++slot) {
        OuterPointer& s = Parser(scan).OuterPointers[slot];
        if (s.entity == nullptr) {
            s = {entity, outer, at};
            return true;
        }
    }
    return false;
}

// Records a use of `name` at `at`, as if the token there were read now; `written` is its
// spelling when the use may enter it as undeclared.
void ReferenceAt(Scan& scan, const IdentKeyText& name, SourcePosition at, const IdentKeyText* written = nullptr) {
    const IdentKeyText key = scan.tok.IdentKey, raw = scan.tok.RawText;
    const SourcePosition now = scan.tok.CurrentPosition;
    const std::uint8_t kind = scan.tok.TokenKindValue();
    scan.tok.IdentKey = name;
    if (written != nullptr) scan.tok.RawText = *written;
    scan.tok.CurrentPosition = at;
    scan.tok.SetTokenKindValue(Tk::Ident);
    ReferenceIdent(scan);
    scan.tok.IdentKey = key;
    scan.tok.RawText = raw;
    scan.tok.CurrentPosition = now;
    scan.tok.SetTokenKindValue(kind);
}

// Tells whether `t` itself still waits for an undeclared type, and gives the placeholder it waits
// for, or null. `t` must not be null: a free slot has a null entity and would match.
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
    if (p.InTypeSection)  // a type made from a pointer that may still be pointed elsewhere
        for (int slot = 1; slot <= PendingPointerSlots; ++slot)
            if (const OuterPointer& s = p.OuterPointers[slot]; s.entity == t) {
                NoteOuterPointer(scan, entity, s.outer, SourcePosition{});
                break;
            }
    if (t->declLine.line != 0) SetTypeEntry(scan, entity, t);
    CopyTypeFlags(entity, t);
    entity->isPacked = t->isPacked;
    entity->firstParam = t->firstParam;
    SetFields(scan, entity, t->fields);
}

// ( ... ): the arguments of a call in a constant expression, identifiers recorded.
void WalkParenthesised(Scan& scan) {
    // Starts on the opening parenthesis and ends behind its partner. For (Ord(C) + 1) the depth
    // goes 1, 2, 1, 0, and the loop ends after stepping over the last parenthesis. The end of the
    // source also ends it, so an unclosed parenthesis cannot loop forever.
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
        // When IsConstantStart accepts, it has already stepped over one token, so nothing is left
        // to do in that case. If that token was a separate sign, the number behind it is picked up
        // by ParseBoundTail.
        SourceError(scan, 15);
    }
}

// The rest of an upper bound written as a constant expression (Max - 1, N * 2, Ord(C) + 1):
// valid declarations must not stop the scan, so the operands are walked and their
// identifiers recorded like the bound's own. A number right after an operand is one whose
// minus sign the token scanner took as its sign (N-1).
void ParseBoundTail(Scan& scan) {
    // Stops at the first token that cannot continue the expression, normally the bracket, comma,
    // OF or semicolon behind the bound. In Ord(C) + 1 the name was taken as the operand; here the
    // parentheses are walked, then the plus sign is skipped and 1 is read as the next operand.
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
        // A typecast (Byte(0)..) or a constant this source does not declare (one of a unit
        // whose XREF file was not read) as the lower bound of a subrange.
        if (IsToken(scan, Tk::LParen) || IsToken(scan, Tk::DotDot) || IsBoundOperator(scan)) {
            ParseBoundTail(scan);
            if (IsToken(scan, Tk::DotDot)) {
                Advance(scan);
                ParseBoundOperand(scan);
                ParseBoundTail(scan);
                entity->dataType = DataType::Range;
            }
        }
    } else {
        SourceError(scan, 16);
    }
}

// What a pointer type takes over from the type it points to.
void TakePointedType(Scan& scan, IdentEntry* pointer, const IdentEntry* type) {
    pointer->dataType = type->dataType;
    pointer->isFile = type->isFile;
    pointer->isSet = type->isSet;
    pointer->isFunctionType = type->isFunctionType;
    pointer->isFar = type->isFar;
    SetFields(scan, pointer, type->fields);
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
        TakePointedType(scan, entity, t);
        // A type of an outer scope or a unit: this TYPE section may still declare its own,
        // and the use is recorded on the type the pointer names in the end.
        ParserState& p = Parser(scan);
        if (p.InTypeSection && (t->level != p.LexicalLevel || t->ownerUnit != p.CurrentUnit) &&
            NoteOuterPointer(scan, entity, t, scan.tok.CurrentPosition)) {
            if (t->declLine.line != 0) SetTypeEntry(scan, entity, t);
            Advance(scan);
            return;
        }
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
    // Tested before the increment because the level indexes ScopeOwner on the next lines.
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
    if (IsToken(scan, Tk::Semicolon) || IsWord(scan, Rw::Absolute) || IsToken(scan, Tk::Equal)) return;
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
    if (!IsWord(scan, Rw::Absolute) && !IsToken(scan, Tk::Equal)) ExpectToken(scan, Tk::Semicolon);
}

// field-group = ident-list ":" type   (fields of a record or instance variables of an object)
IdentEntry* ParseFieldGroup(Scan& scan, IdentClass cls) {
    ParserState& p = Parser(scan);
    IdentEntry* first = nullptr;
    ParseIdentList(scan, first);
    ExpectToken(scan, Tk::Colon);
    // Has to be set before the Advance that reads the first token of the type. In Turbo Pascal a
    // caret can also begin a control character such as ^G, so the token scanner must know
    // beforehand which one is meant.
    scan.tok.CaretIsPointer = true;
    Advance(scan);
    ParseTypeDenoter(scan, first);
    // ParseTypeIdentifier sets the record context when the field's type is a record; it must not
    // carry over to the names of the next group.
    p.RecordContext = nullptr;
    scan.tok.CaretIsPointer = false;
    ResolvePendingPointers(scan, first);
    first->identClass = cls;
    // The type was parsed into the first entry only; the others receive copies of it below. The
    // list order also becomes the field order: for A, B: Integer, A's nextField is B and B's is
    // null, which leaves the end free for AppendFields.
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
        ReferenceAt(scan, name, at);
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
            // A semicolon may also be followed by END, CASE or a right parenthesis, so another
            // group is parsed only if a name follows.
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
        ParseCallDirectives(scan, m);
        if (IsWord(scan, Rw::Virtual)) {
            if (m != nullptr) m->isVirtual = true;
            Advance(scan);
            if (IsToken(scan, Tk::Intgr) || IsPlainIdent(scan)) ConstantKind(scan);  // a dynamic method's index
            ExpectToken(scan, Tk::Semicolon);
            Advance(scan);
            ParseCallDirectives(scan, m);
        }
    }
    p.InMethodList = false;
    return head;
}

// PRIVATE or PUBLIC: a section of the component list begins (the words are listed, the
// map and cross-reference show the components as they do without sections).
bool ParseVisibilityWord(Scan& scan) {
    if (!IsWord(scan, Rw::Private) && !IsWord(scan, Rw::Public)) return false;
    Advance(scan);
    return true;
}

// component-list = { field-group ";" } { method-heading }, then the ancestor's list
IdentEntry* ParseObjectComponentList(Scan& scan, IdentEntry* ancestor) {
    IdentEntry* head = nullptr;
    IdentEntry* tail = nullptr;
    ParseVisibilityWord(scan);
    // Each section (PRIVATE, PUBLIC) holds fields and then methods.
    do {
        if (IsPlainIdent(scan)) {
            tail = AppendFields(head, tail, ParseFieldGroup(scan, IdentClass::InstVar));
            while (IsToken(scan, Tk::Semicolon)) {
                Advance(scan);
                if (IsPlainIdent(scan)) tail = AppendFields(head, tail, ParseFieldGroup(scan, IdentClass::InstVar));
            }
        }
        if (IsMethodWord(scan)) tail = AppendFields(head, tail, ParseMethodList(scan));
    } while (ParseVisibilityWord(scan));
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
        {
            // An index type is never a pointer: ^A..^Z are characters.
            const bool savedCaret = scan.tok.CaretIsPointer;
            scan.tok.CaretIsPointer = false;
            do {
                Advance(scan);
                ParseSimpleType(scan, entity);
            } while (IsToken(scan, Tk::Comma));
            scan.tok.CaretIsPointer = savedCaret;
        }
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
    case Rw::Set: {
        Advance(scan);
        ExpectWord(scan, Rw::Of);
        const bool savedCaret = scan.tok.CaretIsPointer;  // SET OF ^A..^Z: characters
        scan.tok.CaretIsPointer = false;
        Advance(scan);
        ParseSimpleType(scan, entity);
        scan.tok.CaretIsPointer = savedCaret;
        entity->isSet = true;
        break;
    }
    case Rw::String:
        Advance(scan);
        if (IsToken(scan, Tk::LBracket)) {
            Advance(scan);
            ConstantKind(scan);
            // The rest of a size written as an expression: STRING[Length(Palette)], [Max + 1].
            // A number right after an operand is one whose minus sign the token scanner took (N-1).
            while (!AtEnd(scan) && (IsToken(scan, Tk::LParen) || IsBoundOperator(scan) || IsToken(scan, Tk::Intgr))) {
                if (IsToken(scan, Tk::LParen)) {
                    WalkBalanced(scan);
                } else if (IsToken(scan, Tk::Intgr)) {
                    Advance(scan);
                } else {
                    Advance(scan);
                    ConstantKind(scan);
                }
            }
            ExpectToken(scan, Tk::RBracket);
            Advance(scan);
        }
        entity->dataType = DataType::String;
        break;
    case Rw::Procedure:
        Advance(scan);
        ParseProceduralParameters(scan, entity);
        if (!IsWord(scan, Rw::Absolute) && !IsToken(scan, Tk::Equal)) ExpectToken(scan, Tk::Semicolon);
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
        p.ObjectComponents += 1;  // from the token after OBJECT, PRIVATE and PUBLIC may stand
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
        p.ObjectComponents -= 1;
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
    // The field was looked up in the enclosing record; names inside its value belong to its own
    // record. In (Pos: (X: 1; Y: 2); Id: 3) the context is Pos while X and Y are read and returns
    // to the outer record before Id.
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
    IdentEntry* saved = p.RecordContext;
    if (IsToken(scan, Tk::Ident)) {
        IdentEntry* f = FindIdent(scan, false);
        if (f != nullptr && (f->identClass == IdentClass::RecTag || f->identClass == IdentClass::RecFld)) {
            while (!AtEnd(scan) && !IsToken(scan, Tk::RParen)) {
                ParseFieldValue(scan);
                if (IsToken(scan, Tk::Semicolon)) Advance(scan);
            }
            return;
        }
        if (Word(scan) == 0 && (f == nullptr || f->identClass != IdentClass::Unit)) {
            // A name that is no field known here: a field of a record type this source does
            // not declare (a unit's whose XREF file was not read) when ":" follows, a value
            // otherwise. Either way it is recorded at its own place once the next token is seen.
            IdentKeyText key = scan.tok.IdentKey;
            IdentKeyText raw = scan.tok.RawText;
            SourcePosition at = scan.tok.CurrentPosition;
            const bool savedCaret = scan.tok.CaretIsPointer;
            scan.tok.CaretIsPointer = true;  // a "^" after a name dereferences it
            Advance(scan);
            scan.tok.CaretIsPointer = savedCaret;
            const bool field = IsToken(scan, Tk::Colon);
            // Looked up as a plain name: every use of one unknown field then shares one entry.
            p.RecordContext = nullptr;
            ReferenceAt(scan, key, at, &raw);
            if (field) {
                Advance(scan);
                ParseConstElement(scan);
                p.RecordContext = saved;
                // The further field values of the list, known or not.
                while (IsToken(scan, Tk::Semicolon)) {
                    Advance(scan);
                    if (IsToken(scan, Tk::RParen)) break;
                    ParseConstElement(scan);
                }
                return;
            }
        }
    }
    p.RecordContext = nullptr;
    // The element ends at the list's ")" or ";"; parentheses inside it (Ord('a'), (1 + 2))
    // are its own.
    // A "^" after a name, ")" or "]" dereferences (Ofs(TypeOf(T)^)); elsewhere ^M is a character.
    int depth = 0;
    const bool savedCaret = scan.tok.CaretIsPointer;
    while (!AtEnd(scan) && !(depth == 0 && (IsToken(scan, Tk::RParen) || IsToken(scan, Tk::Semicolon)))) {
        if (IsToken(scan, Tk::LParen)) ++depth;
        if (IsToken(scan, Tk::RParen)) --depth;
        if (IsPlainIdent(scan)) ReferenceIdent(scan);
        scan.tok.CaretIsPointer = IsToken(scan, Tk::RParen) || IsToken(scan, Tk::RBracket) ||
                                  IsToken(scan, Tk::Caret) || (IsToken(scan, Tk::Ident) && Word(scan) == 0);
        Advance(scan);
    }
    scan.tok.CaretIsPointer = savedCaret;
    p.RecordContext = saved;
}

}  // namespace

void ParseTypeDenoter(Scan& scan, IdentEntry* entity) {
    NestingLevel level(scan);
    // A reserved word arrives as an identifier token with a non-zero word number; that is how
    // ARRAY or RECORD is told from a type name.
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
        declared->refFilter = RefRecording::Undecided;
        s.entity->dataType = declared->dataType;
        s.entity->fields = declared->fields;
        s = {};
    }
}

void ResolveOuterPointers(Scan& scan, IdentEntry* declared) {
    ParserState& p = Parser(scan);
    if (!p.InTypeSection) return;
    for (int slot = 1; slot <= PendingPointerSlots; ++slot) {
        OuterPointer& s = p.OuterPointers[slot];
        if (s.entity == nullptr || s.outer->name.view() != declared->name.view()) continue;
        for (IdentEntry* x = s.entity; x != nullptr; x = x->nextInList) {
            TakePointedType(scan, x, declared);
            SetTypeEntry(scan, x, declared);
        }
        if (s.at.line != 0) ReferenceAt(scan, declared->name, s.at);  // the pointer type's use
        s = OuterPointer{};
    }
}

void FinishOuterPointers(Scan& scan) {
    ParserState& p = Parser(scan);
    // The pointers that kept their outer type: their uses of it, where they stood.
    for (int slot = 1; slot <= PendingPointerSlots; ++slot) {
        OuterPointer& s = p.OuterPointers[slot];
        if (s.entity != nullptr && s.at.line != 0) ReferenceAt(scan, s.outer->name, s.at);
        s = OuterPointer{};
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
        // Takes the rest of the expression as it comes and leaves the semicolon for the caller.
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
        if (Word(scan) == Rw::Not) {  // NOT operand
            Advance(scan);
            return ConstantKind(scan);
        }
        IdentEntry* c = ReferenceIdent(scan);
        IdentClass cls = c != nullptr ? c->identClass : IdentClass::Undefnd;
        const bool cast = cls == IdentClass::Type;  // a typecast: Integer($8000)
        if (!cast && cls != IdentClass::Undefnd && cls != IdentClass::Constnt && cls != IdentClass::Functn &&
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
        if (cast) {
            // Only a type with its "(" is a constant: a lone type name is error 15 where it stands.
            const char next = scan.tok.NextChar;
            if (next != '(' && next != ' ' && next != '\t' && next != NoChar && next != '{') SourceError(scan, 15);
            Advance(scan);
            if (!IsToken(scan, Tk::LParen)) SourceError(scan, 15);
            WalkBalanced(scan);
            return kind;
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
    case Tk::LParen: {  // ( expression ): the kind of its first operand
        Advance(scan);
        kind = ConstantKind(scan);
        int depth = 1;
        while (!AtEnd(scan) && depth > 0) {
            if (IsToken(scan, Tk::LParen)) ++depth;
            if (IsToken(scan, Tk::RParen)) --depth;
            if (IsToken(scan, Tk::Ident) && Word(scan) == 0) ReferenceIdent(scan);
            Advance(scan);
        }
        return kind;
    }
    case Tk::LBracket:  // a set constructor
        WalkBalanced(scan);
        return 0;
    default:
        SourceError(scan, 15);
    }
    Advance(scan);
    return kind;
}

bool IsConstantStart(Scan& scan, TokenSet stop) {
    bool starts = InTokenSet(scan, ConstantStarters) || IsToken(scan, Tk::LParen) || IsWord(scan, Rw::Not);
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
    if (RunUnitState(scan) != UnitState::Unit || unit == nullptr || unit == Parser(scan).CurrentUnit) return 0;
    return UsedUnitPosition(scan, unit);
}

}  // namespace kaldo
