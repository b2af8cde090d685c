// The identifiers every scan knows before it reads the source: the conditional symbols,
// the compiler switches with their default states and the standard identifiers.
#pragma once

namespace kaldo {

struct Scan;

// Empties the identifier table and enters every predefined entry at level 0 (per-file
// set-up). Keeps the SELF entry as scan.ids.SelfEntry.
void EnterPredefined(Scan& scan);

}  // namespace kaldo
