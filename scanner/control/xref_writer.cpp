/*
 * Writes what a unit's interface, or a text without heading, declares as a file of fixed-size
 * records that later scans can load. WriteXrefFile decides whether to write, BuildImage makes the
 * whole image in memory, and ReplaceFile puts it in place. BuildImage works in two passes: each
 * identifier first gets a number, and only then are links between them encoded, since a link may
 * point forward. One time stamp serves both the image and the file's modification time.
 */
#include "scanner/control/xref_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <unordered_map>
#include <vector>

#include "console/dos_path.h"
#include "console/file_io.h"
#include "scanner/core/error_report.h"
#include "scanner/core/file_names.h"
#include "scanner/core/scan.h"
#include "scanner/core/status_window.h"
#include "scanner/parser/parser_state.h"
#include "scanner/symbols/ident_table.h"
#include "scanner/symbols/scan_table.h"
#include "scanner/symbols/xref_file.h"

namespace kaldo {

namespace {

using namespace xref_records;

// One of the errors 26 to 29, after which ReportSourceError returns and the scan continues.
constexpr int ErrWriting = 29;

DosStamp CurrentStamp() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    return ToDosStamp(local);
}

// Unpacks a DOS stamp: years count from 1980, months from 1, seconds in steps of two. Date 0x5A21
// holds 45, 1 and 1, so tm_year is 125 and tm_mon 0: 1 January 2025. The -1 lets mktime work out
// daylight saving time.
std::time_t StampToTime(DosStamp s) {
    std::tm t{};
    t.tm_year = (s.date >> 9) + 80;
    t.tm_mon = ((s.date >> 5) & 15) - 1;
    t.tm_mday = s.date & 31;
    t.tm_hour = s.time >> 11;
    t.tm_min = (s.time >> 5) & 63;
    t.tm_sec = (s.time & 31) * 2;
    t.tm_isdst = -1;
    return std::mktime(&t);
}

// A key made from a file name: upper case, other characters as "_".
IdentKeyText KeyFromName(std::string_view name) {
    // Only the first 20 characters count, so longer names that agree that far share a key.
    IdentKeyText key{};
    for (char c : name.substr(0, 20)) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        key.push_back(IsKeyChar(c) ? c : '_');
    }
    if (key.empty()) key = "TEXT";
    return key;
}

// Both pointers are borrowed from the scan's lists, which must not change while the image is
// built.
struct Dependency {
    const LoadedXref* file;
    const UnitRecord* record;
};

// Whether an entry of the written unit goes into its file.
bool Writable(const IdentEntry* e, const IdentEntry* owner) {
    // For a text without heading `owner` is null, which selects the entries that belong to no
    // unit. Entries without a declaration line are left out.
    return e->ownerUnit == owner && e->declLine.line != 0 && StoredClass(e->identClass);
}

// The identifiers a unit's file holds: its level-1 declarations, and what they reach:
// parameters, fields and methods, types.
bool IsRoot(const IdentEntry* e, const IdentEntry* owner) {
    return Writable(e, owner) && e->level == 1 && !IsMemberClass(e->identClass) && !IsParameterClass(e->identClass);
}

