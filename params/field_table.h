// Every named field of the ParamBlock by name, with where it lies in the record and
// which values it takes, and the "FIELD=VALUE" setter built on it (batch runs, tests).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "params/labels.h"
#include "params/param_block.h"

namespace kaldo {

enum class FieldKind : std::uint8_t {
    Text,    // counted text; maxValue is its capacity
    Enum,    // u8 of a value set; labels or numbers minValue..maxValue
    Number,  // u8 or little-endian i16 (by width), minValue..maxValue
    Colour,  // little-endian i16 colour number or name, minValue..maxValue
    Mark,    // header mark: column byte, line byte, written "COL,LINE"
};

struct FieldInfo {
    std::string_view name;
    std::uint16_t offset;  // from the start of the record
    std::uint16_t width;   // bytes in the record
    FieldKind kind;
    ValueSet valueSet;     // Enum and Colour only
    int minValue;
    int maxValue;
};

// All settable fields in record order. Reserved bytes and the navigation and position
// tables of the main form are not among them.
std::span<const FieldInfo> FieldTable();
// Case-insensitive lookup; nullptr when no field has that name.
const FieldInfo* FindField(std::string_view name);
std::vector<std::string_view> FieldNames();

// What a field accepts, as one line: "Continuous, Procedural, Off (or 0..2)", "1..3",
// "text of at most 40 characters", "COL,LINE with COL 0..75 and LINE 1..5".
std::string AllowedValues(const FieldInfo& f);

// Parses "FIELD=VALUE" and stores VALUE in the field. VALUE is the stored number or a
// label with its padding trimmed, case-insensitive; colours also take their names;
// text fields take the text after "=" as it stands; marks take "COL,LINE". Returns
// false with a one-line message in error, and leaves the record unchanged, for an
// unknown field or label, a value outside what the driver keeps, or a text longer
// than its capacity.
bool ApplySetting(ParamBlock& p, std::string_view fieldEqualsValue, std::string& error);

}  // namespace kaldo
