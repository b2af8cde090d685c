// The listing header editor: a 75-column grid of up to five lines in which the user types
// free text and places the four self-filling fields (file name, page, date, time).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "driver/driver_state.h"
#include "params/param_block.h"

namespace kaldo {

constexpr int HeaderWidth = 75;
constexpr int HeaderLineSlots = 5;

// One self-filling field: the key that places or removes it, the letter its columns hold
// in the stored line, its width and the sample text shown in its place while editing.
struct HeaderFieldKind {
    int key;
    char letter;
    int width;
    std::string_view sample;
    constexpr int HighestStart() const { return HeaderWidth - width + 1; }
};

// In the order of the marks in the record: file, page, date, time.
constexpr std::array<HeaderFieldKind, 4> HeaderFieldKinds{{
    {6, 'F', 12, "Filename.Ext"},   // Ctrl-F
    {16, 'P', 3, "Pag"},            // Ctrl-P
    {4, 'D', 12, "MMM DD, YYYY"},   // Ctrl-D
    {20, 'T', 11, "TT:TT:TT MM"},   // Ctrl-T
}};

constexpr bool HeaderFieldKindsSound() {
    for (const HeaderFieldKind& f : HeaderFieldKinds)
        if (static_cast<int>(f.sample.size()) != f.width) return false;
    return HeaderFieldKinds[0].HighestStart() == 64 && HeaderFieldKinds[1].HighestStart() == 73 &&
           HeaderFieldKinds[2].HighestStart() == 64 && HeaderFieldKinds[3].HighestStart() == 65;
}
static_assert(HeaderFieldKindsSound());

// One header block of the record: its line count, its five lines and its four marks.
struct HeaderBlock {
    std::uint8_t& lineCount;
    HeaderLine* lines;                   // five
    std::array<HeaderMark*, 4> marks;    // in HeaderFieldKinds order
};

HeaderBlock HeaderBlockOf(ParamBlock& p, ListingHeader which);

}  // namespace kaldo
