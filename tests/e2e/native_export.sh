#!/usr/bin/env bash
# tests/e2e/native_export.sh — `ulmeta export` of the native program: without a desktop the new
# file's path is printed; with one the desktop's viewer (xdg-open, here a recorder first on the
# PATH) gets the path. The file is readable by its owner only and holds the exact export bytes;
# nothing is written to the data or settings folders. Needs $ULMETA_BUILD (native build dir).
# No network is used.
set -u
ULMETA="${ULMETA_BUILD:-}/ulmeta"
fail() { echo "FAIL: $*"; exit 1; }
[ -n "${ULMETA_BUILD:-}" ] && [ -x "$ULMETA" ] || { echo "SKIP: set ULMETA_BUILD to a native build dir holding ulmeta"; exit 77; }
TMP=$(mktemp -d /tmp/ulm-export.XXXXXX)
trap 'rm -rf "$TMP"' EXIT
HOME_DIR="$TMP/home"
DATA="$HOME_DIR/.local/share/ulmeta"
mkdir -p "$DATA" "$TMP/tmp" "$TMP/bin"
python3 "$(dirname "$0")/ulmeta_e2e.py" write-accounts "$DATA/Ulmeta.dat" \
  --account 3,alice,s3cret,home,2,1 \
  --account 11,bob@example.org,pw,box.example.org,0,1 \
  --account "1,carol,pa ss,carol,0,0" || fail "cannot write the accounts file"
BEFORE=$(cd "$HOME_DIR" && find . -type f -exec sha256sum {} + | sort)
EXPECTED=$(printf 'Account, Username, Password\r\n\r\nhome.dyndns.info, alice, s3cret\r\nbox.example.org, bob@example.org, pw\r\ncarol.kestrel.net, carol, pa ss\r\n' | od -An -c)

check_file() {  # PATH: the export file's bytes and mode
  [ -f "$1" ] || fail "no export file at '$1'"
  case "$(basename "$1")" in ulm*) ;; *) fail "the file's name lacks the prefix: $1" ;; esac
  [ "$(dirname "$1")" = "$TMP/tmp" ] || fail "the file is not in TMPDIR: $1"
  [ "$(stat -c %a "$1")" = 600 ] || fail "mode $(stat -c %a "$1") of $1: others may read the passwords"
  [ "$(od -An -c <"$1")" = "$EXPECTED" ] || fail "export bytes: $(od -An -c <"$1")"
}

# (a) No desktop: the path on standard output, exit 0.
env -i HOME="$HOME_DIR" TMPDIR="$TMP/tmp" PATH=/usr/bin:/bin timeout -k 5 30 "$ULMETA" export >"$TMP/a.out" 2>"$TMP/a.err"
status=$?
[ "$status" = 0 ] || fail "export exited $status: $(cat "$TMP/a.err")"
[ "$(wc -l <"$TMP/a.out")" = 1 ] || fail "output: $(cat "$TMP/a.out")"
check_file "$(cat "$TMP/a.out")"
[ -s "$TMP/a.err" ] && fail "unexpected messages: $(cat "$TMP/a.err")"
echo "export without a desktop: ok"

# (b) A desktop: xdg-open gets the path and nothing is printed.
cat >"$TMP/bin/xdg-open" <<REC
#!/bin/sh
printf '%s\n' "\$@" >>"$TMP/opened.txt"
REC
chmod +x "$TMP/bin/xdg-open"
env -i HOME="$HOME_DIR" TMPDIR="$TMP/tmp" DISPLAY=:99 PATH="$TMP/bin:/usr/bin:/bin" timeout -k 5 30 "$ULMETA" export >"$TMP/b.out" 2>"$TMP/b.err"
status=$?
[ "$status" = 0 ] || fail "export with a desktop exited $status: $(cat "$TMP/b.err")"
[ -s "$TMP/b.out" ] && fail "the path was printed although a viewer opened it: $(cat "$TMP/b.out")"
[ "$(wc -l <"$TMP/opened.txt" 2>/dev/null)" = 1 ] || fail "xdg-open calls: $(cat "$TMP/opened.txt" 2>/dev/null)"
OPENED=$(cat "$TMP/opened.txt")
[ "$OPENED" != "$(cat "$TMP/a.out")" ] || fail "the second export reused the first file"
check_file "$OPENED"
echo "export to the desktop's viewer: ok"

