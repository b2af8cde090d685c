/*
 * Deactivates the SYSTEM entries named in LaterSystemNames and activates them again when a
 * later-dialect construct is read. The hiding step stores each entry it deactivates in
 * LaterSystemEntries, and the showing step works from that list alone, so hiding has to come
 * first. LaterDialectSeen makes every later call of the showing step return at once.
 */
#include "scanner/lexer/later_dialect.h"

#include "scanner/core/scan.h"
#include "scanner/lexer/parser_scope.h"
#include "scanner/lexer/token_scanner.h"
#include "scanner/lexer/scan_idents.h"
#include "scanner/symbols/ident_table.h"

namespace kaldo {

void HideLaterSystemNames(Scan& scan) {
    ParserScope& p = scan.scope;
    if (scan.hooks.laterDialect) {
        p.LaterDialectSeen = true;
        return;
    }
    // Looked up as the token scanner's key, which is restored after.
    const IdentKeyText key = scan.tok.IdentKey;
    // Advances only when an entry is hidden, so skipped names leave no gaps.
    std::size_t n = 0;
    for (std::string_view name : LaterSystemNames) {
        scan.tok.IdentKey.assign(name);
        IdentEntry* e = LookUpKey(scan);
        const IdentEntry* unit = e != nullptr ? e->ownerUnit : nullptr;
        if (unit == nullptr || unit->name.view() != "SYSTEM") continue;  // no SYSTEM file was read
        SetActive(scan.ids, *e, false);
        p.LaterSystemEntries[n++] = e;
    }
    scan.tok.IdentKey = key;
}

void NoteLaterDialect(Scan& scan) {
    ParserScope& p = scan.scope;
    if (p.LaterDialectSeen) return;
    p.LaterDialectSeen = true;
    for (IdentEntry*& e : p.LaterSystemEntries) {
        if (e == nullptr) continue;
        SetActive(scan.ids, *e, true);
        EntryVisibleAgain(scan, e);
        e = nullptr;
    }
}

}  // namespace kaldo
