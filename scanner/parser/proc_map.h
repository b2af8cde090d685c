// The procedure map: one node per program, unit or routine, linked as a tree in the order
// of the routine bodies. ProcMap[L] is the node of the routine last declared at level L;
// ProcMap[1] is the root.
#pragma once

#include "scanner/core/scan.h"
#include "scanner/parser/parser_state.h"

namespace kaldo {

// Allocates the cleared root node as ProcMap[1] (scan start); the levels above are empty.
void StartProcMap(Scan& scan);

// A new node for routine `entry`, linked at LexicalLevel under ProcMap[LexicalLevel - 1]:
// behind the last routine of that level, or as its parent's first child. It becomes
// ProcMap[LexicalLevel]; ProcMap[LexicalLevel + 1] is emptied. Checks memory (error 7).
ProcMapNode* LinkRoutineNode(Scan& scan, IdentEntry* entry);

// The node of `entry` for the body of an earlier declaration at LexicalLevel: moved behind
// ProcMap[LexicalLevel] among its siblings (so the map lists bodies in their order) and made
// ProcMap[LexicalLevel]. Nil when the parent holds no node of `entry`.
ProcMapNode* MoveBodyNode(Scan& scan, IdentEntry* entry);

// Page and include-file number of the place the parser has reached.
void StampNode(Scan& scan, ProcMapNode* node);

}  // namespace kaldo
