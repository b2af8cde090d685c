// The identifiers every scan knows before it reads the source: the conditional symbols,
// the compiler switches with their default states and the standard identifiers.
#pragma once

namespace kaldo {

struct IdentStore;

// Empties the identifier table and enters every predefined entry at level 0 (per-file
// set-up). Keeps the SELF entry as the table's SelfEntry.
void EnterPredefined(IdentStore& store);

}  // namespace kaldo
