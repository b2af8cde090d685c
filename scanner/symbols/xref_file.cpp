#include "scanner/symbols/xref_file.h"

#include "console/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <mutex>

#include "console/dos_path.h"
#include "console/dos_program.h"
#include "scanner/core/error_report.h"
#include "scanner/core/file_names.h"
#include "scanner/core/scan.h"
#include "scanner/core/status_window.h"
#include "scanner/symbols/ident_table.h"
#include "scanner/symbols/scan_table.h"

namespace kaldo {

namespace {

using namespace xref_records;

constexpr int ErrTagMismatch = 27, ErrReading = 28;
constexpr std::size_t MaxXrefRecords = XrefHeaderRecords + MaxXrefDependencies + MaxXrefIdentifiers;


// --- Small helpers ----------------------------------------------------------------------

template <class R>
R RecordAt(const std::vector<std::uint8_t>& bytes, std::size_t index) {
    R r;
    std::memcpy(&r, bytes.data() + index * IdentRecordSize, IdentRecordSize);
    return r;
}

constexpr bool IsKeyStart(char c) { return (c >= 'A' && c <= 'Z') || c == '_'; }

// An identifier key as the token scanner makes them: 1 to 20 upper-case letters, digits
// and "_" (up to 63 in a long-name record), not starting with a digit unless `digitFirst`
// (numeric labels).

template <std::size_t N>
bool ValidKey(const PStr<N>& name, bool digitFirst, std::size_t longest = XrefRecordNameLength) {
    if (name.len == 0 || name.len > longest || name.len > N) return false;
    const std::string_view v = name.view();
    if (!IsKeyStart(v[0]) && !(digitFirst && v[0] >= '0' && v[0] <= '9')) return false;
    return std::all_of(v.begin(), v.end(), IsKeyChar);
}

// A bare file name: printable, no directory, drive or parent step in it.
bool ValidFileName(const PStr<40>& name) {
    if (name.len == 0 || name.len > 40) return false;
    const std::string_view v = name.view();
    if (v == "." || v == "..") return false;
    return std::all_of(v.begin(), v.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u > 0x20 && u < 0x7F && c != '/' && c != '\\' && c != ':';
    });
}

bool IsZero(const std::uint8_t* p, std::size_t n) {
    return std::all_of(p, p + n, [](std::uint8_t b) { return b == 0; });
}
bool IsZero(const RecordSlot& s) { return IsZero(s.b, sizeof s.b); }

// Entries that are found through the bucket chains: the unit's own identifiers. Fields,
// methods and parameters are reached through the entries that hold them.
constexpr bool LinkedIntoTable(const IdentEntry& e) {
    return e.level <= 1 && !IsMemberClass(e.identClass) && !IsParameterClass(e.identClass);
}

bool SameStamp(DosStamp a, DosStamp b) { return a.date == b.date && a.time == b.time; }

// The first character of a key chooses its bucket; digits (numeric labels) go to "@".
std::size_t BucketOfKey(const IdentKeyText& name) { return name.empty() ? 0 : BucketOf(name[0]); }

// An active entry of that name in its bucket, at any level, the table's own or shared.
const IdentEntry* FindActiveByName(Scan& scan, const IdentKeyText& name) {
    OrderNames(scan);
    for (const IdentEntry* e = scan.ids.buckets[BucketOfKey(name)]; e != nullptr; e = e->next) {
        if (e->name.view() > name.view()) break;
        if (e->name.view() == name.view() && e->active) return e;
    }
    if (const IdentEntry* shared = FindSharedByName(scan.ids, name)) return shared;
    return nullptr;
}

IdentEntry* NewLoadedEntry(Scan& scan, const IdentEntry& from = IdentEntry{}) {
    CheckMemory(scan, sizeof(IdentEntry));
    return scan.memory.New<IdentEntry>(from);
}

// --- Reading ----------------------------------------------------------------------------

// Reads a regular file of at most `limit` bytes whole.
bool ReadWholeFile(const std::string& path, std::size_t limit, std::vector<std::uint8_t>& out, std::string& why) {
    // Non-blocking only for the open: a FIFO planted under the name must not hang the scan.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0;
    if (!ok) {
        why = std::strerror(errno);
    } else if (!S_ISREG(st.st_mode)) {
        why = "not a regular file";
        ok = false;
    } else if (static_cast<std::uintmax_t>(st.st_size) > limit) {
        why = "too large for an XREF file";
        ok = false;
    }
    if (ok) {
        out.resize(static_cast<std::size_t>(st.st_size));
        int err = 0;
        if (ReadFull(fd, out.data(), out.size(), -1, err) != out.size()) {
            why = "short read";
            ok = false;
        }
    }
    ::close(fd);
    return ok;
}

}  // namespace

