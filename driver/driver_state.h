// The driver's state for its whole run and the declarations of every driver operation,
// one block per area. Every operation takes the DriverState first; it carries the
// console the driver draws on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "driver/help.h"
#include "driver/param_db.h"
#include "params/param_block.h"
#include "params/pstr.h"

namespace kaldo {

// Largest block of free memory, in 16-byte paragraphs (at most 65535).
using FreeMemoryProbe = unsigned (*)();

struct DriverState {
    explicit DriverState(Console& console) : con(console) {}
    DriverState(const DriverState&) = delete;
    DriverState& operator=(const DriverState&) = delete;

    Console& con;                      // not owned
    ParamBlock params{};               // the one option record of the run

    // --- Main form ---------------------------------------------------------------------
    std::uint8_t currentField = 0;     // highlighted main-form field, 0..37
    bool parametersModified = false;   // an option changed since the last read or save
    bool coloursChanged = false;       // set by the Screen Control window
    OnOff effectiveSpooler = OnOff::Off;  // printSpooler as in force: Off without a spooler
    bool colourDisplay = true;         // false on a monochrome display
    DatabaseKey soughtKey{};           // key looked for at start, then the current record's
    std::string ownDir;                // the driver's own directory: programs are found there first

    // --- Scanner launch ----------------------------------------------------------------
    FreeMemoryProbe freeMemory = nullptr;  // null: the system's available memory

    // --- Parameter database (param_db.*) -------------------------------------------------
    ParamDatabase db;

