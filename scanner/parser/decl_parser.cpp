#include "scanner/parser/decl_parser.h"

#include "scanner/parser/uses_clause.h"
#include "scanner/lexer/token_scanner.h"
#include "scanner/lexer/listing_line.h"
#include "scanner/parser/ident_lookup.h"
#include "scanner/parser/parser.h"
#include "scanner/parser/parser_hooks.h"
#include "scanner/parser/proc_map.h"
#include "scanner/parser/statement_support.h"
#include "scanner/symbols/ident_table.h"

namespace kaldo {

namespace {

constexpr WordSet DeclarationStarters = MakeWordSet({Rw::Const, Rw::Constructor, Rw::Destructor, Rw::Function,
                                                     Rw::Label, Rw::Procedure, Rw::Type, Rw::Var});
static_assert(DeclarationStarters == ((WordSet{1} << 6) | (WordSet{1} << 7) | (WordSet{1} << 8) |
                                      (WordSet{1} << 18) | (WordSet{1} << 26) | (WordSet{1} << 34) |
                                      (WordSet{1} << 44) | (WordSet{1} << 48)));

IdentEntry* DeclareNew(Scan& scan) {
    IdentEntry* e = nullptr;
    DeclareIdent(scan, e, true);
    return e;
}

// A reserved word that ends a CONST, TYPE or VAR section after its ";".
bool AtReservedWord(const Scan& scan) { return Kind(scan) == Tk::Ident && Word(scan) != 0; }

// The program's or unit's name: declared at level 0 without duplicate check, then the
// source's own declarations start at level 1.
void DeclareHeadingName(Scan& scan, IdentClass cls) {
    ParserState& p = scan.parse;
    p.LexicalLevel = 0;
    scan.listing.LineLexicalLevel = 0;
    p.NoDupCheck = true;
    IdentEntry* e = DeclareNew(scan);
    p.NoDupCheck = false;
    e->identClass = cls;
    if (cls == IdentClass::Unit) e->isPublic = false;
    p.UnitName = scan.tok.RawText.view();
    p.CurrentUnit = e;
    p.ScopeOwner[1] = e;
    if (p.ProcMap[1] == nullptr) StartProcMap(scan);
    p.ProcMap[1]->entry = e;
    if (scan.Params.sourceListing != SourceListingMode::Off) p.ProcMap[1]->page = 1;
    p.LexicalLevel = 1;
    scan.listing.LineLexicalLevel = 1;
}

// LABEL l {, l} ;   where l is an identifier or an integer
void LabelSection(Scan& scan) {
    ParserState& p = scan.parse;
    do {
        Advance(scan);
        if (IsPlainIdent(scan) || IsToken(scan, Tk::Intgr)) {
            p.DeclaredEntry = DeclareNew(scan);
            p.DeclaredEntry->identClass = IdentClass::Label;
            Advance(scan);
        } else {
            SourceError(scan, 18);
        }
    } while (IsToken(scan, Tk::Comma));
    ExpectToken(scan, Tk::Semicolon);
    Advance(scan);
}

// ident ( ":" type "=" typed-value | "=" constant-expression )
void ConstantDeclaration(Scan& scan) {
    ParserState& p = scan.parse;
    if (!IsPlainIdent(scan)) SourceError(scan, 12);
    IdentEntry* e = DeclareNew(scan);
    p.DeclaredEntry = e;
    Advance(scan);
    if (IsToken(scan, Tk::Colon)) {
        scan.tok.CaretIsPointer = true;
        Advance(scan);
        ParseTypeDenoter(scan, e);
        scan.tok.CaretIsPointer = false;
        ResolvePendingPointers(scan, e);
        ExpectToken(scan, Tk::Equal);
        // A record type written in place gives its fields to the value's field names.
        if (p.RecordContext == nullptr && e->dataType == DataType::Record && e->fields != nullptr)
            p.RecordContext = e;
        Advance(scan);
        ParseTypedConstValue(scan);
        p.RecordContext = nullptr;
        e->identClass = IdentClass::TypedC;
    } else if (IsToken(scan, Tk::Equal)) {
        Advance(scan);
        e->dataType = ConstantDataType(ConstantKind(scan));
        e->identClass = IdentClass::Constnt;
        // The rest of the value is not evaluated; its identifiers are references.
        while (!IsToken(scan, Tk::Semicolon) && !AtEnd(scan)) {
            Advance(scan);
            if (IsToken(scan, Tk::Ident)) p.ScratchRef = ReferenceIdent(scan);
        }
    } else {
        ExpectToken(scan, Tk::Equal);
    }
}

// ident "=" type
void TypeDeclaration(Scan& scan) {
    ParserState& p = scan.parse;
    if (!IsPlainIdent(scan)) SourceError(scan, 12);
    IdentEntry* e = DeclareNew(scan);
    Advance(scan);
    ExpectToken(scan, Tk::Equal);
    scan.tok.CaretIsPointer = true;
    Advance(scan);
    ParseTypeDenoter(scan, e);
    p.RecordContext = nullptr;
    scan.tok.CaretIsPointer = false;
    ResolvePendingPointers(scan, e);
    e->identClass = IdentClass::Type;
    ResolveOuterPointers(scan, e);
}

// Calls through a variable of procedural type are handled like routine calls: the
// variable takes the routine classes and the type's parameter list.
void ClassifyProcedural(IdentEntry* first) {
    const IdentEntry* t = first->typeEntry;
    if (t != nullptr) {
        if (t->dataType == DataType::Procedr)
            first->identClass = IdentClass::Procedr;
        else if (t->isFunctionType)
            first->identClass = IdentClass::Functn;
        else
            return;
        first->firstParam = t->firstParam;
    } else if (first->dataType == DataType::Procedr) {
        first->identClass = IdentClass::Procedr;  // PROCEDURE type written in place
    } else if (first->isFunctionType) {
        first->identClass = IdentClass::Functn;   // FUNCTION type written in place
    }
}

// What the further identifiers of a VAR list take over from the first.
void CopyVariable(Scan& scan, IdentEntry* to, const IdentEntry* from) {
    to->dataType = from->dataType;
    to->identClass = from->identClass;
    to->typeEntry = from->typeEntry;
    to->typeInitial = from->typeInitial;
    to->typeUnitNumber = from->typeEntry != nullptr ? UnitNumber(scan, from->typeEntry->ownerUnit)
                                                    : from->typeUnitNumber;
    to->isPacked = from->isPacked;
    to->isArray = from->isArray;
    to->isFile = from->isFile;
    to->isSet = from->isSet;
    to->isPointer = from->isPointer;
    to->isFunctionType = from->isFunctionType;
    to->isFar = from->isFar;
    to->firstParam = from->firstParam;
    to->fields = from->fields;
    to->fieldsUnitNumber = from->fieldsUnitNumber;
}

// An ABSOLUTE address or variable after a VAR list's type.
void AbsoluteClause(Scan& scan, IdentEntry* first) {
    ParserState& p = scan.parse;
    Advance(scan);
    first->isAbsolute = true;
    if (IsToken(scan, Tk::Intgr)) {
        Advance(scan);
        ExpectToken(scan, Tk::Colon);
    } else if (IsPlainIdent(scan)) {
        p.ScratchRef = ReferenceIdent(scan);
        Advance(scan);
        if (!IsToken(scan, Tk::Colon)) return;  // ABSOLUTE variable
    } else {
        return;
    }
    // segment ":" offset
    Advance(scan);
    if (IsToken(scan, Tk::Intgr)) {
    } else if (IsPlainIdent(scan)) {
        p.ScratchRef = ReferenceIdent(scan);
    } else {
        ExpectToken(scan, Tk::Intgr);
    }
    Advance(scan);
}

// ident-list ":" type [ ABSOLUTE address ]
void VariableDeclaration(Scan& scan) {
    ParserState& p = scan.parse;
    IdentEntry* first = nullptr;
    ParseIdentList(scan, first);
    ExpectToken(scan, Tk::Colon);
    scan.tok.CaretIsPointer = true;
    Advance(scan);
    ParseTypeDenoter(scan, first);
    p.RecordContext = nullptr;
    scan.tok.CaretIsPointer = false;
    ResolvePendingPointers(scan, first);
    first->identClass = IdentClass::Var;
    ClassifyProcedural(first);
    for (IdentEntry* e = first->nextInList; e != nullptr; e = e->nextInList) {
        CopyVariable(scan, e, first);
        ResolvePendingPointers(scan, e);
    }
    if (IsWord(scan, Rw::Absolute)) AbsoluteClause(scan, first);
}

// CONST, TYPE or VAR: declarations each ended by ";", up to the next reserved word.
template <class Declaration>
void Section(Scan& scan, Declaration declaration) {
    Advance(scan);
    declaration(scan);
    scan.parse.RecordContext = nullptr;
    ExpectToken(scan, Tk::Semicolon);
    for (;;) {
        Advance(scan);
        if (AtEnd(scan) || AtReservedWord(scan)) break;
        declaration(scan);
        scan.parse.RecordContext = nullptr;
        ExpectToken(scan, Tk::Semicolon);
    }
}

}  // namespace

DataType ConstantDataType(std::uint8_t kind) {
    switch (kind) {
    case Tk::Strng: return DataType::String;
    case Tk::Char: return DataType::Char;
    case Tk::Intgr: return DataType::Integer;
    case Tk::Real: return DataType::Real;
    case Tk::Bool: return DataType::Boolean;
    default: return DataType::Undefnd;
    }
}

void SetUnitState(Scan& scan, UnitState state) {
    scan.parse.unitState = state;
    scan.run.unitState = state;
}

void ResetParser(Scan& scan) {
    scan.parse.Reset();
    scan.parse.LexicalLevel = 1;
    StartProcMap(scan);
}

bool IsPlainIdent(Scan& scan) {
    if (Kind(scan) != Tk::Ident) return false;
    // Only a name followed by "." can be a unit prefix: the lookup (which has no other
    // effect) is made only then.
    const IdentEntry* e = scan.tok.NextChar == '.' ? FindIdent(scan, false) : nullptr;
    if (e != nullptr && e->identClass == IdentClass::Unit) {
        Advance(scan);  // the unit name
        Advance(scan);  // the "."
    }
    return Kind(scan) == Tk::Ident && Word(scan) == 0;
}

// ident { "," ident }
void ParseIdentList(Scan& scan, IdentEntry*& first) {
    if (!IsPlainIdent(scan)) SourceError(scan, 12);
    first = DeclareNew(scan);
    Advance(scan);
    IdentEntry* last = first;
    while (IsToken(scan, Tk::Comma)) {
        Advance(scan);
        if (!IsPlainIdent(scan)) SourceError(scan, 12);
        IdentEntry* e = DeclareNew(scan);
        // A duplicate that the table merged with an earlier entry (in an interface part
        // a repeated name is taken as the same entry) may already be linked: every member
        // of this list but the last has a successor, so linking only entries without one
        // never closes a list into a ring.
        if (e != last && e->nextInList == nullptr) {
            last->nextInList = e;
            last = e;
        }
        Advance(scan);
    }
}

// PROGRAM ident [ "(" ... ")" ] ";"  [ uses-clause ]
void ParseProgramHeading(Scan& scan) {
    if (IsWord(scan, Rw::Program)) {
        SetUnitState(scan, UnitState::Program);
        Advance(scan);
        if (!IsPlainIdent(scan)) SourceError(scan, 12);
        DeclareHeadingName(scan, IdentClass::Program);
        Advance(scan);
        if (IsToken(scan, Tk::LParen))
            while (!IsToken(scan, Tk::Semicolon) && !AtEnd(scan)) Advance(scan);
        Advance(scan);
    }
    if (IsWord(scan, Rw::Uses))
        ParseUsesClause(scan, true);
    else
        DiscardUnusedUnitList(scan);
}

// UNIT ident ";" INTERFACE [uses] declarations IMPLEMENTATION [uses]
void ParseUnitHeading(Scan& scan) {
    ParserState& p = scan.parse;
    SetUnitState(scan, UnitState::Unit);
    Advance(scan);
    if (!IsPlainIdent(scan)) SourceError(scan, 12);
    DeclareHeadingName(scan, IdentClass::Unit);
    Advance(scan);
    ExpectToken(scan, Tk::Semicolon);
    Advance(scan);
    ExpectWord(scan, Rw::Interface);
    p.InInterface = true;
    Advance(scan);
    if (IsWord(scan, Rw::Uses))
        ParseUsesClause(scan, true);
    else
        DiscardUnusedUnitList(scan);
    ParseDeclarations(scan);
    WriteUnitXref(scan);
    p.InInterface = false;
    ExpectWord(scan, Rw::Implementation);
    if (scan.Params.sourceListing == SourceListingMode::Off && scan.Params.crossReference == CrossRefMode::Off)
        return;  // only the unit XREF file is wanted
    Advance(scan);
    if (IsWord(scan, Rw::Uses)) ParseUsesClause(scan, false);
}

// declarations compound-statement
void ParseBlock(Scan& scan) {
    ResetStatementState(scan);
    ParseDeclarations(scan);
    if (scan.parse.LexicalLevel == 1 && scan.Params.sourceListing == SourceListingMode::Procedural)
        ParserFinishSourcePage(scan);
    if (AtEnd(scan)) return;
    if (IsWord(scan, Rw::Asm))
        ParseAsmStatement(scan);  // the body of an ASSEMBLER routine
    else
        ParseCompoundStatement(scan);
}

// { label-section | const-section | type-section | var-section | routine }
void ParseDeclarations(Scan& scan) {
    ParserState& p = scan.parse;
    while (!AtEnd(scan) && InWordSet(scan, DeclarationStarters)) {
        p.InDeclarations = true;
        switch (Word(scan)) {
        case Rw::Label: LabelSection(scan); break;
        case Rw::Const: Section(scan, ConstantDeclaration); break;
        case Rw::Type:
            p.InTypeSection = true;
            Section(scan, TypeDeclaration);
            FinishOuterPointers(scan);
            p.InTypeSection = false;
            break;
        case Rw::Var: Section(scan, VariableDeclaration); break;
        case Rw::Function: ParseRoutineDeclaration(scan, RoutineKind::Function); break;
        default: ParseRoutineDeclaration(scan, RoutineKind::Procedure); break;
        }
    }
    p.InDeclarations = false;
}

}  // namespace kaldo