struct ParsedXref {
    XrefHeaderRecord header;
    XrefUnitHeader unit;
    std::vector<XrefDependencyRecord> dependencies;
    std::vector<IdentRecord> idents;
    std::vector<IdentKeyText> longNames;  // by record: the whole name, empty when the record's is whole
    // Made once for every run that enters the file: each identifier's entry as a run takes
    // it, without its links; its links decoded; and the identifiers that go into the bucket
    // chains (by record number, 0-based), in the order they are linked.
    std::vector<IdentEntry> entries;
    std::vector<std::array<XrefLink, LinkSlotCount>> links;
    std::vector<std::uint32_t> chained;
    // The shared layers made of it, each linked against the layers of its dependencies
    // it names (a file kept by the run's store only).
    mutable std::mutex layersLock;
    mutable std::vector<std::shared_ptr<const SharedLayer>> layers;
};

namespace {

using namespace xref_records;

// The in-file successor of record i (0-based) through `slot`, or -1.
long InFileTarget(const ParsedXref& f, std::size_t i, int slot) {
    XrefLink link;
    DecodeXrefLink(SlotOf(f.idents[i], slot), link);
    return link.record != 0 && link.dependency == 0 ? static_cast<long>(link.record) - 1 : -1;
}

bool ValidIdentRecord(const IdentRecord& r, std::size_t identCount, std::size_t dependencyCount, std::string& why) {
    const auto c = static_cast<IdentClass>(r.identClass);
    if (!StoredClass(c)) return why = "an identifier record holds class " + std::to_string(r.identClass), false;
    if (!ValidKey(r.name, c == IdentClass::Label)) return why = "an identifier record holds no valid name", false;
    if (r.dataType >= DataTypeCount) return why = "an identifier record holds data type " + std::to_string(r.dataType), false;
    if (r.level > 15 || r.refFilter > 2 || r.fileNumber > MaxFileTable)
        return why = "an identifier record holds a level, filter or file number out of range", false;
    const std::uint8_t flags[] = {r.active,    r.isExternal,   r.xrefEnabled, r.isAbsolute, r.isForward, r.awaitingBody,
                                  r.isFar,     r.isInterrupt,  r.isPublic,    r.isInline,   r.isPacked,  r.isFile,
                                  r.isSet,     r.isPointer,    r.isFunctionType, r.isArray, r.isVirtual};
    if (std::any_of(std::begin(flags), std::end(flags), [](std::uint8_t b) { return b > 1; }) || r.reserved74 != 0 ||
        r.reserved78 != 0)
        return why = "an identifier record holds a flag that is neither 0 nor 1", false;
    if (!IsZero(r.next) || !IsZero(r.reserved26) || !IsZero(r.refs) || !IsZero(r.ownerUnit))
        return why = "an identifier record holds a pointer", false;
    for (int s = 0; s < LinkSlotCount; ++s) {
        XrefLink link;
        if (!DecodeXrefLink(SlotOf(r, s), link)) return why = "a link holds a fourth byte", false;
        if (link.record == 0 && link.dependency != 0) return why = "a link names a dependency but no record", false;
        if (link.dependency > dependencyCount) return why = "a link names a dependency that is not there", false;
        if (link.dependency == 0 && link.record > identCount) return why = "a link names a record past the end", false;
    }
    return true;
}

// Whether the graph with up to two in-file successors per record has a cycle.
template <class Successors>
bool HasCycle(std::size_t n, Successors successors) {
    enum : std::uint8_t { Unseen, Open, Done };
    std::vector<std::uint8_t> state(n, Unseen);
    struct Frame {
        std::size_t node;
        int next;
    };
    std::vector<Frame> stack;
    for (std::size_t start = 0; start < n; ++start) {
        if (state[start] != Unseen) continue;
        stack.push_back({start, 0});
        state[start] = Open;
        while (!stack.empty()) {
            Frame& top = stack.back();
            long out[2];
            successors(top.node, out);
            if (top.next == 2) {
                state[top.node] = Done;
                stack.pop_back();
                continue;
            }
            const long m = out[top.next++];
            if (m < 0) continue;
            const auto t = static_cast<std::size_t>(m);
            if (state[t] == Open) return true;
            if (state[t] == Unseen) {
                state[t] = Open;
                stack.push_back({t, 0});
            }
        }
    }
    return false;
}

// Checks every record of the image: counts, kinds, names, classes, flags and links, and
// that no list, field chain or record containing itself loops.
bool ParseXref(const std::vector<std::uint8_t>& bytes, ParsedXref& f, std::string& why) {
    if (bytes.size() % IdentRecordSize != 0) return why = "its length is not a whole number of records", false;
    const std::size_t records = bytes.size() / IdentRecordSize;
    if (records < XrefHeaderRecords) return why = "it has no header", false;
    f.header = RecordAt<XrefHeaderRecord>(bytes, 0);
    if (f.header.signature.len != XrefSignature.size() || f.header.signature.view() != XrefSignature ||
        f.header.identClass != 0)
        return why = "it is not an XREF file", false;
    if (f.header.version < XrefFirstVersion || f.header.version > XrefFormatVersion)
        return why = "its format version " + std::to_string(f.header.version) + " is not known", false;
    if (f.header.kind > static_cast<std::uint16_t>(XrefKind::Text)) return why = "its kind is not known", false;
    const std::size_t deps = f.header.dependencyCount, idents = f.header.identCount;
    const std::size_t longNames = f.header.version >= 2 ? f.header.longNameCount : 0;
    if (deps > MaxXrefDependencies || longNames > idents || XrefHeaderRecords + deps + idents + longNames != records)
        return why = "its record counts do not match its length", false;
    f.unit = RecordAt<XrefUnitHeader>(bytes, 1);
    const std::uint8_t unitClass = f.header.kind == static_cast<std::uint16_t>(XrefKind::Unit) ? UnitClass : 0;
    if (!ValidKey(f.unit.name, true) || f.unit.identClass != unitClass)
        return why = "its unit record holds no valid unit", false;

    f.dependencies.clear();
    for (std::size_t k = 0; k < deps; ++k) {
        const auto d = RecordAt<XrefDependencyRecord>(bytes, XrefHeaderRecords + k);
        if (d.identClass != UnitClass || !ValidKey(d.unitName, true) || !ValidFileName(d.fileName))
            return why = "dependency record " + std::to_string(k + 1) + " is damaged", false;
        f.dependencies.push_back(d);
    }
    f.idents.clear();
    f.idents.reserve(idents);
    for (std::size_t i = 0; i < idents; ++i) {
        const auto r = RecordAt<IdentRecord>(bytes, XrefHeaderRecords + deps + i);
        if (!ValidIdentRecord(r, idents, deps, why)) return why += " (record " + std::to_string(i + 1) + ")", false;
        f.idents.push_back(r);
    }
    // Whole names: each completes a record whose name field holds its first 20 characters.
    f.longNames.assign(idents, IdentKeyText{});
    for (std::size_t k = 0, last = 0; k < longNames; ++k) {
        const auto l = RecordAt<XrefLongNameRecord>(bytes, XrefHeaderRecords + deps + idents + k);
        const std::size_t n = l.record;
        const IdentRecord* r = n > last && n <= idents ? &f.idents[n - 1] : nullptr;
        if (r == nullptr || !ValidKey(l.name, r->identClass == static_cast<std::uint8_t>(IdentClass::Label), 63) ||
            l.name.size() <= XrefRecordNameLength || r->name.size() != XrefRecordNameLength ||
            l.name.view().substr(0, XrefRecordNameLength) != r->name.view() || !IsZero(l.unused66, sizeof l.unused66))
            return why = "long-name record " + std::to_string(k + 1) + " is damaged", false;
        f.longNames[n - 1] = l.name;
        last = n;
    }

    // Identifier lists and parameter chains end.
    if (HasCycle(idents, [&](std::size_t i, long out[2]) {
            out[0] = InFileTarget(f, i, NextInListSlot);
            out[1] = -1;
        }))
        return why = "an identifier list runs in a circle", false;
    // Field chains end, and no record or object contains itself (through fields that are
    // not pointers).
    if (HasCycle(idents, [&](std::size_t i, long out[2]) {
            const IdentRecord& r = f.idents[i];
            const auto t = static_cast<DataType>(r.dataType);
            out[0] = InFileTarget(f, i, NextFieldSlot);
            out[1] = (t == DataType::Record || t == DataType::Object) && r.isPointer == 0 ? InFileTarget(f, i, FieldsSlot)
                                                                                          : -1;
        }))
        return why = "a field list runs in a circle", false;

    f.entries.clear();
    f.links.clear();
    f.chained.clear();
    f.entries.reserve(idents);
    f.links.reserve(idents);
    for (std::size_t i = 0; i < idents; ++i) {
        const IdentRecord& r = f.idents[i];
        IdentEntry& e = f.entries.emplace_back(FromRecord(r));
        if (!f.longNames[i].empty()) e.name = f.longNames[i];
        e.fileNumber = 0;      // include file numbers of the unit mean nothing here
        e.refFilter = RefRecording::Undecided;  // decided again under the run's options
        e.xrefEnabled = true;  // the run's references to it are recorded
        e.isForward = false;   // bodies are the unit's business
        e.awaitingBody = false;
        auto& decoded = f.links.emplace_back();
        for (int s = 0; s < LinkSlotCount; ++s) DecodeXrefLink(SlotOf(r, s), decoded[s]);
        if (LinkedIntoTable(e)) f.chained.push_back(static_cast<std::uint32_t>(i));
    }
    std::stable_sort(f.chained.begin(), f.chained.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return LinkedBefore(f.entries[a], f.entries[b]); });
    return true;
}

