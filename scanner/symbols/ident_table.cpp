#include "scanner/symbols/ident_table.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <new>
#include <string_view>
#include <type_traits>
#include <vector>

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
    ++scan.ids.entriesGivenBack;
    scan.memory.Give(sizeof(IdentEntry));
}

std::size_t NameHash(std::size_t bucket, const IdentKeyText& name);

// A field list as long as this is walked; a longer one is looked up through its index.
// The indexes of a table take at most FieldIndexCellLimit cells (8 MiB; an object's list
// holds its ancestors' fields too, so a deep line of descendants could take the square of
// their number); past that, lists are walked.
constexpr int ShortFieldList = 16;
constexpr std::size_t FieldIndexCellLimit = std::size_t{1} << 20;

// Puts the fields after `from` (all of them when nil) into the index, each name's first.
// False when its cells would pass the limit.
bool IndexFields(IdentTable& t, IdentTable::FieldIndex& x, IdentEntry* head, const IdentEntry* from) {
    for (IdentEntry* f = from != nullptr ? from->nextField : head; f != nullptr; f = f->nextField) {
        if (2 * (x.count + 1) > x.cells.size()) {
            // Made again at twice the size from the list, which keeps each name's first.
            const std::size_t size = x.cells.empty() ? 64 : 2 * x.cells.size();
            if (t.fieldIndexCells - x.cells.size() + size > FieldIndexCellLimit) return false;
            t.fieldIndexCells = t.fieldIndexCells - x.cells.size() + size;
            x.cells.assign(size, nullptr);
            x.count = 0;
            x.last = nullptr;
            return IndexFields(t, x, head, nullptr);
        }
        x.last = f;
        const std::size_t mask = x.cells.size() - 1;
        for (std::size_t i = NameHash(0, f->name) & mask;; i = (i + 1) & mask) {
            if (x.cells[i] == nullptr) {
                x.cells[i] = f;
                ++x.count;
                break;
            }
            if (SameText(x.cells[i]->name, f->name)) break;  // an earlier field of the name
        }
    }
    return true;
}

// The first field of `name` in a list from `f` on, walked.
IdentEntry* WalkFields(IdentEntry* f, const IdentKeyText& name) {
    for (; f != nullptr; f = f->nextField)
        if (SameText(f->name, name)) return f;
    return nullptr;
}

// The first field of `name` that an index holds, or nil.
IdentEntry* IndexedField(const IdentTable::FieldIndex& x, const IdentKeyText& name) {
    const std::size_t mask = x.cells.size() - 1;
    for (std::size_t i = NameHash(0, name) & mask; x.cells[i] != nullptr; i = (i + 1) & mask)
        if (SameText(x.cells[i]->name, name)) return x.cells[i];
    return nullptr;
}

// FindField past the walked part of a long list: `f` is the first field not walked.
[[gnu::noinline]] IdentEntry* FindFieldInLongList(IdentTable& t, IdentEntry* fields, IdentEntry* f,
                                                  const IdentKeyText& name) {
    IdentTable::FieldIndex& x = t.fieldIndexes[fields];
    bool usable = !x.refused;
    if (x.givenBack != t.entriesGivenBack || (x.cells.empty() && !x.refused)) {
        t.fieldIndexCells -= x.cells.size();
        x = IdentTable::FieldIndex{t.entriesGivenBack, nullptr, {}, 0, false};
        usable = IndexFields(t, x, fields, nullptr);
    } else if (usable && x.last->nextField != nullptr) {
        usable = IndexFields(t, x, fields, x.last);
    }
    if (!usable) {
        // Kept without cells, so that the next lookup walks at once.
        t.fieldIndexCells -= x.cells.size();
        std::vector<IdentEntry*>().swap(x.cells);  // its storage too
        x.count = 0;
        x.refused = true;
        return WalkFields(f, name);
    }
    return IndexedField(x, name);
}

// Searches a field list (through nextField) for a name: the first field of that name.
IdentEntry* FindField(Scan& scan, IdentEntry* fields, const IdentKeyText& name) {
    IdentEntry* f = fields;
    for (int n = 0; f != nullptr && n < ShortFieldList; f = f->nextField, ++n)
        if (SameText(f->name, name)) return f;
    if (f == nullptr) return nullptr;
    if (scan.hooks.fieldsWalked) return WalkFields(f, name);
    return FindFieldInLongList(scan.ids, fields, f, name);
}

// Whether a current index of the list starting at `fields` has `entry` as its first field
// of entry's name (false when the list has no index).
bool IndexHolds(const IdentTable& t, const IdentEntry* fields, const IdentEntry* entry) {
    if (t.fieldIndexes.empty()) return false;
    auto it = t.fieldIndexes.find(fields);
    if (it == t.fieldIndexes.end() || it->second.cells.empty() || it->second.givenBack != t.entriesGivenBack)
        return false;
    return IndexedField(it->second, entry->name) == entry;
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
    const IdentEntry* owner = OwnerUnit(scan, e);
    return scan.run.unitState == 2 ? owner == nullptr : owner == scan.parse.CurrentUnit;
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
    SetRefRoutine(scan, b, k, p.ProcMap[L] ? p.ProcMap[L]->entry : nullptr);
    SetRefWithOwner(scan, b, k, withOwner);
    b.mode.Set(k, p.refMode);
    b.sameLevel.Set(k, false);
    b.recursive.Set(k, false);
}


// --- The index -------------------------------------------------------------------------

}  // namespace

// Consecutive entries of one name and one level. New entries of the level join at the
// front, so once every entry from `deadFrom` to the segment's end has been seen out of
// sight (inactive, or a member), they stay so until they are made visible again outside
// the table (ParametersVisibleAgain), and lookups stop there.
struct alignas(32) NameSegment {
    IdentEntry* head;
    IdentEntry* deadFrom;
    NameSegment* next;
    std::uint8_t level;
    // Kept for the slot in its own first segment only: 1 + the slot's place in the table's
    // list of names not yet in order; 0: in order.
    std::uint32_t unorderedAt;
};

