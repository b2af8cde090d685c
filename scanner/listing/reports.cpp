/*
 * Builds the unit, routine and file reports line by line in a ReportLine and hands each finished
 * line to WriteListingLine, which does the paging. The map walks the routine tree under
 * ProcMap[1], and writing a routine's line marks its file in FileTable as listedInMap. The file
 * listing then prints the input file and the marked include files, so it has to come after that
 * walk. When the HTML hook is set, it is told where a name stands before the line is padded.
 */
#include "scanner/listing/reports.h"

#include <algorithm>
#include <string_view>

#include "scanner/core/scan.h"
#include "scanner/lexer/include_files.h"
#include "scanner/lexer/listing_line.h"
#include "scanner/listing/cross_reference.h"
#include "scanner/listing/html_capture.h"
#include "scanner/listing/page_writer.h"
#include "scanner/parser/parser_state.h"

namespace kaldo {

namespace {

using ReportLine = PStr<MaxListingLine>;

constexpr std::size_t MapNameEnd = 70;     // the file number follows from column 71
constexpr std::size_t FileNameEnd = 50;    // the date and time follow the padded name
constexpr std::size_t UnitNameWidth = 40;
constexpr std::size_t MaxPadding = 45;     // never more blanks than this are added

// Pads a line (never cuts it), adding at most 45 blanks.
void PadTo(ReportLine& line, std::size_t width) { line.padTo(std::min(width, line.size() + MaxPadding)); }

// Page, line reference and the padding that keeps the column 10 wide.
void AppendPlace(Scan& scan, ReportLine& line, const IdentEntry& entry) {
    line.append(" /");
    line.append(FormatLineRef(scan, entry.declLine, RefMode::Use, false).view());
    if (scan.Params.lineNumbers == LineNumberMode::Extended) line.append("     ");
}

// The words are all 10 characters long, so the kind does not shift the name behind it. The empty
// result for other classes also keeps INTERRUPT off the line in WriteRoutineLine.
std::string_view KindWord(IdentClass c) {
    switch (c) {
        case IdentClass::Procedr: return "PROCEDURE ";
        case IdentClass::Functn: return "FUNCTION  ";
        case IdentClass::Cnstrct: return "CONSTRCTR ";
        case IdentClass::Destrct: return "DESTRUCTR ";
        case IdentClass::MthdPrc: return "METHODPRC ";
        case IdentClass::MthdFnc: return "METHODFNC ";
        default: return {};
    }
}

void WriteRoutineLine(Scan& scan, const ProcMapNode& node, int depth) {
    const IdentEntry& e = *node.entry;
    ReportLine line{};
    // Page 0 is shown when no source listing is made, as there is then no page to point to.
    if (scan.Params.sourceListing == SourceListingMode::Off)
        line.append("  0");
    else
        AppendJustified(line, node.page, 3);
    AppendPlace(scan, line, e);
    AppendJustified(line, e.level + 1u, 2);
    for (int i = 0; i < depth; ++i) line.append("   ");
    if (e.isVirtual) line.append("VIRTUAL ");
    if (e.isExternal) line.append("EXTERNAL ");
    std::string_view kind = KindWord(e.identClass);
    if (!kind.empty()) {
        if (e.isInterrupt) line.append("INTERRUPT ");
        line.append(kind);
    }
    line.append(e.name.view());
    // The name is still the last thing on the line, so its offset is the line's length less the
    // name's. Padding first would break that sum.
    if (scan.hooks.html) HtmlMapLine(scan, e, depth, line.size() - e.name.size());
    PadTo(line, MapNameEnd);
    // A number past MaxFileTable has no entry to mark, but it is still printed.
    // WriteFileReferences lists the include files marked here.
    if (node.fileNumber <= MaxFileTable) scan.incl.FileTable[node.fileNumber].listedInMap = true;
    AppendJustified(line, node.fileNumber, 2);
    WriteListingLine(scan, line.view());
}

// The routines from `first` on, depth first in body order (a node, its children one
// level deeper, then its next sibling), along an explicit path of at most 16 nodes.
void WriteRoutineTree(Scan& scan, const ProcMapNode* first) {
    // Slot 0 is unused: depth runs from 1 to MaxLexicalLevel + 1, and dropping to 0 ends the walk.
    const ProcMapNode* path[MaxLexicalLevel + 2] = {};
    int depth = 1;
    path[depth] = first;
    while (depth >= 1) {
        const ProcMapNode* node = path[depth];
        // The siblings at this depth have run out, so the walk returns to the parent, which is
        // already written, and takes its next sibling. For A with a child B and a sibling C the
        // order is A, B, C.
        if (node == nullptr) {
            --depth;
            if (depth >= 1) path[depth] = path[depth]->nextSibling;
            continue;
        }
        // A node without an entry gets no line, but its children are still visited.
        if (node->entry != nullptr) WriteRoutineLine(scan, *node, depth);
        // Children that would need a slot past the end of path are left out, and the walk goes on
        // with the sibling.
        if (node->firstChild != nullptr && depth + 1 <= MaxLexicalLevel + 1) {
            path[++depth] = node->firstChild;
        } else {
            path[depth] = node->nextSibling;
        }
    }
}

// The date and time follow the file name's field; a name that fills or passes it is
// still followed by a blank.
void PadToDate(ReportLine& line, std::size_t nameStart) {
    // With a name that starts at offset 8 the date belongs at offset 58: a 12-character name gets
    // 38 blanks, a 50-character one a single blank. A name under 5 characters reaches the limit of
    // 45 blanks first, so its date starts earlier.
    if (line.size() >= nameStart + FileNameEnd)
        line.push_back(' ');
    else
        PadTo(line, nameStart + FileNameEnd);
}

void WriteFileReferences(Scan& scan) {
    WriteListingLine(scan, "");
    WriteListingLine(scan, "  File Reference Listing");
    WriteListingLine(scan, "");
    WriteListingLine(scan, "File #     File Name                                  Date           Time");
    const FileTableEntry* table = scan.incl.FileTable;
    ReportLine line{};
    line.append("   0    ");
    const std::size_t nameStart = line.size();
    line.append(scan.run.inputFile.empty() ? scan.Params.inputFile.view() : std::string_view(scan.run.inputFile));
    PadToDate(line, nameStart);
    line.append(table[0].dateTime.view());
    WriteListingLine(scan, line.view());
    const int files = std::min<int>(scan.incl.CurrentFileNumber, MaxFileTable);
    for (int n = 1; n <= files; ++n) {
        if (!table[n].listedInMap) continue;
        line.clear();
        line.append("  ");
        AppendJustified(line, static_cast<unsigned>(n), 2);
        line.append("    ");
        const std::size_t start = line.size();
        line.append(table[n].name);
        if (scan.hooks.html) HtmlFileLine(scan, n, start, line.size() - start);
        PadToDate(line, start);
        line.append(table[n].dateTime.view());
        WriteListingLine(scan, line.view());
    }
}

}  // namespace

void WriteUnitXrefList(Scan& scan) {
    bool any = false;
    // This first pass looks for one unit with a date text, so that no heading is written above an
    // empty list.
    for (const UnitRecord* u = scan.run.UsedUnits; u != nullptr && !any; u = u->next) any = !u->dateTimeText.empty();
    if (!any) return;
    WriteListingLine(scan, "");
    WriteListingLine(scan, "  Unit XREF File Listing");
    WriteListingLine(scan, "");
    WriteListingLine(scan, "   File Name                                 Date          Time");
    for (const UnitRecord* u = scan.run.UsedUnits; u != nullptr; u = u->next) {
        if (u->dateTimeText.empty()) continue;
        ReportLine line{};
        // The name is cut or padded to 40 characters and one blank follows, so the date starts in
        // column 42 whatever the name's length.
        line.append(u->fileName.view().substr(0, UnitNameWidth));
        line.padTo(UnitNameWidth);
        line.push_back(' ');
        line.append(u->dateTimeText.view());
        WriteListingLine(scan, line.view());
    }
}

void WriteProcedureMap(Scan& scan) {
    WriteListingLine(scan, "");
    WriteListingLine(scan, "  Procedure/Function Map:");
    WriteListingLine(scan, "");
    WriteListingLine(scan, "Page/Line#     Lv     Procedure/Function Name                        File #");
    const ProcMapNode* root = scan.parse.ProcMap[1];
    ReportLine line{};
    // A root without an entry takes the undeclared form for its own line, yet its children are
    // still walked below.
    if (root == nullptr || root->entry == nullptr) {
        line.append("                1 PROGRAM <Undeclared>");
    } else {
        if (scan.Params.sourceListing == SourceListingMode::Off)
            line.append("   ");
        else
            AppendJustified(line, root->page, 3);
        AppendPlace(scan, line, *root->entry);
        line.append(scan.run.unitState == UnitState::Unit ? " 1 UNIT " : " 1 PROGRAM ");
        line.append(root->entry->name.view());
        if (scan.hooks.html) HtmlMapLine(scan, *root->entry, 0, line.size() - root->entry->name.size());
    }
    PadTo(line, MapNameEnd);
    // The main program's file is number 0, set in the two columns where routine lines carry their
    // file number.
    line.append(" 0");
    WriteListingLine(scan, line.view());
    if (root != nullptr) WriteRoutineTree(scan, root->firstChild);
    WriteFileReferences(scan);
}

}  // namespace kaldo
