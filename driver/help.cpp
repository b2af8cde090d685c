/*
 * Shows help in pop-up windows on the console: a fixed list of function keys, or the text for one
 * form field read from a file of equal-sized records. OpenHelpFile leaves a descriptor in
 * HelpFile, and each field request then reads its record into the one buffer there, replacing the
 * previous text. Field help still works with no file open, showing a message in place of the text.
 * Both windows stay up until a key is read and are then closed.
 */
#include "driver/help.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "console/console.h"
#include "console/file_io.h"

namespace kaldo {

namespace {

constexpr std::array<std::string_view, 11> FunctionKeyLines{{
    "  <F1>     This Help Screen",
    "  <F2>     Help Screens for Program Fields",
    "  <F3>     Source Listing Header Description",
    "  <F4>     Cross Reference Header Description",
    "  <F5>     Screen Control Features",
    "  <F6>     Printer/Page Control Features",
    "  <F7>     Input File Selector",
    "  <F8>     File Control Features",
    "  <F9>     Read Combination from Database File",
    "  <F10>    Save Combination to Database File",
    "<ALT><F9>  Scan the input file",
}};

void OpenHelpWindow(Console& con, const ParamBlock& p, int left, int top, int right, int bottom,
                    std::string_view title) {
    OpenWindow(con, left, top, right, bottom, 1, p.frameForeground, p.frameBackground, title, p.titleForeground,
               p.textForeground, p.textBackground);
}

// One key with the cursor showing; keys typed ahead go with it.
void WaitForHelpKey(Console& con) {
    SetCursorShape(con, CursorShape::Normal);
    WaitKeyAndFlush(con);
    SetCursorShape(con, CursorShape::Hidden);
}

}  // namespace

HelpFile::~HelpFile() { CloseHelpFile(*this); }

bool OpenHelpFile(HelpFile& help, const std::string& path, std::string& error) {
    // The earlier file goes first, so after a failed open fd is -1 and ReadHelpRecord answers
    // Missing instead of reading the old file.
    CloseHelpFile(help);
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    // A directory can be opened read-only without an error, so the file type is checked before the
    // descriptor is kept.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = path + " is not a regular file";
        ::close(fd);
        return false;
    }
    help.fd = fd;
    help.path = path;
    return true;
}

void CloseHelpFile(HelpFile& help) {
    if (help.fd >= 0) ::close(help.fd);
    // The -1 lets this run again without closing a descriptor number that may since belong to
    // another file, as when the destructor follows an explicit close.
    help.fd = -1;
}

HelpReadResult ReadHelpRecord(HelpFile& help, std::size_t n) {
    if (help.fd < 0 || n >= FieldCount) return HelpReadResult::Missing;
    std::uint8_t* to = RecordBytes(help.record);
    // Records lie back to back from the start of the file in field order, with field 0 first; at
    // 973 bytes each, field 2 begins at byte 1946.
    const off_t at = static_cast<off_t>(n * HelpRecordSize);
    int err = 0;
    // A file that ends inside or before the record counts as Missing, just like a file that was
    // not opened. The buffer may then hold part of a record, so its contents are used only after
    // Ok.
    if (ReadFull(help.fd, to, HelpRecordSize, at, err) != HelpRecordSize) return HelpReadResult::Missing;
    // The count comes from the file and bounds the loop over lines in ShowFieldHelp; a larger one
    // would run past the array.
    if (help.record.linesInUse > HelpLinesPerRecord) return HelpReadResult::Damaged;
    return HelpReadResult::Ok;
}

void ShowFunctionKeyHelp(Console& con, const ParamBlock& params) {
    OpenHelpWindow(con, params, 15, 4, 65, 19, " Help for Function Keys ");
    for (std::string_view line : FunctionKeyLines) WriteLn(con, line);
    WriteLn(con);
    WriteText(con, "       Hit any key to continue: ");
    WaitForHelpKey(con);
    CloseWindow(con);
}

void ShowFieldHelp(Console& con, const ParamBlock& params, HelpFile& help, int n) {
    // Checked before n indexes the window table; an n outside the range draws nothing and waits
    // for no key.
    if (n < 0 || n >= static_cast<int>(FieldCount)) return;
    const HelpWindow& w = FieldHelpWindows[static_cast<std::size_t>(n)];
    OpenHelpWindow(con, params, HelpWindowLeft, w.top, HelpWindowRight, w.bottom, w.title);
    switch (ReadHelpRecord(help, static_cast<std::size_t>(n))) {
    case HelpReadResult::Ok:
        for (std::size_t k = 0; k < help.record.linesInUse; ++k) WriteLn(con, help.record.lines[k].view());
        break;
    case HelpReadResult::Missing:
        WriteLn(con, HelpMissingLine1);
        WriteLn(con, HelpMissingLine2);
        break;
    case HelpReadResult::Damaged:
        WriteLn(con, HelpMissingLine1);
        WriteLn(con, HelpDamagedLine2);
        break;
    }
    // The prompt follows the error messages too, so they stay readable until a key is pressed.
    WriteText(con, FieldHelpPrompt);
    WaitForHelpKey(con);
    CloseWindow(con);
}

}  // namespace kaldo