// One distinct name of a bucket (kept in the slot, so that the hash compares names without
// visiting entries): the last entry of its run and the run's first segment of equal level,
// whose head is the run's first entry; the other segments follow it in chain order (the
// symbol buckets keep only the first entry). Most names have one segment: a lookup then
// reads the slot's one cache line and the entries.
struct alignas(128) NameSlot {
    IdentKeyText name;
    std::uint8_t bucket;
    union {
        IdentEntry* last;
        NameSlot* nextFree;  // while given back
    };
    NameSegment seg;

    IdentEntry* first() const { return seg.head; }
};
static_assert(sizeof(NameSlot) == 128);

namespace {

constexpr std::size_t InitialNameCells = 1024;  // a power of 2

// `width` bytes of a name's storage from `at` as one word, first byte lowest, the bytes
// past the text zero.
std::uint64_t TextWord(const IdentKeyText& name, std::size_t at, std::size_t width) {
    static_assert(std::endian::native == std::endian::little);
    std::uint64_t w = 0;
    std::memcpy(&w, name.s + at, width);
    const std::size_t kept = name.size() <= at ? 0 : name.size() - at;
    return kept >= width ? w : w & ((std::uint64_t{1} << (8 * kept)) - 1);
}

// The name taken eight bytes at a time within its storage, each word mixed on its own: a
// few multiplications side by side instead of one after another per character, on the way
// of every lookup.
std::size_t NameHash(std::size_t bucket, const IdentKeyText& name) {
    const std::size_t n = name.size();
    auto word = [&](std::size_t at, std::size_t width) { return TextWord(name, at, width); };
    std::uint64_t h = (word(0, 8) * 0x9E3779B97F4A7C15ull) ^ ((n << 8 | bucket) * 0xD6E8FEB86659FD93ull);
    if (n > 8) h ^= (word(8, 8) * 0xC2B2AE3D27D4EB4Full) ^ (word(16, 4) * 0x165667B19E3779F9ull);
    // Longer names, rarer: the rest a word at a time (the storage holds 63 characters).
    for (std::size_t at = 20; at < n; at += 8) {
        h = (h ^ word(at, at + 8 <= sizeof(name.s) ? 8 : sizeof(name.s) - at)) * 0x9E3779B97F4A7C15ull;
        h ^= h >> 29;
    }
    h ^= h >> 32;
    h *= 0x9E3779B97F4A7C15ull;
    return static_cast<std::size_t>(h ^ (h >> 29));
}

// Six high bits of a hash, kept in the low bits of each cell's slot address (a slot is
// aligned to 64), so that a probe reads a slot only when they match.
constexpr std::uintptr_t TagBits = 63;
static_assert(alignof(NameSlot) > TagBits);
constexpr std::uintptr_t HashTag(std::size_t h) { return static_cast<std::uintptr_t>(h >> 58) & TagBits; }
NameSlot* SlotOf(std::uintptr_t cell) { return reinterpret_cast<NameSlot*>(cell & ~TagBits); }
std::uintptr_t CellOf(NameSlot* slot, std::size_t h) { return reinterpret_cast<std::uintptr_t>(slot) | HashTag(h); }

// The cell of a name: its slot's, or the empty cell where it would go.
std::size_t FindCell(const IdentTable& t, std::size_t bucket, const IdentKeyText& name, std::size_t h) {
    const std::size_t mask = t.names.size() - 1;
    const std::uintptr_t tag = HashTag(h);
    for (std::size_t i = h & mask;; i = (i + 1) & mask) {
        const std::uintptr_t cell = t.names[i];
        if (cell == 0) return i;
        if ((cell & TagBits) != tag) continue;
        const NameSlot* at = SlotOf(cell);
        if (at->bucket == bucket && SameText(at->name, name)) return i;
    }
}

void PutCellHashed(IdentTable& t, NameSlot* slot, const IdentKeyText& name, std::size_t h) {
    const std::size_t i = FindCell(t, slot->bucket, name, h);
    t.names[i] = CellOf(slot, h);
    ++t.cellsChanged;
}

void PutCell(IdentTable& t, NameSlot* slot, const IdentKeyText& name) {
    PutCellHashed(t, slot, name, NameHash(slot->bucket, name));
}

// Every lookup's way in: kept apart from LookSlot below, which keeps what it saw (taking
// this through LookSlot costs 1% more instructions on the large file).
NameSlot* FindSlot(IdentTable& t, std::size_t bucket, const IdentKeyText& name) {
    if (t.names.empty()) return nullptr;
    return SlotOf(t.names[FindCell(t, bucket, name, NameHash(bucket, name))]);
}

// A name's slot, or nil with the name's hash and the free cell where its slot would go
// (valid while `cellsChanged` stays `changes`), so that the slot made next is put there
// without hashing and probing again.
struct SlotLook {
    NameSlot* slot = nullptr;
    std::size_t hash = 0;
    std::size_t cell = 0;
    std::uint64_t changes = ~std::uint64_t{0};
};

SlotLook LookSlot(IdentTable& t, std::size_t bucket, const IdentKeyText& name) {
    SlotLook look;
    look.hash = NameHash(bucket, name);
    if (t.names.empty()) return look;
    look.cell = FindCell(t, bucket, name, look.hash);
    look.slot = SlotOf(t.names[look.cell]);
    look.changes = t.cellsChanged;
    return look;
}

void GrowNames(IdentTable& t) {
    std::vector<std::uintptr_t> old(t.names.size() < InitialNameCells ? InitialNameCells : t.names.size() * 2, 0);
    old.swap(t.names);
    ++t.cellsChanged;
    for (const std::uintptr_t cell : old)
        if (NameSlot* n = SlotOf(cell)) PutCell(t, n, n->name);
}

// Linear probing: the slots after a removed one move up to where a lookup finds them.
void EraseSlotFromHash(IdentTable& t, NameSlot* slot, const IdentKeyText& name) {
    const std::size_t mask = t.names.size() - 1;
    std::size_t i = NameHash(slot->bucket, name) & mask;
    while (SlotOf(t.names[i]) != slot) i = (i + 1) & mask;
    t.names[i] = 0;
    ++t.cellsChanged;
    for (std::size_t j = (i + 1) & mask; t.names[j] != 0; j = (j + 1) & mask) {
        NameSlot* n = SlotOf(t.names[j]);
        t.names[j] = 0;
        PutCell(t, n, n->name);
    }
    --t.nameCount;
}

// A fresh slot or segment from the table's stock of them, a new block when it is used
// up. The index lives in the scan's arena but is not counted against its budget: "free
// memory" stays what the entries, blocks and records leave.
template <class T>
T* FromStock(Scan& scan, T*& stock, std::size_t& left) {
    static_assert(std::is_trivially_copyable_v<T> && sizeof(T) == alignof(T));
    constexpr std::size_t PerBlock = 32, Line = alignof(T);
    if (left == 0) {
        // The arena aligns within its chunks, whose own start is only the allocator's.
        constexpr std::size_t Size = PerBlock * sizeof(T) + Line - alignof(std::max_align_t);
        auto at = reinterpret_cast<std::uintptr_t>(scan.memory.Uncleared(Size));
        scan.memory.Give(Size);
        stock = reinterpret_cast<T*>((at + Line - 1) & ~(std::uintptr_t{Line} - 1));
        left = PerBlock;
    }
    --left;
    return new (stock++) T{};
}

// A name's key for the sort into name order: the bucket, then the name's first 15 bytes in
// order (first byte highest, zeros past the text), so that the sort compares numbers side
// by side and visits the slots only for names alike in all 15.
IdentTable::UnorderedName OrderKey(NameSlot* slot) {
    auto word = [&](std::size_t at, std::size_t width) { return __builtin_bswap64(TextWord(slot->name, at, width)); };
    return {{std::uint64_t{slot->bucket} << 56 | word(0, 7) >> 8, word(7, 8)}, slot};
}

// `look`, when given, is the look that found no slot for the name. `unordered`: the name's
// run went to the end of its chain, not to its place in name order.
NameSlot* NewSlot(Scan& scan, std::size_t bucket, IdentEntry* first, const SlotLook* look = nullptr,
                  bool unordered = false) {
    IdentTable& t = scan.ids;
    if (2 * (t.nameCount + 1) > t.names.size()) GrowNames(t);
    NameSlot* n = t.freeSlots;
    if (n != nullptr) {
        t.freeSlots = n->nextFree;
        *n = NameSlot{};
    } else {
        n = FromStock(scan, t.slotStock, t.slotStockLeft);
    }
    n->seg.head = n->last = first;
    n->seg.level = first->level;
    n->name = first->name;
    n->bucket = static_cast<std::uint8_t>(bucket);
    if (unordered) {
        t.unordered.push_back(OrderKey(n));
        n->seg.unorderedAt = static_cast<std::uint32_t>(t.unordered.size());
    }
    if (look == nullptr) {
        PutCell(t, n, first->name);
    } else if (look->changes == t.cellsChanged) {
        t.names[look->cell] = CellOf(n, look->hash);
        ++t.cellsChanged;
    } else {
        PutCellHashed(t, n, first->name, look->hash);
    }
    ++t.nameCount;
    return n;
}

NameSegment* NewSegment(Scan& scan, IdentEntry* head, NameSegment* next) {
    IdentTable& t = scan.ids;
    NameSegment* s = t.freeSegments;
    if (s != nullptr) {
        t.freeSegments = s->next;
        *s = NameSegment{};
    } else {
        s = FromStock(scan, t.segmentStock, t.segmentStockLeft);
    }
    s->head = head;
    s->next = next;
    s->level = head->level;
    return s;
}

void GiveBackSegment(Scan& scan, NameSegment* s) {
    s->next = scan.ids.freeSegments;
    scan.ids.freeSegments = s;
}

// A slot's segments after its first, from s on.
void GiveBackSegments(Scan& scan, NameSegment* s) {
    while (s != nullptr) {
        NameSegment* next = s->next;
        GiveBackSegment(scan, s);
        s = next;
    }
}

// A new segment for x, in front of the slot's first: the first's content moves to a
// segment of its own.
NameSegment* NewFirstSegment(Scan& scan, NameSlot* slot, IdentEntry* x) {
    NameSegment& first = slot->seg;
    NameSegment* moved = NewSegment(scan, first.head, first.next);
    moved->deadFrom = first.deadFrom;
    first.head = x;
    first.deadFrom = nullptr;
    first.next = moved;
    first.level = x->level;
    return &first;
}

// `name` is the slot's name (its last entry has just left the chain).
void GiveBackSlot(Scan& scan, NameSlot* n, const IdentKeyText& name) {
    IdentTable& t = scan.ids;
    GiveBackSegments(scan, n->seg.next);
    EraseSlotFromHash(t, n, name);
    if (const std::uint32_t at = n->seg.unorderedAt; at != 0) {
        // Out of the list of names not in order; the list's last takes its place there.
        const IdentTable::UnorderedName moved = t.unordered.back();
        t.unordered[at - 1] = moved;
        moved.slot->seg.unorderedAt = at;
        t.unordered.pop_back();
    }
    n->nextFree = t.freeSlots;
    t.freeSlots = n;
}

// Whether x, met after an entry of segment s, still belongs to s.
bool InSegment(const IdentEntry* x, const NameSegment* s, const IdentKeyText& name) {
    return x != nullptr && SameText(x->name, name) && (s->next == nullptr || x != s->next->head);
}

}  // namespace