// Reads and checks the file at `path`, or takes it from the run's cache; `seen`, when
// given, is what a look at the file just before saw.
std::shared_ptr<const ParsedXref> ReadParsedXref(Scan& scan, const std::string& path, const struct stat* seen,
                                                 std::string& why, bool& kept);

void ReadFailure(Scan& scan, const std::string& path, const std::string& why) {
    ReportDetail(scan, path + ": " + why);
    ReportSourceError(scan, ErrReading);
}

// Fills the unit entry and the identifier entries (`entries`, by record number) of a
// checked file, with their links resolved; `dependency(k)` gives the entries of the k-th
// dependency (nil when it was not loaded).
template <class Dependency>
void FillEntries(const ParsedXref& f, IdentEntry* unit, const std::vector<IdentEntry*>& entries,
                 Dependency&& dependency) {
    unit->name = f.unit.name.view();
    // The name as written in the heading, when it spells the key.
    SetSpelling(*unit, f.unit.spelling.view());
    unit->identClass = IdentClass::Unit;
    unit->self = unit;
    unit->typeInitial = ' ';
    unit->active = true;
    unit->xrefEnabled = true;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        IdentEntry* e = entries[i];
        const bool shared = e->isShared;
        *e = f.entries[i];
        e->isShared = shared;
        e->self = e;
        e->ownerUnit = unit;
    }
    auto resolve = [&](const XrefLink& link) -> IdentEntry* {
        if (link.record == 0) return nullptr;
        if (link.dependency == 0) return entries[link.record - 1];
        const std::vector<IdentEntry*>* dep = dependency(link.dependency - 1);
        if (dep == nullptr || link.record > dep->size()) return nullptr;
        return (*dep)[link.record - 1];
    };
    for (std::size_t i = 0; i < entries.size(); ++i) {
        IdentEntry* e = entries[i];
        const auto& link = f.links[i];
        IdentEntry* enclosing = resolve(link[EnclosingSlot]);
        e->enclosingRoutine = enclosing != nullptr ? enclosing : unit;
        e->firstParam = resolve(link[FirstParamSlot]);
        e->nextInList = resolve(link[NextInListSlot]);
        e->typeEntry = resolve(link[TypeSlot]);
        e->fields = resolve(link[FieldsSlot]);
        e->nextField = resolve(link[NextFieldSlot]);
        if (e->typeEntry != nullptr)
            e->typeInitial = e->typeEntry->name[0];
        else if (!IsKeyStart(e->typeInitial))
            e->typeInitial = ' ';
    }
}

