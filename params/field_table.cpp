/*
 * Describes the settable fields of the parameter record by name, byte position and limits, and
 * sets one of them from a "FIELD=VALUE" text. The table is built at compile time from the layout
 * of ParamBlock itself, and static_asserts stop the build when the two drift apart. ApplySetting
 * cuts the text at the equals sign, finds the table entry and passes the value to the Apply
 * function for its kind. That function checks the whole value before it writes bytes through
 * RecordBytes, so a refusal leaves the record as it was. Refusals for a known field end with the
 * text of AllowedValues.
 */
#include "params/field_table.h"

#include <array>
#include <charconv>
#include <cstddef>

namespace kaldo {

namespace {

// 76 bytes: the length byte and 75 characters. The five header lines lie this far apart.
constexpr std::uint16_t HeaderLineStride = sizeof(HeaderLine);

// The width counts the length byte, so the capacity is one less: a 41-byte field takes 40
// characters. ValueSet::OnOff only fills the slot, since valueSet has no meaning for this kind.
constexpr FieldInfo Text(std::string_view name, std::size_t offset, std::size_t width) {
    return {name, static_cast<std::uint16_t>(offset), static_cast<std::uint16_t>(width), FieldKind::Text,
            ValueSet::OnOff, 0, static_cast<int>(width - 1)};
}
constexpr FieldInfo Enum(std::string_view name, std::size_t offset, ValueSet set, int maxValue) {
    return {name, static_cast<std::uint16_t>(offset), 1, FieldKind::Enum, set, 0, maxValue};
}
// The width decides how StoreNumber writes the value, as one byte or as a little-endian pair.
constexpr FieldInfo Number(std::string_view name, std::size_t offset, std::size_t width, int lo, int hi) {
    return {name, static_cast<std::uint16_t>(offset), static_cast<std::uint16_t>(width), FieldKind::Number,
            ValueSet::OnOff, lo, hi};
}
constexpr FieldInfo Colour(std::string_view name, std::size_t offset, int hi) {
    return {name, static_cast<std::uint16_t>(offset), 2, FieldKind::Colour, ValueSet::Colour, 0, hi};
}
// The 75 is the column limit. ApplyMark tests column and line against its own constants and does
// not read minValue or maxValue.
constexpr FieldInfo Mark(std::string_view name, std::size_t offset) {
    return {name, static_cast<std::uint16_t>(offset), 2, FieldKind::Mark, ValueSet::OnOff, 0, 75};
}

constexpr int OnOffMax = 1;
constexpr int YesNoOptMax = 2;  // "File" has a label but is never a setting
constexpr int Foreground = 15;
// Background and border fields stop at 7, so they take Black to LGray; the foregrounds take all
// sixteen colours.
constexpr int Background = 7;

// These macros take the name, offset and size from one identifier, so renaming or moving a member
// carries over to its table entry. The spelling of the member is also the name users type.
#define KALDO_AT(f) offsetof(ParamBlock, f)
#define KALDO_TEXT(f) Text(#f, KALDO_AT(f), sizeof(ParamBlock::f))
#define KALDO_ENUM(f, set, hi) Enum(#f, KALDO_AT(f), ValueSet::set, hi)
#define KALDO_U8(f, lo, hi) Number(#f, KALDO_AT(f), 1, lo, hi)
#define KALDO_COLOUR(f, hi) Colour(#f, KALDO_AT(f), hi)
#define KALDO_MARK(f) Mark(#f, KALDO_AT(f))
// Here n counts from 1 and becomes part of the name: "sourceHeaderLines.2" lies at 786 + 76 = 862.
#define KALDO_LINE(f, n) Text(#f "." #n, KALDO_AT(f) + HeaderLineStride * ((n)-1), HeaderLineStride)

// Entries must stay in the order of the record's members, because the check below walks them by
// rising offset. A new member needs an entry here or a place in the reserved sum below.
constexpr std::array Fields{
    KALDO_TEXT(activeDirectory),
    KALDO_TEXT(inputFile),
    KALDO_TEXT(includeFile),
    KALDO_TEXT(outputFile),
    KALDO_TEXT(recordKey),
    KALDO_ENUM(sourceListing, SourceListing, 2),
    KALDO_ENUM(codeFormatting, OnOff, OnOffMax),
    KALDO_ENUM(reserveWordCase, Case, 3),
    KALDO_ENUM(reservedWordEmbolding, Embold, 3),
    KALDO_ENUM(identifierCase, Case, 3),
    KALDO_ENUM(lineNumbers, LineNumbers, 3),
    KALDO_ENUM(lexicalLevels, OnOff, OnOffMax),
    KALDO_ENUM(blockLevels, OnOff, OnOffMax),
    KALDO_ENUM(blockDiagramming, BlockDiagram, 2),
    KALDO_ENUM(autoCommenting, OnOff, OnOffMax),
    KALDO_ENUM(activeProcedures, OnOff, OnOffMax),
    KALDO_U8(activeColumn, 20, 126),
    KALDO_ENUM(headerMarkers, OnOff, OnOffMax),
    KALDO_ENUM(sourceHeader, OnOff, OnOffMax),
    KALDO_ENUM(sourcePaging, OnOff, OnOffMax),
    KALDO_ENUM(sourceIncludeFiles, YesNoOpt, YesNoOptMax),
    KALDO_ENUM(crossReference, CrossRef, 2),
    KALDO_U8(detailLevel, 1, 3),
    KALDO_ENUM(labelScope, Scope, 5),
    KALDO_ENUM(constantScope, Scope, 5),
    KALDO_ENUM(typeScope, Scope, 5),
    KALDO_ENUM(variableScope, Scope, 5),
    KALDO_ENUM(procScope, Scope, 5),
    KALDO_ENUM(labelRefs, RefFilter, 2),
    KALDO_ENUM(constantRefs, RefFilter, 2),
    KALDO_ENUM(typeRefs, RefFilter, 2),
    KALDO_ENUM(variableRefs, RefFilter, 2),
    KALDO_ENUM(procRefs, RefFilter, 2),
    KALDO_ENUM(createXrefFile, YesNoOpt, YesNoOptMax),
    KALDO_ENUM(readXrefFile, YesNoOpt, YesNoOptMax),
    KALDO_ENUM(scanConditionals, OnOff, OnOffMax),
    KALDO_ENUM(procTableList, OnOff, OnOffMax),
    KALDO_ENUM(codeAnalysis, OnOff, OnOffMax),
    KALDO_ENUM(xrefHeader, OnOff, OnOffMax),
    KALDO_ENUM(xrefPaging, OnOff, OnOffMax),
    KALDO_ENUM(xrefIncludeFiles, YesNoOpt, YesNoOptMax),
    KALDO_ENUM(undeclaredIdents, OnOff, OnOffMax),
    KALDO_TEXT(printerStartSequence),
    KALDO_TEXT(printerEndSequence),
    KALDO_ENUM(printerPort, PrinterPort, 4),
    KALDO_ENUM(printSpooler, OnOff, OnOffMax),
    KALDO_TEXT(dosPath),
    KALDO_TEXT(sourceInputExt),
    KALDO_TEXT(sourceOutputExt),
    KALDO_TEXT(unitXrefExt),
    KALDO_TEXT(includeXrefExt),
    KALDO_COLOUR(mainForeground, Foreground),
    KALDO_COLOUR(mainBackground, Background),
    KALDO_COLOUR(borderColour, Background),
    KALDO_COLOUR(frameForeground, Foreground),
    KALDO_COLOUR(frameBackground, Background),
    KALDO_COLOUR(titleForeground, Foreground),
    KALDO_COLOUR(titleBackground, Background),
    KALDO_COLOUR(textForeground, Foreground),
    KALDO_COLOUR(textBackground, Background),
    KALDO_ENUM(cgaSnow, CgaSnow, 1),
    KALDO_U8(topMargin, 0, 9),
    KALDO_U8(bottomMargin, 0, 9),
    KALDO_U8(leftMargin, 0, 20),
    KALDO_U8(sourceHeaderLineCount, 0, 5),
    KALDO_LINE(sourceHeaderLines, 1),
    KALDO_LINE(sourceHeaderLines, 2),
    KALDO_LINE(sourceHeaderLines, 3),
    KALDO_LINE(sourceHeaderLines, 4),
    KALDO_LINE(sourceHeaderLines, 5),
    KALDO_MARK(sourceHeaderFileMark),
    KALDO_MARK(sourceHeaderPageMark),
    KALDO_MARK(sourceHeaderDateMark),
    KALDO_MARK(sourceHeaderTimeMark),
    KALDO_U8(xrefHeaderLineCount, 0, 5),
    KALDO_LINE(xrefHeaderLines, 1),
    KALDO_LINE(xrefHeaderLines, 2),
    KALDO_LINE(xrefHeaderLines, 3),
    KALDO_LINE(xrefHeaderLines, 4),
    KALDO_LINE(xrefHeaderLines, 5),
    KALDO_MARK(xrefHeaderFileMark),
    KALDO_MARK(xrefHeaderPageMark),
    KALDO_MARK(xrefHeaderDateMark),
    KALDO_MARK(xrefHeaderTimeMark),
    KALDO_U8(linesPerPage, 10, 255),
    Number("printerColumnWidth", KALDO_AT(printerColumnWidth), sizeof(LeI16), 50, 248),
};

#undef KALDO_AT
#undef KALDO_TEXT
#undef KALDO_ENUM
#undef KALDO_U8
#undef KALDO_COLOUR
#undef KALDO_MARK
#undef KALDO_LINE

// The table covers the record in order, without overlaps, leaving out exactly the
// reserved bytes and the six navigation and position tables.
constexpr bool CoversRecordInOrder() {
    // The first byte after the previous field; the next field may start there or later, never
    // before.
    std::size_t end = 0;
    // Gaps pass the order test, so the bytes are also summed and the total is compared at the end.
    std::size_t covered = 0;
    for (const FieldInfo& f : Fields) {
        if (f.offset < end || f.width == 0) return false;
        end = std::size_t{f.offset} + f.width;
        covered += f.width;
        // Each number an Enum field accepts must have a label. A maximum below the label count
        // passes, as with YesNoOpt, where 2 is allowed out of four labels.
        if (f.kind == FieldKind::Enum && static_cast<std::size_t>(f.maxValue) >= Labels(f.valueSet).size())
            return false;
    }
    // 41 + 1 + 5 + 5 = 52 bytes; the 1 is the single byte reserved247.
    constexpr std::size_t reserved = sizeof(ParamBlock::reserved0) + 1 + sizeof(ParamBlock::reserved753) +
                                     sizeof(ParamBlock::reserved777);
    // The fields must add up to 1566 - 52 - 360 = 1154 bytes and the last one must end at the end
    // of the record.
    return end == ParamBlockSize && covered == ParamBlockSize - reserved - 6 * FieldCount;
}
static_assert(Fields.size() == 86);
static_assert(CoversRecordInOrder());

// Folds only the letters A to Z, independent of the locale, which is enough for the field names
// and labels.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualNoCase(std::string_view a, std::string_view b) {
    // Equal lengths are required first, so one index is valid for both texts below.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

// Returns a view into the same characters, so the caller's text must outlive it. A text of blanks
// and tabs alone comes back empty.
std::string_view Trim(std::string_view v) {
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.remove_suffix(1);
    return v;
}

// A number too big to hold is kept apart from text that is no number, because only the latter may
// still be a label.
enum class Parsed { Ok, NotANumber, OutOfRange };

// A decimal number, optionally signed, filling the whole text.
Parsed ParseNumber(std::string_view v, long long& out) {
    // std::from_chars takes a leading minus but no plus, so the plus is removed first.
    if (!v.empty() && v.front() == '+') v.remove_prefix(1);
    if (v.empty()) return Parsed::NotANumber;
    auto [ptr, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
    // Tested before the overflow result, so a long run of digits followed by a letter counts as
    // text, not as a number out of range.
    if (ptr != v.data() + v.size()) return Parsed::NotANumber;
    if (ec == std::errc::result_out_of_range) return Parsed::OutOfRange;
    if (ec != std::errc{}) return Parsed::NotANumber;
    return Parsed::Ok;
}

std::string Range(int lo, int hi) { return std::to_string(lo) + ".." + std::to_string(hi); }

std::string Quoted(std::string_view v) { return "\"" + std::string(v) + "\""; }

// Gives for example "detailLevel: 7 is out of range; allowed: 1..3".
std::string Failure(const FieldInfo& f, std::string_view what) {
    return std::string(f.name) + ": " + std::string(what) + "; allowed: " + AllowedValues(f);
}

// Does no range check, so callers must have compared the value with the field's limits.
void StoreNumber(ParamBlock& p, const FieldInfo& f, int value) {
    std::uint8_t* at = RecordBytes(p) + f.offset;
    if (f.width == 1) {
        at[0] = static_cast<std::uint8_t>(value);
    } else {
        // The low byte goes first whatever the byte order of the host: 248 is stored as F8, then
        // 00.
        auto u = static_cast<std::uint16_t>(static_cast<std::int16_t>(value));
        at[0] = static_cast<std::uint8_t>(u & 0xFF);
        at[1] = static_cast<std::uint8_t>(u >> 8);
    }
}

// Numbers and labels of an Enum or Colour field.
bool ApplyChoice(ParamBlock& p, const FieldInfo& f, std::string_view value, std::string& error) {
    long long n = 0;
    switch (ParseNumber(value, n)) {
        case Parsed::Ok:
            // The comparison is made on the long long, before narrowing, so a huge number cannot
            // wrap round into the range.
            if (n < f.minValue || n > f.maxValue) {
                error = Failure(f, std::to_string(n) + " is out of range");
                return false;
            }
            StoreNumber(p, f, static_cast<int>(n));
            return true;
        case Parsed::OutOfRange:
            error = Failure(f, std::string(value) + " is out of range");
            return false;
        case Parsed::NotANumber:
            break;
    }
    // Only values within the limits are tried, so "File" is refused for a YesNoOpt field although
    // it has a label. Labels carry padding for the screen and are trimmed here: "off" matches "
    // Off    " and stores 2 for sourceListing.
    for (int v = f.minValue; v <= f.maxValue; ++v) {
        if (EqualNoCase(Trim(LabelOf(f.valueSet, static_cast<unsigned>(v))), value)) {
            StoreNumber(p, f, v);
            return true;
        }
    }
    error = Failure(f, "unknown value " + Quoted(value));
    return false;
}

// Unlike ApplyChoice this has no labels to fall back on, so an empty value or a word is refused as
// not a number.
bool ApplyNumber(ParamBlock& p, const FieldInfo& f, std::string_view value, std::string& error) {
    long long n = 0;
    switch (ParseNumber(value, n)) {
        case Parsed::Ok:
            if (n >= f.minValue && n <= f.maxValue) {
                StoreNumber(p, f, static_cast<int>(n));
                return true;
            }
            error = Failure(f, std::to_string(n) + " is out of range");
            return false;
        case Parsed::OutOfRange:
            error = Failure(f, std::string(value) + " is out of range");
            return false;
        case Parsed::NotANumber:
            break;
    }
    error = Failure(f, Quoted(value) + " is not a number");
    return false;
}

bool ApplyMark(ParamBlock& p, const FieldInfo& f, std::string_view value, std::string& error) {
    // The cut is at the first comma. A second one ends up in the line part, which then fails to
    // parse.
    std::size_t comma = value.find(',');
    long long column = 0;
    long long line = 0;
    // The test for a missing comma comes first, so the positions taken from it are used only when
    // there is one.
    if (comma == std::string_view::npos || ParseNumber(Trim(value.substr(0, comma)), column) != Parsed::Ok ||
        ParseNumber(Trim(value.substr(comma + 1)), line) != Parsed::Ok) {
        error = Failure(f, Quoted(value) + " is not COL,LINE");
        return false;
    }
    bool placed = column >= 1 && column <= 75 && line >= 1 && line <= 5;
    // Column 0 means the header does not show this item; the line may then be 0 to 5 and is stored
    // as given. So "0,0" and "10,2" are accepted, but "10,0" is not.
    bool absent = column == 0 && line >= 0 && line <= 5;
    if (!placed && !absent) {
        error = Failure(f, Quoted(value) + " is out of range");
        return false;
    }
    // Both numbers have passed by now, so the two bytes change together or not at all.
    std::uint8_t* at = RecordBytes(p) + f.offset;
    at[0] = static_cast<std::uint8_t>(column);
    at[1] = static_cast<std::uint8_t>(line);
    return true;
}

bool ApplyText(ParamBlock& p, const FieldInfo& f, std::string_view value, std::string& error) {
    // Text that is too long is refused, not cut. An empty value is accepted and stores length 0.
    if (value.size() > static_cast<std::size_t>(f.maxValue)) {
        error = Failure(f, "text of " + std::to_string(value.size()) + " characters is too long");
        return false;
    }
    std::uint8_t* at = RecordBytes(p) + f.offset;
    // The length byte comes first, then the characters: "PAS" is stored as 03 50 41 53. Bytes
    // after the new text keep their former content, and the length tells readers where to stop.
    at[0] = static_cast<std::uint8_t>(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) at[1 + i] = static_cast<std::uint8_t>(value[i]);
    return true;
}

}  // namespace

// The span refers to a constant with static lifetime, so it and pointers to its entries stay valid
// for the whole run.
std::span<const FieldInfo> FieldTable() { return Fields; }

// A header line is found by its full name with the number, such as "xrefHeaderLines.3".
const FieldInfo* FindField(std::string_view name) {
    for (const FieldInfo& f : Fields)
        if (EqualNoCase(f.name, name)) return &f;
    return nullptr;
}

// The views point at string literals, so they outlive the returned vector. The order is that of
// the record.
std::vector<std::string_view> FieldNames() {
    std::vector<std::string_view> names;
    names.reserve(Fields.size());
    for (const FieldInfo& f : Fields) names.push_back(f.name);
    return names;
}

std::string AllowedValues(const FieldInfo& f) {
    switch (f.kind) {
        case FieldKind::Text:
            return "text of at most " + std::to_string(f.maxValue) + " characters";
        case FieldKind::Number:
            return Range(f.minValue, f.maxValue);
        case FieldKind::Mark:
            // Fixed text, because one pair of limits cannot describe two numbers. It must be
            // changed together with the bounds in ApplyMark.
            return "COL,LINE with COL 1..75 and LINE 1..5, or COL 0 for no such field";
        case FieldKind::Enum:
        case FieldKind::Colour: {
            std::string s;
            // Walks the same range as ApplyChoice, so it lists just the labels that are accepted:
            // a YesNoOpt field gives "Yes, No, Opt (or 0..2)".
            for (int v = f.minValue; v <= f.maxValue; ++v) {
                if (!s.empty()) s += ", ";
                s += Trim(LabelOf(f.valueSet, static_cast<unsigned>(v)));
            }
            return s + " (or " + Range(f.minValue, f.maxValue) + ")";
        }
    }
    return {};
}

bool ApplySetting(ParamBlock& p, std::string_view fieldEqualsValue, std::string& error) {
    // Only the first equals sign separates, so a text value may contain more of them.
    std::size_t eq = fieldEqualsValue.find('=');
    if (eq == std::string_view::npos) {
        error = "expected FIELD=VALUE, got " + Quoted(fieldEqualsValue);
        return false;
    }
    std::string_view name = Trim(fieldEqualsValue.substr(0, eq));
    // Not trimmed yet, because blanks at either end belong to the value of a text field. The other
    // kinds are trimmed as they are dispatched below.
    std::string_view value = fieldEqualsValue.substr(eq + 1);
    const FieldInfo* f = FindField(name);
    if (f == nullptr) {
        error = "unknown field " + Quoted(name);
        return false;
    }
    switch (f->kind) {
        case FieldKind::Text: return ApplyText(p, *f, value, error);
        case FieldKind::Enum:
        case FieldKind::Colour: return ApplyChoice(p, *f, Trim(value), error);
        case FieldKind::Number: return ApplyNumber(p, *f, Trim(value), error);
        case FieldKind::Mark: return ApplyMark(p, *f, Trim(value), error);
    }
    return false;
}

}  // namespace kaldo
