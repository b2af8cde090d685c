#include "scanner/control/run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>

#include "console/dos_path.h"
#include "console/dos_time.h"
#include "scanner/control/fatal_error.h"
#include "scanner/core/error_report.h"
#include "scanner/core/file_names.h"
#include "scanner/core/find_file.h"
#include "scanner/core/source_errors.h"
#include "scanner/core/status_window.h"
#include "scanner/lexer/include_files.h"
#include "scanner/lexer/listing_line.h"
#include "scanner/lexer/token_scanner.h"
#include "scanner/listing/cross_reference.h"
#include "scanner/listing/end_of_run.h"
#include "scanner/listing/page_writer.h"
#include "scanner/listing/printer.h"
#include "scanner/parser/decl_parser.h"
#include "scanner/lexer/later_dialect.h"
#include "scanner/parser/parser.h"
#include "scanner/parser/parser_state.h"
#include "scanner/parser/uses_clause.h"
#include "scanner/symbols/ident_table.h"
#include "scanner/lexer/scan_idents.h"
#include "scanner/symbols/predefined.h"
#include "scanner/symbols/scan_table.h"
#include "scanner/symbols/reserved_words.h"
#include "scanner/symbols/xref_file.h"

namespace kaldo {

namespace {

constexpr std::string_view Ruler =
    "....|....1....|....2....|....3....|....4....|....5....|....6....|....7....|....8....|....9....|...10"
    "....|...11....|...12....|...13..";
static_assert(Ruler.size() == 132);

constexpr std::size_t InputNameShown = 70;
constexpr std::size_t MinimumFreeAtScanStart = 1000;

bool ListingWanted(const ParamBlock& p) {
    return p.sourceListing != SourceListingMode::Off || p.crossReference != CrossRefMode::Off;
}

// Room for a name after "Inp =" or "Out =": what fits before the frame.
std::size_t NameRoom(std::size_t limit) {
    return std::min(limit, StatusFieldRoom(18));
}

// Whether `hostPath` is one of the sources of the batch run.
bool IsBatchInput(const Scan& scan, const std::string& hostPath) {
    const FileIdentities* inputs = scan.hooks.batchInputs;
    struct stat st;
    return inputs != nullptr && !inputs->ids.empty() && ::stat(hostPath.c_str(), &st) == 0 && inputs->Holds(st);
}

// Creates (or overwrites) the listing file. A source is never overwritten by a listing:
// not the input, nor another source of the same batch run.
void CreateListingFile(Scan& scan, const std::string& hostPath) {
    RunState& run = scan.run;
    std::error_code ec;
    if (std::filesystem::equivalent(hostPath, run.inputPath, ec)) {
        ReportDetail(scan, hostPath + ": is the input file");
        ShowSetupError(scan, "Error in creating output file.");
        return;
    }
    if (IsBatchInput(scan, hostPath)) {
        ReportDetail(scan, hostPath + ": is one of the input files");
        ShowSetupError(scan, "Error in creating output file.");
        return;
    }
    run.output = std::fopen(hostPath.c_str(), "wb");
    if (!run.output) {
        ReportDetail(scan, hostPath + ": " + std::strerror(errno));
        ShowSetupError(scan, "Error in creating output file.");
        return;
    }
    run.outputBorrowed = false;
    run.outputOpen = true;
    run.listingFile = hostPath;
    HoldOutput(run);
}

// The base name of the input (its full name without extension) with the active directory
// in front, from which the unit XREF file is named when there is no listing file.
std::string InputBaseName(const Scan& scan) {
    const RunState& run = scan.run;
    return ToHostPath(DirectoryPrefix(scan.Params.activeDirectory.view(), run.inputDir + run.inputName));
}

void SetUpFileOutput(Scan& scan) {
    RunState& run = scan.run;
    const ParamBlock& p = scan.Params;
    run.outputKind = OutputKind::DiskFile;
    std::string name = ListingBaseName(run.outputFile, run.inputName);
    if (run.stopRequested) return;
    name = ExpandFullPath(DirectoryPrefix(p.activeDirectory.view(), name));
    name = ToHostPath(WithListingExtension(name, run.outputFile, p.sourceOutputExt.view()));
    run.outputPath = name;
    if (!ListingWanted(p)) return;
    StatusField(scan, 18, 7, "Out =", name, NameRoom(name.size()));
    CreateListingFile(scan, name);
}

void SetUpStreamOutput(Scan& scan) {
    RunState& run = scan.run;
    run.outputKind = OutputKind::DiskFile;
    if (run.stopRequested) return;
    // The folder a unit's XREF file is written to; nothing else needs it here.
    if (scan.Params.createXrefFile != YesNoOpt::No) run.outputPath = InputBaseName(scan);
    if (!ListingWanted(scan.Params)) return;
    StatusField(scan, 18, 7, "Out =", "<standard output>");
    run.output = scan.hooks.listingStream;
    run.outputBorrowed = true;
    run.outputOpen = true;
    // A terminal shows each line as it comes; a stream its caller flushes later shows none
    // before then (and is no terminal: not asked again for each file).
    const int fd = ::fileno(run.output);
    if (scan.hooks.listingStreamFlushedLater || fd < 0 || !::isatty(fd)) HoldOutput(run);
}

void SetUpPrinterOutput(Scan& scan) {
    RunState& run = scan.run;
    const ParamBlock& p = scan.Params;
    run.outputKind = OutputKind::Printer;
    if (ListingWanted(p)) {
        auto port = static_cast<std::size_t>(p.printerPort);
        run.printerDevice = scan.hooks.printerDevices[port < scan.hooks.printerDevices.size() ? port : 0];
        // A device that is not ready yet is waited for by the paging writer.
        OpenPrinterDevice(scan);
        run.outputOpen = true;
        StatusField(scan, 18, 7, "Out =", " ---> Printer");
        SendPrinterSequence(scan, p.printerStartSequence.view());
    }
    if (p.createXrefFile != YesNoOpt::No) run.outputPath = InputBaseName(scan);
}

template <class Step>
void Guarded(Scan& scan, Step step) {
    try {
        step();
    } catch (...) {
        HandleFatalError(scan, FatalErrorCode(std::current_exception()));
    }
}

}  // namespace

PStr<200> BuildColumnHeading(const ParamBlock& p) {
    int width = p.printerColumnWidth - p.leftMargin;
    std::size_t rulerWidth = width > 0 ? std::min<std::size_t>(static_cast<std::size_t>(width), Ruler.size()) : 0;
    std::string heading(Ruler.substr(0, rulerWidth));
    if (p.blockDiagramming != BlockDiagramMode::Off) heading.insert(0, "Blocking ");
    if (p.blockLevels == OnOff::On) heading.insert(0, "Blk ");
    if (p.lexicalLevels == OnOff::On) heading.insert(0, "Lv ");
    if (p.lineNumbers == LineNumberMode::Extended)
        heading.insert(0, "Line ");
    else if (p.lineNumbers == LineNumberMode::Relative || p.lineNumbers == LineNumberMode::Procedural)
        heading.insert(0, "Line SubL ");
    return MakePStr<200>(heading);
}

std::string HexWord(std::uint16_t value) {
    constexpr char Digits[] = "0123456789ABCDEF";
    std::string s(4, '0');
    for (int i = 3; i >= 0; --i, value = static_cast<std::uint16_t>(value >> 4)) s[i] = Digits[value & 0xF];
    return s;
}

void PrepareRun(Scan& scan) {
    InitWindows(scan.con, scan.Params);
    scan.run.stopRequested = false;
    DrawStatusWindow(scan);
    scan.run.columnHeading = BuildColumnHeading(scan.Params);
    // The reserved-word first-letter index is built here once the symbol table exists.
}

void PerFileRun(Scan& scan) {
    RunState& run = scan.run;
    const ParamBlock& p = scan.Params;
    run.inputFile = scan.hooks.inputFile ? *scan.hooks.inputFile : p.inputFile.str();
    run.outputFile = scan.hooks.outputFile ? *scan.hooks.outputFile : p.outputFile.str();
    run.outputOpen = false;
    bool memoryMarked = false;

    auto setUpAndScan = [&] {
        if (p.sourceListing == SourceListingMode::Off && p.crossReference == CrossRefMode::Off &&
            p.createXrefFile == YesNoOpt::No) {
            ShowSetupError(scan, "A lister must be \"ON\".");
            run.runCancelled = true;
            return;
        }
        if (run.inputFile.empty()) {
            ShowSetupError(scan, "Input file needed.");
            run.runCancelled = true;
            return;
        }
        run.stopRequested = false;
        memoryMarked = true;
        run.unitState = UnitState::NoHeading;
        scan.parse.Reset();
        EnterPredefined(scan);

        // The look that finds the input opens it.
        int opened = -1;
        FoundFile found = FindFile(p, run.inputFile, p.sourceInputExt.view(), false, &opened);
        if (opened >= 0)
            run.input.Open(opened, *found.seen);
        else
            run.input.Close();
        if (!found.found()) ShowSetupError(scan, "Unable to find input file.");
        if (run.stopRequested) return;
        run.inputPath = found.fullName;
        run.inputStamp = found.seen ? DosStampOf(found.seen->st_mtime) : std::nullopt;
        NameParts in = SplitName(run.inputPath);
        run.inputDir = in.dir;
        run.inputName = in.name;
        run.inputExt = in.ext;
        NameParts out = SplitName(run.outputFile);
        run.outputSpecDir = out.dir;
        run.outputSpecName = out.name;
        run.outputSpecExt = out.ext;
        StatusField(scan, 18, 5, "Inp =", run.inputPath, NameRoom(InputNameShown));

        if (!run.input.IsOpen() && !run.input.Open(run.inputPath)) {
            ReportDetail(scan, run.inputPath + ": " + std::strerror(errno));
            ShowSetupError(scan, "Unable to open input file.");
        }

        if (scan.hooks.listingStream)
            SetUpStreamOutput(scan);
        else if (!run.outputFile.empty())
            SetUpFileOutput(scan);
        else
            SetUpPrinterOutput(scan);

        if (!run.stopRequested) ScanFile(scan);
    };
    try {
        setUpAndScan();
    } catch (const ScanAbort&) {
        // A fatal source error or an abort: the end of the run follows.
    }

    EndRun(scan);
    if (memoryMarked) {
        if (scan.hooks.tableFinished) scan.hooks.tableFinished(scan);
        // The scan's memory goes in one step; nothing may point into it afterwards.
        scan.ids = IdentTable{};
        ResetUnitXref(scan);
        scan.memory.Release();
    }
}

void ScanFile(Scan& scan) {
    RunState& run = scan.run;
    run.runCancelled = false;
    run.errorsSeen = false;
    run.ScanActive = true;
    ResetTokenScanner(scan);
    ResetListingLine(scan);
    ResetPageState(scan);
    ResetXrefState(scan);
    // The input file is entry 0 of the file table, with its date and time.
    if (const auto stamp = run.inputStamp ? run.inputStamp : FileDosStamp(run.inputPath))
        scan.incl.FileTable[0].dateTime.assign(FileDateTimeText(*stamp));
    if (scan.memory.Free() < MinimumFreeAtScanStart) ReportSourceError(scan, Err::MemoryOverflow);
    // The scope stack starts at level 1 with its level-1 record.
    ResetParser(scan);

    ReadFirstLine(scan);
    SetUnitState(scan, UnitState::Program);
    ResetUnitXref(scan);
    if (scan.Params.readXrefFile != YesNoOpt::No) LoadSystemXref(scan);
    HideLaterSystemNames(scan);

    const ParamBlock& p = scan.Params;
    const TokenScanner& tok = scan.tok;
    NextToken(scan);
    const bool isWord = tok.TokenKind == Token::Ident;
    if (isWord && (tok.ReservedWord == Rw::Program || tok.ReservedWord == Rw::Uses)) {
        ParseProgramHeading(scan);
    } else if (isWord && tok.ReservedWord == Rw::Unit) {
        ParseUnitHeading(scan);
        // Only the unit XREF file is wanted: the scan ends after the interface part.
        if (p.sourceListing == SourceListingMode::Off && p.crossReference == CrossRefMode::Off) return;
    } else {
        SetUnitState(scan, UnitState::NoHeading);
    }
    ParseBlock(scan);

    if (scan.parse.LexicalLevel != 1) ReportSourceError(scan, Err::UnmatchedLevels);
    if (tok.TokenKind != Token::Period && run.unitState != UnitState::NoHeading)
        ReportSourceError(scan, Err::Expected, static_cast<int>(Token::Period));
    ListRestOfLine(scan);
    FlushLine(scan);
    // The last page is closed whenever the listing has pages at all.
    if (p.sourceListing != SourceListingMode::Off &&
        (p.sourceListing == SourceListingMode::Procedural || p.sourceHeader == OnOff::On ||
         p.sourcePaging == OnOff::On || p.headerMarkers == OnOff::On))
        FinishSourcePage(scan);
    if (run.unitState == UnitState::NoHeading) WriteUnitXref(scan);
}

void RunBatchFile(Scan& scan) {
    Guarded(scan, [&] {
        PrepareRun(scan);
        PerFileRun(scan);
    });
}

void RunScanner(Scan& scan) {
    RunBatchFile(scan);
    // After the recovery window the process ends without the exit screen.
    if (!scan.run.fatalError) Guarded(scan, [&] { ExitScanner(scan); });
}

}  // namespace kaldo
