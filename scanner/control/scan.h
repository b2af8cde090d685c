// The scan context: every record of one scanner run, created per run and passed first
// to every scanner operation. Each subsystem keeps its own record as one member here.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/dos_time.h"
#include "params/param_block.h"
#include "scanner/control/find_file.h"
#include "scanner/control/scan_memory.h"
#include "scanner/control/xref_file.h"
#include "scanner/lexer/include_files.h"
#include "scanner/lexer/source_reader.h"
#include "scanner/lexer/token_scanner.h"
#include "scanner/listing/listing_line.h"
#include "scanner/listing/cross_reference.h"
#include "scanner/listing/page_writer.h"
#include "scanner/parser/parser_state.h"
#include "scanner/symbols/ident_table.h"

namespace kaldo {

// Ends a scan early: thrown by a fatal source error, a user abort or a printer abort,
// and caught by the run sequence, which then runs the end-of-run and exit steps.
struct ScanAbort {};

struct HtmlCapture;
class XrefFileCache;

// What a status-window text is, for whoever mirrors the window as lines.
enum class StatusKind : std::uint8_t {
    Info,      // file names, questions, totals
    Error,     // set-up and source errors (the message row)
    Progress,  // running line numbers and the like
    Detail,    // never on screen: the host's reason behind a set-up error
};

// Printer ports LPT1..LPT3, COM1, COM2 (printerPort 0..4) and the devices they write to.
using PrinterDeviceTable = std::array<std::string, 5>;
inline PrinterDeviceTable DefaultPrinterDevices() {
    return {"/dev/lp0", "/dev/lp1", "/dev/lp2", "/dev/ttyS0", "/dev/ttyS1"};
}

// What surrounds a run: set by kaldoscn, kaldolist or a test before the run starts.
struct ScanHooks {
    // Receives the status window's messages as lines (batch runs, no terminal); may be empty.
    std::function<void(StatusKind kind, std::string_view line)> message;
    // The local date and time of the run; tests inject a fixed one.
    std::function<std::tm()> clock;
    // Where each printer port writes; tests point an entry at a file or a FIFO.
    PrinterDeviceTable printerDevices = DefaultPrinterDevices();
    // Run-level replacements for the record's inputFile and outputFile, so that names
    // longer than the record's 40 characters are used whole.
    std::optional<std::string> inputFile;
    std::optional<std::string> outputFile;
    // When set, the listing goes to this stream (not closed by the run) instead of a
    // named file or the printer.
    std::FILE* listingStream = nullptr;
    // The caller flushes listingStream after the run (a batch's listings go out together):
    // the run's end hands on what it holds and checks the stream for a failed write, but
    // leaves what the stream buffers.
    bool listingStreamFlushedLater = false;
    // Unit XREF files not found along the search are looked for in the program's data
    // directory (the standard units' files); tests turn this off.
    bool dataDirectoryXref = true;
    // The listing's character encoding (kaldoscn and kaldolist follow the locale unless
    // told otherwise; tests get code page 437 whatever the locale).
    ListingEncoding listingEncoding = ListingEncoding::Cp437;
    // When set, the run also gathers what the hypertext listing needs.
    HtmlCapture* html = nullptr;
    // When set, XREF files are read through this cache (a batch run over many sources).
    XrefFileCache* xrefFiles = nullptr;
    // When set, the files of a batch run's sources as (device, inode), in order: no
    // listing file is written over one of them.
    const FileIdentities* batchInputs = nullptr;
    // Nobody sees the screen (a batch run): the line counters are not drawn on it.
    bool screenUnseen = false;
    // When set, a routine's cross-reference section walks the whole table for its entries;
    // tests compare the sections with and without it.
    bool sectionsWalkTable = false;
    // When set, a field is looked up by walking its record's field list, never through the
    // list's index; tests compare the listings with and without it.
    bool fieldsWalked = false;
};

// One unit named in a USES clause (the first may be SYSTEM) and the unit XREF file read
// for it; the unit XREF listing prints the records whose date and time text is set.
struct UnitRecord {
    UnitRecord* next;
    bool loaded;               // the reader has entered the unit's identifiers
    PStr<40> fileName;         // name and extension of the XREF file found, no directory
    PStr<26> dateTimeText;     // the XREF file's date and time; empty when it was not read
    std::uint16_t date, time;  // its DOS date and time words
    bool fromInterface;        // named by a program heading or a unit's interface part
    IdentEntry* unit;          // the unit entry that owns the identifiers loaded from it
};

// Run flags and names of the scanner's run sequence (every subsystem may read them).
struct RunState {
    bool launchedByDriver = false;
    bool stopRequested = false;
    bool runCancelled = false;
    bool outputOpen = false;
    std::uint8_t outputKind = 0;  // 0 a disk file, 2 the printer
    bool errorsSeen = false;
    std::string inputPath;        // the input file as found (full name; not cut on this platform)
    std::optional<DosStamp> inputStamp;  // its date and time as the search saw them, when it did
    std::string inputDir, inputName, inputExt;
    std::string outputSpecDir, outputSpecName, outputSpecExt;
    PStr<200> columnHeading{};
    std::string outputPath;
    std::string listingFile;      // the listing file this run created, empty when none

    // The run's input and output names: the record's fields or the hooks' replacements.
    std::string inputFile, outputFile;
    // The open listing: a file, the printer device or a borrowed stream.
    std::FILE* output = nullptr;
    bool outputBorrowed = false;  // the stream belongs to the caller: flushed, never closed
    // Listing bytes the writer holds for `output` (not for the printer, which is written
    // through): handed on in large pieces, and before the stream is flushed or closed.
    std::unique_ptr<char[]> outputPending;
    std::size_t outputPendingSize = 0;
    std::string printerDevice;    // the device the printer port maps to
    // The main input file and the line being scanned (the token scanner takes it over).
    SourceReader input;
    SourceLine sourceLine{};
    std::uint8_t unitState = 2;   // 2 before the scan and for a text without heading, 0 program, 1 unit
    bool ScanActive = false;      // the scan of the input file has begun
    bool statusWindowDrawn = false;
    bool fatalError = false;      // the run ended in the fatal-error window
    UnitRecord* UsedUnits = nullptr;  // from the scan's arena, in USES order
};

struct Scan {
    explicit Scan(Console& console) : con(console) {}
    Scan(const Scan&) = delete;
    Scan& operator=(const Scan&) = delete;

    Console& con;
    ParamBlock Params{};
    ScanMemory memory;
    ScanHooks hooks;
    RunState run;
    // Subsystem records follow, one member each (run state, token scanner, identifier
    // table, parser, listing ...), declared in their subsystem's headers.
    TokenScanner tok;
    IncludeState incl;
    IdentTable ids;
    ParserState parse;
    ListingState listing;
    PageState page;
    XrefState xref;
    XrefFileState xrefFiles;  // the unit XREF files read during the scan
};

}  // namespace kaldo
