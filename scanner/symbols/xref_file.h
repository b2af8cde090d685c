// Unit XREF files and include XREF files: the record layout and the reader that enters a
// file's identifiers into the table (the writer that saves a unit's interface is in
// scanner/control/xref_writer.h).
//
// A file is a sequence of 92-byte records in the layout of an identifier entry: two
// header records, one dependency record per unit the written unit used, then one record
// per identifier. Links between entries are stored as record numbers in the 4-byte slots
// (docs/unit-xref-format.md describes every byte).
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/dos_time.h"
#include "params/pstr.h"
#include "scanner/core/find_file.h"
#include "scanner/symbols/ident_entry.h"

namespace kaldo {

struct Scan;
struct UnitRecord;

// --- The record layout -----------------------------------------------------------------

inline constexpr std::string_view XrefSignature = "KALDO XREF FILE";
// Version 2 adds the long-name records; a version 1 file is still read (its names hold
// at most 20 characters).
constexpr std::uint16_t XrefFormatVersion = 2;
constexpr std::uint16_t XrefFirstVersion = 1;
constexpr std::size_t XrefHeaderRecords = 2;
constexpr std::size_t MaxXrefDependencies = 255;   // a link names its dependency in one byte
constexpr std::size_t MaxXrefIdentifiers = 65535;  // and its record in two

// What the file describes (header record 1, offset 32).
enum class XrefKind : std::uint8_t { Unit = 0, Text = 1 };

// Record 1: the signature, the format and the counts.
struct XrefHeaderRecord {
    PStr<20> signature;            // 0: XrefSignature
    std::uint8_t unused21[4];      // 21
    std::uint8_t identClass;       // 25: 0, never taken for a dependency
    std::uint8_t unused26[4];      // 26
    LeU16 version;                 // 30: XrefFormatVersion
    LeU16 kind;                    // 32: XrefKind
    LeU16 dependencyCount;         // 34
    LeU16 identCount;              // 36
    LeU16 longNameCount;           // 38: version 2
    std::uint8_t unused40[52];     // 40
};

// Record 2: the unit (or the text without heading) and the date/time tag the file was
// given when it was written; the file's own date and time must still equal the tag.
struct XrefUnitHeader {
    PStr<20> name;                 // 0: the unit's name, upper case
    std::uint8_t unused21[4];      // 21
    std::uint8_t identClass;       // 25: 19 for a unit, 0 for a text without heading
    std::uint8_t unused26[4];      // 26
    LeU16 declLine;                // 30: the heading's line
    LeU16 declSubLine;             // 32
    std::uint8_t unused34[4];      // 34
    PStr<20> spelling;             // 38: the name as written in the heading
    std::uint8_t unused59[20];     // 59
    LeU16 date;                    // 79: DOS date of the tag
    LeU16 time;                    // 81: DOS time of the tag
    std::uint8_t unused83[9];      // 83
};

// A unit the written unit used, and the date and time its XREF file had then.
struct XrefDependencyRecord {
    PStr<20> unitName;             // 0
    std::uint8_t unused21[4];      // 21
    std::uint8_t identClass;       // 25: 19
    std::uint8_t unused26[12];     // 26
    PStr<40> fileName;             // 38: name and extension of its XREF file
    LeU16 date;                    // 79
    LeU16 time;                    // 81
    std::uint8_t unused83[9];      // 83
};

// The characters of a name an identifier record holds.
constexpr std::size_t XrefRecordNameLength = 20;

// The whole name of an identifier record whose name passes 20 characters (that record's
// name field holds the first 20). Version 2; after the identifier records, in record order.
struct XrefLongNameRecord {
    LeU16 record;                  // 0: the identifier record, 1 for the first
    PStr<63> name;                 // 2: the whole key
    std::uint8_t unused66[26];     // 66
};

static_assert(sizeof(XrefHeaderRecord) == IdentRecordSize && alignof(XrefHeaderRecord) == 1);
static_assert(sizeof(XrefLongNameRecord) == IdentRecordSize && alignof(XrefLongNameRecord) == 1);
static_assert(offsetof(XrefHeaderRecord, longNameCount) == 38 && offsetof(XrefLongNameRecord, name) == 2);
static_assert(sizeof(XrefUnitHeader) == IdentRecordSize && alignof(XrefUnitHeader) == 1);
static_assert(sizeof(XrefDependencyRecord) == IdentRecordSize && alignof(XrefDependencyRecord) == 1);
static_assert(offsetof(XrefHeaderRecord, identClass) == 25 && offsetof(XrefHeaderRecord, version) == 30 &&
              offsetof(XrefHeaderRecord, identCount) == 36);
static_assert(offsetof(XrefUnitHeader, identClass) == 25 && offsetof(XrefUnitHeader, spelling) == 38 &&
              offsetof(XrefUnitHeader, date) == 79 && offsetof(XrefUnitHeader, time) == 81);
static_assert(offsetof(XrefDependencyRecord, identClass) == 25 && offsetof(XrefDependencyRecord, fileName) == 38 &&
              offsetof(XrefDependencyRecord, date) == 79 && offsetof(XrefDependencyRecord, time) == 81);

// A link in one of an identifier record's 4-byte slots: the record number (1 for the
// first identifier record) in the first two bytes, little-endian, and in the third the
// dependency whose file holds it (0: this file, k: the k-th dependency record). All
// zero: no link.
struct XrefLink {
    std::uint16_t record = 0;
    std::uint8_t dependency = 0;
};
RecordSlot EncodeXrefLink(XrefLink link);
// False for a slot whose fourth byte is not 0.
bool DecodeXrefLink(const RecordSlot& slot, XrefLink& link);

// What the reader and the writer share of the record layout.
namespace xref_records {

constexpr std::uint8_t UnitClass = static_cast<std::uint8_t>(IdentClass::Unit);

// The six link slots of an identifier record.
enum LinkSlot { EnclosingSlot, FirstParamSlot, NextInListSlot, TypeSlot, FieldsSlot, NextFieldSlot, LinkSlotCount };

inline const RecordSlot& SlotOf(const IdentRecord& r, int slot) {
    switch (slot) {
        case EnclosingSlot: return r.enclosingRoutine;
        case FirstParamSlot: return r.firstParam;
        case NextInListSlot: return r.nextInList;
        case TypeSlot: return r.typeEntry;
        case FieldsSlot: return r.fields;
        default: return r.nextField;
    }
}
inline RecordSlot& SlotOf(IdentRecord& r, int slot) {
    return const_cast<RecordSlot&>(SlotOf(static_cast<const IdentRecord&>(r), slot));
}

template <class R>
inline void AppendRecord(std::vector<std::uint8_t>& bytes, const R& r) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(&r);
    bytes.insert(bytes.end(), p, p + IdentRecordSize);
}

constexpr bool IsKeyChar(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; }

// The classes an identifier record may hold: what a unit's interface declares, with its
// fields, methods and parameters.
constexpr bool StoredClass(IdentClass c) {
    return c != IdentClass::Undefnd && c != IdentClass::CondSym && c != IdentClass::Unit &&
           c != IdentClass::Program && static_cast<std::uint8_t>(c) <= static_cast<std::uint8_t>(IdentClass::Program);
}

constexpr bool IsParameterClass(IdentClass c) { return c == IdentClass::FrmParm || c == IdentClass::VarParm; }

}  // namespace xref_records

