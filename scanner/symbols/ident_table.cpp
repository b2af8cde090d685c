#include "scanner/symbols/ident_table.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <new>
#include <string_view>
#include <type_traits>
#include <vector>

#include "params/param_block.h"
#include "scanner/core/scan_memory.h"
#include "scanner/core/source_errors.h"

namespace kaldo {

namespace {

constexpr bool IsSymbolBucket(std::size_t b) { return b == BucketOf('\\') || b == BucketOf('^'); }

IdentEntry* NewEntry(IdentStore& store) {
    IdentTable& t = store.ids;
    if (IdentEntry* e = t.freeEntries) {
        t.freeEntries = e->next;
        *e = IdentEntry{};
        store.memory.Take(sizeof(IdentEntry));
        return e;
    }
    return store.memory.New<IdentEntry>();
}

RefBlock* NewBlock(IdentStore& store) {
    IdentTable& t = store.ids;
    if (RefBlock* b = t.freeBlocks) {
        t.freeBlocks = b->next;
        *b = RefBlock{};
        store.memory.Take(sizeof(RefBlock));
        return b;
    }
    return store.memory.New<RefBlock>();
}

void GiveBackEntry(IdentStore& store, IdentEntry* e) {
    e->next = store.ids.freeEntries;
    store.ids.freeEntries = e;
    ++store.ids.entriesGivenBack;
    store.memory.Give(sizeof(IdentEntry));
}

// A field list as long as this is walked; a longer one is looked up through its index.
// The indexes of a table hold at most FieldIndexNameLimit names (an object's list holds its
// ancestors' fields too, so a deep line of descendants could take the square of their
// number); past that, lists are walked.
constexpr int ShortFieldList = 16;
constexpr std::size_t FieldIndexNameLimit = std::size_t{1} << 19;

// Puts the fields after `from` (all of them when nil) into the index, each name's first.
// False when the names would pass the limit.
bool IndexFields(IdentTable& t, IdentTable::FieldIndex& x, IdentEntry* head, const IdentEntry* from) {
    for (IdentEntry* f = from != nullptr ? from->nextField : head; f != nullptr; f = f->nextField) {
        if (t.fieldIndexNames >= FieldIndexNameLimit) return false;
        x.last = f;
        if (x.firstOf.try_emplace(f->name.view(), f).second) ++t.fieldIndexNames;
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
    auto it = x.firstOf.find(name.view());
    return it != x.firstOf.end() ? it->second : nullptr;
}

// Empties an index, and marks it as refused: the next lookup walks at once.
void DropFieldIndex(IdentTable& t, IdentTable::FieldIndex& x, bool refused) {
    t.fieldIndexNames -= x.firstOf.size();
    x.firstOf = {};
    x.last = nullptr;
    x.refused = refused;
}

// FindField past the walked part of a long list: `f` is the first field not walked.
[[gnu::noinline]] IdentEntry* FindFieldInLongList(IdentTable& t, IdentEntry* fields, IdentEntry* f,
                                                  const IdentKeyText& name) {
    IdentTable::FieldIndex& x = t.fieldIndexes[fields];
    bool usable = !x.refused;
    if (x.givenBack != t.entriesGivenBack || (x.last == nullptr && !x.refused)) {
        DropFieldIndex(t, x, false);
        x.givenBack = t.entriesGivenBack;
        usable = IndexFields(t, x, fields, nullptr);
    } else if (usable && x.last->nextField != nullptr) {
        usable = IndexFields(t, x, fields, x.last);
    }
    if (!usable) {
        DropFieldIndex(t, x, true);
        return WalkFields(f, name);
    }
    return IndexedField(x, name);
}

}  // namespace

IdentEntry* FindField(IdentTable& t, IdentEntry* fields, const IdentKeyText& name, bool indexLong) {
    IdentEntry* f = fields;
    for (int n = 0; f != nullptr && n < ShortFieldList; f = f->nextField, ++n)
        if (SameText(f->name, name)) return f;
    if (f == nullptr) return nullptr;
    if (!indexLong) return WalkFields(f, name);
    return FindFieldInLongList(t, fields, f, name);
}

bool FieldIndexHolds(const IdentTable& t, const IdentEntry* fields, const IdentEntry* entry) {
    if (t.fieldIndexes.empty()) return false;
    auto it = t.fieldIndexes.find(fields);
    if (it == t.fieldIndexes.end() || it->second.firstOf.empty() || it->second.givenBack != t.entriesGivenBack)
        return false;
    return IndexedField(it->second, entry->name) == entry;
}

namespace {

void FillSlot(IdentStore& store, const DeclContext& c, RefBlock& b, int k, IdentEntry* withOwner) {
    b.position[k] = c.position;
    b.routine[k] = c.routine;
    SetRefWithOwner(store.memory, b, k, withOwner);
    b.mode.Set(k, c.refMode);
    b.sameLevel.Set(k, false);
    b.recursive.Set(k, false);
}

// --- The index -------------------------------------------------------------------------

}  // namespace

// Consecutive entries of one name and one level. New entries of the level join at the
// front, so once every entry from `deadFrom` to the segment's end has been seen out of
// sight (inactive, or a member), they stay so until they are made visible again outside
// the table (ParametersVisibleAgain), and lookups stop there.
struct NameSegment {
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
// symbol buckets keep only the first entry).
struct NameSlot {
    IdentKeyText name;
    std::uint8_t bucket;
    IdentEntry* last;
    NameSlot* nextFree;  // while given back
    NameSegment seg;

