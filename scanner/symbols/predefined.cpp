/*
 * Fills an emptied identifier table with the names known before any source is read.
 * EnterPredefined walks three compile-time tables in turn; Enter declares each name, and the loop
 * then sets the class and state of the entry it gets back. One DeclContext serves all three loops,
 * so its position has to change between the symbols and the standard identifiers.
 */
#include "scanner/symbols/predefined.h"
#include "scanner/symbols/scan_table.h"

#include <array>
#include <string_view>

#include "scanner/symbols/ident_table.h"

namespace kaldo {

namespace {

// A symbol that is off still gets an entry, only with a false active flag: "^B" is in the table
// from the start, but inactive.
struct SymbolDef {
    std::string_view name;
    bool on;
};

// Conditional symbols, defined or not. Every processor this runs on has a coprocessor.
constexpr std::array<SymbolDef, 4> ConditionalSymbols = {{
    {"\\CPU86", true},
    {"\\CPU87", true},
    {"\\MSDOS", true},
    {"\\VER55", true},
}};

// Compiler switches with their default states.
constexpr std::array<SymbolDef, 12> SwitchSymbols = {{
    {"^B", false},
    {"^D", true},
    {"^E", true},
    {"^F", false},
    {"^I", true},
    {"^L", true},
    {"^N", false},
    {"^O", false},
    {"^R", false},
    {"^S", true},
    {"^T", false},
    {"^V", true},
}};

// Separate bits, each tested alone in EnterPredefined. MEM has flags 4: 4 & 1 and 4 & 2 give 0 and
// 4 & 4 does not, so only isArray is set.
enum Flags : unsigned { None = 0, Pointer = 1, File = 2, Array = 4 };

struct StandardDef {
    std::string_view name;
    IdentClass identClass;
    DataType dataType;
    unsigned flags;
};

constexpr std::array<StandardDef, 23> StandardIdents = {{
    {"BOOLEAN", IdentClass::Type, DataType::Boolean, None},
    {"BYTE", IdentClass::Type, DataType::Byte, None},
    {"CHAR", IdentClass::Type, DataType::Char, None},
    {"COMP", IdentClass::Type, DataType::Comp, None},
    {"DOUBLE", IdentClass::Type, DataType::Double, None},
    {"EXTENDED", IdentClass::Type, DataType::Extnded, None},
    {"FALSE", IdentClass::ScalVal, DataType::Boolean, None},
    {"INTEGER", IdentClass::Type, DataType::Integer, None},
    {"LONGINT", IdentClass::Type, DataType::LngInt, None},
    {"MEM", IdentClass::Var, DataType::Byte, Array},
    {"MEMW", IdentClass::Var, DataType::Integer, Array},
    {"NIL", IdentClass::Constnt, DataType::Undefnd, Pointer},
    {"POINTER", IdentClass::Type, DataType::Pointer, None},
    {"PORT", IdentClass::Var, DataType::Byte, Array},
    {"PORTW", IdentClass::Var, DataType::Integer, Array},
    {"REAL", IdentClass::Type, DataType::Real, None},
    {"SELF", IdentClass::Var, DataType::Object, None},
    {"SHORTINT", IdentClass::Type, DataType::ShtInt, None},
    {"SINGLE", IdentClass::Type, DataType::Single, None},
    {"STRING", IdentClass::Type, DataType::String, None},
    {"TEXT", IdentClass::Type, DataType::String, File},
    {"TRUE", IdentClass::ScalVal, DataType::Boolean, None},
    {"WORD", IdentClass::Type, DataType::Word, None},
}};

// Each list is entered in name order, so that its names go straight to their places in
// the chains and never wait to be put in order.
template <typename List>
constexpr bool InNameOrder(const List& list) {
    // Compares neighbours, so a list of none or one passes. The less-than is strict, so a repeated
    // name fails just as one out of order does: MEM then MEMW passes, MEM then MEM does not.
    for (std::size_t i = 1; i < list.size(); ++i)
        if (!(list[i - 1].name < list[i].name)) return false;
    return true;
}
static_assert(InNameOrder(ConditionalSymbols) && InNameOrder(SwitchSymbols) && InNameOrder(StandardIdents));

IdentEntry* Enter(IdentStore& store, DeclContext& c, std::string_view name) {
    IdentKeyText key{};
    key.assign(name);
    c.written = name;
    IdentEntry* e = nullptr;
    DeclareIdent(store, key, KeyBucket(key, true), c, e, true);
    // Switch and conditional symbols are cross-referenced as the options allow; the
    // standard identifiers never are (their declaration line is 0).
    e->xrefEnabled = true;
    return e;
}

}  // namespace

void EnterPredefined(IdentStore& store) {
    ClearIdentTable(store.ids);
    // With both free lists emptied, nothing released before this call can be taken from them for
    // the entries made below.
    store.ids.freeEntries = nullptr;
    store.ids.freeBlocks = nullptr;
    DeclContext c;  // level 0, no unit, no routine
    c.position = {1, 0};

    for (const auto& s : ConditionalSymbols) {
        IdentEntry* e = Enter(store, c, s.name);
        e->identClass = IdentClass::CondSym;
        e->active = s.on;
    }
    for (const auto& s : SwitchSymbols) {
        IdentEntry* e = Enter(store, c, s.name);
        e->identClass = IdentClass::CondSym;
        e->active = s.on;
    }

    // Must stand between the symbol loops and this one: the context is shared, and without the
    // change the standard identifiers would be entered with the symbols' line.
    c.position.line = 0;
    for (const auto& d : StandardIdents) {
        IdentEntry* e = Enter(store, c, d.name);
        e->identClass = d.identClass;
        e->dataType = d.dataType;
        e->isPointer = (d.flags & Pointer) != 0;
        e->isFile = (d.flags & File) != 0;
        e->isArray = (d.flags & Array) != 0;
        if (d.name == "SELF") store.ids.SelfEntry = e;
    }
}

}  // namespace kaldo
