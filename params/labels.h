// The on-screen label of every value of every option set, padded to the set's fixed
// width. A stored value outside its set (a damaged or foreign record) never indexes
// past a table: it reads as a placeholder of the set's width made of '?' characters.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "params/param_block.h"

namespace kaldo {

// One entry per value set, so generic code (the field table) can reach the labels.
enum class ValueSet : std::uint8_t {
    // A new set needs an entry here, a label table, a placeholder of the same width, and a case in
    // both Labels and Placeholder.
    OnOff,
    YesNoOpt,
    SourceListing,
    Case,
    Embold,
    LineNumbers,
    BlockDiagram,
    CrossRef,
    Scope,
    RefFilter,
    PrinterPort,
    CgaSnow,
    // Has no enumeration of its own: colours are stored as plain 16-bit numbers, and ColourLabel
    // takes an int.
    Colour,
};

// The position in each table is the stored value, so reordering labels changes what existing
// records mean. The blanks are padding and count towards the width, so code that compares a label
// with typed text has to trim it.
inline constexpr std::array<std::string_view, 2> OnOffLabels{"On ", "Off"};
// Holds a label for File as well, so a record containing 3 is still readable, though the field
// table accepts only 0 to 2.
inline constexpr std::array<std::string_view, 4> YesNoOptLabels{"Yes ", "No  ", "Opt ", "File"};
inline constexpr std::array<std::string_view, 3> SourceListingLabels{"Continuous", "Procedural", "   Off    "};
inline constexpr std::array<std::string_view, 4> CaseLabels{"Upper", "Lower", "Forml", "As Is"};
inline constexpr std::array<std::string_view, 4> EmboldLabels{"DStrike", " Uline ", "Dbl&ULn", "  Off  "};
inline constexpr std::array<std::string_view, 4> LineNumberLabels{" Extended ", " Relative ", "Procedural",
                                                                  "   Off    "};
inline constexpr std::array<std::string_view, 3> BlockDiagramLabels{" ASCII ", "Graphic", "  Off  "};
inline constexpr std::array<std::string_view, 3> CrossRefLabels{"Comprehensive", "  Procedural ", "     Off     "};
// All comes first here with value 0, while in RefFilterLabels it comes last with value 2.
inline constexpr std::array<std::string_view, 6> ScopeLabels{"  All ", "Remote", " Local", "LclPbl", "LclPvt", " None "};
inline constexpr std::array<std::string_view, 3> RefFilterLabels{" Used ", "Unused", " All  "};
inline constexpr std::array<std::string_view, 5> PrinterPortLabels{"LPT1", "LPT2", "LPT3", "COM1", "COM2"};
// Here 0 is the negative answer, the reverse of OnOffLabels, where 0 is On.
inline constexpr std::array<std::string_view, 2> CgaSnowLabels{" No", "Yes"};
// The first eight names are also the whole choice for background and border fields.
inline constexpr std::array<std::string_view, 16> ColourLabels{
    "Black", "Blue ", "Green", "Cyan ", " Red ", "Magnt", "Brown", "LGray",
    "DGray", "LBlue", "LGren", "LCyan", "LtRed", "LtMag", "Yellw", "White"};

// Placeholders shown for a value outside its set; each as wide as the set's labels.
inline constexpr std::string_view OnOffPlaceholder = "???";
inline constexpr std::string_view YesNoOptPlaceholder = "????";
inline constexpr std::string_view SourceListingPlaceholder = "??????????";
inline constexpr std::string_view CasePlaceholder = "?????";
inline constexpr std::string_view EmboldPlaceholder = "???????";
inline constexpr std::string_view LineNumberPlaceholder = "??????????";
inline constexpr std::string_view BlockDiagramPlaceholder = "???????";
// Thirteen characters, the length of "Comprehensive", which is the widest label of all the sets.
inline constexpr std::string_view CrossRefPlaceholder = "?????????????";
inline constexpr std::string_view ScopePlaceholder = "??????";
inline constexpr std::string_view RefFilterPlaceholder = "??????";
inline constexpr std::string_view PrinterPortPlaceholder = "????";
inline constexpr std::string_view CgaSnowPlaceholder = "???";
inline constexpr std::string_view ColourPlaceholder = "?????";

namespace detail {
// Evaluated at compile time. Equal width matters because a label drawn over another of its set
// then covers it completely.
template <std::size_t N>
constexpr bool AllLabelsAreAsWideAs(const std::array<std::string_view, N>& labels, std::string_view placeholder) {
    // The placeholder sets the width for the whole table, so it is checked too: anything but
    // question marks fails.
    for (char c : placeholder)
        if (c != '?') return false;
    for (std::string_view l : labels)
        if (l.size() != placeholder.size()) return false;
    return true;
}
}  // namespace detail

// A label typed with one blank too many or too few stops the build here instead of shifting the
// screen.
static_assert(detail::AllLabelsAreAsWideAs(OnOffLabels, OnOffPlaceholder));
static_assert(detail::AllLabelsAreAsWideAs(YesNoOptLabels, YesNoOptPlaceholder));
static_assert(detail::AllLabelsAreAsWideAs(SourceListingLabels, SourceListingPlaceholder));
static_assert(detail::AllLabelsAreAsWideAs(CaseLabels, CasePlaceholder));
static_assert(detail::AllLabelsAreAsWideAs(EmboldLabels, EmboldPlaceholder));
static_assert(detail::AllLabelsAreAsWideAs(LineNumberLabels, LineNumberPlaceholder));
static_assert(detail::AllLabelsAreAsWideAs(BlockDiagramLabels, BlockDiagramPlaceholder));
static_assert(detail::AllLabelsAreAsWideAs(CrossRefLabels, CrossRefPlaceholder));
static_assert(detail::AllLabelsAreAsWideAs(ScopeLabels, ScopePlaceholder));
static_assert(detail::AllLabelsAreAsWideAs(RefFilterLabels, RefFilterPlaceholder));
static_assert(detail::AllLabelsAreAsWideAs(PrinterPortLabels, PrinterPortPlaceholder));
static_assert(detail::AllLabelsAreAsWideAs(CgaSnowLabels, CgaSnowPlaceholder));
static_assert(detail::AllLabelsAreAsWideAs(ColourLabels, ColourPlaceholder));

// The tables follow the enumerations value for value.
static_assert(static_cast<int>(SourceListingMode::Off) + 1 == SourceListingLabels.size());
// These checks tie the last enumerator to the table length: AsIs is 3, so CaseLabels must hold
// four entries. The order in between has to be kept by hand.
static_assert(static_cast<int>(CaseMode::AsIs) + 1 == CaseLabels.size());
static_assert(static_cast<int>(EmboldMode::Off) + 1 == EmboldLabels.size());
static_assert(static_cast<int>(LineNumberMode::Off) + 1 == LineNumberLabels.size());
static_assert(static_cast<int>(BlockDiagramMode::Off) + 1 == BlockDiagramLabels.size());
static_assert(static_cast<int>(CrossRefMode::Off) + 1 == CrossRefLabels.size());
static_assert(static_cast<int>(ScopeMode::None) + 1 == ScopeLabels.size());
static_assert(static_cast<int>(RefFilterMode::All) + 1 == RefFilterLabels.size());
static_assert(static_cast<int>(PrinterPort::COM2) + 1 == PrinterPortLabels.size());
static_assert(static_cast<int>(YesNoOpt::File) + 1 == YesNoOptLabels.size());

// The labels of a set, in value order.
constexpr std::span<const std::string_view> Labels(ValueSet set) {
    // The spans refer to constants with static lifetime, so callers may keep them.
    switch (set) {
        case ValueSet::OnOff: return OnOffLabels;
        case ValueSet::YesNoOpt: return YesNoOptLabels;
        case ValueSet::SourceListing: return SourceListingLabels;
        case ValueSet::Case: return CaseLabels;
        case ValueSet::Embold: return EmboldLabels;
        case ValueSet::LineNumbers: return LineNumberLabels;
        case ValueSet::BlockDiagram: return BlockDiagramLabels;
        case ValueSet::CrossRef: return CrossRefLabels;
        case ValueSet::Scope: return ScopeLabels;
        case ValueSet::RefFilter: return RefFilterLabels;
        case ValueSet::PrinterPort: return PrinterPortLabels;
        case ValueSet::CgaSnow: return CgaSnowLabels;
        case ValueSet::Colour: return ColourLabels;
    }
    // Reached only for a number that is no ValueSet. The empty span makes LabelOf take the
    // placeholder for any value.
    return {};
}

// What a value outside the set reads as.
constexpr std::string_view Placeholder(ValueSet set) {
    // Must list the same sets as Labels, since LabelOf takes the label from one and the fallback
    // from the other.
    switch (set) {
        case ValueSet::OnOff: return OnOffPlaceholder;
        case ValueSet::YesNoOpt: return YesNoOptPlaceholder;
        case ValueSet::SourceListing: return SourceListingPlaceholder;
        case ValueSet::Case: return CasePlaceholder;
        case ValueSet::Embold: return EmboldPlaceholder;
        case ValueSet::LineNumbers: return LineNumberPlaceholder;
        case ValueSet::BlockDiagram: return BlockDiagramPlaceholder;
        case ValueSet::CrossRef: return CrossRefPlaceholder;
        case ValueSet::Scope: return ScopePlaceholder;
        case ValueSet::RefFilter: return RefFilterPlaceholder;
        case ValueSet::PrinterPort: return PrinterPortPlaceholder;
        case ValueSet::CgaSnow: return CgaSnowPlaceholder;
        case ValueSet::Colour: return ColourPlaceholder;
    }
    // There is no table to take a width from, so this is a single character.
    return "?";
}

// The label of a stored value; the placeholder when the value is outside the set.
constexpr std::string_view LabelOf(ValueSet set, unsigned value) {
    std::span<const std::string_view> labels = Labels(set);
    return value < labels.size() ? labels[value] : Placeholder(set);
}

// The argument's type selects the set, so a value cannot be paired with the labels of another
// option. The padding is kept in the result.
std::string_view Label(OnOff v);
std::string_view Label(YesNoOpt v);
std::string_view Label(SourceListingMode v);
std::string_view Label(CaseMode v);
std::string_view Label(EmboldMode v);
std::string_view Label(LineNumberMode v);
std::string_view Label(BlockDiagramMode v);
std::string_view Label(CrossRefMode v);
std::string_view Label(ScopeMode v);
std::string_view Label(RefFilterMode v);
std::string_view Label(PrinterPort v);
std::string_view Label(CgaSnowMode v);
// Colour numbers 0..15; anything else gives "?????".
std::string_view ColourLabel(int colour);

}  // namespace kaldo
