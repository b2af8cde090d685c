#include "params/defaults.h"

#include <array>
#include <cstdint>
#include <string_view>

#include "params/field_numbers.h"

namespace kaldo {

namespace {

using Table = std::array<std::uint8_t, MainFormFieldCount>;

// Where each main-form value is written (1-based). Values stand one blank after the
// longest label of their column: column 25 on the left (and for the three file
// texts), column 64 on the right; a second value on a row follows the first after a
// blank. Field 4 shows no value: its place is the "---" marker of its row.
constexpr Table Column{
    25, 25, 25,                                                    // 0..2  files
    25, 28, 25, 31, 25, 25, 25, 25, 25, 25, 25, 29, 25, 25, 25, 25,  // 3..18 left
    64, 64, 64, 71, 64, 71, 64, 71, 64, 71, 64, 71,                  // 19..30 right
    64, 64, 64, 64, 64, 64, 64,                                      // 31..37
};
constexpr Table Row{
    4,  5,  6,                                                       // 0..2
    8,  10, 11, 11, 12, 13, 14, 15, 16, 17, 18, 18, 19, 20, 21, 22,  // 3..18
    8,  10, 11, 11, 12, 12, 13, 13, 14, 14, 15, 15,                  // 19..30
    16, 17, 18, 19, 20, 21, 22,                                      // 31..37
};

// Down runs through the file texts and the left column to its foot, then back to the
// top; the right column runs down to its foot and on to the top as well. Up is the
// reverse; from the top it reaches the left column's foot (the key loop sends it to
// the right column's foot instead while the source listing is Off). A second value on
// a row keeps to its own sub-column where the next row has one.
constexpr Table Down{
    1,  2,  3,                                                       // 0..2
    4,  5,  7,  7,  8,  9,  10, 11, 12, 13, 15, 15, 16, 17, 18, 0,   // 3..18
    20, 21, 23, 24, 25, 26, 27, 28, 29, 30, 31, 31,                  // 19..30
    32, 33, 34, 35, 36, 37, 0,                                       // 31..37
};
constexpr Table Up{
    18, 0,  1,                                                       // 0..2
    2,  3,  4,  4,  5,  7,  8,  9,  10, 11, 12, 12, 13, 15, 16, 17,  // 3..18
    2,  19, 20, 20, 21, 22, 23, 24, 25, 26, 27, 28,                  // 19..30
    29, 31, 32, 33, 34, 35, 36,                                      // 31..37
};
// Left and Right walk the values of a row, from the left column into the right one,
// and wrap around at the row's ends. The file texts have no neighbours: Left stays.
constexpr Table Right{
    0,  1,  2,                                                       // 0..2
    19, 20, 6,  21, 23, 25, 27, 29, 31, 32, 14, 33, 34, 35, 36, 37,  // 3..18
    3,  4,  22, 5,  24, 7,  26, 8,  28, 9,  30, 10,                  // 19..30
    11, 12, 13, 15, 16, 17, 18,                                      // 31..37
};
constexpr Table Left{
    0,  1,  2,                                                       // 0..2
    19, 20, 22, 5,  24, 26, 28, 30, 31, 32, 33, 13, 34, 35, 36, 37,  // 3..18
    3,  4,  6,  21, 7,  23, 8,  25, 9,  27, 10, 29,                  // 19..30
    11, 12, 14, 15, 16, 17, 18,                                      // 31..37
};

constexpr bool IsPermutation(const Table& t) {
    std::array<bool, MainFormFieldCount> seen{};
    for (std::uint8_t n : t) {
        if (n >= MainFormFieldCount || seen[n]) return false;
        seen[n] = true;
    }
    return true;
}
constexpr bool Inverse(const Table& a, const Table& b) {
    for (std::size_t n = 0; n < MainFormFieldCount; ++n)
        if (b[a[n]] != n) return false;
    return true;
}
static_assert(IsPermutation(Left) && IsPermutation(Right) && Inverse(Left, Right));
static_assert(Down[field::sourceIncludeFiles] == field::activeDirectory && Up[field::activeDirectory] == 18);

template <std::size_t N>
void Place(PStr<N>& line, std::size_t column, std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) line[column - 1 + i] = text[i];
}

// One header line of full width with the four fields in placeholder letters, and the
// marks that point at them.
void SetHeader(std::string_view title, std::uint8_t& lineCount, HeaderLine (&lines)[5], HeaderMark& fileMark,
               HeaderMark& pageMark, HeaderMark& dateMark, HeaderMark& timeMark) {
    constexpr std::uint8_t file = 7, page = 29, date = 42, time = 62;
    HeaderLine& line = lines[0];
    line.len = HeaderLine::Capacity;
    for (char& c : line.s) c = ' ';
    Place(line, 1, title);
    Place(line, file, "FFFFFFFFFFFF");
    Place(line, page - 6, "Page: PPP");
    Place(line, date - 6, "Date: DDDDDDDDDDDD");
    Place(line, time - 6, "Time: TTTTTTTTTTT");
    lineCount = 1;
    fileMark = {file, 1};
    pageMark = {page, 1};
    dateMark = {date, 1};
    timeMark = {time, 1};
}

}  // namespace

