// The parameter block: every option of a run in one 1566-byte record, shared byte for
// byte by the driver, the parameter database, the launch hand-over and the scanner.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

#include "params/pstr.h"

namespace kaldo {

// Value sets. Each enumeration is one byte wide; a damaged record may hold any value,
// so code that indexes a table by a stored value goes through the label functions.
enum class OnOff : std::uint8_t { On = 0, Off = 1 };
// The numbers in all these enumerations are what records hold, so existing values must keep
// theirs.
enum class YesNoOpt : std::uint8_t { Yes = 0, No = 1, Opt = 2, File = 3 };
// Off has no common number: it is 1 in OnOff, 2 here and 3 in EmboldMode. Compare with the
// enumerator of the right type, not with a raw byte.
enum class SourceListingMode : std::uint8_t { Continuous = 0, Procedural = 1, Off = 2 };
enum class CaseMode : std::uint8_t { Upper = 0, Lower = 1, Forml = 2, AsIs = 3 };
enum class EmboldMode : std::uint8_t { DStrike = 0, ULine = 1, DblULn = 2, Off = 3 };
enum class LineNumberMode : std::uint8_t { Extended = 0, Relative = 1, Procedural = 2, Off = 3 };
enum class BlockDiagramMode : std::uint8_t { Ascii = 0, Graphic = 1, Off = 2 };
enum class CrossRefMode : std::uint8_t { Comprehensive = 0, Procedural = 1, Off = 2 };
// Shared by the five scope fields, from labelScope to procScope.
enum class ScopeMode : std::uint8_t { All = 0, Remote = 1, Local = 2, LclPbl = 3, LclPvt = 4, None = 5 };
enum class RefFilterMode : std::uint8_t { Used = 0, Unused = 1, All = 2 };
enum class PrinterPort : std::uint8_t { LPT1 = 0, LPT2 = 1, LPT3 = 2, COM1 = 3, COM2 = 4 };
// No is 0 here, whereas 0 means On in OnOff.
enum class CgaSnowMode : std::uint8_t { No = 0, Yes = 1 };

// A header field's place: column 1..75 (0: the header has no such field), line 1..5.
struct HeaderMark {
    // Zero switches the item off, so test this before using the line.
    std::uint8_t column;
    std::uint8_t line;
};

// Sizes the six tables in ParamBlock, 360 bytes in all. Changing it would move each member behind
// them and fail the offset checks.
constexpr std::size_t FieldCount = 60;       // field numbers 0..59
constexpr std::size_t MainFormFieldCount = 38;  // 0..37 are on the main form
using HeaderLine = PStr<75>;

// The order and size of the members are the record format. Nothing may be inserted, removed or
// widened without breaking stored records, and each member has alignment 1, so the compiler adds
// no padding.
struct ParamBlock {
    // Reserved bytes hold the later members at their offsets. The field table leaves them out, so
    // ApplySetting cannot change them.
    std::uint8_t reserved0[41];
    PStr<40> activeDirectory;
    PStr<40> inputFile;
    PStr<40> includeFile;
    PStr<40> outputFile;
    // Takes nine bytes, the length and eight characters, which puts sourceListing at 205 + 9 =
    // 214.
    PStr<8> recordKey;
    SourceListingMode sourceListing;
    OnOff codeFormatting;
    CaseMode reserveWordCase;
    EmboldMode reservedWordEmbolding;
    CaseMode identifierCase;
    LineNumberMode lineNumbers;
    OnOff lexicalLevels;
    OnOff blockLevels;
    BlockDiagramMode blockDiagramming;
    OnOff autoCommenting;
    OnOff activeProcedures;
    // ApplySetting accepts 20 to 126 here.
    std::uint8_t activeColumn;
    OnOff headerMarkers;
    OnOff sourceHeader;
    OnOff sourcePaging;
    YesNoOpt sourceIncludeFiles;
    CrossRefMode crossReference;
    std::uint8_t detailLevel;
    // The five scopes come first and then the five filters, in the same order. The field numbers
    // alternate instead (labelScope 21, labelRefs 22), so a field number says nothing about the
    // place in the record.
    ScopeMode labelScope;
    ScopeMode constantScope;
    ScopeMode typeScope;
    ScopeMode variableScope;
    ScopeMode procScope;
    RefFilterMode labelRefs;
    RefFilterMode constantRefs;
    RefFilterMode typeRefs;
    RefFilterMode variableRefs;
    RefFilterMode procRefs;
    // Comes before readXrefFile in the record, but after it in the field numbers (59 and 58).
    YesNoOpt createXrefFile;
    YesNoOpt readXrefFile;
    OnOff scanConditionals;
    OnOff procTableList;
    OnOff codeAnalysis;
    // Named after its offset, like the other reserved members.
    std::uint8_t reserved247;
    OnOff xrefHeader;
    OnOff xrefPaging;
    YesNoOpt xrefIncludeFiles;
    OnOff undeclaredIdents;
    // The six tables are indexed by field number, 0 to 59, so they also have room for the items of
    // the control windows. ApplySetting does not reach them.
    std::uint8_t navUp[FieldCount];
    std::uint8_t navDown[FieldCount];
    std::uint8_t navLeft[FieldCount];
    std::uint8_t navRight[FieldCount];
    std::uint8_t fieldColumn[FieldCount];
    std::uint8_t fieldRow[FieldCount];
    PStr<40> printerStartSequence;
    PStr<40> printerEndSequence;
    PrinterPort printerPort;
    OnOff printSpooler;
    PStr<40> dosPath;
    PStr<3> sourceInputExt;
    PStr<3> sourceOutputExt;
    PStr<3> unitXrefExt;
    PStr<3> includeXrefExt;
    std::uint8_t reserved753[5];
    // The colours use LeI16, two bytes with alignment 1. A plain std::int16_t would normally raise
    // the alignment of the record and follow the host's byte order.
    LeI16 mainForeground;
    LeI16 mainBackground;
    // A single colour, limited to 0..7 by the field table like the backgrounds.
    LeI16 borderColour;
    LeI16 frameForeground;
    LeI16 frameBackground;
    LeI16 titleForeground;
    LeI16 titleBackground;
    LeI16 textForeground;
    LeI16 textBackground;
    CgaSnowMode cgaSnow;
    std::uint8_t reserved777[5];
    std::uint8_t topMargin;
    std::uint8_t bottomMargin;
    std::uint8_t leftMargin;
    // ApplySetting keeps this within 0 to 5, the number of slots below. It is set on its own:
    // storing a header line does not change the count.
    std::uint8_t sourceHeaderLineCount;
    // All five slots are present whatever the count says, 5 * 76 = 380 bytes.
    HeaderLine sourceHeaderLines[5];
    HeaderMark sourceHeaderFileMark;
    HeaderMark sourceHeaderPageMark;
    HeaderMark sourceHeaderDateMark;
    HeaderMark sourceHeaderTimeMark;
    // From here the cross-reference header repeats the layout of the source header, 389 bytes
    // further on: 785 becomes 1174 and 1166 becomes 1555.
    std::uint8_t xrefHeaderLineCount;
    HeaderLine xrefHeaderLines[5];
    HeaderMark xrefHeaderFileMark;
    HeaderMark xrefHeaderPageMark;
    HeaderMark xrefHeaderDateMark;
    HeaderMark xrefHeaderTimeMark;
    std::uint8_t linesPerPage;
    // Two bytes wide, although the accepted range of 50 to 248 would fit in one.
    LeI16 printerColumnWidth;
};

constexpr std::size_t ParamBlockSize = 1566;

// The total catches a change of size anywhere, and the offset checks below show which member
// moved.
static_assert(sizeof(ParamBlock) == ParamBlockSize);
// With alignment 1 a record may lie at any byte position in a larger buffer.
static_assert(alignof(ParamBlock) == 1);
// Trivially copyable allows the record to be copied as raw bytes; standard layout is what makes
// offsetof well defined for it.
static_assert(std::is_trivially_copyable_v<ParamBlock> && std::is_standard_layout_v<ParamBlock>);

// The member's name is the message, so a failed build names the first member that is out of place.
#define KALDO_CHECK_OFFSET(field, off) static_assert(offsetof(ParamBlock, field) == (off), #field)
KALDO_CHECK_OFFSET(reserved0, 0);
KALDO_CHECK_OFFSET(activeDirectory, 41);
KALDO_CHECK_OFFSET(inputFile, 82);
KALDO_CHECK_OFFSET(includeFile, 123);
KALDO_CHECK_OFFSET(outputFile, 164);
KALDO_CHECK_OFFSET(recordKey, 205);
KALDO_CHECK_OFFSET(sourceListing, 214);
KALDO_CHECK_OFFSET(codeFormatting, 215);
KALDO_CHECK_OFFSET(reserveWordCase, 216);
KALDO_CHECK_OFFSET(reservedWordEmbolding, 217);
KALDO_CHECK_OFFSET(identifierCase, 218);
KALDO_CHECK_OFFSET(lineNumbers, 219);
KALDO_CHECK_OFFSET(lexicalLevels, 220);
KALDO_CHECK_OFFSET(blockLevels, 221);
KALDO_CHECK_OFFSET(blockDiagramming, 222);
KALDO_CHECK_OFFSET(autoCommenting, 223);
KALDO_CHECK_OFFSET(activeProcedures, 224);
KALDO_CHECK_OFFSET(activeColumn, 225);
KALDO_CHECK_OFFSET(headerMarkers, 226);
KALDO_CHECK_OFFSET(sourceHeader, 227);
KALDO_CHECK_OFFSET(sourcePaging, 228);
KALDO_CHECK_OFFSET(sourceIncludeFiles, 229);
KALDO_CHECK_OFFSET(crossReference, 230);
KALDO_CHECK_OFFSET(detailLevel, 231);
KALDO_CHECK_OFFSET(labelScope, 232);
KALDO_CHECK_OFFSET(constantScope, 233);
KALDO_CHECK_OFFSET(typeScope, 234);
KALDO_CHECK_OFFSET(variableScope, 235);
KALDO_CHECK_OFFSET(procScope, 236);
KALDO_CHECK_OFFSET(labelRefs, 237);
KALDO_CHECK_OFFSET(constantRefs, 238);
KALDO_CHECK_OFFSET(typeRefs, 239);
KALDO_CHECK_OFFSET(variableRefs, 240);
KALDO_CHECK_OFFSET(procRefs, 241);
KALDO_CHECK_OFFSET(createXrefFile, 242);
KALDO_CHECK_OFFSET(readXrefFile, 243);
KALDO_CHECK_OFFSET(scanConditionals, 244);
KALDO_CHECK_OFFSET(procTableList, 245);
KALDO_CHECK_OFFSET(codeAnalysis, 246);
KALDO_CHECK_OFFSET(reserved247, 247);
KALDO_CHECK_OFFSET(xrefHeader, 248);
KALDO_CHECK_OFFSET(xrefPaging, 249);
KALDO_CHECK_OFFSET(xrefIncludeFiles, 250);
KALDO_CHECK_OFFSET(undeclaredIdents, 251);
// The tables follow each other at steps of 60, from 252 up to 552, and end at 612.
KALDO_CHECK_OFFSET(navUp, 252);
KALDO_CHECK_OFFSET(navDown, 312);
KALDO_CHECK_OFFSET(navLeft, 372);
KALDO_CHECK_OFFSET(navRight, 432);
KALDO_CHECK_OFFSET(fieldColumn, 492);
KALDO_CHECK_OFFSET(fieldRow, 552);
KALDO_CHECK_OFFSET(printerStartSequence, 612);
KALDO_CHECK_OFFSET(printerEndSequence, 653);
KALDO_CHECK_OFFSET(printerPort, 694);
KALDO_CHECK_OFFSET(printSpooler, 695);
KALDO_CHECK_OFFSET(dosPath, 696);
KALDO_CHECK_OFFSET(sourceInputExt, 737);
KALDO_CHECK_OFFSET(sourceOutputExt, 741);
KALDO_CHECK_OFFSET(unitXrefExt, 745);
KALDO_CHECK_OFFSET(includeXrefExt, 749);
KALDO_CHECK_OFFSET(reserved753, 753);
KALDO_CHECK_OFFSET(mainForeground, 758);
KALDO_CHECK_OFFSET(mainBackground, 760);
KALDO_CHECK_OFFSET(borderColour, 762);
KALDO_CHECK_OFFSET(frameForeground, 764);
KALDO_CHECK_OFFSET(frameBackground, 766);
KALDO_CHECK_OFFSET(titleForeground, 768);
KALDO_CHECK_OFFSET(titleBackground, 770);
KALDO_CHECK_OFFSET(textForeground, 772);
KALDO_CHECK_OFFSET(textBackground, 774);
KALDO_CHECK_OFFSET(cgaSnow, 776);
KALDO_CHECK_OFFSET(reserved777, 777);
KALDO_CHECK_OFFSET(topMargin, 782);
KALDO_CHECK_OFFSET(bottomMargin, 783);
KALDO_CHECK_OFFSET(leftMargin, 784);
KALDO_CHECK_OFFSET(sourceHeaderLineCount, 785);
// The lines end at 786 + 380 = 1166, where the first mark begins.
KALDO_CHECK_OFFSET(sourceHeaderLines, 786);
KALDO_CHECK_OFFSET(sourceHeaderFileMark, 1166);
KALDO_CHECK_OFFSET(sourceHeaderPageMark, 1168);
KALDO_CHECK_OFFSET(sourceHeaderDateMark, 1170);
KALDO_CHECK_OFFSET(sourceHeaderTimeMark, 1172);
KALDO_CHECK_OFFSET(xrefHeaderLineCount, 1174);
KALDO_CHECK_OFFSET(xrefHeaderLines, 1175);
KALDO_CHECK_OFFSET(xrefHeaderFileMark, 1555);
KALDO_CHECK_OFFSET(xrefHeaderPageMark, 1557);
KALDO_CHECK_OFFSET(xrefHeaderDateMark, 1559);
KALDO_CHECK_OFFSET(xrefHeaderTimeMark, 1561);
KALDO_CHECK_OFFSET(linesPerPage, 1563);
// The last member: 1564 + 2 gives the record size of 1566.
KALDO_CHECK_OFFSET(printerColumnWidth, 1564);
#undef KALDO_CHECK_OFFSET

// The raw image of a record, for files and the hand-over.
inline const std::uint8_t* RecordBytes(const ParamBlock& p) { return reinterpret_cast<const std::uint8_t*>(&p); }
// Writes through this pointer bypass the member types and their ranges, so the caller must check
// values first, as the setters of the field table do.
inline std::uint8_t* RecordBytes(ParamBlock& p) { return reinterpret_cast<std::uint8_t*>(&p); }

}  // namespace kaldo
