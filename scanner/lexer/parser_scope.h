// The part of the parser's state that the token scanner reads and writes: the scope levels
// (for the listing's level columns and the active-routine comment) with the routines and
// declaration flags the identifier table is told of, how the identifiers now read are
// used (switched by directives), and the automatic comments after END.
// The parser's state record holds it as its first part.
#pragma once

#include <cstdint>

#include "params/pstr.h"
#include "scanner/symbols/ident_entry.h"

namespace kaldo {

constexpr int MaxLexicalLevel = 15;
constexpr int AutoCommentSlots = 26;  // AutoCommentText[0..25]

// One node of the procedure map: a program, unit or routine, in the order of the bodies.
struct ProcMapNode {
    IdentEntry* entry;               // nil for the root of a source without heading
    std::uint8_t fileNumber;
    std::uint16_t page;
    ProcMapNode* nextSibling;
    ProcMapNode* firstChild;
    // Kept beside the map so a routine's body finds and moves its node without a walk.
    ProcMapNode* prevSibling;
    ProcMapNode* parentNode;
};


struct ParserScope {
    std::int16_t LexicalLevel = 1;
    IdentEntry* ScopeOwner[MaxLexicalLevel + 1] = {};
    IdentEntry* CurrentUnit = nullptr;  // the same entry as ScopeOwner[1]
    ProcMapNode* ProcMap[MaxLexicalLevel + 2] = {};  // the map node of each open level
    // --- what the identifier table is told of a declaration's place
    bool InInterface = false;
    bool InUsesList = false;
    bool NoDupCheck = false;
    bool InFieldList = false;
    RefMode refMode = RefMode::Use;  // how the identifiers now read are used
    std::int16_t BlockLevel = 0;     // statement nesting
    // --- automatic comments after END
    PStr<20> AutoCommentText[AutoCommentSlots] = {};
    std::int16_t AutoCommentDepth = 0;
    bool AutoCommentRequest = false;
    // --- the 6.0/7.0 words: where the token scanner takes them as reserved words
    bool AsmBodyDue = false;            // an ASSEMBLER directive was read: the body is an ASM block
    bool DirectivesDue = false;         // after a routine heading's ";": FAR, NEAR, EXPORT, ASSEMBLER
    std::int16_t ObjectComponents = 0;  // object component lists open: PRIVATE, PUBLIC
    // --- the later dialect: seen once a construct of it is read (a later reserved word is
    // one); until then SYSTEM's later additions are hidden
    bool LaterDialectSeen = false;
    IdentEntry* LaterSystemEntries[16] = {};
};

// The current lexical level as an index into the level tables (0..15 whatever the
// parser holds).
constexpr int LevelIndex(const ParserScope& p) {
    return p.LexicalLevel < 0 ? 0 : p.LexicalLevel > MaxLexicalLevel ? MaxLexicalLevel : p.LexicalLevel;
}

}  // namespace kaldo