# (c) A viewer that fails: both messages, exit 1, the file stays.
printf '#!/bin/sh\nexit 3\n' >"$TMP/bin/xdg-open"
env -i HOME="$HOME_DIR" TMPDIR="$TMP/tmp" DISPLAY=:99 PATH="$TMP/bin:/usr/bin:/bin" timeout -k 5 30 "$ULMETA" export >"$TMP/c.out" 2>"$TMP/c.err"
status=$?
[ "$status" = 1 ] || fail "export with a failing viewer exited $status"
grep -qE '^ulmeta: Unable to open /.*/ulm[^/]*\.$' "$TMP/c.err" || fail "messages: $(cat "$TMP/c.err")"
tail -n 1 "$TMP/c.err" | grep -qxF "ulmeta: There was an error while attempting to export accounts." || fail "messages: $(cat "$TMP/c.err")"
[ "$(find "$TMP/tmp" -name 'ulm*' | wc -l)" = 3 ] || fail "files: $(ls "$TMP/tmp")"

# (d) No temporary folder: the error message, exit 1.
env -i HOME="$HOME_DIR" TMPDIR="$TMP/missing" PATH=/usr/bin:/bin timeout -k 5 30 "$ULMETA" export >"$TMP/d.out" 2>"$TMP/d.err"
status=$?
[ "$status" = 1 ] || fail "export without a temporary folder exited $status"
[ "$(cat "$TMP/d.err")" = "ulmeta: There was an error while attempting to export accounts." ] || fail "messages: $(cat "$TMP/d.err")"
echo "export failures: ok"

# The program's own folders are as they were (no settings file, no log, no save).
AFTER=$(cd "$HOME_DIR" && find . -type f -exec sha256sum {} + | sort)
[ "$BEFORE" = "$AFTER" ] || fail "the export changed the user's folders: $AFTER"

# (e) No installation at all: the header and the empty line only, and no folder is made.
EMPTY_HOME="$TMP/empty-home"
mkdir -p "$EMPTY_HOME"
env -i HOME="$EMPTY_HOME" TMPDIR="$TMP/tmp" PATH=/usr/bin:/bin timeout -k 5 30 "$ULMETA" export >"$TMP/n.out" 2>"$TMP/n.err"
status=$?
[ "$status" = 0 ] || fail "export without an installation exited $status: $(cat "$TMP/n.err")"
[ "$(od -An -c <"$(cat "$TMP/n.out")")" = "$(printf 'Account, Username, Password\r\n\r\n' | od -An -c)" ] ||
  fail "export without accounts: $(od -c <"$(cat "$TMP/n.out")")"
[ -z "$(ls -A "$EMPTY_HOME")" ] || fail "the export made folders: $(find "$EMPTY_HOME")"
echo "export without an installation: ok"

# (f) An accounts file that cannot be read: no export of an empty list, the file left as it is.
printf 'NotUlmeta and more bytes' >"$DATA/Ulmeta.dat"
COUNT=$(find "$TMP/tmp" -name 'ulm*' | wc -l)
env -i HOME="$HOME_DIR" TMPDIR="$TMP/tmp" PATH=/usr/bin:/bin timeout -k 5 30 "$ULMETA" export >"$TMP/e.out" 2>"$TMP/e.err"
status=$?
[ "$status" = 1 ] || fail "export of an unreadable accounts file exited $status"
[ "$(head -n 1 "$TMP/e.err")" = "ulmeta: cannot read $DATA/Ulmeta.dat" ] || fail "messages: $(cat "$TMP/e.err")"
[ "$(find "$TMP/tmp" -name 'ulm*' | wc -l)" = "$COUNT" ] || fail "a file was written for an unreadable accounts file"
[ "$(cat "$DATA/Ulmeta.dat")" = "NotUlmeta and more bytes" ] && [ "$(ls "$DATA")" = Ulmeta.dat ] || fail "the accounts file was touched: $(ls "$DATA")"
echo "unreadable accounts file: ok"
exit 0
