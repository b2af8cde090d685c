// The 7.0 additions to the SYSTEM unit are seen only by a source of the later dialect: they
// are hidden when SYSTEM's XREF file has been read, and shown from the first construct
// that a 5.5 source cannot have (a later reserved word or directive, a CONST or open array
// parameter, a USES of Strings or WinDos). A 5.5 source thus lists as it did before them.
#pragma once

#include <array>
#include <string_view>

namespace kaldo {

struct Scan;

// The names SYSTEM.PAS declares as the 7.0 additions, in upper case.
inline constexpr std::array<std::string_view, 15> LaterSystemNames = {
    "PCHAR", "OPENSTRING", "TEST8086", "SELECTORINC", "SEG0040", "SEGA000", "SEGB000", "SEGB800",
    "BREAK", "CONTINUE",   "INCLUDE",  "EXCLUDE",     "HIGH",    "LOW",     "ASSIGNED",
};

// After SYSTEM's XREF file is read: hides the additions, unless the run scans in the later
// dialect from its start (the 7.0 standard units).
void HideLaterSystemNames(Scan& scan);
// A construct of the later dialect was read: the additions are visible from here on.
void NoteLaterDialect(Scan& scan);

}  // namespace kaldo
