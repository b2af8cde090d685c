#include "scanner/parser/ident_lookup.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "scanner/core/scan.h"
#include "scanner/lexer/token_scanner.h"
#include "scanner/parser/parser_state.h"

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

// The references FindIdent is recording on its own account, one inside the other.
thread_local std::uint8_t implicitRefDepth = 0;

IdentEntry* Field(Scan& scan, IdentEntry* fields, const IdentKeyText& name) {
    return FindField(scan.ids, fields, name, !scan.hooks.fieldsWalked);
}

IdentEntry* FindKey(Scan& scan, const IdentKeyText& key, bool recordRef);
IdentEntry* ReferenceKey(Scan& scan, const IdentKeyText& key);

// Records a reference to `name` on FindIdent's own account.
void RecordImplicitReference(Scan& scan, const IdentKeyText& name) {
    struct Depth {
        Depth() { ++implicitRefDepth; }
        ~Depth() { --implicitRefDepth; }  // also when a fatal error ends the scan
    } depth;
    ReferenceKey(scan, name);
}

// Whether `entry` is in the fields, descending into record and object fields that are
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

std::size_t BucketOfKey(const Scan& scan, const IdentKeyText& key) {
    return KeyBucket(key, scan.tok.TokenKind == Token::Ident);
}

IdentEntry* FindKey(Scan& scan, const IdentKeyText& key, bool recordRef) {
    ParserState& p = scan.parse;
    const int L = LevelIndex(p);
    IdentEntry* candidate = nullptr;

    if (p.RecordContext != nullptr) {
        // Only the fields of the record being selected from.
        candidate = Field(scan, p.RecordContext->fields, key);
    } else if (p.WithDepth[L] > 0) {
        // The WITH statements open at this level, innermost first.
        int rememberedD = 0, rememberedI = 0;
        for (int d = std::min<int>(p.WithDepth[L], MaxWithDepth); d >= 1; --d) {
            for (int i = std::min<int>(p.WithCount[L][d], MaxWithElements); i >= 1; --i) {
                IdentEntry* with = p.WithRecords.Type(L, d, i);
                if (with == nullptr) continue;
                if (IdentEntry* f = Field(scan, with->fields, key)) {
                    if (recordRef && implicitRefDepth < MaxImplicitRefDepth) RecordImplicitReference(scan, with->name);
                    return SameText(f->name, key) && f->active ? f : nullptr;
                }
                if (implicitRefDepth == WithVarRefDepth && SameText(with->name, key)) rememberedD = d, rememberedI = i;
            }
        }
        if (rememberedD != 0) {
            IdentEntry* with = p.WithRecords.Type(L, rememberedD, rememberedI);
            IdentEntry* var = p.WithRecords.Var(L, rememberedD, rememberedI);
            if (var != nullptr && var != with && recordRef) RecordImplicitReference(scan, var->name);
            return SameText(with->name, key) && with->active ? with : nullptr;
        }
        ScanIdentErrors errors(scan);
        IdentStore store{scan.ids, scan.memory, errors};
        return LookUpIdent(store, key, BucketOfKey(scan, key));
    } else {
        ScanIdentErrors errors(scan);
        IdentStore store{scan.ids, scan.memory, errors};
        return LookUpIdent(store, key, BucketOfKey(scan, key));
    }
    // Only a visible entry of that name.
    return candidate != nullptr && SameText(candidate->name, key) && candidate->active ? candidate : nullptr;
}

IdentEntry* ReferenceKey(Scan& scan, const IdentKeyText& key) {
    IdentEntry* e = FindKey(scan, key, true);
    IdentEntry* owner = nullptr;
    bool recursive = false;
    if (e != nullptr && IsMemberClass(e->identClass))
        owner = FindWithOwner(scan, e, scan.parse.WithDepth[LevelIndex(scan.parse)]);
    else if (e != nullptr && IsRoutineClass(e->identClass) && scan.parse.refMode == RefMode::Use)
        recursive = InOwnBody(scan, e);
    ScanIdentErrors errors(scan);
    IdentStore store{scan.ids, scan.memory, errors};
    return RecordReference(store, key, BucketOfKey(scan, key), DeclContextOf(scan), e, owner, recursive);
}

}  // namespace

IdentEntry* FindIdent(Scan& scan, bool recordRef) { return FindKey(scan, scan.tok.IdentKey, recordRef); }

IdentEntry* ReferenceIdent(Scan& scan) { return ReferenceKey(scan, scan.tok.IdentKey); }

IdentEntry* FindWithOwner(Scan& scan, const IdentEntry* entry, int withDepth) {
    ParserState& p = scan.parse;
    if (p.WithContext != nullptr) return p.WithContext;
    const int L = LevelIndex(p);
    for (int d = std::min(withDepth, MaxWithDepth); d >= 1; --d) {
        for (int i = std::min<int>(p.WithCount[L][d], MaxWithElements); i >= 1; --i) {
            IdentEntry* with = p.WithRecords.Type(L, d, i);
            if (with == nullptr || with->identClass == IdentClass::Type) continue;
            // A field its list's index holds needs no walk of the list.
            if (!FieldIndexHolds(scan.ids, with->fields, entry) && !FieldsHold(with->fields, entry, 0)) continue;
            if (!IsMemberClass(with->identClass)) return with;
            return d > 1 ? FindWithOwner(scan, with, d - 1) : nullptr;
        }
    }
    return p.WithRecords.Type(L, 1, 1) == entry ? p.WithRecords.Var(L, 1, 1) : nullptr;
}

bool VisibleScopeEntries(Scan& scan, int level, std::vector<IdentEntry*>& out) {
    if (level < 0 || level > MaxLexicalLevel) return false;
    return VisibleScopeEntries(scan.ids, level, scan.parse.ScopeMark[level], scan.parse.ScopeOwner[level], out);
}

}  // namespace kaldo
