// The field listings under record and object variables in the most detailed
// cross-reference. Fields and methods have no entries of their own at the detail levels
// offered, so the listing reports only a field list that is missing.
#pragma once

#include <string_view>

namespace kaldo {

struct Scan;
struct IdentEntry;

// Under a variable of a record type: indent + "No record fields defined." when the type's
// fields are unknown; nothing otherwise.
void WriteRecordFields(Scan& scan, std::string_view indent, const IdentEntry* firstField);
// The same for an object type: "No object fields defined.".
void WriteObjectFields(Scan& scan, std::string_view indent, const IdentEntry* firstField);

}  // namespace kaldo
