#!/bin/bash
# An installed tree: cmake --install into a fresh prefix, then the installed driver run
# from a directory that holds only a source file (it finds its help file, offers the
# seedparm installed beside it and scans with Alt-F9 without asking for the standard
# units' XREF files), kaldolist finding those files too, and the uninstall script
# removing everything the manifest lists.
# Usage: installed.sh BUILDDIR SOURCEDIR [CMAKE]
BUILD=$1 SRC=$2 CMAKE=${3:-cmake}
. "$(dirname "$0")/lib.sh" || exit 1
e2e_init

prefix="$E2E_DIR/prefix"
"$CMAKE" --install "$BUILD" --prefix "$prefix" >"$E2E_DIR/install.log" 2>&1 ||
    e2e_fail "cmake --install failed: $(cat "$E2E_DIR/install.log")"
manifest="$E2E_DIR/manifest.txt"
cp "$BUILD/install_manifest.txt" "$manifest" || e2e_fail "no install manifest"

for f in bin/kaldo bin/kaldoscn bin/kaldolist bin/seedparm \
    share/kaldo/KALDO.HLP share/kaldo/SYSTEM.XRF share/kaldo/CRT.XRF share/kaldo/DOS.XRF \
    share/kaldo/PRINTER.XRF share/kaldo/examples/INVENTRY.PAS \
    share/man/man1/kaldo.1 share/man/man1/kaldoscn.1 share/man/man1/kaldolist.1 share/man/man1/seedparm.1; do
    e2e_file "$prefix/$f"
    grep -qxF "$prefix/$f" "$manifest" || e2e_fail "$f is not in the manifest"
done
[ "$(stat -c %s "$prefix/share/kaldo/KALDO.HLP")" -ge $((60 * 973)) ] || e2e_fail "KALDO.HLP too short"

work="$E2E_DIR/work"
mkdir -p "$work"
cat >"$work/HELLO.PAS" <<'PAS'
program Hello;
uses Crt, Dos;
var
  Year, Month, Day, DayOfWeek : Word;
begin
  ClrScr;
  GetDate(Year, Month, Day, DayOfWeek);
  WriteLn('Hello in ', Year)
end.
PAS

# The driver from the installed tree; PATH holds none of the build's programs.
e2e_start "$work" 80 25 -- "$prefix/bin/kaldo"
e2e_wait "Do you wish to execute SEEDPARM? <Y,n>:"
e2e_keys y
e2e_driver_ready
e2e_file "$work/KALDO.DB"
e2e_keys Down
e2e_type "HELLO"
e2e_keys Enter
e2e_type "HELLO.LST"
e2e_keys Enter
e2e_wait_row 6 "Active Output File: HELLO.LST "
e2e_keys M-F9
e2e_wait "Inp = $work/HELLO.PAS"
e2e_wait "Hit any key to exit"
e2e_has "Unable to find" && e2e_fail "the scanner did not find a standard unit's XREF file"
e2e_has "Identifiers cross referenced:" || e2e_fail "no identifier count"
e2e_keys Space
e2e_wait_gone "Scanner Window"
e2e_keys Escape
e2e_wait "Save parameters before exiting? <Y/N>:"
e2e_keys n
e2e_wait "Do you wish to quit the program? <Y/N>:"
e2e_keys y
e2e_wait_exit
[ "$E2E_STATUS" = 0 ] || e2e_fail "exit status $E2E_STATUS"
e2e_file "$work/HELLO.LST"
grep -q "GetDate" "$work/HELLO.LST" || e2e_fail "the listing does not reference GetDate"

# kaldolist from the installed tree, also after the prefix has moved.
mv "$prefix" "$E2E_DIR/moved"
(cd "$work" && PATH=/usr/bin:/bin "$E2E_DIR/moved/bin/kaldolist" -o BATCH.LST HELLO.PAS 2>"$E2E_DIR/batch.err")
status=$?
[ $status = 0 ] || e2e_fail "kaldolist exit status $status: $(cat "$E2E_DIR/batch.err")"
grep -q "Unable to find\|Error" "$E2E_DIR/batch.err" && e2e_fail "kaldolist: $(cat "$E2E_DIR/batch.err")"
grep -q "GetDate" "$work/BATCH.LST" || e2e_fail "the batch listing does not reference GetDate"
mv "$E2E_DIR/moved" "$prefix"

# Uninstall: every listed file goes, and the program's own directories with them.
"$CMAKE" -DKALDO_MANIFEST="$manifest" -P "$SRC/cmake/Uninstall.cmake" >"$E2E_DIR/uninstall.log" 2>&1 ||
    e2e_fail "uninstall failed: $(cat "$E2E_DIR/uninstall.log")"
left=$(find "$prefix" -type f)
[ -z "$left" ] || e2e_fail "left after uninstall: $left"
[ -e "$prefix/share/kaldo" ] && e2e_fail "share/kaldo left after uninstall"
echo "installed: passed"
