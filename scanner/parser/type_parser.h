// The type parser's own records: the slots of pointer types that wait for the type they
// name. The operations are declared with the other parser operations (parser.h).
#pragma once

namespace kaldo {

struct IdentEntry;

constexpr int PendingPointerSlots = 30;

// An entity declared as a pointer to a type not declared yet, and the placeholder entry
// made for that type's name. A slot is free when its entity is nil.
struct PendingPointer {
    IdentEntry* entity = nullptr;
    IdentEntry* placeholder = nullptr;
};

}  // namespace kaldo