// The entries linked into the chains, in linking order; the unit's entry goes after its
// equals.
std::vector<IdentEntry*> ChainedEntries(const ParsedXref& f, const std::vector<IdentEntry*>& entries,
                                        IdentEntry* unit) {
    std::vector<IdentEntry*> linked;
    linked.reserve(f.chained.size() + 1);
    for (std::uint32_t i : f.chained) linked.push_back(entries[i]);
    if (unit != nullptr)
        linked.insert(std::upper_bound(linked.begin(), linked.end(), unit,
                                       [](const IdentEntry* a, const IdentEntry* b) { return LinkedBefore(*a, *b); }),
                      unit);
    return linked;
}

// Enters a checked file: the unit entry, the identifiers with their links resolved, the
// unit's own identifiers in the bucket chains. Returns the unit entry; `entries` receives
// the identifier entries by record number.
IdentEntry* EnterXref(Scan& scan, const ParsedXref& f, const std::vector<const LoadedXref*>& dependencyFiles,
                      bool linkUnit, std::vector<IdentEntry*>& entries) {
    IdentEntry* unit = NewLoadedEntry(scan);
    entries.clear();
    entries.reserve(f.entries.size());
    for (std::size_t i = 0; i < f.entries.size(); ++i) entries.push_back(NewLoadedEntry(scan));
    FillEntries(f, unit, entries, [&](std::size_t k) -> const std::vector<IdentEntry*>* {
        return dependencyFiles[k] != nullptr ? &dependencyFiles[k]->entries : nullptr;
    });
    // The unit's name, for prefixes such as System.WriteLn, unless the source has one.
    const bool unitLinked = linkUnit && FindActiveByName(scan, unit->name) == nullptr;
    std::vector<IdentEntry*> linked = ChainedEntries(f, entries, unitLinked ? unit : nullptr);
    LinkLoadedIdents(scan, linked, true);
    return unit;
}

