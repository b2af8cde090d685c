// Help screens: the help file "KALDO.HLP" (one 973-byte record per field number, no
// header), the window each field's help opens in, and the two help screens. The record
// layout and the window table are header-only, so the help-file generator checks its
// texts against the very windows the driver opens.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "params/param_block.h"
#include "params/pstr.h"

namespace kaldo {

struct Console;

constexpr std::size_t HelpLineCapacity = 80;
constexpr std::size_t HelpLinesPerRecord = 12;

// One help record: the number of lines in use (0..12), then twelve counted lines.
struct HelpRecord {
    std::uint8_t linesInUse;
    PStr<HelpLineCapacity> lines[HelpLinesPerRecord];
};
constexpr std::size_t HelpRecordSize = 973;
static_assert(sizeof(HelpRecord) == HelpRecordSize && alignof(HelpRecord) == 1);
static_assert(offsetof(HelpRecord, lines) == 1 && sizeof(PStr<HelpLineCapacity>) == 81);

inline const std::uint8_t* RecordBytes(const HelpRecord& r) { return reinterpret_cast<const std::uint8_t*>(&r); }
inline std::uint8_t* RecordBytes(HelpRecord& r) { return reinterpret_cast<std::uint8_t*>(&r); }

// A field's help window: columns 5..75, a double frame, this title, these screen rows.
struct HelpWindow {
    std::string_view title;
    std::uint8_t top, bottom;
};

constexpr int HelpWindowLeft = 5;
constexpr int HelpWindowRight = 75;

constexpr std::array<HelpWindow, FieldCount> FieldHelpWindows{{
    {" Active Directory ", 8, 22},
    {" Active Input File ", 8, 22},
    {" Active Output File ", 8, 22},
    {" Source Listing (\"Continuous\"/\"Procedural\"/\"Off\") ", 10, 21},
    {" Code Formatting (\"On\"/\"Off\") ", 11, 20},
    {" Reserve Words (\"Upper\"/\"Lower\"/\"Forml\"/\"As Is\") ", 12, 22},
    {" Reserved Word Embolding (\"DStrike\"/\"ULine\"/\"Dbl&ULn\"/\"Off\") ", 12, 21},
    {" Identifiers (\"Upper\"/\"Lower\"/\"Forml\"/\"As Is\") ", 13, 23},
    {" Line Numbers (\"Extended\"/\"Relative\"/\"Procedural\"/\"Off\") ", 14, 25},
    {" Lexical Levels (\"On\"/\"Off\") ", 15, 24},
    {" Block Levels (\"On\"/\"Off\") ", 16, 24},
    {" Block Diagramming (\"ASCII\"/\"Graphic\"/\"Off\") ", 17, 25},
    {" Auto Commenting (\"On\"/\"Off\") ", 9, 16},
    {" Active Procedures (\"On/\"Off\") ", 8, 17},
    {" Active Column Setting (\"25 thru 126\") ", 10, 17},
    {" Header Marker (\"On\"/\"Off\") ", 8, 18},
    {" Source Header (\"On\"/\"Off\") ", 11, 19},
    {" Source Paging (\"On\"/\"Off) ", 13, 20},
    {" Source Listing Include Files (\"Yes\"/\"No\"/\"Opt\") ", 9, 21},
    {" Cross Reference (\"Comprehensive\"/\"Procedural\"/\"Off\") ", 10, 21},
    {" Detail Level (\"1\" thru \"3\") ", 11, 22},
    {" Labels (\"LclPvt\"/\"None\") ", 12, 20},
    {" Referenced Labels (\"All\"/\"Used\"/\"Unused\") ", 12, 22},
    {" Constants (\"All\"/\"Remote\"/\"Local\"/\"LclPbl\"/\"LclPvt\"/\"None\") ", 13, 25},
    {" Referenced Constants (\"All\"/\"Used\"/\"Unused\") ", 13, 23},
    {" Types (\"All\"/\"Remote\"/\"Local\"/\"LclPbl\"/\"LclPvt\"/\"None\") ", 14, 25},
    {" Referenced Types (\"All\"/\"Used\"/\"Unused\") ", 14, 24},
    {" Variables (\"All\"/\"Remote\"/\"Local\"/\"LclPbl\"/\"LclPvt\"/\"None\") ", 15, 25},
    {" Referenced Variables (\"All\"/\"Used\"/\"Unused\") ", 15, 25},
    {" Procs/Funcs (\"All\"/\"Remote\"/\"Local\"/\"LclPbl\"/\"LclPvt\"/\"None\") ", 16, 25},
    {" Referenced Procs/Funcs (\"All\"/\"Used\"/\"Unused\") ", 16, 25},
    {" Scan Conditionals (\"Off\") ", 17, 25},
    {" Procedure Table List (\"On\"/\"Off\") ", 7, 16},
    {" Code Analysis (\"On\"/\"Off\") ", 9, 17},
    {" Undeclared Idents (\"On\"/\"Off\") ", 10, 18},
    {" Cross Reference Header (\"On\"/\"Off\") ", 11, 19},
    {" Cross Reference Paging (\"On/\"Off\") ", 13, 20},
    {" Cross Reference Include Files (\"Yes\"/\"No\"/\"Opt\") ", 9, 21},
    {" Screen CGA Snow (\"Yes\"/\"No\"/\"???\") ", 12, 21},
    {" Main Screen Colors ", 14, 21},
    {" Window Frame Colors ", 16, 23},
    {" System Exit Frame Color ", 12, 19},
    {" Window Title Colors ", 14, 21},
    {" Window Text Colors ", 16, 23},
    {" Printer Port Options (\"LPTx\"/\"COMx\") ", 12, 22},
    {" Printer Lines Per Page ", 13, 22},
    {" Printer Column Width ", 14, 25},
    {" Page Top Margin ", 12, 20},
    {" Page Bottom Margin ", 13, 21},
    {" Page Left Margin ", 14, 22},
    {" Printer Start Command ", 16, 24},
    {" Printer End Command ", 17, 25},
    {" PRINT Spooler ", 18, 25},
    {" File DOS Path ", 10, 19},
    {" Source Input File Extension ", 13, 21},
    {" Source Output File Extension ", 14, 22},
    {" Unit XREF File Extension ", 13, 22},
    {" Include XREF File Extension ", 14, 22},
    {" Read XREF File (\"Yes\"/\"No\"/\"Opt\") ", 16, 25},
    {" Create XREF File (\"Yes\"/\"No\"/\"Opt\") ", 17, 25},
}};

constexpr std::string_view FieldHelpPrompt = "            Hit any key to return: ";

// Columns a help line may fill: the inside of the frame less one, since writing the
// last column moves the cursor on to the next row and the line end would leave a gap.
constexpr std::size_t HelpTextWidth = HelpWindowRight - HelpWindowLeft - 2;

// Help lines that fit a field's window with the prompt below them.
constexpr std::size_t HelpLinesFitting(const HelpWindow& w) {
    const std::size_t inside = static_cast<std::size_t>(w.bottom - w.top - 1);
    return inside - 1 < HelpLinesPerRecord ? inside - 1 : HelpLinesPerRecord;
}

constexpr bool HelpWindowsSound() {
    for (const HelpWindow& w : FieldHelpWindows)
        if (w.title.empty() || w.top < 1 || w.bottom > 25 || w.bottom < w.top + 3) return false;
    return FieldHelpWindows[0].title == " Active Directory " && FieldHelpWindows[59].title.starts_with(" Create XREF");
}
static_assert(HelpWindowsSound());
static_assert(HelpTextWidth == 68 && FieldHelpPrompt.size() < HelpTextWidth);

// The help file, open for the whole run, and the buffer of the record being shown.
struct HelpFile {
    std::string path;
    int fd = -1;
    HelpRecord record{};

