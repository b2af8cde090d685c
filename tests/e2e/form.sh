#!/bin/bash
# The main form in a real terminal: every function key's window opened and closed,
# editing a text field, Space cycles, a combination saved under a new key and read
# back, and the exit sequence with the save prompt.
# Usage: form.sh BINDIR
BIN=$1
. "$(dirname "$0")/lib.sh" || exit 1
e2e_init
export LC_ALL=C.UTF-8

mkdir -p "$E2E_DIR/work"
(cd "$E2E_DIR/work" && "$BIN/seedparm" >/dev/null) || e2e_fail "seedparm failed"
e2e_start "$E2E_DIR/work" 80 25 -- "$BIN/kaldo"
e2e_driver_ready

# Each window: its key, a text it shows, the key that closes it. Closing gives back the
# screen exactly as it was, colours and highlight included.
windows=(
    "F1|Help for Function Keys|<ALT><F9>  Scan the input file|Space"
    "F2| Active Directory |Hit any key to return:|Space"
    "F3| Header for Source Listing |Key Options for Listing|Escape"
    "F4| Header for Cross Reference Listing |Number of lines? <0 - 5>:|Escape"
    "F5| Screen Control Window |Primary Key Options ==>  ↑  ↓   <Home>  <End>  <Spc>  <Esc>|Escape"
    "F6| Printer Control Window |Start Printer Sequence:|Escape"
    "F7| Input File Selector |Enter mask:|Escape"
    "F8| File Control Window |Primary Key Options|Escape"
    "F9| Reading Database Selector |<Ret>  : Read Selection|Escape"
    "F10| Writing Database Selector |<A-Z>  : New Key Name|Escape"
)
for entry in "${windows[@]}"; do
    IFS='|' read -r key title text close <<<"$entry"
    before=$(e2e_screen -e)
    e2e_keys "$key"
    e2e_wait "$title"
    e2e_wait "$text"
    e2e_keys "$close"
    e2e_wait_screen "$before"
done

# F2 shows the help of the highlighted field.
e2e_keys End F2
e2e_wait ' Cross Reference Include Files ("Yes"/"No"/"Opt") '
e2e_keys Space
e2e_wait_gone "Cross Reference Include Files ("

# Editing the input file name: the first key starts the editor, Return ends it.
e2e_keys Home Down
e2e_type "i"
e2e_wait_row 24 " Editor"
e2e_row_has 24 "<Ins>  <BkSpc>  ^K  <Ret>" || e2e_fail "no editor legend"
e2e_type "nventryx"
e2e_keys BSpace Enter
e2e_wait_row 24 "Primary Key Options ==>"
e2e_row_has 5 "Active Input File:  INVENTRY " || e2e_fail "input file not INVENTRY"
# A key on a non-empty text replaces its first character; the rest stays.
e2e_keys Up
e2e_type "X"
e2e_wait_row 24 " Editor"
e2e_keys Enter
e2e_wait_row 5 "Active Input File:  XNVENTRY "
# Space empties it.
e2e_keys Up Space
e2e_wait_row 5 "Active Input File:                      "

# Space cycles: Source Listing through its three values; with it Off, Down from it
# goes to the detail level, whose digit can also be typed.
e2e_keys Home Down Down Down
for value in Procedural "   Off    " Continuous Procedural; do
    e2e_keys Space
    e2e_wait_row 8 "Source Listing:     $value"
done
e2e_keys Space
e2e_wait_row 8 "Source Listing:        Off    "
e2e_keys Down
for value in 3 1 2; do
    e2e_keys Space
    e2e_wait_row 10 "Detail Level:       $value "
done
e2e_type "3"
e2e_wait_row 10 "Detail Level:       3 "
e2e_keys Home Down Down Down Space
e2e_wait_row 8 "Source Listing:     Continuous"
e2e_keys Space
e2e_wait_row 8 "Source Listing:     Procedural"

# Saving under a new key: slot 1 named MINE, written, then read back after a change.
e2e_keys F10
e2e_wait " Writing Database Selector "
e2e_wait "<0-1>  : Key Number"
e2e_keys Down
e2e_type "M"
e2e_wait "Editing entry. <Return> exits."
e2e_type "INE"
e2e_keys Enter
e2e_wait_gone "Editing entry."
e2e_keys Enter
e2e_wait_gone " Writing Database Selector "
db="$E2E_DIR/work/KALDO.DB"
[ "$(stat -c %s "$db")" = 3132 ] || e2e_fail "the database does not hold two records"
[ "$(dd if="$db" bs=1 skip=1771 count=5 2>/dev/null | od -An -c | tr -d ' \n')" = '004MINE' ] ||
    e2e_fail "record 1 is not named MINE"
[ "$(od -An -tu1 -j 1780 -N 1 "$db" | tr -d ' ')" = 1 ] || e2e_fail "record 1 is not Procedural"

e2e_keys Space
e2e_wait_row 8 "Source Listing:        Off    "
e2e_keys F9
e2e_wait " Reading Database Selector "
e2e_wait " 1: MINE"
e2e_has "WARNING: Parameters not saved." || e2e_fail "no warning for unsaved changes"
e2e_type "1"
e2e_keys Enter
e2e_wait_gone " Reading Database Selector "
e2e_wait_row 8 "Source Listing:     Procedural"
e2e_wait_row 10 "Detail Level:       3 "
e2e_row_has 24 "<Spc> <F1> <Home> <End> <Ret> <Esc>" || e2e_fail "highlight not back on field 0"

# Exit: nothing changed since the read, so only the quit question; N keeps the form.
before=$(e2e_screen -e)
e2e_keys Escape
e2e_wait "Do you wish to quit the program? <Y/N>:"
e2e_has "Save parameters" && e2e_fail "save question without a change"
e2e_keys n
e2e_wait_screen "$before"

# After a change: the warning and the save question; Y saves through the selector
# and ends the program without the second question.
e2e_keys Home Down Down Down Space
e2e_wait_row 8 "Source Listing:        Off    "
e2e_keys Escape
e2e_wait "Save parameters before exiting? <Y/N>:"
e2e_wait "WARNING: Updated parameters have not been saved."
e2e_keys y
e2e_wait " Writing Database Selector "
e2e_keys Enter
e2e_wait_exit
[ "$E2E_STATUS" = 0 ] || e2e_fail "exit status $E2E_STATUS"
e2e_has "Do you wish to quit" && e2e_fail "quit question after saving"
e2e_wait "Kaldo Driver ended normally."
[ "$(od -An -tu1 -j 1780 -N 1 "$db" | tr -d ' ')" = 2 ] || e2e_fail "record 1 was not saved as Off"
echo "form: passed"