    IdentEntry* first() const { return seg.head; }
};

namespace {

constexpr std::size_t InitialNameCells = 1024;  // a power of 2

// The hash of a name in its bucket.
std::size_t NameHash(std::size_t bucket, const IdentKeyText& name) {
    return std::hash<std::string_view>{}(name.view()) ^ bucket;
}

// The cell of a name: its slot's, or the empty cell where it would go.
std::size_t FindCell(const IdentTable& t, std::size_t bucket, const IdentKeyText& name, std::size_t h) {
    const std::size_t mask = t.names.size() - 1;
    for (std::size_t i = h & mask;; i = (i + 1) & mask) {
        const NameSlot* at = t.names[i];
        if (at == nullptr) return i;
        if (at->bucket == bucket && SameText(at->name, name)) return i;
    }
}

void PutCellHashed(IdentTable& t, NameSlot* slot, const IdentKeyText& name, std::size_t h) {
    const std::size_t i = FindCell(t, slot->bucket, name, h);
    t.names[i] = slot;
}

void PutCell(IdentTable& t, NameSlot* slot, const IdentKeyText& name) {
    PutCellHashed(t, slot, name, NameHash(slot->bucket, name));
}

NameSlot* FindSlot(IdentTable& t, std::size_t bucket, const IdentKeyText& name) {
    if (t.names.empty()) return nullptr;
    return t.names[FindCell(t, bucket, name, NameHash(bucket, name))];
}

void GrowNames(IdentTable& t) {
    std::vector<NameSlot*> old(t.names.size() < InitialNameCells ? InitialNameCells : t.names.size() * 2, nullptr);
    old.swap(t.names);
    for (NameSlot* n : old)
        if (n != nullptr) PutCell(t, n, n->name);
}

// Linear probing: the slots after a removed one move up to where a lookup finds them.
void EraseSlotFromHash(IdentTable& t, NameSlot* slot, const IdentKeyText& name) {
    const std::size_t mask = t.names.size() - 1;
    std::size_t i = NameHash(slot->bucket, name) & mask;
    while (t.names[i] != slot) i = (i + 1) & mask;
    t.names[i] = nullptr;
    for (std::size_t j = (i + 1) & mask; t.names[j] != nullptr; j = (j + 1) & mask) {
        NameSlot* n = t.names[j];
        t.names[j] = nullptr;
        PutCell(t, n, n->name);
    }
    --t.nameCount;
}

// A fresh slot or segment. The index lives in the scan's arena but is not counted against
// its budget: "free memory" stays what the entries, blocks and records leave.
template <class T>
T* NewIndexPart(IdentStore& store) {
    T* p = store.memory.New<T>();
    store.memory.Give(sizeof(T));
    return p;
}

// `unordered`: the name's
// run went to the end of its chain, not to its place in name order.
NameSlot* NewSlot(IdentStore& store, std::size_t bucket, IdentEntry* first, bool unordered = false) {
    IdentTable& t = store.ids;
    if (2 * (t.nameCount + 1) > t.names.size()) GrowNames(t);
    NameSlot* n = t.freeSlots;
    if (n != nullptr) {
        t.freeSlots = n->nextFree;
        *n = NameSlot{};
    } else {
        n = NewIndexPart<NameSlot>(store);
    }
    n->seg.head = n->last = first;
    n->seg.level = first->level;
    n->name = first->name;
    n->bucket = static_cast<std::uint8_t>(bucket);
    if (unordered) {
        t.unordered.push_back(n);
        n->seg.unorderedAt = static_cast<std::uint32_t>(t.unordered.size());
    }
    PutCell(t, n, first->name);
    ++t.nameCount;
    return n;
}

NameSegment* NewSegment(IdentStore& store, IdentEntry* head, NameSegment* next) {
    IdentTable& t = store.ids;
    NameSegment* s = t.freeSegments;
    if (s != nullptr) {
        t.freeSegments = s->next;
        *s = NameSegment{};
    } else {
        s = NewIndexPart<NameSegment>(store);
    }
    s->head = head;
    s->next = next;
    s->level = head->level;
    return s;
}

void GiveBackSegment(IdentStore& store, NameSegment* s) {
    s->next = store.ids.freeSegments;
    store.ids.freeSegments = s;
}

// A slot's segments after its first, from s on.
void GiveBackSegments(IdentStore& store, NameSegment* s) {
    while (s != nullptr) {
        NameSegment* next = s->next;
        GiveBackSegment(store, s);
        s = next;
    }
}

// A new segment for x, in front of the slot's first: the first's content moves to a
// segment of its own.
NameSegment* NewFirstSegment(IdentStore& store, NameSlot* slot, IdentEntry* x) {
    NameSegment& first = slot->seg;
    NameSegment* moved = NewSegment(store, first.head, first.next);
    moved->deadFrom = first.deadFrom;
    first.head = x;
    first.deadFrom = nullptr;
    first.next = moved;
    first.level = x->level;
    return &first;
}

// `name` is the slot's name (its last entry has just left the chain).
void GiveBackSlot(IdentStore& store, NameSlot* n, const IdentKeyText& name) {
    IdentTable& t = store.ids;
    GiveBackSegments(store, n->seg.next);
    EraseSlotFromHash(t, n, name);
    if (const std::uint32_t at = n->seg.unorderedAt; at != 0) {
        // Out of the list of names not in order; the list's last takes its place there.
        NameSlot* moved = t.unordered.back();
        t.unordered[at - 1] = moved;
        moved->seg.unorderedAt = at;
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
void OrderNames(IdentTable& t) {
    std::vector<NameSlot*>& u = t.unordered;
    if (u.empty()) return;
    // A chain is its names in order and then the waiting runs. When each waiting run
    // follows a smaller name or starts its chain (names that came in order, such as the
    // predefined ones), every chain is in order already.
    bool inOrder = true;
    for (const NameSlot* n : u) {
        const IdentEntry* before = n->first()->prev;
        if (before != nullptr && !LessText(before->name, n->name)) {
            inOrder = false;
            break;
        }
    }
    if (inOrder) {
        for (NameSlot* n : u) n->seg.unorderedAt = 0;
        u.clear();
        return;
    }
    std::sort(u.begin(), u.end(), [](const NameSlot* a, const NameSlot* b) {
        return a->bucket != b->bucket ? a->bucket < b->bucket : LessText(a->name, b->name);
    });
    for (NameSlot* n : u) {
        IdentEntry* before = n->first()->prev;
        IdentEntry* after = n->last->next;
        (before != nullptr ? before->next : t.buckets[n->bucket]) = after;
        (after != nullptr ? after->prev : t.tails[n->bucket]) = before;
    }
    for (std::size_t i = 0; i < u.size();) {
        const std::size_t b = u[i]->bucket;
        IdentEntry* e = t.buckets[b];
        for (; i < u.size() && u[i]->bucket == b; ++i) {
            NameSlot* n = u[i];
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
void RebuildIndex(IdentStore& store) {
    IdentTable& t = store.ids;
    OrderNames(store.ids);
    if (t.names.empty()) t.names.assign(InitialNameCells, nullptr);
    for (NameSlot*& n : t.names) {
        if (n == nullptr) continue;
        GiveBackSegments(store, n->seg.next);
        n->nextFree = t.freeSlots;
        t.freeSlots = n;
        n = nullptr;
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
                slot = NewSlot(store, b, e);
                seg = &slot->seg;
            }
            slot->last = e;
            if (IsSymbolBucket(b)) continue;
            if (seg->level != e->level) seg = seg->next = NewSegment(store, e, nullptr);
        }
        t.tails[b] = before;
    }
}

// A table that has never been cleared gets its index at first use.
void SyncIndex(IdentStore& store) {
    if (store.ids.names.empty()) RebuildIndex(store);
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

Place FindPlace(IdentStore& store, std::size_t b, const IdentKeyText& name, int level) {
    IdentTable& t = store.ids;
    Place p{FindSlot(t, b, name), nullptr, nullptr, nullptr};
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
NameSegment* LinkAt(IdentStore& store, std::size_t b, IdentEntry* x, Place& p, bool inOrder = false) {
    IdentTable& t = store.ids;
    LinkBefore(t, b, x, p.before);
    if (p.slot == nullptr) {
        p.slot = NewSlot(store, b, x, !inOrder);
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
    if (p.lastBefore == nullptr) return NewFirstSegment(store, p.slot, x);
    return p.lastBefore->next = NewSegment(store, x, p.segment);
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

void ClearIdentTable(IdentTable& t) {
    for (auto& head : t.buckets) head = nullptr;
    for (auto& tail : t.tails) tail = nullptr;
    t.SelfEntry = nullptr;
    t.lastDeclared = nullptr;
    // The slots may lie in memory the scan has given back: they are dropped, not reused.
    // Room for the predefined identifiers and the SYSTEM unit's without growing.
    t.names.assign(InitialNameCells, nullptr);
    t.nameCount = 0;
    t.unordered.clear();
    t.freeSlots = nullptr;
    t.freeSegments = nullptr;
    t.fieldIndexes.clear();
    t.fieldIndexNames = 0;
    t.scopesInLog = true;
    t.shared.clear();
    t.sharedReferenced.clear();
}

void UnlinkIdent(IdentStore& store, IdentEntry* x) {
    if (x->isShared) return;  // in no chain of the table's own
    SyncIndex(store);
    IdentTable& t = store.ids;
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
                GiveBackSegment(store, s);
            } else if (NameSegment* n = s->next) {
                // The slot's first segment takes over the next one.
                s->head = n->head;
                s->deadFrom = n->deadFrom;
                s->next = n->next;
                s->level = n->level;
                GiveBackSegment(store, n);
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
    if (slot != nullptr && slot->first() == nullptr) GiveBackSlot(store, slot, name);
}

void LinkLoadedIdent(IdentStore& store, IdentEntry* x) {
    SyncIndex(store);
    if (x->level >= 2 && x->active) store.ids.scopesInLog = false;
    const std::size_t b = x->name.empty() ? 0 : BucketOf(x->name[0]);
    Place p = FindPlace(store, b, x->name, x->level);
    LinkAt(store, b, x, p);
}

bool LinkedBefore(const IdentEntry& a, const IdentEntry& b) {
    const std::size_t ba = a.name.empty() ? 0 : BucketOf(a.name[0]), bb = b.name.empty() ? 0 : BucketOf(b.name[0]);
    if (ba != bb) return ba < bb;
    return LessText(a.name, b.name) || (a.level > b.level && SameText(a.name, b.name));
}

void LinkLoadedIdents(IdentStore& store, std::vector<IdentEntry*>& entries, bool ordered) {
    SyncIndex(store);
    OrderNames(store.ids);
    IdentTable& t = store.ids;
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
        RebuildIndex(store);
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
            Place p{FindSlot(t, b, x->name), nullptr, nullptr, walk};
            if (p.slot != nullptr) PlaceInSlot(p, x->level);
            lastSegment = LinkAt(store, b, x, p, true);
            lastSlot = p.slot;
        }
        last = x;
    }
}

void ParametersVisibleAgain(IdentStore& store, const IdentEntry* routine) {
    SyncIndex(store);
    for (const IdentEntry* q = routine != nullptr ? routine->firstParam : nullptr; q != nullptr; q = q->nextInList)
        if (NameSlot* slot = FindSlot(store.ids, q->chainBucket, q->name))
            for (NameSegment* s = &slot->seg; s != nullptr; s = s->next) s->deadFrom = nullptr;
}

void EntryVisibleAgain(IdentStore& store, const IdentEntry* entry) {
    SyncIndex(store);
    if (NameSlot* slot = FindSlot(store.ids, entry->chainBucket, entry->name))
        for (NameSegment* s = &slot->seg; s != nullptr; s = s->next) s->deadFrom = nullptr;
}

void SetRefWithOwner(ScanMemory& memory, RefBlock& b, int k, IdentEntry* owner) {
    if (owner == nullptr && b.withOwner.slots == nullptr) return;
    if (b.withOwner.slots == nullptr) {
        b.withOwner.slots = static_cast<IdentEntry**>(
            memory.Allocate(sizeof(IdentEntry*) * RefsPerBlock, alignof(IdentEntry*)));
    }
    b.withOwner.slots[k] = owner;
}

bool VisibleScopeEntries(IdentTable& t, int level, const IdentEntry* mark, const IdentEntry* routine,
                         std::vector<IdentEntry*>& out) {
    if (!t.scopesInLog || level < 2 || level > MaxIdentLevel) return false;
    out.clear();
    auto take = [&](IdentEntry* e) {
        const bool chained = e->chainBucket < BucketCount && (e->prev != nullptr || t.buckets[e->chainBucket] == e);
        if (e->level >= level && e->active && chained) out.push_back(e);
    };
    for (IdentEntry* e = t.lastDeclared; e != nullptr && e != mark; e = e->prevDeclared) take(e);
    if (routine != nullptr)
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

IdentTableFigures MeasureIdentTable(const IdentTable& t) {
    IdentTableFigures f;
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
    f.names = t.nameCount;
    f.entryBytes = f.entries * sizeof(IdentEntry);
    std::size_t segments = 0;
    for (const NameSlot* n : t.names)
        if (n != nullptr)
            for (const NameSegment* s = n->seg.next; s != nullptr; s = s->next) ++segments;
    f.indexBytes = t.nameCount * sizeof(NameSlot) + segments * sizeof(NameSegment) +
                   t.names.size() * sizeof(NameSlot*) +
                   t.unordered.capacity() * sizeof(NameSlot*) +
                   t.fieldIndexNames * (sizeof(std::string_view) + 3 * sizeof(void*));
    return f;
}

void CheckMemory(IdentStore& store, std::size_t size) {
    std::size_t free = store.memory.Free();
    if (free < size || free - size < MemoryReserve) store.errors.Report(Err::MemoryOverflow);
}

namespace {

// DeclareIdent; `undeclared` enters the entry of an identifier used without a declaration
// (level 1, no declaration line) at the place the context's level gives it.
IdentEntry* DeclareAt(IdentStore& store, const IdentKeyText& key, std::size_t bucket, const DeclContext& c,
                      IdentEntry*& entry, bool allocate, bool undeclared) {
    SyncIndex(store);
    const int L = c.level;

    // A new entry.
    if (allocate) {
        CheckMemory(store, sizeof(IdentEntry));
        entry = NewEntry(store);
    }
    entry->next = nullptr;

    // The first entry E that must follow the new one.
    Place place = FindPlace(store, bucket, key, L);
    IdentEntry* e = place.before;

    // The same name in the same scope: the body of an earlier declaration, or error 21.
    // An entry that only earlier uses made (outside an interface part) is no declaration:
    // valid code uses a name so before its declaration only as a field of a record type
    // this source does not declare. The new entry goes in front of it.
    const bool onlyUsed = e != nullptr && e->identClass == IdentClass::Undefnd && e->declLine.line == 0 &&
                          !e->isPublic && !IsSymbolBucket(bucket);
    if (e != nullptr && SameText(e->name, key) && e->level == L && !IsMemberClass(e->identClass) && e->active &&
        e->ownerUnit == c.currentUnit && !c.inFieldList && !c.noDupCheck && !c.inUsesList && !onlyUsed) {
        if (e->isForward || e->awaitingBody || (e->isPublic && e->declLine.line == 0)) {
            e->isForward = false;
            e->declLine = c.position;
            if (allocate) GiveBackEntry(store, entry);
            entry = e;
            if (undeclared) {
                // A use that the lookup could not see (a record's context) takes the entry over
                // as an undeclared one where it stands.
                e->enclosingRoutine = c.currentUnit;
                e->level = 1;
                e->declLine.line = 0;
                RebuildIndex(store);
            }
            return entry;
        }
        store.errors.Report(Err::AlreadyDeclared);
    }

    // An entry linked in again keeps its attributes.
    if (!allocate) {
        entry->refs = nullptr;
        entry->refFilter = RefRecording::Undecided;
        entry->xrefEnabled = true;
        entry->afterShared = L == 0;
        LinkAt(store, bucket, entry, place);
        return entry;
    }

    // Initialise (the arena gives zeroed storage: links nil, flags and numbers 0).
    IdentEntry& n = *entry;
    n.name = key;
    SetSpelling(n, c.written);
    n.ownerUnit = c.unitOwnsEntries ? c.currentUnit : nullptr;
    n.fileNumber = c.fileNumber;
    n.enclosingRoutine = c.scopeOwner;
    n.self = entry;
    n.level = static_cast<std::uint8_t>(L);
    n.typeInitial = ' ';
    n.identClass = IdentClass::Undefnd;
    n.dataType = DataType::Undefnd;
    n.refFilter = RefRecording::Undecided;
    n.active = true;
    n.xrefEnabled = c.xrefEnabled;
    n.awaitingBody = c.inInterface;
    n.isPublic = c.inInterface;
    n.isFar = c.farCalls;
    n.declLine = c.position;
    n.afterShared = L == 0;
    n.prevDeclared = store.ids.lastDeclared;
    store.ids.lastDeclared = entry;
    if (undeclared) {
        n.enclosingRoutine = c.currentUnit;
        n.level = 1;
        n.declLine.line = 0;
    }
    // Linked in front of E (the index learns its level only now).
    LinkAt(store, bucket, entry, place);
    return entry;
}

bool IsLocal(const DeclContext& c, const IdentEntry& e) {
    return e.ownerUnit == (c.unitOwnsEntries ? c.currentUnit : nullptr);
}

// Whether a scope option takes the entry: All takes every entry, Remote those of used
// units, Local, LclPbl and LclPvt those of the scanned text, None none.
RefRecording Passes(const DeclContext& c, const IdentEntry& e, ScopeMode option) {
    const bool pass = IsLocal(c, e) ? option == ScopeMode::All || option == ScopeMode::Local ||
                                          option == ScopeMode::LclPbl || option == ScopeMode::LclPvt
                                    : option == ScopeMode::All || option == ScopeMode::Remote;
    return pass ? RefRecording::Recorded : RefRecording::NotRecorded;
}

}  // namespace

std::size_t KeyBucket(const IdentKeyText& key, bool isIdent) {
    return isIdent && !key.empty() ? BucketOf(key[0]) : 0;
}

IdentEntry* DeclareIdent(IdentStore& store, const IdentKeyText& key, std::size_t bucket, const DeclContext& c,
                         IdentEntry*& entry, bool allocate) {
    return DeclareAt(store, key, bucket, c, entry, allocate, false);
}

namespace {

// LookUpIdent in the table's own entries.
IdentEntry* LookUpOwn(IdentStore& store, const IdentKeyText& key, std::size_t bucket) {
    IdentTable& t = store.ids;
    SyncIndex(store);
    NameSlot* slot = FindSlot(t, bucket, key);
    // Switch and conditional symbols are found whether they are on or off.
    if (IsSymbolBucket(bucket)) return slot != nullptr ? slot->first() : nullptr;
    if (slot == nullptr) return nullptr;
    bool current = true;
    IdentEntry* candidate = FirstVisible(slot, current);
    if (!current) {
        RebuildIndex(store);
        slot = FindSlot(t, bucket, key);
        candidate = slot != nullptr ? FirstVisible(slot, current) : nullptr;
    }
    return candidate != nullptr && SameText(candidate->name, key) && candidate->active ? candidate : nullptr;
}

// The slot of `key` in a layer's own table, nil when it has none. `h` is the key's hash.
const NameSlot* SharedSlot(const SharedLayer& layer, std::size_t bucket, const IdentKeyText& key, std::size_t h) {
    const IdentTable& t = layer.index;
    return t.names.empty() ? nullptr : t.names[FindCell(t, bucket, key, h)];
}

// The first entry of `key` in the attached layers, the newest first, that `take` takes.
template <class Take>
IdentEntry* FindShared(const IdentTable& t, const IdentKeyText& key, Take&& take) {
    if (key.empty()) return nullptr;
    const std::size_t bucket = BucketOf(key[0]);
    const std::size_t h = NameHash(bucket, key);
    for (auto a = t.shared.rbegin(); a != t.shared.rend(); ++a) {
        const SharedLayer& layer = *a->layer;
        const NameSlot* slot = SharedSlot(layer, bucket, key, h);
        for (IdentEntry* x = slot != nullptr ? slot->first() : nullptr; x != nullptr; x = x->next) {
            if ((x != layer.unit || a->unitLinked) && x->active && !a->use[layer.IndexOf(x)].hidden && take(*x))
                return x;
            if (x == slot->last) break;
        }
    }
    return nullptr;
}

// The visible entry of `key` in the attached layers; nil when none.
IdentEntry* LookUpShared(const IdentTable& t, const IdentKeyText& key, std::size_t bucket) {
    if (key.empty() || bucket != BucketOf(key[0])) return nullptr;
    return FindShared(t, key, [](const IdentEntry& x) { return !IsMemberClass(x.identClass); });
}

}  // namespace

IdentEntry* LookUpIdent(IdentStore& store, const IdentKeyText& key, std::size_t bucket) {
    IdentEntry* own = LookUpOwn(store, key, bucket);
    const IdentTable& t = store.ids;
    if (t.shared.empty() || (own != nullptr && !own->afterShared) || IsSymbolBucket(bucket)) return own;
    IdentEntry* shared = LookUpShared(t, key, bucket);
    return shared != nullptr ? shared : own;
}

IdentEntry* RecordReference(IdentStore& store, const IdentKeyText& key, std::size_t bucket, const DeclContext& c,
                            IdentEntry* e, IdentEntry* withOwner, bool recursive) {
    const int L = c.level;
    if (e == nullptr) {
        // An undeclared identifier: entered at level 1 with its first reference.
        DeclareAt(store, key, bucket, c, e, true, true);
        CheckMemory(store, sizeof(RefBlock));
        RefBlock* b = NewBlock(store);
        FillSlot(store, c, *b, 0, nullptr);
        b->count = 2;
        b->next = b;
        e->refs = b;
        return e;
    }

    // Whether this reference is recorded.
    if ((!e->xrefEnabled && !IsMemberClass(e->identClass)) || !c.xrefEnabled) return e;
    SharedUse* use = e->isShared ? SharedUseOf(store.ids, *e) : nullptr;
    if (e->isShared && use == nullptr) return e;  // a layer this table has not attached
    RefRecording& filter = use != nullptr ? use->refFilter : e->refFilter;
    if (filter == RefRecording::Undecided) filter = RefFilter(c, *e);
    if (filter == RefRecording::NotRecorded) return e;

    // The first block with a free slot, or a new one at the end. Only the newest block
    // can have one.
    RefBlock*& refs = use != nullptr ? use->refs : e->refs;
    if (use != nullptr && refs == nullptr) store.ids.sharedReferenced.push_back(e);
    RefBlock* b = refs;
    if (b == nullptr || b->count > RefsPerBlock) {
        CheckMemory(store, sizeof(RefBlock));
        RefBlock* n = NewBlock(store);
        n->count = 1;
        n->next = b != nullptr ? b->next : n;  // the ring's oldest block
        if (b != nullptr) b->next = n;
        refs = b = n;
    }
    const int k = b->count - 1;

    // The slot.
    FillSlot(store, c, *b, k, IsMemberClass(e->identClass) ? withOwner : nullptr);
    if (IsRoutineClass(e->identClass)) {
        b->sameLevel.Set(k, e->level + 1 == L);
        b->recursive.Set(k, recursive && c.refMode == RefMode::Use);
    } else {
        b->sameLevel.Set(k, e->level == L);
    }
    b->count = static_cast<std::uint8_t>(k + 2);
    return e;
}

RefRecording RefFilter(const DeclContext& c, const IdentEntry& e) {
    const ParamBlock& o = *c.options;
    const IdentClass ic = e.identClass;
    constexpr RefRecording No = RefRecording::NotRecorded, Yes = RefRecording::Recorded;
    if (e.declLine.line == 0 && ic != IdentClass::Undefnd) return No;
    if (!e.xrefEnabled && !IsMemberClass(ic)) return No;
    switch (ic) {
        case IdentClass::Label:
            return o.labelScope == ScopeMode::Local || o.labelScope == ScopeMode::LclPvt ? Yes : No;
        case IdentClass::Constnt:
        case IdentClass::TypedC:
        case IdentClass::ScalVal:
            return Passes(c, e, o.constantScope);
        case IdentClass::Type:
            return Passes(c, e, o.typeScope);
        case IdentClass::Var:
            return Passes(c, e, o.variableScope);
        case IdentClass::Procedr:
        case IdentClass::Functn:
            return Passes(c, e, o.procScope);
        case IdentClass::FrmParm:
        case IdentClass::VarParm:
            return IsLocal(c, e) && Passes(c, e, o.variableScope) == Yes ? Yes : No;
        case IdentClass::Unit:
        case IdentClass::Program: {
            const ScopeMode v = o.procScope;
            return v == ScopeMode::All || v == ScopeMode::Local || v == ScopeMode::LclPbl || v == ScopeMode::LclPvt
                       ? Yes
                       : No;
        }
        default:
            if (IsMemberClass(ic)) return o.detailLevel >= 4 && o.variableScope != ScopeMode::None ? Yes : No;
            return Yes;
    }
}

void ReleaseEntry(IdentStore& store, IdentEntry* entry) {
    if (entry == nullptr || entry->isShared) return;
    const IdentClass c = entry->identClass;
    if (IsRoutineClass(c) || c == IdentClass::Unit || c == IdentClass::Program) return;
    if (RefBlock* newest = entry->refs) {
        RefBlock* b = newest->next;  // the oldest
        newest->next = nullptr;      // the ring opened behind the newest
        while (b != nullptr) {
            RefBlock* next = b->next;
            b->next = store.ids.freeBlocks;
            store.ids.freeBlocks = b;
            store.memory.Give(sizeof(RefBlock));
            b = next;
        }
    }
    entry->refs = nullptr;
    GiveBackEntry(store, entry);
}

// --- Shared layers ---------------------------------------------------------------------

const SharedUse* SharedUseOf(const IdentTable& t, const IdentEntry& e) {
    if (!e.isShared) return nullptr;
    for (const SharedAttachment& a : t.shared)
        if (a.layer->Holds(&e)) return &a.use[a.layer->IndexOf(&e)];
    return nullptr;
}

SharedUse* SharedUseOf(IdentTable& t, const IdentEntry& e) {
    return const_cast<SharedUse*>(SharedUseOf(static_cast<const IdentTable&>(t), e));
}

bool IsActive(const IdentTable& t, const IdentEntry& e) {
    if (!e.active) return false;
    const SharedUse* u = SharedUseOf(t, e);
    return u == nullptr || !u->hidden;
}

void SetActive(IdentTable& t, IdentEntry& e, bool on) {
    if (!e.isShared) {
        e.active = on;
    } else if (SharedUse* u = SharedUseOf(t, e)) {
        u->hidden = !on;
    }
}

RefRecording& RefFilterOf(IdentTable& t, IdentEntry& e) {
    static thread_local RefRecording unattached;
    if (!e.isShared) return e.refFilter;
    SharedUse* u = SharedUseOf(t, e);
    if (u != nullptr) return u->refFilter;
    unattached = RefRecording::NotRecorded;
    return unattached;
}

SharedLayer::SharedLayer() = default;
SharedLayer::~SharedLayer() = default;

namespace {

// A layer's table reports nothing: its arena has room for its index.
class NoIdentErrors final : public IdentErrors {
public:
    void Report(int) override {}
};

}  // namespace

void IndexSharedLayer(SharedLayer& layer) {
    layer.memory = std::make_unique<ScanMemory>();
    NoIdentErrors errors;
    IdentStore store{layer.index, *layer.memory, errors};
    ClearIdentTable(layer.index);
    std::vector<IdentEntry*> linked = layer.chained;
    LinkLoadedIdents(store, linked, true);
    layer.classes = 0;
    layer.chainedAt.assign(layer.count, SharedLayer::NotChained);
    std::size_t b = 0;
    for (std::size_t i = 0; i < layer.chained.size(); ++i) {
        const IdentEntry* x = layer.chained[i];
        layer.chainedAt[layer.IndexOf(x)] = static_cast<std::uint32_t>(i);
        if (x->declLine.line != 0) layer.classes |= 1u << (static_cast<unsigned>(x->identClass) & 31u);
        const std::size_t xb = x->name.empty() ? 0 : BucketOf(x->name[0]);
        while (b <= xb) layer.bucketStart[b++] = i;
    }
    while (b <= BucketCount) layer.bucketStart[b++] = layer.chained.size();
}

IdentEntry* FindSharedByName(const IdentTable& t, const IdentKeyText& name) {
    return FindShared(t, name, [](const IdentEntry&) { return true; });
}

std::uint32_t SharedClasses(const IdentTable& t) {
    std::uint32_t classes = 0;
    for (const SharedAttachment& a : t.shared) classes |= a.layer->classes;
    return classes;
}

void SharedChainPart(const IdentTable& t, std::size_t b, SharedEntries which, std::vector<IdentEntry*>& out) {
    out.clear();
    auto walked = [](const SharedAttachment& a, const IdentEntry* x) { return x != a.layer->unit || a.unitLinked; };
    if (which == SharedEntries::Referenced) {
        // Each entry with its attachment (the newest first) and its place in the layer's chain.
        struct Placed {
            IdentEntry* e;
            std::size_t attachment;
            std::uint32_t at;
        };
        std::vector<Placed> placed;
        for (IdentEntry* e : t.sharedReferenced) {
            if (e->name.empty() || BucketOf(e->name[0]) != b) continue;
            for (std::size_t k = 0; k < t.shared.size(); ++k) {
                const SharedAttachment& a = t.shared[k];
                if (!a.layer->Holds(e)) continue;
                const std::uint32_t at = a.layer->chainedAt[a.layer->IndexOf(e)];
                if (at != SharedLayer::NotChained && walked(a, e)) placed.push_back({e, k, at});
                break;
            }
        }
        std::sort(placed.begin(), placed.end(), [](const Placed& x, const Placed& y) {
            if (!SameText(x.e->name, y.e->name)) return LessText(x.e->name, y.e->name);
            return x.attachment != y.attachment ? x.attachment > y.attachment : x.at < y.at;
        });
        for (const Placed& p : placed) out.push_back(p.e);
        return;
    }
    // A merge of the layers' parts of the bucket: of equal names, the newest layer's first.
    struct Cursor {
        const SharedAttachment* a;
        std::size_t i, end;
    };
    std::vector<Cursor> parts;
    for (auto a = t.shared.rbegin(); a != t.shared.rend(); ++a)
        if (a->layer->bucketStart[b] < a->layer->bucketStart[b + 1])
            parts.push_back({&*a, a->layer->bucketStart[b], a->layer->bucketStart[b + 1]});
    for (;;) {
        const IdentEntry* least = nullptr;
        for (const Cursor& c : parts)
            if (c.i < c.end && (least == nullptr || LessText(c.a->layer->chained[c.i]->name, least->name)))
                least = c.a->layer->chained[c.i];
        if (least == nullptr) return;
        for (Cursor& c : parts)
            for (; c.i < c.end && SameText(c.a->layer->chained[c.i]->name, least->name); ++c.i)
                if (walked(*c.a, c.a->layer->chained[c.i])) out.push_back(c.a->layer->chained[c.i]);
    }
}

bool AttachSharedLayer(IdentStore& store, std::shared_ptr<const SharedLayer> layer, bool linkUnit) {
    IdentTable& t = store.ids;
    // A copied entry goes in front of the table's entries of its name at levels up to its
    // own (1), and after those above; an entry placed at level 0 stays behind the layers'
    // entries anyway. An entry of the table's own at level 0 or 1 not placed at 0 would
    // have to follow the layer's: then the layer is not attached.
    for (std::size_t b = 0; b < BucketCount; ++b) {
        if (layer->bucketStart[b] == layer->bucketStart[b + 1]) continue;
        for (const IdentEntry* e = t.buckets[b]; e != nullptr; e = e->next) {
            if (e->afterShared || e->level > 1) continue;
            const NameSlot* slot = SharedSlot(*layer, b, e->name, NameHash(b, e->name));
            if (slot == nullptr) continue;
            const bool onlyUnit = slot->first() == layer->unit && slot->last == layer->unit;
            if (!onlyUnit || linkUnit) return false;
        }
    }
    const std::size_t bytes = layer->count * sizeof(IdentEntry);
    if (store.memory.Free() >= bytes + MemoryReserve) {
        store.memory.Take(bytes);
    } else {
        for (std::size_t i = 0; i < layer->count; ++i) {  // error 7 where the copy would have met it
            CheckMemory(store, sizeof(IdentEntry));
            store.memory.Take(sizeof(IdentEntry));
        }
    }
    SharedAttachment& a = t.shared.emplace_back();
    a.use.assign(layer->count, SharedUse{});
    a.unitLinked = linkUnit;
    a.layer = std::move(layer);
    return true;
}

}  // namespace kaldo
