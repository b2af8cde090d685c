// The part of the parser's state that the token scanner reads and writes: the scope levels
// (for the listing's level columns and the active-routine comment), how the identifiers
// now read are used (switched by directives), and the automatic comments after END.
// The parser's state record holds it as its first part.
#pragma once

#include <cstdint>

#include "params/pstr.h"
#include "scanner/symbols/ident_entry.h"

namespace kaldo {

constexpr int MaxLexicalLevel = 15;
constexpr int AutoCommentSlots = 26;  // AutoCommentText[0..25]

struct ParserScope {
    std::int16_t LexicalLevel = 1;
    IdentEntry* ScopeOwner[MaxLexicalLevel + 1] = {};
    RefMode refMode = RefMode::Use;  // how the identifiers now read are used
    std::int16_t BlockLevel = 0;     // statement nesting
    // --- automatic comments after END
    PStr<20> AutoCommentText[AutoCommentSlots] = {};
    std::int16_t AutoCommentDepth = 0;
    bool AutoCommentRequest = false;
};

// The current lexical level as an index into the level tables (0..15 whatever the
// parser holds).
constexpr int LevelIndex(const ParserScope& p) {
    return p.LexicalLevel < 0 ? 0 : p.LexicalLevel > MaxLexicalLevel ? MaxLexicalLevel : p.LexicalLevel;
}

}  // namespace kaldo