// The runs of the names that went to the ends of their chains are taken out of their
// chains, sorted, and merged into their places in one walk of each bucket.
void OrderNames(Scan& scan) {
    IdentTable& t = scan.ids;
    std::vector<IdentTable::UnorderedName>& u = t.unordered;
    if (u.empty()) return;
    // A chain is its names in order and then the waiting runs. When each waiting run
    // follows a smaller name or starts its chain (names that came in order, such as the
    // predefined ones), every chain is in order already.
    bool inOrder = true;
    for (const IdentTable::UnorderedName& k : u) {
        const IdentEntry* before = k.slot->first()->prev;
        if (before != nullptr && !LessText(before->name, k.slot->name)) {
            inOrder = false;
            break;
        }
    }
    if (inOrder) {
        for (const IdentTable::UnorderedName& k : u) k.slot->seg.unorderedAt = 0;
        u.clear();
        return;
    }
    std::sort(u.begin(), u.end(), [](const IdentTable::UnorderedName& a, const IdentTable::UnorderedName& b) {
        if (a.key[0] != b.key[0]) return a.key[0] < b.key[0];
        if (a.key[1] != b.key[1]) return a.key[1] < b.key[1];
        return LessText(a.slot->name, b.slot->name);
    });
    for (const IdentTable::UnorderedName& k : u) {
        NameSlot* n = k.slot;
        IdentEntry* before = n->first()->prev;
        IdentEntry* after = n->last->next;
        (before != nullptr ? before->next : t.buckets[n->bucket]) = after;
        (after != nullptr ? after->prev : t.tails[n->bucket]) = before;
    }
    for (std::size_t i = 0; i < u.size();) {
        const std::size_t b = static_cast<std::size_t>(u[i].key[0] >> 56);
        IdentEntry* e = t.buckets[b];
        for (; i < u.size() && (u[i].key[0] >> 56) == b; ++i) {
            NameSlot* n = u[i].slot;
            while (e != nullptr && LessText(e->name, n->name)) e = e->next;
            IdentEntry* before = e != nullptr ? e->prev : t.tails[b];
            n->first()->prev = before;
            (before != nullptr ? before->next : t.buckets[b]) = n->first();
            n->last->next = e;
            (e != nullptr ? e->prev : t.tails[b]) = n->last;
            n->seg.unorderedAt = 0;
        }
    }
    u.clear();
}