bool BuildImage(Scan& scan, const IdentEntry* owner, DosStamp tag, std::vector<std::uint8_t>& image, std::string& why) {
    OrderNames(scan);
    const bool isUnit = scan.run.unitState == UnitState::Unit;
    const IdentKeyText unitName = isUnit ? owner->name : KeyFromName(scan.run.inputName);

    // Dependencies: the units read so far, in list order.
    std::vector<Dependency> deps;
    // The order of this list fixes the file numbers in the links, so the dependency records below
    // must be written in the same order.
    for (const UnitRecord* u = scan.run.UsedUnits; u != nullptr; u = u->next) {
        if (!u->loaded || u->unit == nullptr) continue;
        for (const LoadedXref& l : scan.xrefFiles.loaded)
            if (l.unit == u->unit && l.unitName.view() != unitName.view()) deps.push_back({&l, u});
    }
    if (deps.size() > MaxXrefDependencies) return why = "too many units used", false;
    std::unordered_map<const IdentEntry*, XrefLink> external;
    // Links count from 1 in both parts, as file 0 means the written file itself: the third entry
    // of the second dependency becomes {3, 2}.
    for (std::size_t k = 0; k < deps.size(); ++k) {
        const auto& entries = deps[k].file->entries;
        for (std::size_t i = 0; i < entries.size(); ++i)
            external.emplace(entries[i], XrefLink{static_cast<std::uint16_t>(i + 1), static_cast<std::uint8_t>(k + 1)});
    }

    // The identifiers: the roots in table order, then whatever they reach.
    std::vector<const IdentEntry*> order;
    std::unordered_map<const IdentEntry*, std::uint16_t> number;
    // Gives an entry the next number, counting from 1. Null, an entry already numbered and one
    // that may not be stored are passed over, so callers need not check.
    auto add = [&](const IdentEntry* e) {
        if (e == nullptr || number.count(e) != 0 || !Writable(e, owner)) return;
        order.push_back(e);
        number.emplace(e, static_cast<std::uint16_t>(order.size()));
    };
    for (std::size_t b = 0; b < BucketCount; ++b) {
        // Entries of these two buckets are not taken as roots, but can still come in through a
        // link from another entry.
        if (b == BucketOf('\\') || b == BucketOf('^')) continue;
        for (const IdentEntry* e = scan.ids.buckets[b]; e != nullptr; e = e->next)
            if (IsRoot(e, owner)) add(e);
    }
    // `order` grows while it is walked, so this goes by index and reads the size anew each time;
    // an iterator would not survive the push_back in `add`. It ends because an entry is numbered
    // only once, which also copes with types that refer to each other.
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (order.size() > MaxXrefIdentifiers) return why = "too many identifiers", false;
        const IdentEntry* e = order[i];
        add(e->enclosingRoutine);
        add(e->firstParam);
        add(e->nextInList);
        add(e->typeEntry);
        add(e->fields);
        add(e->nextField);
    }
    if (order.size() > MaxXrefIdentifiers) return why = "too many identifiers", false;

    // Looks among the entries of this file first, then among those of the dependencies. A target
    // in neither, such as one that is not Writable, gives an empty slot instead of a dangling
    // number.
    auto encode = [&](const IdentEntry* t) -> RecordSlot {
        if (t == nullptr) return RecordSlot{};
        if (auto it = number.find(t); it != number.end()) return EncodeXrefLink({it->second, 0});
        if (auto it = external.find(t); it != external.end()) return EncodeXrefLink(it->second);
        return RecordSlot{};
    };

    image.clear();
    image.reserve((XrefHeaderRecords + deps.size() + order.size()) * IdentRecordSize);
    XrefHeaderRecord h{};
    h.signature = XrefSignature;
    h.version = XrefFormatVersion;
    h.kind = static_cast<std::uint16_t>(isUnit ? XrefKind::Unit : XrefKind::Text);
    h.dependencyCount = static_cast<std::uint16_t>(deps.size());
    h.identCount = static_cast<std::uint16_t>(order.size());
    // Must use the same length test as the loop that appends the long names, or the header's count
    // would not match the records.
    h.longNameCount = static_cast<std::uint16_t>(std::count_if(
        order.begin(), order.end(), [](const IdentEntry* e) { return e->name.size() > XrefRecordNameLength; }));
    AppendRecord(image, h);

    XrefUnitHeader u{};
    u.name = unitName.view();
    // A text has no unit entry: its class is 0 and its declaration line stays 0.
    u.identClass = isUnit ? UnitClass : 0;
    if (isUnit) {
        u.declLine = owner->declLine.line;
        u.declSubLine = owner->declLine.subLine;
        u.spelling = scan.parse.UnitName.view();
    } else {
        u.spelling = unitName.view();
    }
    u.date = tag.date;
    u.time = tag.time;
    AppendRecord(image, u);

    for (const Dependency& d : deps) {
        XrefDependencyRecord r{};
        r.unitName = d.file->unitName.view();
        r.identClass = UnitClass;
        r.fileName = d.record->fileName.view();
        r.date = d.file->stamp.date;
        r.time = d.file->stamp.time;
        AppendRecord(image, r);
    }

    for (const IdentEntry* e : order) {
        IdentRecord r = ToRecord(*e);
        r.fileNumber = 0;
        r.refFilter = 0;
        const IdentEntry* enclosing = e->enclosingRoutine;
        // The unit itself has no identifier record, so an entry directly inside it gets an empty
        // link. For a text, `owner` is null and the result is the same.
        SlotOf(r, EnclosingSlot) = enclosing == owner ? RecordSlot{} : encode(enclosing);
        SlotOf(r, FirstParamSlot) = encode(e->firstParam);
        SlotOf(r, NextInListSlot) = encode(e->nextInList);
        SlotOf(r, TypeSlot) = encode(e->typeEntry);
        SlotOf(r, FieldsSlot) = encode(e->fields);
        SlotOf(r, NextFieldSlot) = encode(e->nextField);
        AppendRecord(image, r);
    }
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (order[i]->name.size() <= XrefRecordNameLength) continue;
        XrefLongNameRecord l{};
        // Ties the name to its identifier by the number the links use, counting from 1.
        l.record = static_cast<std::uint16_t>(i + 1);
        l.name = order[i]->name;
        AppendRecord(image, l);
    }
    return true;
}

