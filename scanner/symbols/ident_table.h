// The identifier table: 32 bucket chains indexed by the first character of the key
// ("@" for keys of tokens that are no identifiers, "A".."Z", "\" conditional symbols,
// "^" switch symbols, "_"), each in ascending name order with the innermost of equal
// names first, and the reference blocks of every entry. Entries and blocks come from the
// scan's arena; released ones are kept for reuse.
//
// The chains are what every reader walks. The entries of one name always lie together
// in their chain (the name's run), in their order; a new name's run goes to the end of
// its chain and is put in its place in name order when a reader needs the order
// (OrderNames: the cross-reference, the XREF writer, a unit's entries merged in), so that
// a declaration never searches the bucket's names. Beside the chains the table keeps an
// index, so that neither a lookup nor a declaration walks past the other names of a
// bucket: a hash from each name to the first and last entries of its run, the run's
// segments of equal level (where a new entry of a known name goes) and, per segment, the
// entry from which every later one was seen out of sight (so the entries of closed scopes
// are passed over once, not at every lookup). Every change to the chains goes through the
// functions below.
//
// The table reads nothing of the scan: each call is given the key, and where a change
// needs them the arena, the error sink and a declaration context (IdentStore,
// DeclContext). scan_idents.h binds a scan's state to these; the record-context and WITH
// lookups are the parser's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "scanner/symbols/ident_entry.h"

namespace kaldo {

class ScanMemory;
struct ParamBlock;

constexpr std::size_t BucketCount = 32;  // character codes 64..95
constexpr std::size_t MemoryReserve = 1000;

struct NameSlot;
struct NameSegment;

struct SharedLayer;

// What one scan records against an entry of an attached layer (SharedLayer).
struct SharedUse {
    RefBlock* refs = nullptr;  // as IdentEntry::refs
    RefRecording refFilter = RefRecording::Undecided;
    bool hidden = false;       // made invisible by this scan (the entry itself is active)
};

struct SharedAttachment {
    std::shared_ptr<const SharedLayer> layer;
    bool unitLinked = false;   // the unit's own entry is found by its name
    std::vector<SharedUse> use;  // by the entry's place in the layer's storage
};

struct IdentTable {
    IdentEntry* buckets[BucketCount] = {};
    IdentEntry* tails[BucketCount] = {};  // the last entry of each chain
    IdentEntry* SelfEntry = nullptr;    // the predefined SELF
    // Given back by ReleaseEntry, taken again before the arena is asked.
    IdentEntry* freeEntries = nullptr;
    RefBlock* freeBlocks = nullptr;
    // The newest entry DeclareIdent made: the head of the declaration log (prevDeclared).
    IdentEntry* lastDeclared = nullptr;
    // The index (see above).
    // Open addressing by (bucket, name), a size a power of 2: each cell its slot's address,
    // nil when empty. Every identifier token is looked up here; a std::unordered_map in its
    // place costs about 10 % of a 500k-line run.
    std::vector<NameSlot*> names;
    std::size_t nameCount = 0;
    // The names whose runs went to the ends of their chains since the chains were last in
    // name order.
    std::vector<NameSlot*> unordered;
    NameSlot* freeSlots = nullptr;
    NameSegment* freeSegments = nullptr;
    // Long field lists' names, hashed by the list's first field (FindField), so that a
    // lookup in a record or object of many fields walks none of them. An index holds while
    // no entry has been given back since it was made (the entry's memory may become part of
    // another list), and takes in the fields appended after its list's last.
    struct FieldIndex {
        std::uint64_t givenBack = 0;       // entriesGivenBack when it was made
        IdentEntry* last = nullptr;        // the list's last field, as far as indexed
        std::unordered_map<std::string_view, IdentEntry*> firstOf;  // the first field of each name
        bool refused = false;              // empty: the limit was reached, the list is walked
    };
    std::unordered_map<const IdentEntry*, FieldIndex> fieldIndexes;
    std::size_t fieldIndexNames = 0;       // all the indexes' names, within FieldIndexNameLimit
    std::uint64_t entriesGivenBack = 0;
    // Whether every visible entry above level 1 is in its scope's part of the declaration
    // log or a parameter of the scope's routine (VisibleScopeEntries); cleared for the rest
    // of the run when an XREF file brings visible entries above level 1 or a scope is left
    // open by a heading without a body.
    bool scopesInLog = true;
    std::vector<IdentEntry*> scopeEntries;  // storage for VisibleScopeEntries' callers
    // The shared layers attached, in the order they were read, and the entries of theirs
    // this table has recorded references to, in the order of their first.
    std::vector<SharedAttachment> shared;
    std::vector<IdentEntry*> sharedReferenced;
};

// A unit's entries made once and shared, read-only, by every scan of a process that reads
// the same XREF file against the same dependencies (the standard units'). A scan attaches
// it instead of copying its entries into its own chains: lookups and the walks of the
// chains take the scan's own entries of a name first, then the attached layers' (the
// newest first), then the scan's own entries placed at level 0, which is the order the
// copied entries had. What a scan records against a shared entry stays in its table
// (SharedUse). Nothing changes a layer once it is built, so threads share it freely.
struct SharedLayer {
    SharedLayer();
    ~SharedLayer();
    std::unique_ptr<IdentEntry[]> storage;  // the unit's entry, then the identifiers by record
    std::size_t count = 0;
    IdentEntry* unit = nullptr;
    std::vector<IdentEntry*> entries;  // by record number (entries[0] is record 1)
    // The unit's entry and the identifiers found through the chains, in link order
    // (bucket, name, level from the highest); each bucket's part from bucketStart[b].
    std::vector<IdentEntry*> chained;
    std::size_t bucketStart[BucketCount + 1] = {};
    // Each entry's place in `chained` (by its place in `storage`), NotChained for those
    // reached only through other entries.
    static constexpr std::uint32_t NotChained = 0xFFFFFFFF;
    std::vector<std::uint32_t> chainedAt;
    // Bit c: an entry of `chained` of class c has a declaration line.
    std::uint32_t classes = 0;
    // `chained` linked as a table of its own, whose name index the lookups read (the
    // arena holds the index's parts).
    std::unique_ptr<ScanMemory> memory;
    IdentTable index;
    // The layers of the dependencies its links lead into (nil: a dependency not loaded).
    std::vector<std::shared_ptr<const SharedLayer>> dependencies;