namespace {

// Builds the index and the back links again from the chains as they stand (the first use
// of a table, and after a merge of many entries).
void RebuildIndex(Scan& scan) {
    IdentTable& t = scan.ids;
    OrderNames(scan);
    if (t.names.empty()) t.names.assign(InitialNameCells, 0);
    ++t.cellsChanged;
    for (std::uintptr_t& cell : t.names) {
        NameSlot* n = SlotOf(cell);
        if (n == nullptr) continue;
        GiveBackSegments(scan, n->seg.next);
        n->nextFree = t.freeSlots;
        t.freeSlots = n;
        cell = 0;
    }
    t.nameCount = 0;
    for (std::size_t b = 0; b < BucketCount; ++b) {
        IdentEntry* before = nullptr;
        NameSlot* slot = nullptr;
        NameSegment* seg = nullptr;
        for (IdentEntry* e = t.buckets[b]; e != nullptr; before = e, e = e->next) {
            e->prev = before;
            e->chainBucket = static_cast<std::uint8_t>(b);
            if (slot == nullptr || slot->name.view() != e->name.view()) {
                slot = NewSlot(scan, b, e);
                seg = &slot->seg;
            }
            slot->last = e;
            if (IsSymbolBucket(b)) continue;
            if (seg->level != e->level) seg = seg->next = NewSegment(scan, e, nullptr);
        }
        t.tails[b] = before;
    }
}

// A table that has never been cleared gets its index at first use.
void SyncIndex(Scan& scan) {
    if (scan.ids.names.empty()) RebuildIndex(scan);
}

// Links x into bucket b in front of `before` (nil: at the end of the chain).
void LinkBefore(IdentTable& t, std::size_t b, IdentEntry* x, IdentEntry* before) {
    IdentEntry* after = before != nullptr ? before->prev : t.tails[b];
    x->next = before;
    x->prev = after;
    x->chainBucket = static_cast<std::uint8_t>(b);
    if (after != nullptr)
        after->next = x;
    else
        t.buckets[b] = x;
    if (before != nullptr)
        before->prev = x;
    else
        t.tails[b] = x;
}

// The entry a new entry of `name` at `level` goes in front of, and its segment (nil when
// the entry is not of that name): for the symbol buckets the first entry of the name;
// otherwise the first entry of the name with a level not above `level`, or the entry
// after the name's run. Nil for a new name: its run starts at the end of the chain.
struct Place {
    NameSlot* slot;
    NameSegment* segment;      // the segment whose head `before` is
    NameSegment* lastBefore;   // the segment in front of that place
    IdentEntry* before;
    SlotLook look;             // the look for the name's slot
};

// In a found slot: the first segment whose level is not above `level`, with the segment
// in front of it; false when there is none (the place is then after the whole name).
bool PlaceInSlot(Place& p, int level) {
    for (NameSegment* s = &p.slot->seg; s != nullptr; p.lastBefore = s, s = s->next) {
        if (s->level <= level) {
            p.segment = s;
            p.before = s->head;
            return true;
        }
    }
    return false;
}

Place FindPlace(Scan& scan, std::size_t b, const IdentKeyText& name, int level) {
    IdentTable& t = scan.ids;
    Place p{nullptr, nullptr, nullptr, nullptr, LookSlot(t, b, name)};
    p.slot = p.look.slot;
    if (p.slot == nullptr) return p;  // a new name: at the end of the chain, in order later
    if (IsSymbolBucket(b)) {
        p.before = p.slot->first();
        return p;
    }
    if (!PlaceInSlot(p, level)) p.before = p.slot->last->next;
    return p;
}

// Links x at a place found for it, keeping the slot and the segments. Returns the segment
// that holds x (nil in the symbol buckets). `inOrder`: a new name's place is its place in
// name order, not the end of the chain.
NameSegment* LinkAt(Scan& scan, std::size_t b, IdentEntry* x, Place& p, bool inOrder = false) {
    IdentTable& t = scan.ids;
    LinkBefore(t, b, x, p.before);
    if (p.slot == nullptr) {
        p.slot = NewSlot(scan, b, x, &p.look, !inOrder);
        return IsSymbolBucket(b) ? nullptr : &p.slot->seg;
    }
    if (x->prev == p.slot->last) p.slot->last = x;
    if (IsSymbolBucket(b)) {
        if (p.before == p.slot->first()) p.slot->seg.head = x;
        return nullptr;
    }
    if (p.segment != nullptr && p.segment->level == x->level) {
        p.segment->head = x;  // joins the segment at its front
        return p.segment;
    }
    if (p.lastBefore != nullptr && p.lastBefore->level == x->level) {
        p.lastBefore->deadFrom = nullptr;  // joins at the end: nothing known about the tail
        return p.lastBefore;
    }
    if (p.lastBefore == nullptr) return NewFirstSegment(scan, p.slot, x);
    return p.lastBefore->next = NewSegment(scan, x, p.segment);
}

// A name's run: the first visible entry that is no member, passing what was already seen
// out of sight. Nil when there is none.
// `current` is cleared when the index no longer matches the chain.
IdentEntry* FirstVisible(NameSlot* slot, bool& current) {
    const IdentKeyText& name = slot->name;
    for (NameSegment* s = &slot->seg; s != nullptr; s = s->next) {
        for (IdentEntry* x = s->head; x != s->deadFrom && InSegment(x, s, name); x = x->next) {
            if (x->level != s->level) return current = false, nullptr;  // levels changed behind its back
            if (x->active && !IsMemberClass(x->identClass)) return x;
        }
        s->deadFrom = s->head;
    }
    return nullptr;
}
}  // namespace

