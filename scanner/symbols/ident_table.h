// The identifier table: 32 bucket chains indexed by the first character of the key
// ("@" for keys of tokens that are no identifiers, "A".."Z", "\" conditional symbols,
// "^" switch symbols, "_"), each kept in ascending name order with the innermost of
// equal names first, and the reference blocks of every entry. Entries and blocks come
// from the scan's arena; released ones are kept for reuse.
#pragma once

#include <cstddef>
#include <cstdint>

#include "scanner/symbols/ident_entry.h"

namespace kaldo {

struct Scan;

constexpr std::size_t BucketCount = 32;  // character codes 64..95
constexpr std::size_t MemoryReserve = 1000;

struct IdentTable {
    IdentEntry* buckets[BucketCount] = {};
    std::uint8_t implicitRefDepth = 0;  // references FindIdent is recording on its own
    IdentEntry* SelfEntry = nullptr;    // the predefined SELF
    // Given back by ReleaseEntry, taken again before the arena is asked.
    IdentEntry* freeEntries = nullptr;
    RefBlock* freeBlocks = nullptr;
    // The newest entry DeclareIdent made: the head of the declaration log (prevDeclared).
    IdentEntry* lastDeclared = nullptr;
};

// The bucket of a key's first character (codes outside 64..95 go to "@").
constexpr std::size_t BucketOf(char first) {
    auto c = static_cast<unsigned char>(first);
    return c >= 64 && c <= 95 ? c - 64u : 0u;
}

// Empties every bucket (the entries stay in the arena until the scan's memory goes).
void ClearIdentTable(Scan& scan);

// Enters IdentKey at LexicalLevel. With `allocate` a new entry is made and initialised;
// otherwise `entry` (an entry taken out of its chain) is linked in again. On return
// `entry` is the entry in the table: an earlier one when this is the body of a forward
// or interface routine. Error 21 for a duplicate in the same scope.
IdentEntry* DeclareIdent(Scan& scan, IdentEntry*& entry, bool allocate);
// Looks IdentKey up (field context, WITH tables, then the bucket); with `recordRef` the
// implicit references of WITH lookups are recorded. Nil when not found.
IdentEntry* FindIdent(Scan& scan, bool recordRef);
// Records one reference to IdentKey's entry, entering an undeclared identifier at level 1
// when there is none. Returns the entry.
IdentEntry* ReferenceIdent(Scan& scan);
// The record or object variable through which a member is reached, or nil.
IdentEntry* FindWithOwner(Scan& scan, const IdentEntry* entry, int withDepth);
// 2 when references to the entry are recorded under the scope options, 1 when not.
std::uint8_t RefFilter(const Scan& scan, const IdentEntry& entry);
// Error 7 when allocating `size` more bytes would leave less than 1000 free.
void CheckMemory(Scan& scan, std::size_t size = 0);
// Gives back a released entry and its reference blocks, except routines, units and
// programs (the procedure map refers to them). The entry must be out of its chain.
void ReleaseEntry(Scan& scan, IdentEntry* entry);

// The references of an entry, block by block, for the reports.
template <class F>
void ForEachReference(const IdentEntry& entry, F&& f) {
    for (const RefBlock* b = entry.refs; b != nullptr; b = b->next)
        for (int k = 1; k < b->count && k <= static_cast<int>(RefsPerBlock); ++k) f(*b, k - 1);
}

}  // namespace kaldo
