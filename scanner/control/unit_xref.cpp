/*
 * Finds the XREF file of SYSTEM or of a used unit, notes its name and date in the unit's record
 * and loads its identifiers. A missing file is not fatal: error 26 returns, a message waits for a
 * key, and the scan goes on without that unit. SYSTEM starts the UsedUnits list afresh, so it has
 * to be loaded before other units are.
 */
#include "scanner/control/unit_xref.h"

#include <string>

#include "scanner/core/file_names.h"
#include "scanner/core/status_window.h"
#include "scanner/control/xref_writer.h"
#include "scanner/symbols/xref_file.h"
#include "scanner/lexer/token_scanner.h"
#include "scanner/core/error_report.h"
#include "scanner/parser/parser_state.h"
#include "scanner/parser/uses_clause.h"
#include "scanner/symbols/ident_table.h"

namespace kaldo {

namespace {

constexpr int ErrXrefNotFound = 26;
constexpr std::string_view Spaces = "                                                                 ";
static_assert(Spaces.size() == 65);

// One key; an extended key is its two bytes.
void WaitForKey(Scan& scan) {
    // An extended key arrives as 0 and then its code; the second read keeps that code from
    // answering a later prompt.
    if (ReadKey(scan.con) == 0) ReadKey(scan.con);
}

void NoteFound(UnitRecord& record, const FoundFile& found, bool fromInterface) {
    record.fileName = LastComponent(found.fullName);
    record.date = found.date;
    record.time = found.time;
    record.fromInterface = fromInterface;
}

}  // namespace

void LoadSystemXref(Scan& scan) {
    scan.tok.UnitFileName = "SYSTEM";
    const FoundFile found = FindXrefFile(scan, "SYSTEM", scan.Params.unitXrefExt.view());
    if (!found.found()) {
        ReportSourceError(scan, ErrXrefNotFound);
        StatusText(scan, 3, QuestionRow, "Unable to find XREF file SYSTEM.");
        WaitForKey(scan);
        // Blanks 35 columns, enough for the 32 characters of the message above.
        StatusText(scan, 3, QuestionRow, Spaces.substr(0, 35));
        return;
    }
    UnitRecord* record = NewUnitRecord(scan);
    scan.run.UsedUnits = record;
    NoteFound(*record, found, true);
    scan.tok.TokenKind = Token::Ident;
    // The file status seen by the search is passed along when there is one, else null.
    LoadUnitXref(scan, found.fullName, *record, found.seen ? &*found.seen : nullptr);
    record->next = nullptr;
}

void UnitXrefLoader::LoadUsedUnit(Scan& scan, UnitRecord& record, const std::string& name, bool fromInterface) {
    const std::string_view ext = scan.Params.unitXrefExt.view();
    const FoundFile found = FindXrefFile(scan, name, ext);
    if (found.found()) {
        NoteFound(record, found, fromInterface);
        LoadUnitXref(scan, found.fullName, record, found.seen ? &*found.seen : nullptr);
        ShowFreeMemory(scan);
        return;
    }
    ReportSourceError(scan, ErrXrefNotFound);
    std::string prompt = "Unable to find XREF file " + name + "." + std::string(ext) + ". Press a key to continue.";
    // A long unit name could run past the field, so the prompt is cut to the room left from column
    // 3.
    StatusText(scan, 3, QuestionRow, std::string_view(prompt).substr(0, StatusFieldRoom(3)));
    WaitForKey(scan);
    StatusText(scan, 3, QuestionRow, Spaces);
    StatusText(scan, 3, MessageRow, Spaces);
    record.dateTimeText.clear();
}

void UnitXrefLoader::WriteUnitXref(Scan& scan) { WriteXrefFile(scan); }

bool UnitXrefLoader::LoadIncludeXref(Scan& scan, const std::string& path) { return kaldo::LoadIncludeXref(scan, path); }

}  // namespace kaldo