void ClearIdentTable(Scan& scan) {
    IdentTable& t = scan.ids;
    for (auto& head : t.buckets) head = nullptr;
    for (auto& tail : t.tails) tail = nullptr;
    t.implicitRefDepth = 0;
    t.SelfEntry = nullptr;
    t.lastDeclared = nullptr;
    // The slots may lie in memory the scan has given back: they are dropped, not reused.
    // Room for the predefined identifiers and the SYSTEM unit's without growing.
    t.names.assign(InitialNameCells, 0);
    ++t.cellsChanged;
    t.nameCount = 0;
    t.unordered.clear();
    t.freeSlots = nullptr;
    t.freeSegments = nullptr;
    t.slotStock = nullptr;
    t.slotStockLeft = 0;
    t.segmentStock = nullptr;
    t.segmentStockLeft = 0;
    t.routines.clear();
    t.units.clear();
    t.lastOwnerNumber = 0;
    t.fieldIndexes.clear();
    t.fieldIndexCells = 0;
    t.scopesInLog = true;
}

void UnlinkIdent(Scan& scan, IdentEntry* x) {
    SyncIndex(scan);
    IdentTable& t = scan.ids;
    const std::size_t b = x->chainBucket;
    if (b >= BucketCount || (x->prev == nullptr && t.buckets[b] != x)) return;  // in no chain
    const IdentKeyText& name = x->name;
    NameSlot* slot = FindSlot(t, b, name);
    const bool wasFirst = slot != nullptr && slot->first() == x;
    if (slot != nullptr && !IsSymbolBucket(b)) {
        NameSegment* before = nullptr;
        for (NameSegment* s = &slot->seg; s != nullptr; before = s, s = s->next) {
            const bool nextInSegment = InSegment(x->next, s, name);
            if (s->deadFrom == x) s->deadFrom = nextInSegment ? x->next : nullptr;
            if (s->head != x) continue;
            if (nextInSegment) {
                s->head = x->next;
            } else if (before != nullptr) {
                before->next = s->next;
                GiveBackSegment(scan, s);
            } else if (NameSegment* n = s->next) {
                // The slot's first segment takes over the next one.
                s->head = n->head;
                s->deadFrom = n->deadFrom;
                s->next = n->next;
                s->level = n->level;
                GiveBackSegment(scan, n);
            }
            break;
        }
    }
    if (wasFirst) slot->seg.head = x->next != nullptr && SameText(x->next->name, name) ? x->next : nullptr;
    if (slot != nullptr && slot->last == x)
        slot->last = x->prev != nullptr && SameText(x->prev->name, name) ? x->prev : nullptr;
    if (x->prev != nullptr)
        x->prev->next = x->next;
    else
        t.buckets[b] = x->next;
    if (x->next != nullptr)
        x->next->prev = x->prev;
    else
        t.tails[b] = x->prev;
    x->next = x->prev = nullptr;
    if (slot != nullptr && slot->first() == nullptr) GiveBackSlot(scan, slot, name);
}

void LinkLoadedIdent(Scan& scan, IdentEntry* x) {
    SyncIndex(scan);
    if (x->level >= 2 && x->active) scan.ids.scopesInLog = false;
    const std::size_t b = x->name.empty() ? 0 : BucketOf(x->name[0]);
    Place p = FindPlace(scan, b, x->name, x->level);
    LinkAt(scan, b, x, p);
}

bool LinkedBefore(const IdentEntry& a, const IdentEntry& b) {
    const std::size_t ba = a.name.empty() ? 0 : BucketOf(a.name[0]), bb = b.name.empty() ? 0 : BucketOf(b.name[0]);
    if (ba != bb) return ba < bb;
    return LessText(a.name, b.name) || (a.level > b.level && SameText(a.name, b.name));
}

void LinkLoadedIdents(Scan& scan, std::vector<IdentEntry*>& entries, bool ordered) {
    SyncIndex(scan);
    OrderNames(scan);
    IdentTable& t = scan.ids;
    for (const IdentEntry* e : entries)
        if (e->level >= 2 && e->active) t.scopesInLog = false;
    auto bucketOf = [](const IdentEntry* e) { return e->name.empty() ? std::size_t{0} : BucketOf(e->name[0]); };
    auto precedes = [](const IdentEntry* e, const IdentEntry* x) {
        const std::string_view a = e->name.view(), b = x->name.view();
        return a < b || (a == b && e->level > x->level);
    };
    auto before = [](const IdentEntry* a, const IdentEntry* b) { return LinkedBefore(*a, *b); };
    if (!ordered && !std::is_sorted(entries.begin(), entries.end(), before))
        std::stable_sort(entries.begin(), entries.end(), before);
    bool symbols = false;
    for (const IdentEntry* x : entries) symbols = symbols || IsSymbolBucket(bucketOf(x));
    if (symbols) {
        // Symbols order by name only elsewhere: the plain merge, then the index anew.
        std::size_t bucket = BucketCount;
        IdentEntry** link = nullptr;
        for (IdentEntry* x : entries) {
            const std::size_t b = bucketOf(x);
            if (b != bucket) {
                bucket = b;
                link = &t.buckets[b];
            }
            while (*link != nullptr && precedes(*link, x)) link = &(*link)->next;
            x->next = *link;
            *link = x;
            link = &x->next;
        }
        RebuildIndex(scan);
        return;
    }
    // As a merge pass: each entry in front of the first that does not precede it, which
    // for an equal of the entry merged just before is the place right after that one.
    // A bucket's entries come in name order, so the next greater name of the table is
    // found by walking its chain alongside (the entries new in this pass all go in front
    // of the walk's place).
    const IdentEntry* last = nullptr;
    NameSlot* lastSlot = nullptr;
    NameSegment* lastSegment = nullptr;
    std::size_t bucket = BucketCount;
    IdentEntry* walk = nullptr;  // the bucket's first entry of a name greater than those passed
    for (IdentEntry* x : entries) {
        const std::size_t b = bucketOf(x);
        if (b != bucket) {
            bucket = b;
            walk = t.buckets[b];
        }
        if (last != nullptr && bucketOf(last) == b && last->level == x->level && SameText(last->name, x->name)) {
            LinkBefore(t, b, x, last->next);
            if (x->prev == lastSlot->last) lastSlot->last = x;
            lastSegment->deadFrom = nullptr;
        } else {
            while (walk != nullptr && !LessText(x->name, walk->name)) walk = walk->next;
            Place p{nullptr, nullptr, nullptr, walk, LookSlot(t, b, x->name)};
            p.slot = p.look.slot;
            if (p.slot != nullptr) PlaceInSlot(p, x->level);
            lastSegment = LinkAt(scan, b, x, p, true);
            lastSlot = p.slot;
        }
        last = x;
    }
}