// --- The scan's loaded files -----------------------------------------------------------

// One unit XREF file read during the scan: its unit, the date and time it was found
// with, and its identifier entries by record number (entries[0] is record 1).
struct LoadedXref {
    IdentKeyText unitName{};
    DosStamp stamp{};
    IdentEntry* unit = nullptr;  // the owner of its entries
    std::vector<IdentEntry*> entries;
    // The shared layer attached in place of copied entries; nil when they were copied.
    std::shared_ptr<const struct SharedLayer> layer;
};

struct XrefFileState {
    std::vector<LoadedXref> loaded;  // in the order they were read
};

// A file checked record by record, not yet entered (the reader's own form of it).
struct ParsedXref;

// Where the reader keeps the files it has parsed, for the next scans of a run over many
// sources (control's XrefFileCache); the hooks name it when there is one.
class ParsedXrefStore {
public:
    // The file as parsed when it was kept, while `seen` still shows the same file.
    virtual std::shared_ptr<const ParsedXref> Find(const std::string& path, const struct stat& seen) = 0;
    // A file just parsed from its `size` bytes, which `seen` showed before it was read.
    // True when it is kept: then every scan that finds it takes the same parsed file, and
    // its entries are shared between them (SharedLayer).
    virtual bool Keep(const std::string& path, const struct stat& seen, std::size_t size,
                      std::shared_ptr<const ParsedXref> parsed) = 0;
    // A file the run has just written, as `written` shows it: kept whatever its age.
    virtual void KeepWritten(const struct stat& written, std::shared_ptr<const ParsedXref> parsed) = 0;

protected:
    ~ParsedXrefStore() = default;
};

// --- Operations ------------------------------------------------------------------------

// Empties the used-unit list and the loaded files (the start of every scan).
void ResetUnitXref(Scan& scan);

// Looks for an XREF file: FindFile with the current directory first, then, when the
// hooks allow it, the program's data directory (the standard units' files).
FoundFile FindXrefFile(Scan& scan, std::string_view name, std::string_view ext);

// Reads the unit XREF file at `path` (found with record.date and record.time) and enters
// its identifiers, owned by the unit, at the levels and declaration lines they had there.
// Sets record.loaded, record.unit and record.dateTimeText on success. Reports error 28 for
// a file it cannot read or that is malformed (nothing is entered then), error 27 when the
// file or one of the files it depends on is not the one it was written against. `seen`:
// what the search that found the file saw of it, when known (not looked at again).
bool LoadUnitXref(Scan& scan, const std::string& path, UnitRecord& record, const struct stat* seen = nullptr);

// A unit XREF file the run has just written at `path` with `bytes`: kept in the run's
// store, so that the programs listed after it share its entries.
void KeepWrittenXref(Scan& scan, const std::string& path, const std::vector<std::uint8_t>& bytes);

// Reads an include XREF file (the "F" answer): its identifiers are entered as those of a
// unit named after the file, so they are cross-referenced as remote identifiers.
bool LoadIncludeXref(Scan& scan, const std::string& path);

// The position (from 1) of the unit's record in the used-unit list; 0 when it is not
// there.
std::uint8_t UsedUnitNumber(const Scan& scan, const IdentEntry* unit);

}  // namespace kaldo
