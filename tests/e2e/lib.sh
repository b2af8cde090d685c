# Helpers for the terminal tests: each test script sources this file, then drives the
# programs in a tmux pane of its own server and reads the pane back.
#
#   e2e_init                      checks tmux, makes the work directory $E2E_DIR
#   e2e_start DIR COLS ROWS [VAR=VALUE]... -- PROGRAM [ARG]...
#                                 starts PROGRAM in DIR in a fresh pane (UTF-8 unless the
#                                 variables say otherwise)
#   e2e_keys KEY...               tmux key names (F1, Escape, M-F9, Down, Space, ...)
#   e2e_type TEXT                 literal text
#   e2e_screen [-e]               the pane's rows (-e: with colours and attributes)
#   e2e_row N                     row N (1-based) of the pane
#   e2e_wait TEXT [SECONDS]       waits until TEXT is on the screen
#   e2e_wait_row N TEXT [SECONDS] waits until row N contains TEXT
#   e2e_wait_gone TEXT [SECONDS]  waits until TEXT has left the screen
#   e2e_wait_screen EXPECTED [SECONDS]  waits until the screen (with -e) equals EXPECTED
#   e2e_wait_exit [SECONDS]       waits for the program to end; its status in E2E_STATUS
#   e2e_fail MESSAGE              reports MESSAGE with the screen and ends the test
#
# The server runs on a socket of its own (never the user's tmux) with no user
# configuration, and is killed on every way out of the script.

set -u
unset TMUX  # run inside a user's tmux too: our server is a separate one

E2E_TIMEOUT=${E2E_TIMEOUT:-15}
E2E_SOCKET="kaldo-e2e-$$-${RANDOM}"
E2E_DIR=""
E2E_TARGET="e2e"
E2E_STATUS=""

e2e_tmux() { tmux -L "$E2E_SOCKET" -f "$E2E_DIR/tmux.conf" "$@"; }

e2e_cleanup() {
    if [ -n "$E2E_DIR" ]; then
        e2e_tmux kill-server >/dev/null 2>&1
        rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$E2E_SOCKET"
        rm -rf "$E2E_DIR"
    fi
}

e2e_init() {
    if ! command -v tmux >/dev/null 2>&1; then
        echo "SKIPPED: tmux is not installed; the terminal tests need it."
        exit 77
    fi
    E2E_DIR=$(mktemp -d "${TMPDIR:-/tmp}/kaldo-e2e.XXXXXX") || exit 1
    trap e2e_cleanup EXIT
    trap 'exit 129' HUP
    trap 'exit 130' INT
    trap 'exit 143' TERM
    local term=screen
    if infocmp tmux-256color >/dev/null 2>&1; then term=tmux-256color; fi
    cat >"$E2E_DIR/tmux.conf" <<EOF
set -g default-terminal $term
set -g status off
set -g history-limit 100
set -s escape-time 0
set -s exit-empty off
EOF
}

e2e_fail() {
    echo "FAILED: $*" >&2
    if e2e_tmux has-session -t "$E2E_TARGET" 2>/dev/null; then
        echo "--- screen ---" >&2
        e2e_screen >&2
        echo "--------------" >&2
    fi
    exit 1
}

e2e_start() {
    local dir=$1 cols=$2 rows=$3
    shift 3
    local envs=(-e LANG=C.UTF-8 -e LC_ALL=C.UTF-8)
    while [ $# -gt 0 ] && [ "$1" != "--" ]; do
        envs+=(-e "$1")
        shift
    done
    [ "${1:-}" = "--" ] && shift
    e2e_tmux kill-session -t "$E2E_TARGET" >/dev/null 2>&1
    # The shell reports the program's end after everything the program wrote, and keeps
    # the pane open for reading.
    e2e_tmux new-session -d -s "$E2E_TARGET" -c "$dir" -x "$cols" -y "$rows" \
        -e PATH="${E2E_PATH:-/usr/bin:/bin}" -e HOME="$E2E_DIR" "${envs[@]}" \
        /bin/sh -c '"$@"; echo "[e2e exit $?]"; exec sleep 3600' sh "$@" ||
        e2e_fail "tmux could not start $*"
}

e2e_keys() { e2e_tmux send-keys -t "$E2E_TARGET" "$@"; }
e2e_type() { e2e_tmux send-keys -t "$E2E_TARGET" -l "$1"; }

e2e_screen() {
    if [ "${1:-}" = "-e" ]; then
        e2e_tmux capture-pane -p -e -N -t "$E2E_TARGET"
    else
        e2e_tmux capture-pane -p -N -t "$E2E_TARGET"
    fi
}

e2e_row() { e2e_screen | sed -n "$1p"; }

# Polls until the command "$@" succeeds or the time is up.
e2e_until() {
    local seconds=$1
    shift
    local deadline=$((SECONDS + seconds))
    while ! "$@"; do
        [ $SECONDS -ge $deadline ] && return 1
        sleep 0.05
    done
}

e2e_has() { e2e_screen | grep -qF -- "$1"; }
e2e_lacks() { ! e2e_has "$1"; }
e2e_row_has() { e2e_row "$1" | grep -qF -- "$2"; }
e2e_screen_is() { [ "$(e2e_screen -e)" = "$1" ]; }
e2e_dead() {
    local mark
    mark=$(e2e_screen | grep -o '\[e2e exit [0-9]*\]' | tail -n 1)
    [ -n "$mark" ] || return 1
    mark=${mark#\[e2e exit }
    E2E_STATUS=${mark%\]}
}

e2e_wait() { e2e_until "${2:-$E2E_TIMEOUT}" e2e_has "$1" || e2e_fail "\"$1\" did not appear"; }
e2e_wait_gone() { e2e_until "${2:-$E2E_TIMEOUT}" e2e_lacks "$1" || e2e_fail "\"$1\" did not go away"; }
e2e_wait_row() {
    e2e_until "${3:-$E2E_TIMEOUT}" e2e_row_has "$1" "$2" || e2e_fail "row $1 did not show \"$2\""
}
e2e_wait_screen() {
    if ! e2e_until "${2:-$E2E_TIMEOUT}" e2e_screen_is "$1"; then
        diff <(printf '%s\n' "$1" | cat -v) <(e2e_screen -e | cat -v) >&2
        e2e_fail "the screen did not come back as it was"
    fi
}
e2e_wait_exit() { e2e_until "${1:-$E2E_TIMEOUT}" e2e_dead || e2e_fail "the program did not end"; }

# Checks that a file exists and is not empty.
e2e_file() { [ -s "$1" ] || e2e_fail "missing or empty: $1"; }

# The driver up on a seeded database, main form shown (first argument: directory).
e2e_driver_ready() { e2e_wait_row 24 "Primary Key Options ==>" 20; }
