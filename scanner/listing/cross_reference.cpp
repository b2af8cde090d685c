#include "scanner/listing/cross_reference.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "scanner/core/scan.h"
#include "scanner/core/status_window.h"
#include "scanner/lexer/include_files.h"
#include "scanner/lexer/listing_line.h"
#include "scanner/lexer/scan_idents.h"
#include "scanner/listing/code_analysis.h"
#include "scanner/listing/field_listing.h"
#include "scanner/listing/html_capture.h"
#include "scanner/listing/page_writer.h"
#include "scanner/listing/reports.h"
#include "scanner/parser/ident_lookup.h"
#include "scanner/parser/parser_state.h"
#include "scanner/symbols/ident_table.h"

namespace kaldo {

namespace {

using XrefLine = PStr<MaxListingLine>;

constexpr std::size_t NameColumns = 22;     // the name column of every detail level
constexpr std::size_t DescriptionEnd = 50;  // the class label is padded to here
constexpr std::size_t RefRoom = 10;         // a line is written once fewer columns remain
constexpr std::size_t MaxRefWidth = 13;     // the longest line reference and its blank
constexpr std::string_view StatusBlank = "                       ";  // 23 spaces
static_assert(StatusBlank.size() == 23);

// Classes whose description has no data type part.
constexpr bool HasNoTypePart(IdentClass c) {
    switch (c) {
        case IdentClass::Label:
        case IdentClass::Procedr:
        case IdentClass::Cnstrct:
        case IdentClass::Destrct:
        case IdentClass::MthdPrc:
        case IdentClass::ScalVal:
        case IdentClass::Unit:
        case IdentClass::Program:
            return true;
        default:
            return false;
    }
}

// Classes whose references are never listed.
constexpr bool HasNoReferenceList(IdentClass c) {
    switch (c) {
        case IdentClass::Cnstrct:
        case IdentClass::Destrct:
        case IdentClass::MthdPrc:
        case IdentClass::MthdFnc:
        case IdentClass::RecTag:
        case IdentClass::RecFld:
        case IdentClass::Unit:
        case IdentClass::Program:
            return true;
        default:
            return false;
    }
}

bool IsUnitOrProgram(const IdentEntry* e) {
    return e != nullptr && (e->identClass == IdentClass::Unit || e->identClass == IdentClass::Program);
}

// One cross-reference section being written.
struct Section {
    Scan& scan;
    int detail;
    int width;  // W: where reference lines are broken
    bool listedAny = false;
    XrefLine line{};
    std::size_t shift = 0;  // a name too long for its column pushes the entry's columns right