    // --- Help (help.*) -------------------------------------------------------------------
    HelpFile help;                     // holds the 973-byte buffer of the record shown
};

// --- Input routines and screen conventions (input.cpp) ----------------------------------

enum class ColourPair : std::uint8_t { Main, MainReversed, Window, WindowReversed };

// Selects one of the four colour pairs taken from the ParamBlock.
void SelectColours(DriverState& st, ColourPair pair);

// Cursor shapes as start and end scan lines (the console shows them as normal, insert
// or hidden).
struct CursorScanLines {
    std::uint8_t start, end;
};
constexpr CursorScanLines NormalCursorColour{6, 7}, NormalCursorMono{13, 14};
constexpr CursorScanLines InsertCursorColour{3, 7}, InsertCursorMono{6, 14};
constexpr CursorScanLines HiddenCursor{14, 0};
void NormalCursor(DriverState& st);
void InsertCursor(DriverState& st);
void HideCursor(DriverState& st);

// A counted text edited in place: its length byte and its characters.
struct TextRef {
    std::uint8_t& len;
    char* s;
    std::size_t capacity;
};
template <std::size_t N>
TextRef RefTo(PStr<N>& text) {
    return TextRef{text.len, text.s, N};
}

// One-line editor for a counted text at the cursor. firstKey is the key that started the
// edit; maxLength the longest text accepted (at most the capacity); mainColours selects
// the main pairs, else the window pairs; keepCase false makes typed characters upper case.
// Ends on Return.
void EditTextField(DriverState& st, int firstKey, TextRef text, int maxLength, bool mainColours, bool keepCase);
template <std::size_t N>
void EditTextField(DriverState& st, int firstKey, PStr<N>& text, int maxLength, bool mainColours, bool keepCase) {
    EditTextField(st, firstKey, RefTo(text), maxLength, mainColours, keepCase);
}

// Numeric entry at the cursor, right-aligned in 3 columns; the number on Return (within
// minimum..maximum), 0 on Esc.
int EnterNumber(DriverState& st, int firstKey, bool mainColours, int minimum, int maximum);

// The message at column 10, row 12 of the current window (where the cursor stands when
// the window is lower than 12 rows), then a beep.
void ReportError(DriverState& st, std::string_view message);

// Reads one key: a plain key as its code, an extended key as 256 + its scan code.
int ReadDriverKey(DriverState& st);
constexpr int Extended(int scanCode) { return 256 + scanCode; }

// --- Main form and key loop (main_form.cpp) ----------------------------------------------

void DrawMainScreen(DriverState& st);       // frame, labels and legend, without the values
void ShowField(DriverState& st, int n);       // field n's value in the main colours
void HighlightField(DriverState& st, int n);  // in the main reversed colours, then the legend
void ShowAllFields(DriverState& st);

// What a key's action leaves for the loop to do: the actions change the state, the loop
// draws the outcome.
enum ActionFlags : std::uint8_t {
    ActionNone = 0,
    ActionMove = 1,       // show the current field plainly, make moveTo current, highlight it
    ActionHighlight = 2,  // highlight the current field again
    ActionQuit = 4,       // leave the key loop: the program ends
};
struct KeyOutcome {
    std::uint8_t flags = ActionNone;
    std::uint8_t moveTo = 0;
};

// Handles one key (as ReadDriverKey gives it) on the main form.
KeyOutcome HandleMainKey(DriverState& st, int key);
// Draws what an action left to do; false when the loop is to end.
bool ApplyOutcome(DriverState& st, KeyOutcome outcome);
// Reads and handles keys until the exit sequence ends the program.
void RunKeyLoop(DriverState& st);
// Esc on the main form: true when the program is to end.
bool ExitSequence(DriverState& st);

// --- Start-up and end (driver.cpp) -------------------------------------------------------

// Start-up up to the drawn main form; false when the driver ends after a message.
bool StartDriver(DriverState& st);
// effectiveSpooler := printSpooler when a print spooler is installed, else Off.
void UpdateEffectiveSpooler(DriverState& st);
// After the key loop: restores the screen and writes the closing lines.
void EndDriver(DriverState& st);
// The whole run on an open console; the process's exit code.
int RunDriver(DriverState& st);
// The lines the driver left on the screen below its logo (its last messages, or the
// closing lines), for the shell once the terminal is handed back.
std::string LastMessages(const Console& con);

// --- Scanner launch (launch.cpp) ---------------------------------------------------------

constexpr unsigned ScannerMinimumParagraphs = 11008;

// The system's available memory in paragraphs, capped at 65535.
unsigned AvailableParagraphs();
// The scanner's argument words after its name: the tag, the hand-over object and the
// record offset, split from HandoverCommandTail(fd) at its blanks.
std::vector<std::string> ScannerArguments(int handoverFd);
// Puts effectiveSpooler into params.printSpooler and returns the user's value.
OnOff SubstituteSpooler(DriverState& st);
// Alt-F9: starts the scanner on the current record and waits for it.
void LaunchScanner(DriverState& st);

// --- Parameter database (param_db.cpp) ---------------------------------------------------

enum class DbOpenResult : std::uint8_t {
    Ok,        // key table filled, chosen record in params, messages written
    NotFound,  // the file cannot be opened: the driver offers to build it
    Fatal,     // a read or seek error: its message is written and the driver ends
};

// Opens the database found at path and loads it (key table, soughtKey, the chosen record),
// writing the start-up messages in the current window.
DbOpenResult OpenDatabase(DriverState& st, const std::string& path);
// The selector: a record number 0..2, or NoSelection when the user escaped.
std::uint8_t SelectDatabaseKey(DriverState& st, bool writing);
void ReadCombination(DriverState& st);  // F9
void SaveCombination(DriverState& st);  // F10, and the save at exit

// --- Help (help.cpp) ---------------------------------------------------------------------
// ShowFunctionKeyHelp(con, params) and ShowFieldHelp(con, params, help, n), in help.h.

// --- Side windows: header editor, printer, screen and file control, file selector --------
// (header_editor.cpp, printer_window.cpp, screen_window.cpp, file_window.cpp, file_selector.cpp)

enum class ListingHeader : std::uint8_t { Source, CrossReference };

// F3 / F4: asks for the number of header lines, then edits that header block in place.
void EditListingHeader(DriverState& st, ListingHeader which);
// F6: port, page geometry, margins, the two command strings and the spooler setting.
void PrinterControlWindow(DriverState& st);
// True when text is not a valid printer command string; the message has then been shown
// in the current window and a key read.
bool CheckCommandString(DriverState& st, std::string_view text);
// F5: CGA snow and the five colour pairs; sets coloursChanged when a main colour changed
// (the whole screen has then been recoloured).
void ScreenControlWindow(DriverState& st);
// F8: the search path, the four default extensions and the two XREF file options.
void FileControlWindow(DriverState& st);
// F7: picks the input file from a directory listing; result is empty when nothing was
// chosen, a bare name for a file in the default directory.
void InputFileSelector(DriverState& st, PStr<40>& result);

}  // namespace kaldo
