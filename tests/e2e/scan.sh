#!/bin/bash
# Scanning the bundled example from the driver: Alt-F9 on the program (its units' XREF
# files are missing, so the scanner asks), the alternative key F12 on a unit; each time
# the main form comes back exactly as it was and the listing is written.
# Usage: scan.sh BINDIR SOURCEDIR
BIN=$1 SRC=$2
. "$(dirname "$0")/lib.sh" || exit 1
e2e_init

work="$E2E_DIR/work"
mkdir -p "$work"
# Only the sources: a database or listings left in examples/ by a driver run stay out.
cp "$SRC"/examples/*.PAS "$SRC"/examples/*.INC "$work/"
(cd "$work" && "$BIN/seedparm" >/dev/null) || e2e_fail "seedparm failed"
e2e_start "$work" 80 25 -- "$BIN/kaldo"
e2e_driver_ready

# The program, listed into OUT.LST.
e2e_keys Down
e2e_type "INVENTRY"
e2e_keys Enter
e2e_type "OUT.LST"
e2e_keys Enter
e2e_wait_row 6 "Active Output File: OUT.LST "
before=$(e2e_screen -e)
e2e_keys M-F9
e2e_wait "Kaldo 5.50S Scanner Window"
e2e_wait "Inp = $work/INVENTRY.PAS"
for unit in STOCK REPORTS; do
    e2e_wait "Unable to find XREF file $unit.XRF. Press a key to continue."
    e2e_keys Space
done
e2e_wait "Do you want a reference listing? <Y,N>:"
e2e_keys y
e2e_wait "Identifiers cross referenced:"
e2e_wait "Hit any key to exit"
e2e_keys Space
e2e_wait_screen "$before"
e2e_file "$work/OUT.LST"
grep -q "PROGRAM Inventry;" "$work/OUT.LST" || e2e_fail "the listing lacks the program heading"
grep -q "LoadDemo" "$work/OUT.LST" || e2e_fail "the listing lacks LoadDemo"
grep -q $'\r$' "$work/OUT.LST" || e2e_fail "listing lines do not end with CR LF"

# The unit with the alternative scan key: no questions this time.
e2e_keys Home Down Space
e2e_type "STOCK"
e2e_keys Enter Space
e2e_type "STOCK.LST"
e2e_keys Enter
e2e_wait_row 6 "Active Output File: STOCK.LST "
e2e_row_has 5 "Active Input File:  STOCK " || e2e_fail "input file not STOCK"
before=$(e2e_screen -e)
e2e_keys F12
e2e_wait "Inp = $work/STOCK.PAS"
e2e_wait "Hit any key to exit"
e2e_has "Unable to find" && e2e_fail "the unit scan asked for a file"
e2e_has "Identifiers cross referenced:" || e2e_fail "no identifier count"
e2e_keys Space
e2e_wait_screen "$before"
e2e_file "$work/STOCK.LST"
grep -q "UNIT Stock;" "$work/STOCK.LST" || e2e_fail "the listing lacks the unit heading"

e2e_keys Escape
e2e_wait "Save parameters before exiting? <Y/N>:"
e2e_keys n
e2e_wait "Do you wish to quit the program? <Y/N>:"
e2e_keys y
e2e_wait_exit
[ "$E2E_STATUS" = 0 ] || e2e_fail "exit status $E2E_STATUS"
echo "scan: passed"
