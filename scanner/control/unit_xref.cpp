#include "scanner/control/unit_xref.h"

#include "scanner/lexer/token_scanner.h"
#include "scanner/parser/parser_state.h"
#include "scanner/symbols/ident_table.h"

namespace kaldo {

void ParseUsesClause(Scan& scan, bool /*fromInterface*/) {
    ParserState& p = scan.parse;
    p.InUsesList = true;
    do {
        scan.tok.UnitFileName.clear();
        NextToken(scan);  // the unit name (a unit file name directive before it names the file)
        if (scan.tok.UnitFileName.empty() && scan.tok.TokenKind == Token::Ident) {
            IdentEntry* unit = ReferenceIdent(scan);
            unit->identClass = IdentClass::Unit;
        }
        NextToken(scan);
    } while (scan.tok.TokenKind != Token::Semicolon && !scan.tok.AtEndOfText);
    p.InUsesList = false;
    NextToken(scan);
}

void DiscardUnusedUnitList(Scan&) {}

void WriteUnitXref(Scan&) {}

}  // namespace kaldo
