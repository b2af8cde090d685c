#!/bin/bash
# The form on terminals other than a plain 80 x 25 UTF-8 one: a larger terminal, a
# resize while the form is shown (too small, back, larger), and a terminal without
# UTF-8, where the lines are drawn with the terminal's alternate character set.
# Usage: terminal.sh BINDIR
BIN=$1
. "$(dirname "$0")/lib.sh" || exit 1
e2e_init
export LC_ALL=C.UTF-8

mkdir -p "$E2E_DIR/work"
(cd "$E2E_DIR/work" && "$BIN/seedparm" >/dev/null) || e2e_fail "seedparm failed"

top="╔$(printf '═%.0s' $(seq 77))╗"
bottom="╚$(printf '═%.0s' $(seq 77))╝"

# The form's 25 rows, trailing blanks cut.
form_rows() { e2e_screen | head -n 25 | sed 's/ *$//'; }

# Checks that the form stands at the top left with nothing beside or below it.
check_top_left() {
    local cols=$1 rows=$2 n=0 line
    while IFS= read -r line; do
        n=$((n + 1))
        [ ${#line} -le "$cols" ] || e2e_fail "row $n is ${#line} columns wide, more than $cols"
        if [ $n -le 25 ]; then
            [ -z "$(printf '%s' "${line:79}" | tr -d ' ')" ] || e2e_fail "row $n has text right of the form"
        else
            [ -z "$(printf '%s' "$line" | tr -d ' ')" ] || e2e_fail "row $n below the form is not empty"
        fi
    done < <(e2e_screen)
    [ $n -eq "$rows" ] || e2e_fail "$n rows captured, not $rows"
    [ "$(e2e_row 1 | sed 's/ *$//')" = "$top" ] || e2e_fail "row 1 is not the top edge"
    [ "$(e2e_row 25 | sed 's/ *$//')" = "$bottom" ] || e2e_fail "row 25 is not the bottom edge"
}

# A larger terminal: the form at the top left; a window opens and closes on it.
e2e_start "$E2E_DIR/work" 100 30 -- "$BIN/kaldo"
e2e_driver_ready
check_top_left 100 30
before=$(e2e_screen -e)
e2e_keys F1
e2e_wait "Help for Function Keys"
check_top_left 100 30
e2e_keys Space
e2e_wait_screen "$before"

# Resizing while the form is shown.
e2e_start "$E2E_DIR/work" 80 25 -- "$BIN/kaldo"
e2e_driver_ready
reference=$(form_rows)
before=$(e2e_screen -e)
e2e_tmux resize-window -t "$E2E_TARGET" -x 60 -y 20
e2e_wait "Terminal too small"
e2e_wait "now 60 x 20."
e2e_has "═" && e2e_fail "pieces of the form on a terminal too small for it"
e2e_tmux resize-window -t "$E2E_TARGET" -x 80 -y 25
e2e_wait_screen "$before"
e2e_tmux resize-window -t "$E2E_TARGET" -x 120 -y 40
e2e_until 5 eval '[ "$(e2e_screen | wc -l)" = 40 ] && [ "$(form_rows)" = "$reference" ]' ||
    e2e_fail "the form is not the same after growing the terminal"
check_top_left 120 40
# Keys still work after the resizes.
e2e_keys Home Down Down Down Space
e2e_wait_row 8 "Source Listing:     Procedural"

# No UTF-8: line drawing through the alternate character set, no raw bytes above 127.
e2e_start "$E2E_DIR/work" 80 25 LANG=C LC_ALL=C -- "$BIN/kaldo"
e2e_driver_ready
acs_top="l$(printf 'q%.0s' $(seq 77))k"
[ "$(e2e_row 1 | sed 's/ *$//')" = "$acs_top" ] || e2e_fail "row 1 is not drawn with the line set"
e2e_row_has 7 "qqqqw" || e2e_fail "no tee where the divider meets row 7"
e2e_screen | LC_ALL=C grep -q '[^ -~]' && e2e_fail "bytes that are not ASCII on the screen"
e2e_screen -e | grep -q $'\x0e' || e2e_fail "the alternate character set was not used"
e2e_keys F1
e2e_wait "Help for Function Keys"
e2e_keys Space
e2e_wait_gone "Help for Function Keys"
echo "terminal: passed"