    bool Holds(const IdentEntry* e) const { return e >= storage.get() && e < storage.get() + count; }
    std::size_t IndexOf(const IdentEntry* e) const { return static_cast<std::size_t>(e - storage.get()); }
};

// The bucket of a key's first character (codes outside 64..95 go to "@").
constexpr std::size_t BucketOf(char first) {
    auto c = static_cast<unsigned char>(first);
    return c >= 64 && c <= 95 ? c - 64u : 0u;
}

// Where the table reports an error (a duplicate declaration, memory that runs out).
class IdentErrors {
public:
    virtual void Report(int number) = 0;

protected:
    ~IdentErrors() = default;
};

// What the table's changes work on: the table, the arena its entries and blocks come from
// (counted against the arena's budget), and where its errors go.
struct IdentStore {
    IdentTable& ids;
    ScanMemory& memory;
    IdentErrors& errors;
};

// The highest lexical level an entry has.
constexpr int MaxIdentLevel = 15;

// Where a declaration or a reference is made: what the table needs of the scan's state.
struct DeclContext {
    SourcePosition position;            // of the identifier
    std::string_view written;           // the identifier as written (its spelling)
    int level = 0;                      // the lexical level, 0..MaxIdentLevel
    IdentEntry* currentUnit = nullptr;  // the unit or program being scanned
    bool unitOwnsEntries = false;       // its declarations belong to currentUnit (a heading was read)
    IdentEntry* scopeOwner = nullptr;   // the routine, unit, program or type whose scope `level` is
    IdentEntry* routine = nullptr;      // the routine whose body references are made in, nil none
    RefMode refMode = RefMode::Use;
    bool inFieldList = false;           // a field list, a uses list, or a place that allows a
    bool inUsesList = false;            // second declaration of a name in one scope: no error 21
    bool noDupCheck = false;
    bool inInterface = false;           // a unit's interface part
    bool farCalls = false;              // the far-call switch
    std::uint8_t fileNumber = 0;        // include file, 0 for the main file
    bool xrefEnabled = true;            // references in this text are recorded
    const ParamBlock* options = nullptr;  // the scope options of the reference filter
};

// Empties every bucket (the entries stay in the arena until the scan's memory goes).
void ClearIdentTable(IdentTable& table);

// The bucket of a key: its first character's for an identifier token, "@" otherwise.
std::size_t KeyBucket(const IdentKeyText& key, bool isIdent);

// Enters `key` at the context's level. With `allocate` a new entry is made and
// initialised; otherwise `entry` (an entry taken out of its chain) is linked in again. On
// return `entry` is the entry in the table: an earlier one when this is the body of a
// forward or interface routine. Error 21 for a duplicate in the same scope.
IdentEntry* DeclareIdent(IdentStore& store, const IdentKeyText& key, std::size_t bucket, const DeclContext& context,
                         IdentEntry*& entry, bool allocate);
// The visible entry of `key` in its bucket chain (for switch and conditional symbols, on
// or off), nil when none.
IdentEntry* LookUpIdent(IdentStore& store, const IdentKeyText& key, std::size_t bucket);
// The first field of `name` in a field list (through nextField); a long list is looked up
// through an index unless `indexLong` is false.
IdentEntry* FindField(IdentTable& table, IdentEntry* fields, const IdentKeyText& name, bool indexLong = true);
// Whether the index of the list starting at `fields` holds `entry` as the first field of
// its name (false when the list has no current index).
bool FieldIndexHolds(const IdentTable& table, const IdentEntry* fields, const IdentEntry* entry);
// Records one reference to `found`, the entry a lookup gave for `key`, reached through
// `withOwner` when it is a member; `recursive` when it is a call of a routine from within
// its own body. When `found` is nil the identifier is entered as undeclared at level 1
// with this first reference. Returns the entry.
IdentEntry* RecordReference(IdentStore& store, const IdentKeyText& key, std::size_t bucket,
                            const DeclContext& context, IdentEntry* found, IdentEntry* withOwner,
                            bool recursive = false);
// 2 when references to the entry are recorded under the context's scope options, 1 when not.
RefRecording RefFilter(const DeclContext& context, const IdentEntry& entry);
// Error 7 when allocating `size` more bytes would leave less than 1000 free.
void CheckMemory(IdentStore& store, std::size_t size = 0);
// Gives back a released entry and its reference blocks, except routines, units and
// programs (the procedure map refers to them). The entry must be out of its chain.
void ReleaseEntry(IdentStore& store, IdentEntry* entry);

// Takes an entry out of its bucket chain (the entry stays as it is otherwise).
void UnlinkIdent(IdentStore& store, IdentEntry* entry);

// Puts every chain in name order: the runs of the names that went to the ends of their
// chains since the last time go to their places. Every reader that walks a chain across
// names calls it first.
void OrderNames(IdentTable& table);

// Links an entry made elsewhere (an XREF file's) into its bucket chain where its name and
// level put it: after every entry of a smaller name and every equal name of a higher level.
void LinkLoadedIdent(IdentStore& store, IdentEntry* entry);
// The order in which an XREF file's entries are linked: by bucket, name and level
// (higher first).
bool LinkedBefore(const IdentEntry& a, const IdentEntry& b);
// Links the entries of an XREF file in one merge pass per bucket: put in that order
// (equals keep their order; entries already in order are not sorted again), each in front
// of the table's equals at its level and after the file's own equals met before it.
// `ordered`: the caller has them in that order already, which is then not checked.
void LinkLoadedIdents(IdentStore& store, std::vector<IdentEntry*>& entries, bool ordered = false);
// To be called when entries that were out of sight are made visible again outside the
// table (the parameters of a routine whose body begins): the index forgets what it had
// seen of their names.
void ParametersVisibleAgain(IdentStore& store, const IdentEntry* routine);
// The same for one entry made active again.
void EntryVisibleAgain(IdentStore& store, const IdentEntry* entry);

// Fills reference slot k (0-based) of a block with its WITH variable.
void SetRefWithOwner(ScanMemory& memory, RefBlock& block, int k, IdentEntry* owner);

// The visible entries at `level` and above, in chain order, when the level's scope is
// about to close: those declared since it opened and its routine's parameters (every
// older entry at these levels went out of sight with its own scope). False when the
// table cannot vouch for that (see scopesInLog): the caller walks the chains instead.
// `mark` is the newest entry declared before the scope opened, `routine` the scope's routine.
bool VisibleScopeEntries(IdentTable& table, int level, const IdentEntry* mark, const IdentEntry* routine,
                         std::vector<IdentEntry*>& out);

// What the table holds, for the memory figures of the benchmarks.
struct IdentTableFigures {
    std::size_t entries = 0, names = 0, references = 0, blocks = 0;
    std::size_t entryBytes = 0, indexBytes = 0, blockBytes = 0;
};
IdentTableFigures MeasureIdentTable(const IdentTable& table);

// --- Shared layers ---------------------------------------------------------------------

// What the table records against an entry of an attached layer; nil for its own entries.
const SharedUse* SharedUseOf(const IdentTable& table, const IdentEntry& entry);
SharedUse* SharedUseOf(IdentTable& table, const IdentEntry& entry);

// An entry's newest reference block, for its own entries and shared ones alike.
inline RefBlock* NewestRefBlock(const IdentTable& table, const IdentEntry& entry) {
    if (!entry.isShared) return entry.refs;
    const SharedUse* u = SharedUseOf(table, entry);
    return u != nullptr ? u->refs : nullptr;
}
inline const RefBlock* FirstRefBlock(const IdentTable& table, const IdentEntry& entry) {
    const RefBlock* newest = NewestRefBlock(table, entry);
    return newest != nullptr ? newest->next : nullptr;
}
// Whether the entry is visible (active, and not hidden by this scan when shared).
bool IsActive(const IdentTable& table, const IdentEntry& entry);
void SetActive(IdentTable& table, IdentEntry& entry, bool on);
// Whether references to the entry are recorded, as this scan decided it.
RefRecording& RefFilterOf(IdentTable& table, IdentEntry& entry);

// Links a built layer's `chained` entries (in link order) into its own table and notes
// their places.
void IndexSharedLayer(SharedLayer& layer);
// An active entry of `name` at any level in the attached layers, the newest first; nil
// when none.
IdentEntry* FindSharedByName(const IdentTable& table, const IdentKeyText& name);
// Attaches a layer (its dependencies attached before it). `linkUnit`: the unit's entry is
// found by its name. False, with nothing attached, when an entry of the table's own of one
// of the layer's names would have to follow the layer's entries: the caller then enters
// the file's entries as the table's own. The memory the copied entries would have taken is
// counted against the arena all the same.
bool AttachSharedLayer(IdentStore& store, std::shared_ptr<const SharedLayer> layer, bool linkUnit);

// Which of the attached layers' entries a walk of the chains meets.
enum class SharedEntries : std::uint8_t {
    All,
    Referenced,  // only those this table has recorded a reference to
};

// The classes of the attached layers' chained entries that have a declaration line (bit c
// for class c).
std::uint32_t SharedClasses(const IdentTable& table);

// The attached layers' entries of bucket b's chain in chain order, into `out`.
void SharedChainPart(const IdentTable& table, std::size_t b, SharedEntries which, std::vector<IdentEntry*>& out);

// Every entry of bucket b's chain in chain order, the attached layers' entries in their
// places (see SharedLayer). The table's own chain must be in name order (OrderNames).
template <class F>
void ForEachInChain(const IdentTable& table, std::size_t b, F&& f, SharedEntries which = SharedEntries::All) {
    IdentEntry* own = table.buckets[b];
    auto ownWhile = [&](auto&& more) {
        while (own != nullptr && more(own)) {
            IdentEntry* next = own->next;
            f(*own);
            own = next;
        }
    };
    if (table.shared.empty()) {
        ownWhile([](const IdentEntry*) { return true; });
        return;
    }
    std::vector<IdentEntry*> shared;
    SharedChainPart(table, b, which, shared);
    for (std::size_t i = 0; i < shared.size();) {
        const IdentEntry* name = shared[i];
        // The table's own names before it, its own entries of the name not placed at
        // level 0, the layers' entries, then the rest of its own of the name.
        ownWhile([&](const IdentEntry* e) { return LessText(e->name, name->name); });
        ownWhile([&](const IdentEntry* e) { return SameText(e->name, name->name) && !e->afterShared; });
        for (; i < shared.size() && SameText(shared[i]->name, name->name); ++i) f(*shared[i]);
        ownWhile([&](const IdentEntry* e) { return SameText(e->name, name->name); });
    }
    ownWhile([](const IdentEntry*) { return true; });
}

// An entry's reference blocks, oldest first (an entry of the table's own).
template <class F>
void ForEachRefBlock(const RefBlock* newest, F&& f) {
    if (newest == nullptr) return;
    for (const RefBlock* b = newest->next;; b = b->next) {
        f(*b);
        if (b == newest) return;
    }
}
template <class F>
void ForEachRefBlock(const IdentEntry& entry, F&& f) {
    ForEachRefBlock(entry.refs, f);
}

// The references of an entry in the order they were recorded, for the reports.
template <class F>
void ForEachReference(const RefBlock* newest, F&& f) {
    ForEachRefBlock(newest, [&](const RefBlock& b) {
        for (int k = 1; k < b.count && k <= static_cast<int>(RefsPerBlock); ++k) f(b, k - 1);
    });
}
// Of an entry of the table's own.
template <class F>
void ForEachReference(const IdentEntry& entry, F&& f) {
    ForEachReference(entry.refs, f);
}
// Of any entry the table reaches, shared or its own.
template <class F>
void ForEachReference(const IdentTable& table, const IdentEntry& entry, F&& f) {
    ForEachReference(NewestRefBlock(table, entry), f);
}

}  // namespace kaldo