void ParametersVisibleAgain(Scan& scan, const IdentEntry* routine) {
    SyncIndex(scan);
    for (const IdentEntry* q = routine != nullptr ? routine->firstParam : nullptr; q != nullptr; q = q->nextInList)
        if (NameSlot* slot = FindSlot(scan.ids, q->chainBucket, q->name))
            for (NameSegment* s = &slot->seg; s != nullptr; s = s->next) s->deadFrom = nullptr;
}

namespace {

// Numbers a routine not yet in the table's list of routines (or not as the one its
// number names: an entry of an earlier file's run, or one given back and made again).
[[gnu::noinline]] std::uint32_t NewRoutineNumber(Scan& scan, IdentEntry* routine) {
    std::vector<IdentEntry*>& list = scan.ids.routines;
    if (list.empty()) list.push_back(nullptr);
    if (list.size() >= RefRoutines::Limit) ReportSourceError(scan, Err::MemoryOverflow);
    const auto n = static_cast<std::uint32_t>(list.size());
    list.push_back(routine);
    SetNumber24(routine->routineNumber, n);
    return n;
}

// A routine's number in the table's list of routines (0 for nil), given at its first use
// and kept by the entry.
inline std::uint32_t RoutineNumber(Scan& scan, IdentEntry* routine) {
    if (routine == nullptr) return 0;
    const std::vector<IdentEntry*>& list = scan.ids.routines;
    const std::uint32_t n = GetNumber24(routine->routineNumber);
    if (n != 0 && n < list.size() && list[n] == routine) [[likely]]
        return n;
    return NewRoutineNumber(scan, routine);
}

IdentEntry* NumberedRoutine(const Scan& scan, std::uint32_t n) {
    const std::vector<IdentEntry*>& list = scan.ids.routines;
    return n < list.size() ? list[n] : nullptr;
}

}  // namespace

void SetRefRoutine(Scan& scan, RefBlock& b, int k, IdentEntry* routine) {
    b.routine.Set(k, RoutineNumber(scan, routine));
}

IdentEntry* RefRoutine(const Scan& scan, const RefBlock& b, int k) { return NumberedRoutine(scan, b.routine[k]); }

void SetEnclosingRoutine(Scan& scan, IdentEntry& entry, IdentEntry* routine) {
    SetNumber24(entry.enclosingNumber, RoutineNumber(scan, routine));
}

IdentEntry* EnclosingRoutine(const Scan& scan, const IdentEntry& entry) {
    return NumberedRoutine(scan, GetNumber24(entry.enclosingNumber));
}

namespace {

// An owning unit's number in the table's list of units, entered at its first use.
[[gnu::noinline]] std::uint16_t OwnerNumber(Scan& scan, IdentEntry* unit) {
    IdentTable& t = scan.ids;
    if (t.units.empty()) t.units.push_back(nullptr);
    const std::size_t at = std::find(t.units.begin() + 1, t.units.end(), unit) - t.units.begin();
    if (at == t.units.size()) {
        if (at > std::numeric_limits<std::uint16_t>::max()) ReportSourceError(scan, Err::MemoryOverflow);
        t.units.push_back(unit);
    }
    return t.lastOwnerNumber = static_cast<std::uint16_t>(at);
}

}  // namespace

void SetOwnerUnit(Scan& scan, IdentEntry& entry, IdentEntry* unit) {
    const IdentTable& t = scan.ids;
    std::uint16_t n = 0;
    if (unit != nullptr) {
        n = t.lastOwnerNumber;  // the unit of the entry before, mostly
        if (n == 0 || n >= t.units.size() || t.units[n] != unit) n = OwnerNumber(scan, unit);
    }
    entry.ownerNumber[0] = static_cast<std::uint8_t>(n);
    entry.ownerNumber[1] = static_cast<std::uint8_t>(n >> 8);
}

IdentEntry* OwnerUnit(const Scan& scan, const IdentEntry& entry) {
    const std::size_t n = entry.ownerNumber[0] | std::size_t{entry.ownerNumber[1]} << 8;
    const std::vector<IdentEntry*>& units = scan.ids.units;
    return n < units.size() ? units[n] : nullptr;
}

void SetRefWithOwner(Scan& scan, RefBlock& b, int k, IdentEntry* owner) {
    if (owner == nullptr && b.withOwner.slots == nullptr) return;
    if (b.withOwner.slots == nullptr) {
        b.withOwner.slots = static_cast<IdentEntry**>(
            scan.memory.Allocate(sizeof(IdentEntry*) * RefsPerBlock, alignof(IdentEntry*)));
    }
    b.withOwner.slots[k] = owner;
}