    void Write() {
        WriteListingLine(scan, line.view());
        line.clear();
    }
};

// "Remote ", "Public "/"Private ", the class label and the data type with its flags.
void AppendDescription(Section& s, const IdentEntry& e) {
    const Scan& scan = s.scan;
    if (IsRemote(scan, e))
        s.line.append("Remote ");
    else if (e.level == 1 && scan.run.unitState == UnitState::Unit)
        s.line.append(e.isPublic ? "Public " : "Private ");
    s.line.append(IdentClassLabel(e.identClass));
    s.line.padTo(DescriptionEnd + s.shift);
    if (HasNoTypePart(e.identClass)) return;
    s.line.push_back(' ');
    if (e.isAbsolute) s.line.append(" Absolute Addr");
    if (e.isPointer) s.line.append(" Ptr To");
    if (e.isPacked) s.line.append(" Packed");
    if (e.isFile) s.line.append(" File Of");
    if (e.isArray) s.line.append(" Array Of");
    if (e.isSet) s.line.append(" Set Of");
    s.line.push_back(' ');
    s.line.append(DataTypeLabel(e.dataType));
    if (e.isFunctionType) s.line.append(" Functn");
}

// The scope that holds the declaration, as the detailed form names it after " within ".
void AppendWithin(Section& s, const IdentEntry& e) {
    const Scan& scan = s.scan;
    const IdentEntry* routine = e.enclosingRoutine;
    if (routine != nullptr && routine->identClass != IdentClass::Unit && e.level != 0) {
        s.line.append(routine->name.view());
        if (routine->identClass == IdentClass::Type) s.line.append(" <Type>");
    } else if (e.level == 0 && IsUnitOrProgram(&e)) {
        s.line.append("SYSTEM");
    } else if (const IdentEntry* owner = e.ownerUnit) {
        s.line.append("UNIT ");
        s.line.append(owner->name.view());
    } else {
        s.line.append(scan.run.unitState == UnitState::Program ? "PROGRAM" : "UNIT");
    }
    s.line.append(" (");
    AppendJustified(s.line, e.level, 2);
    s.line.push_back(')');
}

void WriteDeclaration(Section& s, const IdentEntry& e) {
    Scan& scan = s.scan;
    if (e.declLine.line == 0 && e.level != 0) {
        if (s.detail == 1) {
            s.line.append("Not declared within scanned source.");
            s.Write();
            s.line.padTo(NameColumns);  // the references continue under the name column
        } else {
            s.Write();
            s.line.append("  Not declared within scanned source.");
            s.Write();
        }
        return;
    }
    const LineRefText decl = FormatLineRef(scan, e.declLine, RefMode::Use, false);
    if (scan.hooks.html) HtmlLineRef(scan, s.line.size() + (s.detail == 1 ? 0 : 19), decl.size(), e.declLine, true);
    if (s.detail == 1) {
        s.line.append(MarkLineRef(decl, 'D').view());
        s.line.push_back(' ');
        return;
    }
    s.line.append("  Declared on line ");
    s.line.append(decl.view());
    if (s.detail == 2) {
        const IdentEntry* owner = e.ownerUnit;
        if (owner != nullptr && owner != scan.parse.CurrentUnit && e.identClass != IdentClass::Unit) {
            s.line.append(" UNIT ");
            s.line.append(owner->name.view());
        }
    } else {
        s.line.append(" within ");
        AppendWithin(s, e);
    }
    if (e.fileNumber != 0) {
        s.line.append("  File = ");
        if (e.fileNumber <= MaxFileTable) s.line.append(scan.incl.FileTable[e.fileNumber].name);
    }
    s.Write();
}

// The reference lines; returns the number of references listed.
std::uint32_t WriteReferences(Section& s, const IdentEntry& e) {
    if (HasNoReferenceList(e.identClass)) {
        if (s.detail == 1) s.Write();
        return 0;
    }
    if (const RefBlock* first = FirstRefBlock(s.scan.ids, e); first == nullptr || first->count <= 1) {
        if (s.detail == 1) {
            s.Write();
        } else {
            s.line.append("  <<< Identifier not referenced. >>>");
            s.Write();
        }
        return 0;
    }
    const std::size_t indent = s.detail == 1 ? NameColumns : 1;
    if (s.detail != 1) s.line.padTo(indent);
    const bool remote = IsRemote(s.scan, e);
    std::uint32_t count = 0;
    bool unwritten = false;
    // References of consecutive routines simply continue on the same line.
    ForEachReference(s.scan.ids, e, [&](const RefBlock& b, int i) {
        // Written where it goes on the line, then its blank. There is always room: the break
        // below keeps it, and the first reference follows at most a name, a blank, a marked
        // declaration and a blank.
        const std::size_t at = s.line.size();
        static_assert(IdentKeyText::Capacity + 1 + LineRefText::Capacity + 1 + MaxRefWidth <= MaxListingLine);
        const std::size_t size = PutLineRef(s.line.s + at, s.scan, b.position[i], b.mode[i], b.sameLevel[i], remote);
        s.line.s[at + size] = ' ';
        s.line.len = static_cast<std::uint8_t>(at + size + 1);
        if (s.scan.hooks.html) HtmlLineRef(s.scan, at, size, b.position[i], false);
        ++count;
        unwritten = true;
        const std::size_t len = s.line.size();
        if (static_cast<long>(s.width) < static_cast<long>(len + RefRoom) || len + MaxRefWidth > MaxListingLine) {
            s.Write();
            s.line.padTo(indent);
            unwritten = false;
        }
    });
    if (unwritten) s.Write();
    s.line.clear();
    return count;
}

void ListEntry(Section& s, const IdentEntry& e) {
    Scan& scan = s.scan;
    XrefState& x = scan.xref;
    ++x.XrefCount;
    auto c = static_cast<std::size_t>(e.identClass);
    auto t = static_cast<std::size_t>(e.dataType);
    if (c < IdentClassCount) ++x.ClassCount[c];
    if (t < DataTypeCount) ++x.TypeCount[t];
    s.listedAny = true;
    if (scan.hooks.html) HtmlXrefEntry(scan, e);

    s.line.clear();
    s.line.append(e.name.view());
    s.shift = e.name.size() < NameColumns ? 0 : e.name.size() + 1 - NameColumns;
    s.line.padTo(NameColumns + s.shift);
    if (s.detail >= 2) AppendDescription(s, e);
    if (s.detail == 3) s.Write();

    WriteDeclaration(s, e);
    const std::uint32_t references = WriteReferences(s, e);
    ++x.UsageHistogram[UsageBand(references)];

    if (!scan.run.errorsSeen && e.level != 0 && s.detail != 1 && e.isForward) {
        WriteListingLine(scan, e.identClass == IdentClass::Procedr ? "WARNING: Procedure body never defined."
                                                                   : "WARNING: Function body never defined.");
    }
    if (s.detail == 3 && e.identClass != IdentClass::Type && e.identClass != IdentClass::RecFld) {
        if (e.dataType == DataType::Record)
            WriteRecordFields(scan, "   ", e.fields);
        else if (e.dataType == DataType::Object)
            WriteObjectFields(scan, "   ", e.fields);
    }
    if (s.detail >= 2) WriteListingLine(scan, "");
}

void WriteTitle(Scan& scan, int fromLevel) {
    if (scan.Params.crossReference == CrossRefMode::Procedural) {
        if (fromLevel == 1) {
            WriteListingLine(scan, "XREF Listing of Global Identifiers.");
            WriteListingLine(scan, "");
        } else {
            WriteListingLine(scan, "");
            XrefLine title{};
            title.append("XREF listing for Proc/Func ");
            const ProcMapNode* node = fromLevel <= MaxLexicalLevel + 1 ? scan.parse.ProcMap[fromLevel] : nullptr;
            if (node != nullptr && node->entry != nullptr) title.append(node->entry->name.view());
            title.push_back(':');
            WriteListingLine(scan, title.view());
        }
    } else {
        WriteListingLine(scan, "XREF Listing of Identifiers.");
        WriteListingLine(scan, "");
    }
}

// The reports that follow the global section.
void WriteReports(Scan& scan) {
    const ParamBlock& p = scan.Params;
    WriteUnitXrefList(scan);
    FinishXrefPage(scan);
    if (p.procTableList == OnOff::On) {
        WriteProcedureMap(scan);
        if (p.printSpooler == OnOff::Off || p.codeAnalysis == OnOff::On) FinishXrefPage(scan);
    }
    if (p.codeAnalysis == OnOff::On) WriteCodeAnalysis(scan);
}

}  // namespace

void ResetXrefState(Scan& scan) { scan.xref = XrefState{}; }

namespace {

// A reference with a sub-line part (Relative or Procedural numbers, a line of an include
// file or a routine): ":" and the sub-line number, blanked to five columns.
LineRefText SubLineRef(SourcePosition position, char mark) {
    LineRefText n{};
    AppendJustified(n, position.line, 5);
    PStr<6> sub{};
    sub.push_back(':');
    AppendJustified(sub, position.subLine, 0);
    sub.padTo(5);
    if (mark != 0) {
        const std::uint16_t line = position.line;
        if (line < 10)
            n[2] = mark;
        else if (line < 100)
            n[1] = mark;
        else if (line < 10000)
            n[0] = mark;
        else
            n = MarkLineRef(n, mark);  // no blank in the number: the mark goes in front
    }
    // A mark put in front takes one trailing blank of the sub-line part.
    if (n.size() > 5 && sub.size() > 0 && sub[sub.size() - 1] == ' ') sub.truncate(sub.size() - 1);
    n.append(sub.view());
    return n;
}

}  // namespace

std::size_t PutLineRef(char* out, const Scan& scan, SourcePosition position, RefMode mode, bool sameLevel,
                       bool remote) {
    char mark = 0;
    switch (mode) {
        case RefMode::Use: break;
        case RefMode::ForControl: mark = 'L'; break;
        case RefMode::Assigned: mark = sameLevel ? '*' : remote ? '!' : '&'; break;
        case RefMode::VarArgument: mark = 'C'; break;
    }
    const bool extended = scan.Params.lineNumbers == LineNumberMode::Extended;
    if (extended || position.subLine == 0) {
        // Most references, written in place: the number in five columns with the mark in
        // a blank next to its digits, or in front of five digits; then, unless the numbers
        // are extended, blanks up to ten columns for the sub-line part.
        const unsigned line = position.line;
        const std::size_t front = mark != 0 && line >= 10000 ? 1 : 0, numbers = 5 + front;
        static_assert(LineRefText::Capacity >= 10);  // the blanks, and the 8 bytes the number may write
        std::memcpy(out, "          ", 10);
        PutJustified(out, position.line, numbers);
        if (mark != 0) out[line < 10 ? 2 : line < 100 ? 1 : 0] = mark;
        return extended ? numbers : 10;
    }
    const LineRefText n = SubLineRef(position, mark);
    std::memcpy(out, n.s, n.size());
    return n.size();
}

LineRefText FormatLineRef(const Scan& scan, SourcePosition position, RefMode mode, bool sameLevel, bool remote) {
    LineRefText n{};
    n.len = static_cast<std::uint8_t>(PutLineRef(n.s, scan, position, mode, sameLevel, remote));
    return n;
}

LineRefText MarkLineRef(LineRefText ref, char mark) {
    if (!ref.empty() && ref[0] == ' ') {
        ref[0] = mark;
        return ref;
    }
    LineRefText marked{};
    marked.push_back(mark);
    std::string_view rest = ref.view();
    // Keep the width: one trailing blank goes when there is one.
    if (rest.size() > 5 && rest.back() == ' ') rest.remove_suffix(1);
    marked.append(rest);
    return marked;
}

bool IsRemote(const Scan& scan, const IdentEntry& e) {
    return !IsUnitOrProgram(&e) && (scan.run.unitState == UnitState::Program || scan.run.unitState == UnitState::Unit) &&
           e.ownerUnit != scan.parse.CurrentUnit;
}

bool UsageFilter(const Scan& scan, const IdentEntry& e) {
    const ParamBlock& p = scan.Params;
    const IdentClass c = e.identClass;
    if ((e.declLine.line == 0 && c != IdentClass::Undefnd) || !e.xrefEnabled) return false;
    const bool used = NewestRefBlock(scan.ids, e) != nullptr;
    auto byOption = [used](RefFilterMode option) {
        return used ? option == RefFilterMode::Used || option == RefFilterMode::All
                    : option == RefFilterMode::Unused || option == RefFilterMode::All;
    };
    switch (c) {
        case IdentClass::Constnt:
        case IdentClass::TypedC:
        case IdentClass::ScalVal:
            return byOption(p.constantRefs);
        case IdentClass::Type:
            return byOption(p.typeRefs);
        case IdentClass::Var:
        case IdentClass::FrmParm:
        case IdentClass::VarParm:
            return byOption(p.variableRefs);
        case IdentClass::Procedr:
        case IdentClass::Functn:
            return byOption(p.procRefs);
        case IdentClass::Label:
            return p.labelScope == ScopeMode::Local || p.labelScope == ScopeMode::LclPvt;
        case IdentClass::Unit:
        case IdentClass::Program:
            return p.procRefs == RefFilterMode::All;
        default:
            if (IsMemberClass(c)) return byOption(p.variableRefs);
            return p.undeclaredIdents == OnOff::On;
    }
}

namespace {

// Whether an entry of the attached shared layers that this file never referenced could be
// listed: the filters are asked about a stand-in of each class the layers hold.
bool UnreferencedSharedListed(const Scan& scan) {
    const std::uint32_t classes = SharedClasses(scan.ids);
    for (std::size_t c = 0; c < IdentClassCount; ++c) {
        if ((classes >> c & 1u) == 0) continue;
        IdentEntry probe{};
        probe.identClass = static_cast<IdentClass>(c);
        probe.declLine.line = 1;
        probe.active = probe.xrefEnabled = true;
        probe.ownerUnit = &probe;  // a unit's, never this file's
        if (RefFilter(scan, probe) == RefRecording::Recorded && UsageFilter(scan, probe)) return true;
    }
    return false;
}

}  // namespace

void WriteCrossReference(Scan& scan, int fromLevel) {
    const ParamBlock& p = scan.Params;
    if (p.detailLevel > 3) return;
    scan.page.XrefActive = true;
    if (fromLevel != 1 && p.sourceListing != SourceListingMode::Off) {
        if (p.headerMarkers == OnOff::On) WriteListingLine(scan, scan.run.columnHeading.view());
        WriteListingLine(scan, "");
    }
    StatusText(scan, 3, QuestionRow, "Cross Referencing      ", StatusKind::Progress);
    WriteTitle(scan, fromLevel);

    const int lineWidth = static_cast<int>(p.printerColumnWidth) - static_cast<int>(p.leftMargin);
    Section s{scan, p.detailLevel < 1 ? 1 : p.detailLevel, lineWidth};
    const bool procedural = p.crossReference == CrossRefMode::Procedural;
    auto consider = [&](IdentEntry& e) {
        RefRecording& filter = RefFilterOf(scan.ids, e);
        if (filter == RefRecording::Undecided) filter = RefFilter(scan, e);
        if (filter == RefRecording::Recorded && UsageFilter(scan, e)) ListEntry(s, e);
    };
    // A routine's section takes its entries from the table's scope (the same entries the
    // walk of the chains below meets, in the same order) instead of walking every chain.
    std::vector<IdentEntry*>& scope = scan.ids.scopeEntries;
    const bool fromScope = procedural && fromLevel > 1 && !scan.hooks.sectionsWalkTable &&
                           VisibleScopeEntries(scan, fromLevel, scope);
    // The walk of the chains meets the names in order once every chain is in order; the
    // scope's entries are sorted by name on their own.
    if (!fromScope) OrderNames(scan);
    // The shared units' entries this file never referenced are not walked when the
    // options could list none of them (6 % of a run over the bench's 2,000 files, 8 % of
    // one over empty programs).
    const SharedEntries shared = UnreferencedSharedListed(scan) ? SharedEntries::All : SharedEntries::Referenced;
    std::size_t next = 0;
    // Every chain in the order of its first character, "@" (numeric labels) first; the
    // conditional and switch symbols ("\" and "^") in their places among the letters.
    for (std::size_t bucket = 0; bucket < BucketCount; ++bucket) {
        if (bucket != 0) {
            const char letter[] = {static_cast<char>('@' + bucket), '\'', 's'};
            StatusText(scan, 21, QuestionRow, std::string_view(letter, 3), StatusKind::Progress);
        }
        if (fromScope) {
            for (; next < scope.size() && scope[next]->chainBucket == bucket; ++next) consider(*scope[next]);
            continue;
        }
        ForEachInChain(scan.ids, bucket, [&](IdentEntry& e) {
            // The chain runs in name order, not in the order the entries were made, so the
            // memory ahead is asked for while this entry is written: the entry after next
            // (the next one was asked for a turn ago), the next one's newest reference block
            // (which leads to the oldest, and for most entries is the only one) and its
            // routine (the next entry of the table's own chain: a shared layer's is read by
            // every file). Without it a 500k-line program's run takes about 16 % longer (the
            // walk of its table 60 ms instead of 36); small tables gain nothing.
            if (const IdentEntry* n = e.isShared ? nullptr : e.next) {
                if (const IdentEntry* m = n->next) {
                    __builtin_prefetch(m);
                    __builtin_prefetch(reinterpret_cast<const char*>(m) + 64);
                    __builtin_prefetch(reinterpret_cast<const char*>(m) + 128);
                }
                if (n->refs != nullptr) {
                    __builtin_prefetch(n->refs);
                    __builtin_prefetch(reinterpret_cast<const char*>(n->refs) + 64);
                }
                // The routine the next one's description names ("within").
                if (const IdentEntry* r = n->enclosingRoutine) __builtin_prefetch(&r->identClass);
            }
            if (e.level >= fromLevel && (!procedural || IsActive(scan.ids, e))) consider(e);
        }, shared);
    }
    if (fromLevel != 1) StatusText(scan, 3, QuestionRow, StatusBlank, StatusKind::Progress);
    if (!s.listedAny) WriteListingLine(scan, "No identifiers listed for this level.");

    if (fromLevel > 1) {
        if (p.sourceListing == SourceListingMode::Procedural) FinishXrefPage(scan);
        scan.page.XrefActive = false;
        return;
    }
    WriteReports(scan);
}

}  // namespace kaldo
