// The scan context: every record of one scanner run, passed first to every scanner
// operation. The records of this layer are held here; each subsystem above keeps its own
// record, declared in its own header, and the context refers to it. The records are
// stored together in a ScanSession (scanner/control/scan_session.h).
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
#include "scanner/core/find_file.h"
#include "scanner/core/scan_memory.h"
#include "scanner/core/source_reader.h"

namespace kaldo {

// Ends a scan early: thrown by a fatal source error, a user abort or a printer abort,
// and caught by the run sequence, which then runs the end-of-run and exit steps.
struct ScanAbort {};

struct HtmlCapture;
struct Scan;
class ParsedXrefStore;
struct IdentEntry;
struct SourceErrorSink;
// The records of the layers above, each declared in its own subsystem's header.
struct TokenScanner;
struct IncludeState;
struct IdentTable;
struct ParserState;
struct ParserScope;
struct ListingState;
struct PageState;
struct XrefState;
struct XrefFileState;

// The records of the subsystems above this layer, bound to one scan context.
struct ScanRecordRefs {
    TokenScanner& tok;
    IncludeState& incl;
    IdentTable& ids;
    ParserState& parse;
    ParserScope& scope;
    ListingState& listing;
    PageState& page;
    XrefState& xref;
    XrefFileState& xrefFiles;
};

// What a status-window text is, for whoever mirrors the window as lines.
enum class StatusKind : std::uint8_t {
    Info,      // file names, questions, totals
    Error,     // set-up and source errors (the message row)
    Progress,  // running line numbers and the like
    Detail,    // never on screen: the host's reason behind a set-up error
};

// What the scanned text is, from its heading: a program, a unit, or a text without heading
// (also before the scan).
enum class UnitState : std::uint8_t { Program = 0, Unit = 1, NoHeading = 2 };
// Where the listing goes.
enum class OutputKind : std::uint8_t { DiskFile = 0, Printer = 2 };
// The listing's character encoding: the locale's (UTF-8 when its character set is UTF-8,
// code page 437 otherwise), or one chosen. A printer device always gets code page 437.
enum class ListingEncoding : std::uint8_t { Locale, Utf8, Cp437 };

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
    // The source is of the later dialect from its start: SYSTEM's 7.0 additions are not
    // hidden (the generator sets it for the 7.0 standard units).
    bool laterDialect = false;
    // The listing's character encoding (kaldoscn and kaldolist follow the locale unless
    // told otherwise; tests get code page 437 whatever the locale).
    ListingEncoding listingEncoding = ListingEncoding::Cp437;
    // When set, the run also gathers what the hypertext listing needs.
    HtmlCapture* html = nullptr;
    // When set, XREF files are read through this store of parsed files (a batch run over many sources).
    ParsedXrefStore* xrefFiles = nullptr;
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
    // When set, called at the run's end while the identifier table still holds the run's
    // entries (the batch's tags file).
    std::function<void(const Scan&)> tableFinished;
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
    OutputKind outputKind = OutputKind::DiskFile;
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
    UnitState unitState = UnitState::NoHeading;
    bool ScanActive = false;      // the scan of the input file has begun
    bool statusWindowDrawn = false;
    bool fatalError = false;      // the run ended in the fatal-error window
    UnitRecord* UsedUnits = nullptr;  // from the scan's arena, in USES order
};

struct Scan {
    Scan(Console& console, const ScanRecordRefs& records)
        : con(console),
          tok(records.tok),
          incl(records.incl),
          ids(records.ids),
          parse(records.parse),
          scope(records.scope),
          listing(records.listing),
          page(records.page),
          xref(records.xref),
          xrefFiles(records.xrefFiles) {}
    Scan(const Scan&) = delete;
    Scan& operator=(const Scan&) = delete;

    Console& con;
    ParamBlock Params{};
    ScanMemory memory;
    ScanHooks hooks;
    RunState run;
    // Lists and reports a source error; set by whoever stores the records.
    SourceErrorSink* sourceErrors = nullptr;
    // Subsystem records follow, one member each (token scanner, identifier table, parser,
    // listing ...), declared in their subsystem's headers.
    TokenScanner& tok;
    IncludeState& incl;
    IdentTable& ids;
    ParserState& parse;
    ParserScope& scope;  // the part of `parse` the token scanner reads and writes
    ListingState& listing;
    PageState& page;
    XrefState& xref;
    XrefFileState& xrefFiles;  // the unit XREF files read during the scan
};

}  // namespace kaldo