bool VisibleScopeEntries(Scan& scan, int level, std::vector<IdentEntry*>& out) {
    IdentTable& t = scan.ids;
    const ParserState& p = scan.parse;
    if (!t.scopesInLog || level < 2 || level > MaxLexicalLevel) return false;
    out.clear();
    auto take = [&](IdentEntry* e) {
        const bool chained = e->chainBucket < BucketCount && (e->prev != nullptr || t.buckets[e->chainBucket] == e);
        if (e->level >= level && e->active && chained) out.push_back(e);
    };
    const IdentEntry* mark = p.ScopeMark[level];
    for (IdentEntry* e = t.lastDeclared; e != nullptr && e != mark; e = e->prevDeclared) take(e);
    if (const IdentEntry* routine = p.ScopeOwner[level])
        for (IdentEntry* q = routine->firstParam; q != nullptr; q = q->nextInList) take(q);

    // Chain order is bucket, then name; within a name the chain itself decides.
    auto sameName = [](const IdentEntry* a, const IdentEntry* b) {
        return a->chainBucket == b->chainBucket && a->name.view() == b->name.view();
    };
    std::sort(out.begin(), out.end(), [](const IdentEntry* a, const IdentEntry* b) {
        if (a->chainBucket != b->chainBucket) return a->chainBucket < b->chainBucket;
        const int c = a->name.view().compare(b->name.view());
        return c != 0 ? c < 0 : std::less<const IdentEntry*>{}(a, b);
    });
    out.erase(std::unique(out.begin(), out.end()), out.end());
    for (std::size_t i = 0; i < out.size();) {
        std::size_t j = i + 1;
        while (j < out.size() && sameName(out[i], out[j])) ++j;
        if (j - i > 1) {
            // The run of this name in the chain, from its start: the group's entries in the
            // order met (the group is sorted by address, so membership is a binary search).
            const auto first = out.begin() + static_cast<std::ptrdiff_t>(i);
            const auto last = out.begin() + static_cast<std::ptrdiff_t>(j);
            IdentEntry* e = out[i];
            while (e->prev != nullptr && sameName(e->prev, out[i])) e = e->prev;
            std::vector<IdentEntry*> ordered;
            for (; e != nullptr && sameName(e, out[i]); e = e->next)
                if (std::binary_search(first, last, e, std::less<const IdentEntry*>{})) ordered.push_back(e);
            std::copy(ordered.begin(), ordered.end(), first);
        }
        i = j;
    }
    return true;
}

IdentTableFigures MeasureIdentTable(const Scan& scan) {
    IdentTableFigures f;
    const IdentTable& t = scan.ids;
    for (const IdentEntry* head : t.buckets) {
        for (const IdentEntry* e = head; e != nullptr; e = e->next) {
            ++f.entries;
            ForEachRefBlock(*e, [&](const RefBlock& b) {
                ++f.blocks;
                f.references += b.count > 0 ? static_cast<std::size_t>(b.count - 1) : 0;
                f.blockBytes += sizeof(RefBlock);
                if (b.withOwner.slots != nullptr) f.blockBytes += sizeof(IdentEntry*) * RefsPerBlock;
            });
        }
    }
    f.blockBytes += t.routines.capacity() * sizeof(IdentEntry*);
    f.names = t.nameCount;
    f.entryBytes = f.entries * sizeof(IdentEntry);
    std::size_t segments = 0;
    for (const std::uintptr_t cell : t.names)
        if (const NameSlot* n = SlotOf(cell))
            for (const NameSegment* s = n->seg.next; s != nullptr; s = s->next) ++segments;
    f.indexBytes = t.nameCount * sizeof(NameSlot) + segments * sizeof(NameSegment) +
                   t.names.size() * sizeof(std::uintptr_t) +
                   t.unordered.capacity() * sizeof(IdentTable::UnorderedName) +
                   t.fieldIndexCells * sizeof(IdentEntry*);
    return f;
}

void CheckMemory(Scan& scan, std::size_t size) {
    std::size_t free = scan.memory.Free();
    if (free < size || free - size < MemoryReserve) ReportSourceError(scan, Err::MemoryOverflow);
}

namespace {

// DeclareIdent; `undeclared` enters the entry of an identifier used without a declaration
// (level 1, no declaration line) at the place the current level gives it.
IdentEntry* DeclareAt(Scan& scan, IdentEntry*& entry, bool allocate, bool undeclared) {
    SyncIndex(scan);
    ParserState& p = scan.parse;
    const int L = LevelIndex(p);
    const std::string_view key = scan.tok.IdentKey.view();

    // 1. A new entry.
    if (allocate) {
        CheckMemory(scan, sizeof(IdentEntry));
        entry = NewEntry(scan);
    }
    entry->next = nullptr;

    // 2, 3. The first entry E that must follow the new one.
    const std::size_t bucket = KeyBucket(scan);
    Place place = FindPlace(scan, bucket, scan.tok.IdentKey, L);
    IdentEntry* e = place.before;

    // 4. The same name in the same scope: the body of an earlier declaration, or error 21.
    if (e != nullptr && e->name.view() == key && e->level == L && !IsMemberClass(e->identClass) && e->active &&
        OwnerUnit(scan, *e) == p.CurrentUnit && !p.InFieldList && !p.NoDupCheck && !p.InUsesList) {
        if (e->isForward || e->awaitingBody || (e->isPublic && e->declLine.line == 0)) {
            e->isForward = false;
            e->declLine = scan.tok.CurrentPosition;
            if (allocate) GiveBackEntry(scan, entry);
            entry = e;
            if (undeclared) {
                // A use that the lookup could not see (a record's context) takes the entry over
                // as an undeclared one where it stands.
                SetEnclosingRoutine(scan, *e, p.CurrentUnit);
                e->level = 1;
                e->declLine.line = 0;
                RebuildIndex(scan);
            }
            return entry;
        }
        ReportSourceError(scan, Err::AlreadyDeclared);
    }

    // 6. An entry linked in again keeps its attributes.
    if (!allocate) {
        entry->refs = nullptr;
        entry->refFilter = 0;
        entry->xrefEnabled = true;
        LinkAt(scan, bucket, entry, place);  // 5.
        return entry;
    }

    // 7. Initialise (the arena gives zeroed storage: links nil, flags and numbers 0).
    IdentEntry& n = *entry;
    n.name = scan.tok.IdentKey;
    SetSpelling(n, scan.tok.RawText.view());
    SetOwnerUnit(scan, n, scan.run.unitState == 0 || scan.run.unitState == 1 ? p.CurrentUnit : nullptr);
    n.fileNumber = scan.tok.InMainFile ? 0 : scan.incl.CurrentFileNumber;
    SetEnclosingRoutine(scan, n, p.ScopeOwner[L]);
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
    if (undeclared) {
        SetEnclosingRoutine(scan, n, p.CurrentUnit);
        n.level = 1;
        n.declLine.line = 0;
    }
    // 5. Linked in front of E (the index learns its level only now).
    LinkAt(scan, bucket, entry, place);
    return entry;
}

}  // namespace

