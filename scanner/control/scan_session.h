// The storage of one scanner run: every subsystem's record, the scan context that refers
// to them, and the handlers through which the lower layers call the upper ones, wired
// here. The run sequence, the batch runner and the tests construct one per run.
#pragma once

#include "console/console.h"
#include "scanner/control/xref_writer.h"
#include "scanner/core/scan.h"
#include "scanner/lexer/include_files.h"
#include "scanner/lexer/listing_line.h"
#include "scanner/lexer/token_scanner.h"
#include "scanner/listing/cross_reference.h"
#include "scanner/listing/error_report.h"
#include "scanner/listing/page_writer.h"
#include "scanner/listing/routine_events.h"
#include "scanner/listing/source_listing.h"
#include "scanner/parser/parser_state.h"
#include "scanner/symbols/ident_table.h"
#include "scanner/symbols/xref_file.h"

namespace kaldo {

// The records of the subsystems above the scan context's own layer.
struct ScanRecords {
    TokenScanner tok;
    IncludeState incl;
    IdentTable ids;
    ParserState parse;
    ListingState listing;
    PageState page;
    XrefState xref;
    XrefFileState xrefFiles;
};

// Where the layers below call the layers above them.
struct ScanEventHandlers {
    ListedSourceErrors sourceErrors;
    SourceListingSink listingLine;
    RoutineListing routineListing;
    UnitXrefWriter unitXref;
};

// Holds the records, so that they are built before the context that refers to them.
struct ScanRecordStore {
    ScanRecords records;
    ScanEventHandlers handlers;
};

struct ScanSession : ScanRecordStore, Scan {
    explicit ScanSession(Console& console)
        : Scan(console, ScanRecordRefs{records.tok, records.incl, records.ids, records.parse, records.parse, records.listing,
                                       records.page, records.xref, records.xrefFiles}) {
        sourceErrors = &handlers.sourceErrors;
        records.listing.sink = &handlers.listingLine;
        records.parse.listingEvents = &handlers.routineListing;
        records.parse.unitXref = &handlers.unitXref;
    }
};

}  // namespace kaldo
