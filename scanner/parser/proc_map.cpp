#include "scanner/parser/proc_map.h"

#include "scanner/lexer/include_files.h"
#include "scanner/lexer/token_scanner.h"
#include "scanner/parser/parser_hooks.h"
#include "scanner/symbols/ident_table.h"
#include "scanner/lexer/scan_idents.h"

namespace kaldo {

ProcMapNode* RoutineNodeMap::NodeOf(const IdentEntry* entry) const {
    const auto at = nodes_.find(entry);
    return at != nodes_.end() ? at->second : nullptr;
}

void RoutineNodeMap::Note(const IdentEntry* entry, ProcMapNode* node) {
    if (entry == nullptr) return;
    auto [at, first] = nodes_.try_emplace(entry, node);
    if (!first) at->second = nullptr;
}

void StampNode(Scan& scan, ProcMapNode* node) {
    node->page = ParserPageNumber(scan);
    node->fileNumber = scan.tok.InMainFile ? 0 : scan.incl.CurrentFileNumber;
}

void StartProcMap(Scan& scan) {
    ParserState& p = scan.parse;
    for (ProcMapNode*& n : p.ProcMap) n = nullptr;
    p.ProcMap[1] = scan.memory.New<ProcMapNode>();
}

ProcMapNode* LinkRoutineNode(Scan& scan, IdentEntry* entry) {
    ParserState& p = scan.parse;
    const int level = LevelIndex(p);
    if (p.ProcMap[1] == nullptr) StartProcMap(scan);
    CheckMemory(scan, sizeof(ProcMapNode));
    ProcMapNode* n = scan.memory.New<ProcMapNode>();
    n->entry = entry;
    StampNode(scan, n);
    ProcMapNode* parent = level >= 1 ? p.ProcMap[level - 1] : nullptr;
    n->parentNode = parent;
    // ProcMap[level] may still be a node under another parent, since MoveBodyNode does not empty
    // the level above; a parent without children therefore starts its own list.
    if (parent != nullptr && parent->firstChild != nullptr && p.ProcMap[level] != nullptr) {
        p.ProcMap[level]->nextSibling = n;
        n->prevSibling = p.ProcMap[level];
    } else if (parent != nullptr) {
        parent->firstChild = n;
    }
    p.ProcMap[level] = n;
    // Level 15 still fits: ProcMap has slots 0 to 16.
    p.ProcMap[level + 1] = nullptr;
    p.RoutineNodes.Note(entry, n);
    return n;
}

ProcMapNode* MoveBodyNode(Scan& scan, IdentEntry* entry) {
    ParserState& p = scan.parse;
    const int level = LevelIndex(p);
    ProcMapNode* last = p.ProcMap[level];
    if (last != nullptr && last->entry == entry) return last;  // the body follows its heading
    ProcMapNode* parent = level >= 1 ? p.ProcMap[level - 1] : nullptr;
    if (parent == nullptr) return nullptr;
    // Nodes are matched by entry, not by name: methods of different objects share names
    // (Init, Done), and each body must take its own node: the first of the parent's
    // children with that entry. An entry with one node finds it at once.
    ProcMapNode* n = nullptr;
    if (ProcMapNode* only = p.RoutineNodes.NodeOf(entry); only != nullptr && only->parentNode == parent) {
        n = only;
    } else {
        n = parent->firstChild;
        while (n != nullptr && n->entry != entry) n = n->nextSibling;
    }
    if (n == nullptr) return nullptr;
    // Unlinks n before its links are overwritten: moving A in A, B, C gives B, C, A.
    if (n != last && last != nullptr) {
        (n->prevSibling != nullptr ? n->prevSibling->nextSibling : parent->firstChild) = n->nextSibling;
        if (n->nextSibling != nullptr) n->nextSibling->prevSibling = n->prevSibling;
        n->nextSibling = last->nextSibling;  // nil: last is the newest node of the level
        n->prevSibling = last;
        last->nextSibling = n;
        p.ProcMap[level] = n;
    }
    return n;
}

}  // namespace kaldo
