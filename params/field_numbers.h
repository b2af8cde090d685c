// The numbers of the options the driver edits. 0..37 are the main form's fields,
// 38..43 the Screen Control items, 44..52 the Printer Control items and 53..59 the
// File Control items. They index the navigation and position tables of the
// ParamBlock and the records of the help file.
#pragma once

#include <cstdint>

#include "params/param_block.h"

namespace kaldo::field {

using Number = std::uint8_t;

// Main form.
inline constexpr Number activeDirectory = 0;
inline constexpr Number inputFile = 1;
inline constexpr Number outputFile = 2;
inline constexpr Number sourceListing = 3;
inline constexpr Number codeFormatting = 4;
inline constexpr Number reserveWordCase = 5;
inline constexpr Number reservedWordEmbolding = 6;
inline constexpr Number identifierCase = 7;
inline constexpr Number lineNumbers = 8;
inline constexpr Number lexicalLevels = 9;
inline constexpr Number blockLevels = 10;
inline constexpr Number blockDiagramming = 11;
inline constexpr Number autoCommenting = 12;
inline constexpr Number activeProcedures = 13;
inline constexpr Number activeColumn = 14;
inline constexpr Number headerMarkers = 15;
inline constexpr Number sourceHeader = 16;
inline constexpr Number sourcePaging = 17;
inline constexpr Number sourceIncludeFiles = 18;
inline constexpr Number crossReference = 19;
inline constexpr Number detailLevel = 20;
inline constexpr Number labelScope = 21;
inline constexpr Number labelRefs = 22;
inline constexpr Number constantScope = 23;
inline constexpr Number constantRefs = 24;
inline constexpr Number typeScope = 25;
inline constexpr Number typeRefs = 26;
inline constexpr Number variableScope = 27;
inline constexpr Number variableRefs = 28;
inline constexpr Number procScope = 29;
inline constexpr Number procRefs = 30;
inline constexpr Number scanConditionals = 31;
inline constexpr Number procTableList = 32;
inline constexpr Number codeAnalysis = 33;
inline constexpr Number undeclaredIdents = 34;
inline constexpr Number xrefHeader = 35;
inline constexpr Number xrefPaging = 36;
inline constexpr Number xrefIncludeFiles = 37;

// Screen Control Window: the snow item, then one number per colour pair (the border has its own).
inline constexpr Number cgaSnow = 38;
inline constexpr Number mainColours = 39;
inline constexpr Number frameColours = 40;
inline constexpr Number borderColour = 41;
inline constexpr Number titleColours = 42;
inline constexpr Number textColours = 43;

// Printer Control Window (item i has number 43 + i).
inline constexpr Number printerPort = 44;
inline constexpr Number linesPerPage = 45;
inline constexpr Number printerColumnWidth = 46;
inline constexpr Number topMargin = 47;
inline constexpr Number bottomMargin = 48;
inline constexpr Number leftMargin = 49;
inline constexpr Number printerStartSequence = 50;
inline constexpr Number printerEndSequence = 51;
inline constexpr Number printSpooler = 52;

// File Control Window (item i has number 52 + i).
inline constexpr Number dosPath = 53;
inline constexpr Number sourceInputExt = 54;
inline constexpr Number sourceOutputExt = 55;
inline constexpr Number unitXrefExt = 56;
inline constexpr Number includeXrefExt = 57;
inline constexpr Number readXrefFile = 58;
inline constexpr Number createXrefFile = 59;

inline constexpr Number firstMainForm = activeDirectory;
inline constexpr Number lastMainForm = xrefIncludeFiles;
inline constexpr Number firstScreenControl = cgaSnow;
inline constexpr Number firstPrinterControl = printerPort;
inline constexpr Number firstFileControl = dosPath;
inline constexpr Number lastField = createXrefFile;

static_assert(lastMainForm + 1 == MainFormFieldCount);
static_assert(lastField + 1 == FieldCount);
static_assert(firstPrinterControl == textColours + 1 && firstFileControl == printSpooler + 1);

}  // namespace kaldo::field