// Writes `bytes` to a new file beside `path` (created exclusively, owner-only), gives it
// the tag as its modification time and renames it over `path`. Nothing is left behind
// on failure, and an existing file stays as it was.
bool ReplaceFile(const std::string& path, const std::vector<std::uint8_t>& bytes, DosStamp tag, std::string& why) {
    ReplacementFile file;
    ReplacementFile::Finish finish;
    // A DOS stamp cannot hold an odd second, so the time is taken from the tag and not from the
    // clock; the file's time then agrees with the stamp inside it.
    finish.modified = StampToTime(tag);
    // The first step that fails skips the rest, and its error is the one reported.
    if (file.Create(path) && file.Write(bytes.data(), bytes.size()) && file.Commit(finish)) return true;
    why = std::strerror(file.error());
    return false;
}

}  // namespace

std::string XrefOutputPath(const Scan& scan) {
    namespace fs = std::filesystem;
    const RunState& run = scan.run;
    const bool isUnit = run.unitState == UnitState::Unit && scan.parse.CurrentUnit != nullptr;
    // The "x" is a dummy file name, so that parent_path gives the input's directory as it does for
    // a real output path. "out/a.lst" gives "out"; "a.lst" has no parent and gives ".".
    const fs::path base = run.outputPath.empty() ? fs::path(ToHostPath(run.inputDir)) / "x" : fs::path(run.outputPath);
    const fs::path dir = base.has_parent_path() ? base.parent_path() : fs::path(".");
    std::string file = isUnit ? scan.parse.CurrentUnit->name.str() : run.inputName;
    file += '.';
    file += isUnit ? scan.Params.unitXrefExt.view() : scan.Params.includeXrefExt.view();
    const std::string path = (dir / file).string();
    // An existing file of that name in another case is the one replaced.
    if (std::optional<std::string> existing = ResolveExisting(path)) return *existing;
    return path;
}

void WriteXrefFile(Scan& scan) {
    const ParamBlock& p = scan.Params;
    const UnitState state = scan.run.unitState;
    if (p.createXrefFile == YesNoOpt::No || state == UnitState::Program) return;
    // Stays null for a text, which BuildImage takes as the owner of its entries.
    const IdentEntry* owner = state == UnitState::Unit ? scan.parse.CurrentUnit : nullptr;
    if (state == UnitState::Unit && owner == nullptr) return;
    if (p.createXrefFile == YesNoOpt::Opt) {
        constexpr std::string_view Question = "Create the XREF file? <Y,N>: ";
        // Asked only once it is known that there is something to write; any answer but Y leaves an
        // existing file alone.
        if (AskQuestion(scan, Question, "YN", Question.size()) != 'Y') return;
    }
    const std::string path = XrefOutputPath(scan);
    const DosStamp tag = CurrentStamp();
    std::vector<std::uint8_t> image;
    std::string why;
    // The image is complete before the disk is touched, so a limit exceeded in BuildImage leaves
    // the old file as it was.
    if (!BuildImage(scan, owner, tag, image, why) || !ReplaceFile(path, image, tag, why)) {
        ReportDetail(scan, path + ": " + why);
        ReportSourceError(scan, ErrWriting);
        return;
    }
    // Reached only after the file is in place, and for units only; an include XREF is not kept.
    if (state == UnitState::Unit) KeepWrittenXref(scan, path, image);
}


void UnitXrefWriter::WriteUnitXref(Scan& scan) { WriteXrefFile(scan); }

}  // namespace kaldo
