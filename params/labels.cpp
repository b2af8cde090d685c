/*
 * Gives each option type its own Label overload, which passes the stored byte and the matching
 * value set to LabelOf, and turns colour numbers into names.
 */
#include "params/labels.h"

namespace kaldo {

namespace {

template <typename E>
constexpr unsigned Raw(E v) {
    // Goes through the unsigned byte so that a damaged value such as 200 arrives as 200, and
    // LabelOf answers with the placeholder.
    return static_cast<std::uint8_t>(v);
}

}  // namespace

std::string_view Label(OnOff v) { return LabelOf(ValueSet::OnOff, Raw(v)); }
std::string_view Label(YesNoOpt v) { return LabelOf(ValueSet::YesNoOpt, Raw(v)); }
std::string_view Label(SourceListingMode v) { return LabelOf(ValueSet::SourceListing, Raw(v)); }
std::string_view Label(CaseMode v) { return LabelOf(ValueSet::Case, Raw(v)); }
std::string_view Label(EmboldMode v) { return LabelOf(ValueSet::Embold, Raw(v)); }
std::string_view Label(LineNumberMode v) { return LabelOf(ValueSet::LineNumbers, Raw(v)); }
std::string_view Label(BlockDiagramMode v) { return LabelOf(ValueSet::BlockDiagram, Raw(v)); }
std::string_view Label(CrossRefMode v) { return LabelOf(ValueSet::CrossRef, Raw(v)); }
std::string_view Label(ScopeMode v) { return LabelOf(ValueSet::Scope, Raw(v)); }
std::string_view Label(RefFilterMode v) { return LabelOf(ValueSet::RefFilter, Raw(v)); }
std::string_view Label(PrinterPort v) { return LabelOf(ValueSet::PrinterPort, Raw(v)); }
std::string_view Label(CgaSnowMode v) { return LabelOf(ValueSet::CgaSnow, Raw(v)); }

std::string_view ColourLabel(int colour) {
    return colour >= 0 && colour < static_cast<int>(ColourLabels.size()) ? ColourLabels[static_cast<std::size_t>(colour)]
                                                                         : ColourPlaceholder;
}

}  // namespace kaldo