// The layer of a kept file linked against these dependency layers: made once, then shared.
std::shared_ptr<const SharedLayer> LayerOf(const ParsedXref& f,
                                           const std::vector<std::shared_ptr<const SharedLayer>>& dependencies) {
    std::lock_guard<std::mutex> hold(f.layersLock);
    for (const auto& l : f.layers)
        if (l->dependencies == dependencies) return l;
    auto layer = std::make_shared<SharedLayer>();
    layer->count = 1 + f.entries.size();
    layer->storage = std::make_unique<IdentEntry[]>(layer->count);
    for (std::size_t i = 0; i < layer->count; ++i) layer->storage[i].isShared = true;
    layer->unit = &layer->storage[0];
    layer->entries.reserve(f.entries.size());
    for (std::size_t i = 1; i < layer->count; ++i) layer->entries.push_back(&layer->storage[i]);
    layer->dependencies = dependencies;
    FillEntries(f, layer->unit, layer->entries, [&](std::size_t k) -> const std::vector<IdentEntry*>* {
        return dependencies[k] != nullptr ? &dependencies[k]->entries : nullptr;
    });
    layer->chained = ChainedEntries(f, layer->entries, layer->unit);
    IndexSharedLayer(*layer);
    f.layers.push_back(layer);
    return f.layers.back();
}