ParamBlock DefaultParamBlock() {
    ParamBlock p{};
    p.recordKey = "SYSTEM";

    p.sourceListing = SourceListingMode::Continuous;
    p.codeFormatting = OnOff::On;
    p.reserveWordCase = CaseMode::Upper;
    p.reservedWordEmbolding = EmboldMode::Off;  // overprinting makes a listing file unreadable
    p.identifierCase = CaseMode::AsIs;
    p.lineNumbers = LineNumberMode::Extended;
    p.lexicalLevels = OnOff::On;
    p.blockLevels = OnOff::On;
    p.blockDiagramming = BlockDiagramMode::Ascii;
    p.autoCommenting = OnOff::On;
    p.activeProcedures = OnOff::Off;
    p.activeColumn = 72;
    p.headerMarkers = OnOff::On;
    p.sourceHeader = OnOff::On;
    p.sourcePaging = OnOff::On;
    p.sourceIncludeFiles = YesNoOpt::Yes;

    p.crossReference = CrossRefMode::Comprehensive;
    p.detailLevel = 2;
    p.labelScope = ScopeMode::LclPvt;
    p.constantScope = ScopeMode::Local;
    p.typeScope = ScopeMode::Local;
    p.variableScope = ScopeMode::Local;
    p.procScope = ScopeMode::Local;
    p.labelRefs = RefFilterMode::All;
    p.constantRefs = RefFilterMode::All;
    p.typeRefs = RefFilterMode::All;
    p.variableRefs = RefFilterMode::All;
    p.procRefs = RefFilterMode::All;
    p.createXrefFile = YesNoOpt::No;
    p.readXrefFile = YesNoOpt::Yes;
    p.scanConditionals = OnOff::Off;  // follow the conditions, as the compiler does
    p.procTableList = OnOff::On;
    p.codeAnalysis = OnOff::On;
    p.xrefHeader = OnOff::On;
    p.xrefPaging = OnOff::On;
    p.xrefIncludeFiles = YesNoOpt::Yes;
    p.undeclaredIdents = OnOff::On;

    for (std::size_t n = 0; n < MainFormFieldCount; ++n) {
        p.navUp[n] = Up[n];
        p.navDown[n] = Down[n];
        p.navLeft[n] = Left[n];
        p.navRight[n] = Right[n];
        p.fieldColumn[n] = Column[n];
        p.fieldRow[n] = Row[n];
    }

    p.printerPort = PrinterPort::LPT1;
    p.printSpooler = OnOff::Off;
    p.linesPerPage = 66;
    p.printerColumnWidth = 80;
    p.topMargin = 3;
    p.bottomMargin = 3;
    p.leftMargin = 0;

    p.sourceInputExt = "PAS";
    p.sourceOutputExt = "LST";
    p.unitXrefExt = "XRF";
    p.includeXrefExt = "XRI";

    p.mainForeground = 15;  // White on Blue
    p.mainBackground = 1;
    p.borderColour = 0;     // leave the border alone
    p.frameForeground = 14;  // Yellow on Blue
    p.frameBackground = 1;
    p.titleForeground = 15;  // White on Red
    p.titleBackground = 4;
    p.textForeground = 0;  // Black on LGray
    p.textBackground = 7;
    p.cgaSnow = CgaSnowMode::No;

    SetHeader("File:", p.sourceHeaderLineCount, p.sourceHeaderLines, p.sourceHeaderFileMark, p.sourceHeaderPageMark,
              p.sourceHeaderDateMark, p.sourceHeaderTimeMark);
    SetHeader("XREF:", p.xrefHeaderLineCount, p.xrefHeaderLines, p.xrefHeaderFileMark, p.xrefHeaderPageMark,
              p.xrefHeaderDateMark, p.xrefHeaderTimeMark);
    return p;
}

}  // namespace kaldo
