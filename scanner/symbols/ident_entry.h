// Identifier entries and reference blocks: what the scan knows about every identifier
// it has met, and the 92-byte record image that unit XREF files store.
//
// In memory an entry links to other entries and blocks through real pointers, so the
// parser and the reports walk chains directly. The record
// image (`IdentRecord`) keeps the fixed on-disk layout, with 4-byte slots where the
// entry holds pointers; those slots carry no meaning in a file and are written as zero.
// `ToRecord` and `FromRecord` convert between the two.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <climits>
#include <string_view>
#include <type_traits>

#include "params/pstr.h"
#include "scanner/core/source_position.h"

namespace kaldo {

// Identifiers are significant to 63 characters.
using IdentKeyText = PStr<63>;

enum class IdentClass : std::uint8_t {
    Undefnd = 0,
    Label = 1,
    Constnt = 2,
    TypedC = 3,
    CondSym = 4,
    Type = 5,
    Var = 6,
    Procedr = 7,
    Functn = 8,
    Cnstrct = 9,
    Destrct = 10,
    MthdPrc = 11,
    MthdFnc = 12,
    RecTag = 13,
    RecFld = 14,
    InstVar = 15,
    ScalVal = 16,
    FrmParm = 17,
    VarParm = 18,
    Unit = 19,
    Program = 20,
};
constexpr std::size_t IdentClassCount = 21;

// Fields and methods (classes 9 to 15).
constexpr bool IsMemberClass(IdentClass c) { return c >= IdentClass::Cnstrct && c <= IdentClass::InstVar; }
constexpr bool IsRoutineClass(IdentClass c) { return c == IdentClass::Procedr || c == IdentClass::Functn; }

// The 7-character labels the listings print (8-byte slots, trailing blanks included).
inline constexpr std::array<std::string_view, IdentClassCount> IdentClassLabels = {
    "Undefnd", "Label  ", "Constnt", "Typed C", "CondSym", "Type   ", "Var    ",
    "Procedr", "Functn ", "Cnstrct", "Destrct", "MthdPrc", "MthdFnc", "Rec Tag",
    "Rec Fld", "InstVar", "ScalVal", "FrmParm", "VarParm", "Unit   ", "Program",
};
static_assert(IdentClassLabels.size() == 21);

enum class DataType : std::uint8_t {
    Undefnd = 0,
    Integer = 1,
    ShtInt = 2,
    LngInt = 3,
    Byte = 4,
    Word = 5,
    Real = 6,
    Single = 7,
    Double = 8,
    Extnded = 9,
    Comp = 10,
    Pointer = 11,
    Boolean = 12,
    String = 13,
    Char = 14,
    Scalar = 15,
    Record = 16,
    Object = 17,
    Range = 18,
    Procedr = 19,
};
constexpr std::size_t DataTypeCount = 20;

inline constexpr std::array<std::string_view, DataTypeCount> DataTypeLabels = {
    "Undefnd", "Integer", "Sht Int", "Lng Int", "Byte",   "Word",   "Real",   "Single", "Double", "Extnded",
    "Comp",    "Pointer", "Boolean", "String",  "Char",   "Scalar", "Record", "Object", "Range",  "Procedr",
};
static_assert(DataTypeLabels.size() == 20);

// Labels for stored values, safe for any byte a damaged record may hold.
constexpr std::string_view IdentClassLabel(IdentClass c) {
    auto i = static_cast<std::size_t>(c);
    return i < IdentClassCount ? IdentClassLabels[i] : std::string_view("Undefnd");
}
constexpr std::string_view DataTypeLabel(DataType t) {
    auto i = static_cast<std::size_t>(t);
    return i < DataTypeCount ? DataTypeLabels[i] : std::string_view("Undefnd");
}

// How a reference used the identifier. For switch and conditional symbols ForControl
// records a "-" switch or an UNDEF, Assigned a "+" switch or a DEFINE.
enum class RefMode : std::uint8_t { Use = 0, ForControl = 1, Assigned = 2, VarArgument = 3 };

struct RefBlock;

// The reserved word of the record that holds the entry's own address: set at declaration
// and read by nothing, so it keeps no storage in memory (the record image writes zero).
struct SelfSlot {
    constexpr SelfSlot& operator=(const struct IdentEntry*) { return *this; }
};

// Whether the references to an entry are recorded under the run's scope options:
// decided at the first reference.
enum class RefRecording : std::uint8_t { Undecided = 0, NotRecorded = 1, Recorded = 2 };

// What lookups, declarations and the cross-reference walk read comes first, in the
// entry's first 64 bytes (with the name's first 26 characters); the links that only
// parameter lists, types, fields and the scope log follow come after the name.
struct IdentEntry {
    IdentEntry* next;                       // bucket chain
    RefBlock* refs;                         // the newest reference block (FirstRefBlock)
    IdentEntry* ownerUnit;                  // the unit or program whose text declared it, nil when none
    SourcePosition declLine;                // line 0: no declaration in the source
    IdentClass identClass;
    std::uint8_t level;                     // 0..15
    RefRecording refFilter;                 // whether references to it are recorded
    std::uint8_t chainBucket;               // not in the record: the bucket whose chain holds it
    bool active : 1;                        // visible; for symbols: on / defined
    bool isExternal : 1;
    bool xrefEnabled : 1;
    bool isAbsolute : 1;
    bool isForward : 1;
    bool awaitingBody : 1;
    bool isFar : 1;
    bool isInterrupt : 1;
    bool isPublic : 1;
    bool isInline : 1;
    bool isPacked : 1;
    bool isFile : 1;
    bool isSet : 1;
    bool isPointer : 1;
    bool isFunctionType : 1;
    bool isArray : 1;
    bool isVirtual : 1;
    // Not part of the record image: an entry of a shared layer (SharedLayer), which no scan
    // changes; and an entry of the scan's own that was placed at level 0 (the predefined
    // identifiers, a heading's name), which the shared layers' entries of its name precede.
    bool isShared : 1;
    bool afterShared : 1;
    DataType dataType;
    std::uint8_t fileNumber;                // include file of the declaration, 0 for the main file
    IdentKeyText name;                      // the key, upper case
    char typeInitial;                       // first letter of typeEntry's name, a space when none
    std::uint8_t typeUnitNumber;
    std::uint8_t fieldsUnitNumber;
    // Not part of the record image: the identifier table's own links.
    IdentEntry* prev;                       // the entry before this one in its bucket chain
    IdentEntry* prevDeclared;               // the declaration log (newest first), so a closing
                                            // scope visits only what it declared
    IdentEntry* enclosingRoutine;           // the routine, unit, program or type whose scope holds
                                            // the declaration, nil when none
    IdentEntry* firstParam;
    IdentEntry* nextInList;
    IdentEntry* typeEntry;
    IdentEntry* fields;
    IdentEntry* nextField;
    // Not part of the record image: the name's characters first written in lower case
    // where it was declared, bit i for character i (`Spelling` gives the listed form of an
    // identifier "As Is" in automatic comments). The written form differs from the key
    // only in the case of its letters, so a bit a character keeps it.
    std::uint8_t lowerCase[8];
    [[no_unique_address]] SelfSlot self;
};
static_assert(std::is_trivially_destructible_v<IdentEntry>);
static_assert(IdentKeyText::Capacity <= 64);
static_assert(offsetof(IdentEntry, name) + 27 == 64 && sizeof(IdentEntry) == 176);

// The entry's name as first written where it was declared (the name itself when unknown).
IdentKeyText Spelling(const IdentEntry& entry);
// Keeps `written` as the entry's spelling when it spells the name in letters of either
// case; anything else leaves the name as it stands.
void SetSpelling(IdentEntry& entry, std::string_view written);

constexpr std::size_t RefsPerBlock = 10;

// The WITH variable of each reference: only members have one, so the addresses live in a
// side table that a block gets with its first such reference.
struct RefOwners {
    IdentEntry** slots;
    IdentEntry* operator[](std::size_t k) const { return slots != nullptr ? slots[k] : nullptr; }
};

// The modes of the references, two bits a slot.
struct RefModes {
    std::uint32_t bits;
    RefMode operator[](std::size_t k) const { return static_cast<RefMode>(bits >> (2 * k) & 3u); }
    void Set(std::size_t k, RefMode m) {
        bits = (bits & ~(3u << (2 * k))) | (static_cast<std::uint32_t>(m) & 3u) << (2 * k);
    }
};

// One flag a slot.
struct RefFlags {
    std::uint16_t bits;
    bool operator[](std::size_t k) const { return (bits >> k & 1u) != 0; }
    void Set(std::size_t k, bool on) {
        bits = static_cast<std::uint16_t>(on ? bits | 1u << k : bits & ~(1u << k));
    }
};

// Ten references and a link. Slots are numbered 1 to 10 as `count` counts them; the
// arrays hold slot k at index k - 1. The identifier table fills them (SetRefWithOwner,
// Set); readers index them like arrays. What the listings read comes first.
struct RefBlock {
    RefBlock* next;                         // the next newer block; the newest's: the oldest
    std::uint8_t count;                     // next free slot, 1..11; 11: full
    RefFlags sameLevel;
    RefFlags recursive;
    RefModes mode;
    SourcePosition position[RefsPerBlock];
    RefOwners withOwner;
    IdentEntry* routine[RefsPerBlock];      // the routine the reference was made in, nil none
};
static_assert(std::is_trivially_destructible_v<RefBlock>);

// An entry's reference blocks form a ring in the order they were made: `refs` is the
// newest, where a new reference goes, and its `next` is the oldest, where a reader starts.
inline const RefBlock* FirstRefBlock(const IdentEntry& e) { return e.refs != nullptr ? e.refs->next : nullptr; }

// --- The 92-byte record image ---------------------------------------------------------

// A 4-byte slot that held a pointer in the original layout.
struct RecordSlot {
    std::uint8_t b[4];
};

struct IdentRecord {
    PStr<20> name;
    RecordSlot next;
    std::uint8_t identClass;
    RecordSlot reserved26;
    LeU16 declLine;
    LeU16 declSubLine;
    RecordSlot refs;
    std::uint8_t fileNumber;
    RecordSlot ownerUnit;
    RecordSlot enclosingRoutine;
    RecordSlot firstParam;
    RecordSlot nextInList;
    RecordSlot typeEntry;
    std::uint8_t typeInitial;
    std::uint8_t typeUnitNumber;
    std::uint8_t fieldsUnitNumber;
    RecordSlot fields;
    RecordSlot nextField;
    std::uint8_t level;
    std::uint8_t dataType;
    std::uint8_t refFilter;
    std::uint8_t active;
    std::uint8_t reserved74;
    std::uint8_t isExternal;
    std::uint8_t xrefEnabled;
    std::uint8_t isAbsolute;
    std::uint8_t reserved78;
    std::uint8_t isForward;
    std::uint8_t awaitingBody;
    std::uint8_t isFar;
    std::uint8_t isInterrupt;
    std::uint8_t isPublic;
    std::uint8_t isInline;
    std::uint8_t isPacked;
    std::uint8_t isFile;
    std::uint8_t isSet;
    std::uint8_t isPointer;
    std::uint8_t isFunctionType;
    std::uint8_t isArray;
    std::uint8_t isVirtual;
};

constexpr std::size_t IdentRecordSize = 92;
static_assert(sizeof(IdentRecord) == IdentRecordSize);
static_assert(alignof(IdentRecord) == 1);
static_assert(std::is_trivially_copyable_v<IdentRecord> && std::is_standard_layout_v<IdentRecord>);

#define KALDO_CHECK_OFFSET(field, off) static_assert(offsetof(IdentRecord, field) == (off), #field)
KALDO_CHECK_OFFSET(name, 0);
KALDO_CHECK_OFFSET(next, 21);
KALDO_CHECK_OFFSET(identClass, 25);
KALDO_CHECK_OFFSET(reserved26, 26);
KALDO_CHECK_OFFSET(declLine, 30);
KALDO_CHECK_OFFSET(declSubLine, 32);
KALDO_CHECK_OFFSET(refs, 34);
KALDO_CHECK_OFFSET(fileNumber, 38);
KALDO_CHECK_OFFSET(ownerUnit, 39);
KALDO_CHECK_OFFSET(enclosingRoutine, 43);
KALDO_CHECK_OFFSET(firstParam, 47);
KALDO_CHECK_OFFSET(nextInList, 51);
KALDO_CHECK_OFFSET(typeEntry, 55);
KALDO_CHECK_OFFSET(typeInitial, 59);
KALDO_CHECK_OFFSET(typeUnitNumber, 60);
KALDO_CHECK_OFFSET(fieldsUnitNumber, 61);
KALDO_CHECK_OFFSET(fields, 62);
KALDO_CHECK_OFFSET(nextField, 66);
KALDO_CHECK_OFFSET(level, 70);
KALDO_CHECK_OFFSET(dataType, 71);
KALDO_CHECK_OFFSET(refFilter, 72);
KALDO_CHECK_OFFSET(active, 73);
KALDO_CHECK_OFFSET(reserved74, 74);
KALDO_CHECK_OFFSET(isExternal, 75);
KALDO_CHECK_OFFSET(xrefEnabled, 76);
KALDO_CHECK_OFFSET(isAbsolute, 77);
KALDO_CHECK_OFFSET(reserved78, 78);
KALDO_CHECK_OFFSET(isForward, 79);
KALDO_CHECK_OFFSET(awaitingBody, 80);
KALDO_CHECK_OFFSET(isFar, 81);
KALDO_CHECK_OFFSET(isInterrupt, 82);
KALDO_CHECK_OFFSET(isPublic, 83);
KALDO_CHECK_OFFSET(isInline, 84);
KALDO_CHECK_OFFSET(isPacked, 85);
KALDO_CHECK_OFFSET(isFile, 86);
KALDO_CHECK_OFFSET(isSet, 87);
KALDO_CHECK_OFFSET(isPointer, 88);
KALDO_CHECK_OFFSET(isFunctionType, 89);
KALDO_CHECK_OFFSET(isArray, 90);
KALDO_CHECK_OFFSET(isVirtual, 91);
#undef KALDO_CHECK_OFFSET

// The record image of an entry: every value field copied, pointer slots zero.
IdentRecord ToRecord(const IdentEntry& entry);
// The value fields of a record image; every link is nil and the spelling is the name.
// Class and data type bytes are copied as stored (use the label functions to show them).
IdentEntry FromRecord(const IdentRecord& record);

}  // namespace kaldo
