#include "scanner/lexer/include_files.h"

#include <cstdio>
#include <ios>
#include <string>

#include "console/dos_time.h"
#include "scanner/core/error_report.h"
#include "scanner/core/find_file.h"
#include "scanner/core/scan.h"
#include "scanner/core/status_window.h"
#include "scanner/lexer/listing_line.h"
#include "scanner/lexer/token_scanner.h"
#include "scanner/symbols/xref_file.h"

namespace kaldo {

namespace {

constexpr int ErrIncludeOpen = 23, ErrIncludeRead = 24, ErrIncludeDepth = 25;

// The include line of the status window: the running line number and the name.
constexpr int IncludeRow = 6, IncludeNumberCol = 4, IncludeNameCol = 18, MainRow = 5;
constexpr std::size_t IncludeNameWidth = 50;
constexpr std::size_t FileNumberWidth = 4;
// A name in a directive longer than any path is cut here.
constexpr std::size_t MaxDirectiveName = 255;

constexpr std::string_view ListPrompt = "Include this file in the source? <Y,N>: ";
constexpr std::string_view XrefPrompt = "Include this file for XREF? <Y,N>: ";
constexpr std::string_view XrefFilePrompt = "Include this file for XREF? <Y,N,F>: ";
constexpr std::string_view KeyWaitText = "Hit any key to continue . . . ";
static_assert(ListPrompt.size() == 40 && XrefFilePrompt.size() == 37);

constexpr std::string_view Spaces = "                                                                ";
static_assert(Spaces.size() >= IncludeNameWidth);

constexpr char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The name padded with spaces (or cut) to the include line's 50 columns.
PStr<IncludeNameWidth> Padded(std::string_view name) {
    PStr<IncludeNameWidth> out{};
    out.assign(name.substr(0, IncludeNameWidth));
    out.append(Spaces.substr(0, IncludeNameWidth - out.size()));
    return out;
}

// The directive's name blinking while the file is set up.
void ShowNameBlinking(Scan& scan, std::string_view name) {
    TextColor(scan.con, (static_cast<int>(scan.Params.textForeground) & 15) + 16);
    TextBackground(scan.con, scan.Params.textBackground);
    WriteAt(scan.con, IncludeNameCol, IncludeRow, Padded(name).view());
    UseTextColours(scan);
}

// A file's name on the include line (an empty name blanks it).
void ShowName(Scan& scan, std::string_view name) {
    StatusText(scan, IncludeNameCol, IncludeRow, Spaces.substr(0, IncludeNameWidth));
    if (!name.empty()) StatusField(scan, IncludeNameCol, IncludeRow, "Inc =", name, IncludeNameWidth);
}

void ShowLineNumber(Scan& scan, int row, unsigned number) {
    char text[16];
    const int n = std::snprintf(text, sizeof text, "%4u", number);
    StatusText(scan, IncludeNumberCol, row, std::string_view(text, static_cast<std::size_t>(n)), StatusKind::Progress);
}

// ".PAS" unless the name has an extension: a "." from its second character on that does
// not follow another "." ("..\INC" gets one, "A.INC" keeps its own).
void AddDefaultExtension(std::string& name) {
    const std::size_t dot = name.find_last_of('.');
    if (dot == std::string::npos || dot == 0 || name[dot - 1] == '.') name += ".PAS";
}

// The end of the include file at the current depth: reading goes on in the including
// text, whose line holding the directive is counted now. True when that is the main file.
bool EndIncludeFile(Scan& scan) {
    IncludeState& in = scan.incl;
    ListingState& l = scan.listing;
    const int depth = in.IncludeDepth;
    if (in.files[depth]) in.files[depth]->Close();
    StatusText(scan, IncludeNumberCol, IncludeRow, Spaces.substr(0, FileNumberWidth));
    ShowName(scan, {});
    in.IncludeDepth = static_cast<std::uint8_t>(depth - 1);
    // The including text goes on with its own decisions.
    in.ListIncludeLines = in.outerList[depth];
    in.XrefIncludeText = in.outerXref[depth];
    if (in.IncludeDepth > 0) {
        ShowLineNumber(scan, IncludeRow, ++l.IncludeLineNumber[in.IncludeDepth]);
        ShowName(scan, in.IncludeNames[in.IncludeDepth]);
        return false;
    }
    ShowLineNumber(scan, MainRow, ++l.MainLineNumber);
    scan.tok.InMainFile = true;
    scan.Params.includeFile.clear();
    in.ListIncludeLines = true;
    in.XrefIncludeText = true;
    return true;
}

// Back in the main file: its next line (the one after the directive's) is taken up.
void ResumeMainFile(Scan& scan) {
    ReadSourceLine(scan, scan.run.input);
    BeginSourceLine(scan, true);
}

// The next line of the current include file, ending used-up files on the way. False when
// reading is back in the main file.
bool NextIncludeLine(Scan& scan) {
    IncludeState& in = scan.incl;
    for (;;) {
        if (ReadSourceLine(scan, *in.files[in.IncludeDepth])) {
            BeginSourceLine(scan, true);
            return true;
        }
        if (EndIncludeFile(scan)) {
            ResumeMainFile(scan);
            return false;
        }
    }
}

}  // namespace

void UseIncludeXref(Scan& scan, std::string_view name) {
    IncludeState& in = scan.incl;
    in.pendingXref = false;
    // The name without its extension (a "." in a directory name stays).
    const std::size_t start = name.find_last_of("\\/:");
    const std::size_t dot = name.find('.', start == std::string_view::npos ? 0 : start + 1);
    const std::string_view base = name.substr(0, dot);
    const FoundFile found = FindFile(scan.Params, base, scan.Params.includeXrefExt.view(), false);
    if (found.found()) {
        // The file's identifiers take the place of its text (the reader runs as for an
        // identifier token; its failures are reported as XREF errors and the scan goes on).
        TokenScanner& t = scan.tok;
        const Token kind = t.TokenKind;
        t.TokenKind = Token::Ident;
        LoadIncludeXref(scan, found.fullName);
        t.TokenKind = kind;
        return;
    }
    StatusText(scan, 3, KeyWaitRow, KeyWaitText);
    WaitForKey(scan);
    StatusText(scan, 3, KeyWaitRow, Spaces.substr(0, 29));
    in.pendingRead = true;
}

namespace {

// The directive's file name, in upper case, up to a space, "*" or "}".
std::string ReadIncludeName(Scan& scan) {
    TokenScanner& t = scan.tok;
    GetChar(scan);  // past the "I"
    while (t.CurChar == ' ') GetChar(scan);
    std::string name;
    while (!t.AtEndOfText && t.CurChar != ' ' && t.CurChar != '*' && t.CurChar != '}') {
        if (name.size() < MaxDirectiveName) name.push_back(Upper(t.CurChar));
        GetChar(scan);
    }
    return name;
}

// Whether the include file's lines are listed (asked for under Opt).
bool IncludeLinesListed(Scan& scan) {
    const ParamBlock& p = scan.Params;
    bool list = scan.incl.ListIncludeLines;
    if (p.sourceListing == SourceListingMode::Off) return false;
    switch (p.sourceIncludeFiles) {
        case YesNoOpt::Yes: list = true; break;
        case YesNoOpt::No: list = false; break;
        case YesNoOpt::Opt: list = AskQuestion(scan, ListPrompt, "YN", ListPrompt.size()) == 'Y'; break;
        default: break;  // a file label: unchanged
    }
    return list;
}

// Whether the include file's identifiers are cross-referenced, or taken from its XREF
// file (the "F" answer, or a file label for a file not listed).
void DecideIncludeXref(Scan& scan, const std::string& name, bool list) {
    const ParamBlock& p = scan.Params;
    IncludeState& in = scan.incl;
    in.pendingXref = true;
    in.pendingRead = false;
    if (p.crossReference == CrossRefMode::Off) {
        in.pendingXref = false;
        return;
    }
    switch (p.xrefIncludeFiles) {
        case YesNoOpt::Yes: break;
        case YesNoOpt::No: in.pendingXref = false; break;
        case YesNoOpt::Opt: {
            const char answer = list ? AskQuestion(scan, XrefPrompt, "YN", XrefFilePrompt.size())
                                     : AskQuestion(scan, XrefFilePrompt, "YNF", XrefFilePrompt.size());
            in.pendingXref = answer == 'Y';
            if (answer == 'F') UseIncludeXref(scan, name);
            break;
        }
        default:
            if (!list) UseIncludeXref(scan, name);
            break;
    }
}

// Searches the file when it is read at all; it is pending when found.
void FindPendingInclude(Scan& scan, const std::string& name) {
    IncludeState& in = scan.incl;
    in.IncludePending = in.pendingList || in.pendingXref || in.pendingRead;
    if (!in.IncludePending) return;
    const FoundFile found = FindFile(scan.Params, name, "PAS", false);
    in.IncludePending = found.found();
    if (found.found()) {
        in.pendingPath = found.fullName;
        scan.Params.includeFile.assign(found.fullName);
    } else {
        // Nothing on screen for a missing include file, but a batch run says why its
        // text is not in the listing.
        std::string why(name);
        why += ": include file not found; its text is left out";
        StatusText(scan, 1, 1, why, StatusKind::Detail);
    }
}

// The include line shows the pending file, or again what it showed before.
void ShowIncludeLine(Scan& scan) {
    const IncludeState& in = scan.incl;
    if (in.IncludePending) {
        ShowName(scan, in.pendingPath);
    } else if (in.IncludeDepth > 0) {
        ShowName(scan, in.IncludeNames[in.IncludeDepth]);
    } else {
        ShowName(scan, in.CurrentFileNumber != 0 ? std::string_view(in.FileTable[in.CurrentFileNumber].name)
                                                 : std::string_view());
    }
}

// The pending file's entry in the file table: 40 files at most, later ones share the
// last number.
void AddFileTableEntry(Scan& scan) {
    IncludeState& in = scan.incl;
    in.pendingEntry = false;
    if (in.IncludePending && in.CurrentFileNumber < MaxFileTable) {
        FileTableEntry& e = in.FileTable[++in.CurrentFileNumber];
        e.name = in.pendingPath;
        e.listedInMap = false;
        e.dateTime.clear();
        in.pendingEntry = true;
    }
}

}  // namespace

void SetUpInclude(Scan& scan) {
    const ParamBlock& p = scan.Params;
    IncludeState& in = scan.incl;
    // Include files neither listed nor cross-referenced: the directive is an ordinary comment.
    if (p.sourceIncludeFiles == YesNoOpt::No && p.xrefIncludeFiles == YesNoOpt::No) return;
    std::string name = ReadIncludeName(scan);
    const bool listing = p.sourceIncludeFiles != YesNoOpt::No && p.sourceListing != SourceListingMode::Off;
    const bool xref = p.xrefIncludeFiles != YesNoOpt::No && p.crossReference != CrossRefMode::Off;
    if (name.empty() || (!listing && !xref)) return;  // nothing to read the file for

    AddDefaultExtension(name);
    scan.Params.includeFile.assign(name);
    ShowNameBlinking(scan, name);
    if (in.IncludeDepth >= IncludeSlots) ReportSourceError(scan, ErrIncludeDepth);  // eight files open at most

    const bool list = IncludeLinesListed(scan);
    in.pendingList = list;
    DecideIncludeXref(scan, name, list);
    scan.listing.IncludeLineNumber[in.IncludeDepth + 1] = 0;  // the file's own line counter
    FindPendingInclude(scan, name);
    ShowIncludeLine(scan);
    AddFileTableEntry(scan);
}

void OpenPendingInclude(Scan& scan) {
    IncludeState& in = scan.incl;
    TokenScanner& t = scan.tok;
    if (!in.IncludePending) return;
    in.IncludePending = false;
    if (in.IncludeDepth >= IncludeSlots) ReportSourceError(scan, ErrIncludeDepth);
    const int depth = in.IncludeDepth + 1;
    in.IncludeDepth = static_cast<std::uint8_t>(depth);
    in.IncludeNames[depth] = in.pendingPath;

    std::unique_ptr<SourceReader>& file = in.files[depth];
    if (!file) file = std::make_unique<SourceReader>();
    if (!file->Open(in.pendingPath)) ReportSourceError(scan, ErrIncludeOpen);
    if (in.pendingEntry) {
        if (const auto stamp = FileDosStamp(in.pendingPath))
            in.FileTable[in.CurrentFileNumber].dateTime.assign(FileDateTimeText(*stamp));
        in.pendingEntry = false;
    }
    // Its first non-empty line; a file without one ends before anything is read.
    bool gotLine = false;
    try {
        while ((gotLine = ReadSourceLine(scan, *file)) && t.LineBuffer.empty()) {
        }
    } catch (const std::ios_base::failure&) {
        ReportSourceError(scan, ErrIncludeRead);
    }
    in.endsAtOnce = !gotLine;
    BeginSourceLine(scan, false);
    scan.listing.IncludeLineNumber[depth] = 0;

    // The including text's decisions come back when this file ends.
    in.outerList[depth] = in.ListIncludeLines;
    in.outerXref[depth] = in.XrefIncludeText;
    in.ListIncludeLines = in.pendingList;
    in.XrefIncludeText = in.pendingXref;
    t.InMainFile = false;
}

bool GetIncludeChar(Scan& scan) {
    TokenScanner& t = scan.tok;
    IncludeState& in = scan.incl;
    for (;;) {
        if (t.InMainFile) return false;
        if (in.endsAtOnce) {
            in.endsAtOnce = false;
            if (EndIncludeFile(scan)) {
                ResumeMainFile(scan);
                return false;
            }
            if (!NextIncludeLine(scan)) return false;
            continue;
        }
        if (t.Column <= t.activeEnd) return true;
        // The line is used up: it is written, and a file its directive names is opened.
        const std::uint8_t depth = in.IncludeDepth;
        FlushLine(scan);
        if (in.IncludeDepth != depth) continue;
        if (!NextIncludeLine(scan)) return false;
    }
}

}  // namespace kaldo