// Attaches the file's shared layer when the file is kept by the run's store and every
// dependency it links into was attached shared too. Returns the unit entry, nil when the
// entries are to be copied.
IdentEntry* AttachXref(Scan& scan, const ParsedXref& f, bool kept, const std::vector<const LoadedXref*>& dependencyFiles,
                       bool linkUnit, std::vector<IdentEntry*>& entries, std::shared_ptr<const SharedLayer>& layer) {
    if (!kept) return nullptr;
    std::vector<std::shared_ptr<const SharedLayer>> dependencies(dependencyFiles.size());
    for (std::size_t k = 0; k < dependencyFiles.size(); ++k) {
        if (dependencyFiles[k] == nullptr) continue;
        if (dependencyFiles[k]->layer == nullptr) return nullptr;
        dependencies[k] = dependencyFiles[k]->layer;
    }
    std::shared_ptr<const SharedLayer> l = LayerOf(f, dependencies);
    const bool unitLinked = linkUnit && FindActiveByName(scan, l->unit->name) == nullptr;
    ScanIdentErrors errors(scan);
    IdentStore store{scan.ids, scan.memory, errors};
    if (!AttachSharedLayer(store, l, unitLinked)) return nullptr;
    entries = l->entries;
    layer = std::move(l);
    return layer->unit;
}

// Reads, checks and enters one file. `expected` is the file's date and time as found.
// Error 27 when the file's tag or a dependency's date and time is not what it was
// written against; such dependencies take no links.
IdentEntry* LoadXref(Scan& scan, const std::string& path, DosStamp found, XrefKind kind, bool linkUnit,
                     std::vector<IdentEntry*>& entries, IdentKeyText& unitName, const struct stat* seen = nullptr,
                     std::shared_ptr<const SharedLayer>* layer = nullptr) {
    std::string why;
    bool kept = false;
    const std::shared_ptr<const ParsedXref> parsed = ReadParsedXref(scan, path, seen, why, kept);
    if (parsed == nullptr) {
        ReadFailure(scan, path, why);
        return nullptr;
    }
    const ParsedXref& f = *parsed;
    if (kind == XrefKind::Unit && f.header.kind != static_cast<std::uint16_t>(XrefKind::Unit)) {
        ReadFailure(scan, path, "it describes no unit");
        return nullptr;
    }

    bool mismatch = !SameStamp(found, {f.unit.date, f.unit.time});
    std::vector<const LoadedXref*> dependencyFiles(f.dependencies.size(), nullptr);
    for (std::size_t k = 0; k < f.dependencies.size(); ++k) {
        const XrefDependencyRecord& d = f.dependencies[k];
        const DosStamp recorded{d.date, d.time};
        const LoadedXref* loaded = nullptr;
        for (const LoadedXref& l : scan.xrefFiles.loaded)
            if (l.unitName.view() == d.unitName.view()) loaded = &l;
        DosStamp current{};
        bool present = loaded != nullptr;
        if (loaded != nullptr) {
            current = loaded->stamp;
        } else {
            const FoundFile dep = FindXrefFile(scan, d.fileName.view(), scan.Params.unitXrefExt.view());
            present = dep.found();
            current = {dep.date, dep.time};
        }
        if (present && !SameStamp(current, recorded)) {
            mismatch = true;
            ReportDetail(scan, path + ": " + d.fileName.str() + " has changed since it was written");
        } else if (loaded != nullptr) {
            dependencyFiles[k] = loaded;
        }
    }
    if (!SameStamp(found, {f.unit.date, f.unit.time})) ReportDetail(scan, path + ": changed since it was written");
    if (mismatch) ReportSourceError(scan, ErrTagMismatch);

    unitName = f.unit.name.view();
    if (layer != nullptr)
        if (IdentEntry* unit = AttachXref(scan, f, kept, dependencyFiles, linkUnit, entries, *layer)) return unit;
    return EnterXref(scan, f, dependencyFiles, linkUnit, entries);
}

}  // namespace

RecordSlot EncodeXrefLink(XrefLink link) {
    return RecordSlot{{static_cast<std::uint8_t>(link.record & 0xFF), static_cast<std::uint8_t>(link.record >> 8),
                       link.dependency, 0}};
}

