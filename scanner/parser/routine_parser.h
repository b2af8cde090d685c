// Routine declarations and scopes: headings with their parameter lists, the directives
// FORWARD, EXTERNAL, INLINE and INTERRUPT, bodies (also of routines declared earlier),
// and the closing of a routine's scope. The operations are declared in parser.h.
#pragma once

#include "scanner/core/scan.h"
#include "scanner/symbols/ident_entry.h"

namespace kaldo {

// Methods: procedures, functions, constructors and destructors of an object type.
constexpr bool IsMethodClass(IdentClass c) { return c >= IdentClass::Cnstrct && c <= IdentClass::MthdFnc; }

// Entries that stay in memory when their scope releases them: the procedure map and the
// references' routine slots still name them.
constexpr bool KeptOnRelease(IdentClass c) {
    return c == IdentClass::Procedr || c == IdentClass::Functn || c == IdentClass::Unit ||
           c == IdentClass::Program || IsMethodClass(c);
}

}  // namespace kaldo
