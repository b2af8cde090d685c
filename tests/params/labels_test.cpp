#include "params/labels.h"

#include <gtest/gtest.h>

namespace kaldo {
namespace {

// A damaged record may hold any byte; its label must be the set's placeholder.
TEST(Labels, ValuesOutsideTheirSetReadAsPlaceholders) {
    struct Case {
        std::string_view label, expected;
    };
    const Case cases[] = {
        {Label(static_cast<OnOff>(2)), "???"},
        {Label(static_cast<YesNoOpt>(4)), "????"},
        {Label(static_cast<SourceListingMode>(3)), "??????????"},
        {Label(static_cast<CaseMode>(255)), "?????"},
        {Label(static_cast<EmboldMode>(4)), "???????"},
        {Label(static_cast<LineNumberMode>(4)), "??????????"},
        {Label(static_cast<BlockDiagramMode>(3)), "???????"},
        {Label(static_cast<CrossRefMode>(3)), "?????????????"},
        {Label(static_cast<ScopeMode>(6)), "??????"},
        {Label(static_cast<RefFilterMode>(3)), "??????"},
        {Label(static_cast<PrinterPort>(5)), "????"},
        {Label(static_cast<CgaSnowMode>(2)), "???"},
        {ColourLabel(16), "?????"},
        {ColourLabel(-1), "?????"},
        {ColourLabel(0x7FFF), "?????"},
        // the last value of each set still has its own label
        {Label(YesNoOpt::File), "File"},
        {Label(ScopeMode::None), " None "},
        {Label(PrinterPort::COM2), "COM2"},
        {ColourLabel(15), "White"},
        {ColourLabel(4), " Red "},
    };
    for (const Case& c : cases) EXPECT_EQ(c.label, c.expected);
}

}  // namespace
}  // namespace kaldo
