#!/bin/bash
# Driver start-up in a real terminal: no help file, no database (the seedparm offer
# declined and accepted), an existing database, and the plain exit.
# Usage: startup.sh BINDIR
BIN=$1
. "$(dirname "$0")/lib.sh" || exit 1
e2e_init

# Without a terminal the driver says so and ends.
"$BIN/kaldo" </dev/null >"$E2E_DIR/out" 2>&1 && e2e_fail "kaldo ran without a terminal"
grep -q "needs a terminal" "$E2E_DIR/out" || e2e_fail "no message without a terminal: $(cat "$E2E_DIR/out")"

# A driver that finds no help file anywhere it looks ends after its message.
mkdir -p "$E2E_DIR/lonely" "$E2E_DIR/work"
cp "$BIN/kaldo" "$E2E_DIR/lonely/"
e2e_start "$E2E_DIR/work" 80 25 -- "$E2E_DIR/lonely/kaldo"
e2e_wait_exit
[ "$E2E_STATUS" = 0 ] || e2e_fail "exit status $E2E_STATUS without a help file"
e2e_wait "Unable to find KALDO.HLP file."

# No database: the offer, declined.
e2e_start "$E2E_DIR/work" 80 25 -- "$BIN/kaldo"
e2e_wait "Unable to find KALDO.DB file."
e2e_wait "Do you wish to execute SEEDPARM? <Y,n>:"
e2e_has "you must run SEEDPARM to build this file." || e2e_fail "offer incomplete"
e2e_keys n
e2e_wait_exit
[ "$E2E_STATUS" = 0 ] || e2e_fail "exit status $E2E_STATUS after declining"
[ -e "$E2E_DIR/work/KALDO.DB" ] && e2e_fail "a database was built although the offer was declined"

# No database: the offer, accepted; seedparm (beside the driver) builds it.
e2e_start "$E2E_DIR/work" 80 25 -- "$BIN/kaldo"
e2e_wait "Do you wish to execute SEEDPARM? <Y,n>:"
e2e_keys y
e2e_wait "Loading data base record with key: \"SYSTEM\""
e2e_driver_ready
[ "$(stat -c %s "$E2E_DIR/work/KALDO.DB")" = 1566 ] || e2e_fail "the new database is not one record"
e2e_row_has 2 "Kaldo Ver 5.50S Pascal Lister/Referencer" || e2e_fail "no title line"

# Esc with nothing changed asks only whether to quit.
e2e_keys Escape
e2e_wait "Do you wish to quit the program? <Y/N>:"
e2e_has "Save parameters" && e2e_fail "save question without a change"
e2e_keys y
e2e_wait_exit
[ "$E2E_STATUS" = 0 ] || e2e_fail "exit status $E2E_STATUS at the end"
e2e_wait "Kaldo Driver ended normally."
e2e_wait "Thanks for using Kaldo."

# An existing database: straight to the form, no offer.
e2e_start "$E2E_DIR/work" 80 25 -- "$BIN/kaldo"
e2e_wait "Loading data base record with key: \"SYSTEM\""
e2e_has "SEEDPARM" && e2e_fail "offer made although the database exists"
e2e_driver_ready
e2e_keys Escape
e2e_wait "Do you wish to quit the program? <Y/N>:"
e2e_keys y
e2e_wait_exit
echo "startup: passed"