bool DecodeXrefLink(const RecordSlot& slot, XrefLink& link) {
    link.record = static_cast<std::uint16_t>(slot.b[0] | (slot.b[1] << 8));
    link.dependency = slot.b[2];
    return slot.b[3] == 0;
}

void ResetUnitXref(Scan& scan) {
    scan.run.UsedUnits = nullptr;
    scan.xrefFiles.loaded.clear();
}

FoundFile FindXrefFile(Scan& scan, std::string_view name, std::string_view ext) {
    FoundFile found = FindFile(scan.Params, name, ext, true);
    if (found.found() || !scan.hooks.dataDirectoryXref || name.empty()) return found;
    // The standard units' files live in the program's data directory.
    std::string file(name);
    if (!HasExtension(file)) {
        file += '.';
        file += ext.substr(0, 3);
    }
    // Only a bare name is looked for there.
    if (file.find_first_of("/\\:") != std::string::npos) return found;
    const std::string path = FindDataFile(file, OwnDirectory());
    if (path.empty()) return found;
    found.fullName = path;
    if (std::optional<DosStamp> stamp = FileDosStamp(path)) {
        found.date = stamp->date;
        found.time = stamp->time;
    }
    return found;
}

bool LoadUnitXref(Scan& scan, const std::string& path, UnitRecord& record, const struct stat* seen) {
    LoadedXref file;
    file.stamp = {record.date, record.time};
    IdentEntry* unit =
        LoadXref(scan, path, file.stamp, XrefKind::Unit, true, file.entries, file.unitName, seen, &file.layer);
    if (unit == nullptr) return false;
    file.unit = unit;
    record.loaded = true;
    record.unit = unit;
    record.dateTimeText = FileDateTimeText(file.stamp);
    scan.xrefFiles.loaded.push_back(std::move(file));
    return true;
}

void KeepWrittenXref(Scan& scan, const std::string& path, const std::vector<std::uint8_t>& bytes) {
    ParsedXrefStore* store = scan.hooks.xrefFiles;
    struct stat st {};
    if (store == nullptr || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<std::size_t>(st.st_size) != bytes.size())
        return;
    auto parsed = std::make_shared<ParsedXref>();
    std::string why;
    if (ParseXref(bytes, *parsed, why)) store->KeepWritten(st, std::move(parsed));
}

bool LoadIncludeXref(Scan& scan, const std::string& path) {
    const DosStamp stamp = FileDosStamp(path).value_or(DosStamp{});
    std::vector<IdentEntry*> entries;
    IdentKeyText name{};
    return LoadXref(scan, path, stamp, XrefKind::Text, false, entries, name) != nullptr;
}

std::uint8_t UsedUnitNumber(const Scan& scan, const IdentEntry* unit) {
    if (unit == nullptr) return 0;
    std::uint8_t n = 0;
    for (const UnitRecord* u = scan.run.UsedUnits; u != nullptr && n < 255; u = u->next) {
        ++n;
        if (u->unit == unit) return n;
    }
    return 0;
}

// --- Reading through the run's store of parsed files --------------------------------------

namespace {

std::shared_ptr<const ParsedXref> ReadParsedXref(Scan& scan, const std::string& path, const struct stat* seen,
                                                 std::string& why, bool& kept) {
    ParsedXrefStore* store = scan.hooks.xrefFiles;
    struct stat st {};
    if (store != nullptr && seen != nullptr) st = *seen;
    const bool known = store != nullptr && (seen != nullptr || ::stat(path.c_str(), &st) == 0) && S_ISREG(st.st_mode);
    if (known)
        if (std::shared_ptr<const ParsedXref> found = store->Find(path, st)) return kept = true, found;
    std::vector<std::uint8_t> bytes;
    auto parsed = std::make_shared<ParsedXref>();
    if (!ReadWholeFile(path, MaxXrefRecords * IdentRecordSize, bytes, why) || !ParseXref(bytes, *parsed, why))
        return nullptr;
    if (known) kept = store->Keep(path, st, bytes.size(), parsed);
    return parsed;
}

}  // namespace

}  // namespace kaldo