IdentEntry* DeclareIdent(Scan& scan, IdentEntry*& entry, bool allocate) {
    return DeclareAt(scan, entry, allocate, false);
}

IdentEntry* FindIdent(Scan& scan, bool recordRef) {
    ParserState& p = scan.parse;
    IdentTable& t = scan.ids;
    const int L = LevelIndex(p);
    const std::string_view key = scan.tok.IdentKey.view();
    IdentEntry* candidate = nullptr;

    if (p.RecordContext != nullptr) {
        // 2. Only the fields of the record being selected from.
        candidate = FindField(scan, p.RecordContext->fields, scan.tok.IdentKey);
    } else {
        bool found = false;
        // 3. The WITH statements open at this level, innermost first.
        if (p.WithDepth[L] > 0) {
            int rememberedD = 0, rememberedI = 0;
            for (int d = std::min<int>(p.WithDepth[L], MaxWithDepth); d >= 1 && !found; --d) {
                for (int i = std::min<int>(p.WithCount[L][d], MaxWithElements); i >= 1; --i) {
                    IdentEntry* with = p.WithRecords.Type(L, d, i);
                    if (with == nullptr) continue;
                    if (IdentEntry* f = FindField(scan, with->fields, scan.tok.IdentKey)) {
                        if (recordRef && t.implicitRefDepth < MaxImplicitRefDepth) RecordImplicitReference(scan, with->name);
                        candidate = f;
                        found = true;
                        break;
                    }
                    if (t.implicitRefDepth == WithVarRefDepth && with->name.view() == key) rememberedD = d, rememberedI = i;
                }
            }
            if (!found && rememberedD != 0) {
                IdentEntry* with = p.WithRecords.Type(L, rememberedD, rememberedI);
                IdentEntry* var = p.WithRecords.Var(L, rememberedD, rememberedI);
                if (var != nullptr && var != with && recordRef) RecordImplicitReference(scan, var->name);
                candidate = with;
                found = true;
            }
        }
        // 4. The bucket chain, through the index.
        if (!found) {
            SyncIndex(scan);
            const std::size_t bucket = KeyBucket(scan);
            NameSlot* slot = FindSlot(t, bucket, scan.tok.IdentKey);
            // Switch and conditional symbols are found whether they are on or off.
            if (IsSymbolBucket(bucket)) return slot != nullptr ? slot->first() : nullptr;
            if (slot == nullptr) return nullptr;
            bool current = true;
            candidate = FirstVisible(slot, current);
            if (!current) {
                RebuildIndex(scan);
                slot = FindSlot(t, bucket, scan.tok.IdentKey);
                candidate = slot != nullptr ? FirstVisible(slot, current) : nullptr;
            }
        }
    }
    // 6. Only a visible entry of that name.
    return candidate != nullptr && SameText(candidate->name, scan.tok.IdentKey) && candidate->active ? candidate
                                                                                                   : nullptr;
}

IdentEntry* ReferenceIdent(Scan& scan) {
    ParserState& p = scan.parse;
    const int L = LevelIndex(p);
    IdentEntry* e = FindIdent(scan, true);

    if (e == nullptr) {
        // 3. An undeclared identifier: entered at level 1 with its first reference.
        DeclareAt(scan, e, true, true);
        CheckMemory(scan, sizeof(RefBlock));
        RefBlock* b = NewBlock(scan);
        FillSlot(scan, *b, 0, nullptr);
        b->count = 2;
        b->next = b;
        e->refs = b;
        return e;
    }

    // 2.1, 2.2 Whether this reference is recorded.
    if ((!e->xrefEnabled && !IsMemberClass(e->identClass)) || !scan.incl.XrefIncludeText) return e;
    if (e->refFilter == 0) e->refFilter = RefFilter(scan, *e);
    if (e->refFilter == 1) return e;

    // 2.3 The first block with a free slot, or a new one at the end. Only the newest block
    // can have one.
    RefBlock* b = e->refs;
    if (b == nullptr || b->count > RefsPerBlock) {
        CheckMemory(scan, sizeof(RefBlock));
        RefBlock* n = NewBlock(scan);
        n->count = 1;
        n->next = b != nullptr ? b->next : n;  // the ring's oldest block
        if (b != nullptr) b->next = n;
        e->refs = b = n;
    }
    const int k = b->count - 1;

    // 2.4, 2.5 The slot.
    FillSlot(scan, *b, k, IsMemberClass(e->identClass) ? FindWithOwner(scan, e, p.WithDepth[L]) : nullptr);
    if (IsRoutineClass(e->identClass)) {
        b->sameLevel.Set(k, e->level + 1 == L);
        if (p.refMode == RefMode::Use) {
            for (int i = 2; i <= L; ++i)
                if (p.ProcMap[i] != nullptr && p.ProcMap[i]->entry == e) b->recursive.Set(k, true);
        }
    } else {
        b->sameLevel.Set(k, e->level == L);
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
            IdentEntry* with = p.WithRecords.Type(L, d, i);
            if (with == nullptr || with->identClass == IdentClass::Type) continue;
            // A field its list's index holds needs no walk of the list.
            if (!IndexHolds(scan.ids, with->fields, entry) && !FieldsHold(with->fields, entry, 0)) continue;
            if (!IsMemberClass(with->identClass)) return with;
            return d > 1 ? FindWithOwner(scan, with, d - 1) : nullptr;
        }
    }
    return p.WithRecords.Type(L, 1, 1) == entry ? p.WithRecords.Var(L, 1, 1) : nullptr;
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
    if (RefBlock* newest = entry->refs) {
        RefBlock* b = newest->next;  // the oldest
        newest->next = nullptr;      // the ring opened behind the newest
        while (b != nullptr) {
            RefBlock* next = b->next;
            b->next = scan.ids.freeBlocks;
            scan.ids.freeBlocks = b;
            scan.memory.Give(sizeof(RefBlock));
            b = next;
        }
    }
    entry->refs = nullptr;
    GiveBackEntry(scan, entry);
}

}  // namespace kaldo
