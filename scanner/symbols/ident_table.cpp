#include "scanner/symbols/ident_table.h"

#include <algorithm>
#include <string_view>

#include "scanner/control/scan.h"
#include "scanner/lexer/source_errors.h"
#include "scanner/listing/error_report.h"

namespace kaldo {

namespace {

// A record with fields inside fields deeper than this is taken to be malformed (a type
// that contains itself) and is not searched further.
constexpr int MaxFieldNesting = 32;
// FindIdent records an implicit reference to a WITH element's variable only from the
// reference to the element itself, so that a name shared by the element and its
// variable cannot make the references record each other without end.
constexpr std::uint8_t WithVarRefDepth = 1;
// Bound on implicit references recording further implicit references (field names that
// name each other's WITH elements).
constexpr std::uint8_t MaxImplicitRefDepth = 4;

std::size_t KeyBucket(const Scan& scan) {
    if (scan.tok.TokenKind != Token::Ident || scan.tok.IdentKey.empty()) return 0;
    return BucketOf(scan.tok.IdentKey[0]);
}

constexpr bool IsSymbolBucket(std::size_t b) { return b == BucketOf('\\') || b == BucketOf('^'); }

IdentEntry* NewEntry(Scan& scan) {
    IdentTable& t = scan.ids;
    if (IdentEntry* e = t.freeEntries) {
        t.freeEntries = e->next;
        *e = IdentEntry{};
        scan.memory.Take(sizeof(IdentEntry));
        return e;
    }
    return scan.memory.New<IdentEntry>();
}

RefBlock* NewBlock(Scan& scan) {
    IdentTable& t = scan.ids;
    if (RefBlock* b = t.freeBlocks) {
        t.freeBlocks = b->next;
        *b = RefBlock{};
        scan.memory.Take(sizeof(RefBlock));
        return b;
    }
    return scan.memory.New<RefBlock>();
}

void GiveBackEntry(Scan& scan, IdentEntry* e) {
    e->next = scan.ids.freeEntries;
    scan.ids.freeEntries = e;
    scan.memory.Give(sizeof(IdentEntry));
}

// The name to keep for the listed form: the token as written when it spells the key.
IdentKeyText DeclarationSpelling(const Scan& scan) {
    const auto& raw = scan.tok.RawText;
    const auto& key = scan.tok.IdentKey;
    if (raw.size() != key.size()) return key;
    for (std::size_t i = 0; i < key.size(); ++i) {
        char c = raw[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != key[i]) return key;
    }
    return raw;
}

// Searches a field list (through nextField) for a name.
IdentEntry* FindField(IdentEntry* fields, std::string_view name) {
    for (IdentEntry* f = fields; f != nullptr; f = f->nextField)
        if (f->name.view() == name) return f;
    return nullptr;
}

// Records a reference to `name` on FindIdent's own account, keeping the current key.
void RecordImplicitReference(Scan& scan, const IdentKeyText& name) {
    IdentKeyText saved = scan.tok.IdentKey;
    scan.tok.IdentKey = name;
    ++scan.ids.implicitRefDepth;
    ReferenceIdent(scan);
    --scan.ids.implicitRefDepth;
    scan.tok.IdentKey = saved;
}

// Whether `entry` is in t's fields, descending into record and object fields that are
// not pointers.
bool FieldsHold(const IdentEntry* fields, const IdentEntry* entry, int depth) {
    if (depth > MaxFieldNesting) return false;
    for (const IdentEntry* f = fields; f != nullptr; f = f->nextField) {
        if (f == entry) return true;
        if ((f->dataType == DataType::Record || f->dataType == DataType::Object) && !f->isPointer &&
            FieldsHold(f->fields, entry, depth + 1))
            return true;
    }
    return false;
}

bool IsLocal(const Scan& scan, const IdentEntry& e) {
    return scan.run.unitState == 2 ? e.ownerUnit == nullptr : e.ownerUnit == scan.parse.CurrentUnit;
}

std::uint8_t Passes(const Scan& scan, const IdentEntry& e, ScopeMode option) {
    auto v = static_cast<std::uint8_t>(option);
    bool pass = IsLocal(scan, e) ? (v == 0 || v == 2 || v == 3 || v == 4) : (v == 0 || v == 1);
    return pass ? 2 : 1;
}

void FillSlot(Scan& scan, RefBlock& b, int k, IdentEntry* withOwner) {
    const ParserState& p = scan.parse;
    int L = LevelIndex(p);
    b.position[k] = scan.tok.CurrentPosition;
    b.routine[k] = p.ProcMap[L] ? p.ProcMap[L]->entry : nullptr;
    b.withOwner[k] = withOwner;
    b.mode[k] = p.refMode;
    b.sameLevel[k] = false;
    b.recursive[k] = false;
}

}  // namespace

void ClearIdentTable(Scan& scan) {
    for (auto& head : scan.ids.buckets) head = nullptr;
    scan.ids.implicitRefDepth = 0;
    scan.ids.SelfEntry = nullptr;
    scan.ids.lastDeclared = nullptr;
}

void CheckMemory(Scan& scan, std::size_t size) {
    std::size_t free = scan.memory.Free();
    if (free < size || free - size < MemoryReserve) ReportSourceError(scan, Err::MemoryOverflow);
}

IdentEntry* DeclareIdent(Scan& scan, IdentEntry*& entry, bool allocate) {
    ParserState& p = scan.parse;
    const int L = LevelIndex(p);
    const std::string_view key = scan.tok.IdentKey.view();

    // 1. A new entry.
    if (allocate) {
        CheckMemory(scan, sizeof(IdentEntry));
        entry = NewEntry(scan);
    }
    entry->next = nullptr;

    // 2, 3. Find the first entry E that must follow the new one.
    const std::size_t bucket = KeyBucket(scan);
    IdentEntry* prev = nullptr;
    IdentEntry* e = scan.ids.buckets[bucket];
    if (IsSymbolBucket(bucket)) {
        while (e != nullptr && e->name.view() < key) prev = e, e = e->next;
    } else {
        while (e != nullptr && (e->name.view() < key || (e->name.view() == key && e->level > L))) prev = e, e = e->next;
    }

    // 4. The same name in the same scope: the body of an earlier declaration, or error 21.
    if (e != nullptr && e->name.view() == key && e->level == L && !IsMemberClass(e->identClass) && e->active &&
        e->ownerUnit == p.CurrentUnit && !p.InFieldList && !p.NoDupCheck && !p.InUsesList) {
        if (e->isForward || e->awaitingBody || (e->isPublic && e->declLine.line == 0)) {
            e->isForward = false;
            e->declLine = scan.tok.CurrentPosition;
            if (allocate) GiveBackEntry(scan, entry);
            entry = e;
            return entry;
        }
        ReportSourceError(scan, Err::AlreadyDeclared);
    }

    // 5. Link it in front of E.
    entry->next = e;
    if (prev == nullptr)
        scan.ids.buckets[bucket] = entry;
    else
        prev->next = entry;

    // 6. An entry linked in again keeps its attributes.
    if (!allocate) {
        entry->refs = nullptr;
        entry->lastRefs = nullptr;
        entry->refFilter = 0;
        entry->xrefEnabled = true;
        return entry;
    }

    // 7. Initialise (the arena gives zeroed storage: links nil, flags and numbers 0).
    IdentEntry& n = *entry;
    n.name = scan.tok.IdentKey;
    n.spelling = DeclarationSpelling(scan);
    n.ownerUnit = scan.run.unitState == 0 || scan.run.unitState == 1 ? p.CurrentUnit : nullptr;
    n.fileNumber = scan.tok.InMainFile ? 0 : scan.incl.CurrentFileNumber;
    n.enclosingRoutine = p.ScopeOwner[L];
    n.self = entry;
    n.level = static_cast<std::uint8_t>(L);
    n.typeInitial = ' ';
    n.identClass = IdentClass::Undefnd;
    n.dataType = DataType::Undefnd;
    n.refFilter = 0;
    n.active = true;
    n.xrefEnabled = scan.incl.XrefIncludeText;
    n.awaitingBody = p.InInterface;
    n.isPublic = p.InInterface;
    n.isFar = scan.tok.farCalls;
    n.declLine = scan.tok.CurrentPosition;
    n.prevDeclared = scan.ids.lastDeclared;
    scan.ids.lastDeclared = entry;
    return entry;
}

IdentEntry* FindIdent(Scan& scan, bool recordRef) {
    ParserState& p = scan.parse;
    IdentTable& t = scan.ids;
    const int L = LevelIndex(p);
    const std::string_view key = scan.tok.IdentKey.view();
    IdentEntry* candidate = nullptr;

    if (p.RecordContext != nullptr) {
        // 2. Only the fields of the record being selected from.
        candidate = FindField(p.RecordContext->fields, key);
    } else {
        bool found = false;
        // 3. The WITH statements open at this level, innermost first.
        if (p.WithDepth[L] > 0) {
            int rememberedD = 0, rememberedI = 0;
            for (int d = std::min<int>(p.WithDepth[L], MaxWithDepth); d >= 1 && !found; --d) {
                for (int i = std::min<int>(p.WithCount[L][d], MaxWithElements); i >= 1; --i) {
                    IdentEntry* with = p.WithType[L][d][i];
                    if (with == nullptr) continue;
                    if (IdentEntry* f = FindField(with->fields, key)) {
                        if (recordRef && t.implicitRefDepth < MaxImplicitRefDepth) RecordImplicitReference(scan, with->name);
                        candidate = f;
                        found = true;
                        break;
                    }
                    if (t.implicitRefDepth == WithVarRefDepth && with->name.view() == key) rememberedD = d, rememberedI = i;
                }
            }
            if (!found && rememberedD != 0) {
                IdentEntry* with = p.WithType[L][rememberedD][rememberedI];
                IdentEntry* var = p.WithVar[L][rememberedD][rememberedI];
                if (var != nullptr && var != with && recordRef) RecordImplicitReference(scan, var->name);
                candidate = with;
                found = true;
            }
        }
        // 4. The bucket chain.
        if (!found) {
            const std::size_t bucket = KeyBucket(scan);
            IdentEntry* e = t.buckets[bucket];
            if (IsSymbolBucket(bucket)) {
                // Switch and conditional symbols are found whether they are on or off.
                while (e != nullptr && e->name.view() < key) e = e->next;
                return e != nullptr && e->name.view() == key ? e : nullptr;
            }
            while (e != nullptr && (e->name.view() < key ||
                                    (e->name.view() == key && (!e->active || IsMemberClass(e->identClass)))))
                e = e->next;
            candidate = e;
        }
    }
    // 6. Only a visible entry of that name.
    return candidate != nullptr && candidate->name.view() == key && candidate->active ? candidate : nullptr;
}

IdentEntry* ReferenceIdent(Scan& scan) {
    ParserState& p = scan.parse;
    const int L = LevelIndex(p);
    IdentEntry* e = FindIdent(scan, true);

    if (e == nullptr) {
        // 3. An undeclared identifier: entered at level 1 with its first reference.
        DeclareIdent(scan, e, true);
        e->enclosingRoutine = p.CurrentUnit;
        e->level = 1;
        e->declLine.line = 0;
        CheckMemory(scan, sizeof(RefBlock));
        RefBlock* b = NewBlock(scan);
        FillSlot(scan, *b, 0, nullptr);
        b->count = 2;
        b->next = nullptr;
        e->refs = e->lastRefs = b;
        return e;
    }

    // 2.1, 2.2 Whether this reference is recorded.
    if ((!e->xrefEnabled && !IsMemberClass(e->identClass)) || !scan.incl.XrefIncludeText) return e;
    if (e->refFilter == 0) e->refFilter = RefFilter(scan, *e);
    if (e->refFilter == 1) return e;

    // 2.3 The first block with a free slot, or a new one at the end. Only the last block
    // can have one, so the walk starts there.
    RefBlock* b = e->refs != nullptr && e->lastRefs != nullptr ? e->lastRefs : e->refs;
    RefBlock* last = nullptr;
    while (b != nullptr && b->count > RefsPerBlock) last = b, b = b->next;
    if (b == nullptr) {
        CheckMemory(scan, sizeof(RefBlock));
        b = NewBlock(scan);
        b->count = 1;
        b->next = nullptr;
        if (last == nullptr)
            e->refs = b;
        else
            last->next = b;
        e->lastRefs = b;
    }
    const int k = b->count - 1;

    // 2.4, 2.5 The slot.
    FillSlot(scan, *b, k, IsMemberClass(e->identClass) ? FindWithOwner(scan, e, p.WithDepth[L]) : nullptr);
    if (IsRoutineClass(e->identClass)) {
        b->sameLevel[k] = e->level + 1 == L;
        if (p.refMode == RefMode::Use) {
            for (int i = 2; i <= L; ++i)
                if (p.ProcMap[i] != nullptr && p.ProcMap[i]->entry == e) b->recursive[k] = true;
        }
    } else {
        b->sameLevel[k] = e->level == L;
    }
    b->count = static_cast<std::uint8_t>(k + 2);
    return e;
}

IdentEntry* FindWithOwner(Scan& scan, const IdentEntry* entry, int withDepth) {
    ParserState& p = scan.parse;
    if (p.WithContext != nullptr) return p.WithContext;
    const int L = LevelIndex(p);
    for (int d = std::min(withDepth, MaxWithDepth); d >= 1; --d) {
        for (int i = std::min<int>(p.WithCount[L][d], MaxWithElements); i >= 1; --i) {
            IdentEntry* with = p.WithType[L][d][i];
            if (with == nullptr || with->identClass == IdentClass::Type) continue;
            if (!FieldsHold(with->fields, entry, 0)) continue;
            if (!IsMemberClass(with->identClass)) return with;
            return d > 1 ? FindWithOwner(scan, with, d - 1) : nullptr;
        }
    }
    return p.WithType[L][1][1] == entry ? p.WithVar[L][1][1] : nullptr;
}

std::uint8_t RefFilter(const Scan& scan, const IdentEntry& e) {
    const ParamBlock& o = scan.Params;
    const IdentClass c = e.identClass;
    if (e.declLine.line == 0 && c != IdentClass::Undefnd) return 1;
    if (!e.xrefEnabled && !IsMemberClass(c)) return 1;
    switch (c) {
        case IdentClass::Label:
            return o.labelScope == ScopeMode::Local || o.labelScope == ScopeMode::LclPvt ? 2 : 1;
        case IdentClass::Constnt:
        case IdentClass::TypedC:
        case IdentClass::ScalVal:
            return Passes(scan, e, o.constantScope);
        case IdentClass::Type:
            return Passes(scan, e, o.typeScope);
        case IdentClass::Var:
            return Passes(scan, e, o.variableScope);
        case IdentClass::Procedr:
        case IdentClass::Functn:
            return Passes(scan, e, o.procScope);
        case IdentClass::FrmParm:
        case IdentClass::VarParm:
            return IsLocal(scan, e) && Passes(scan, e, o.variableScope) == 2 ? 2 : 1;
        case IdentClass::Unit:
        case IdentClass::Program: {
            auto v = static_cast<std::uint8_t>(o.procScope);
            return v == 0 || v == 2 || v == 3 || v == 4 ? 2 : 1;
        }
        default:
            if (IsMemberClass(c)) return o.detailLevel >= 4 && o.variableScope != ScopeMode::None ? 2 : 1;
            return 2;
    }
}

void ReleaseEntry(Scan& scan, IdentEntry* entry) {
    if (entry == nullptr) return;
    const IdentClass c = entry->identClass;
    if (IsRoutineClass(c) || c == IdentClass::Unit || c == IdentClass::Program) return;
    for (RefBlock* b = entry->refs; b != nullptr;) {
        RefBlock* next = b->next;
        b->next = scan.ids.freeBlocks;
        scan.ids.freeBlocks = b;
        scan.memory.Give(sizeof(RefBlock));
        b = next;
    }
    entry->refs = nullptr;
    entry->lastRefs = nullptr;
    GiveBackEntry(scan, entry);
}

}  // namespace kaldo
