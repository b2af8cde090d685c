// The type parser's own records: the slots of pointer types that wait for the type they
// name. The operations are declared with the other parser operations (parser.h).
#pragma once

#include "scanner/core/source_position.h"

namespace kaldo {

struct IdentEntry;

constexpr int PendingPointerSlots = 30;

// An entity declared as a pointer to a type not declared yet, and the placeholder entry
// made for that type's name. A slot is free when its entity is nil.
struct PendingPointer {
    IdentEntry* entity = nullptr;
    IdentEntry* placeholder = nullptr;
};

// An entity of a TYPE section declared as a pointer to a type that an outer scope or a unit
// declares: when the same section declares a type of that name later, the pointer names
// that one. `at` is where the name stood (line 0: the entity took the pointer type over).
struct OuterPointer {
    IdentEntry* entity = nullptr;
    IdentEntry* outer = nullptr;
    SourcePosition at{};
};

}  // namespace kaldo