    HelpFile() = default;
    HelpFile(const HelpFile&) = delete;
    HelpFile& operator=(const HelpFile&) = delete;
    ~HelpFile();
};

// Opens path for reading by record. False with a message in error when it cannot be
// opened or is not a regular file.
bool OpenHelpFile(HelpFile& help, const std::string& path, std::string& error);
void CloseHelpFile(HelpFile& help);

enum class HelpReadResult : std::uint8_t { Ok, Missing, Damaged };

// Reads record n into help.record. Missing: the file ends before the record (or is not
// open, or cannot be read); Damaged: its line count is above 12. help.record is valid
// only after Ok.
HelpReadResult ReadHelpRecord(HelpFile& help, std::size_t n);

// The text shown in place of a record that cannot be read.
constexpr std::string_view HelpMissingLine1 = " No help text for this field: the help file KALDO.HLP";
constexpr std::string_view HelpMissingLine2 = " is shorter than it should be.";
constexpr std::string_view HelpDamagedLine2 = " holds a damaged record for it.";

// The function-key summary (F1): its window, its lines, then one key.
void ShowFunctionKeyHelp(Console& con, const ParamBlock& params);
// The help of field n (F2): the field's window with its record's lines, then one key.
// A record that cannot be read shows the two lines above instead.
void ShowFieldHelp(Console& con, const ParamBlock& params, HelpFile& help, int n);

}  // namespace kaldo
