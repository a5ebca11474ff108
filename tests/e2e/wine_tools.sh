#!/usr/bin/env bash
# tests/e2e/wine_tools.sh — the File and Help menu tools of the real Ulmeta.exe under Wine in Xvfb,
# driven from another process (ulmeta_ui_driver.exe) inside a network namespace with fake servers:
# the last-response window shows the fake provider's reply (and opens at once for a reply of
# megabytes), Export Accounts starts the editor (a recorder standing in for notepad.exe in the
# test prefix) with a file holding the export, and without an editor shows its two boxes, Check
# for Upgrade shows the fake maker page's answer in the right box and opens the browser on Yes.
# Needs $ULMETA_BUILD_WIN (Windows build dir holding Ulmeta.exe and ulmeta_ui_driver.exe), root,
# wine, Xvfb and ImageMagick's import. Screenshots go to $ULMETA_E2E_SHOTS when set.
set -u
E2E_NS_PREFIX=${E2E_NS_PREFIX:-ulm-tools}
. "$(dirname "$0")/lib/wine.bash"
e2e_need_wine winepath import
e2e_need_driver
# The command and control ids, as the resource headers define them.
res_id() { sed -nE "s/^#define $1 ([0-9]+).*/\1/p" "$E2E_SRC/res/resource.h" "$E2E_SRC/res/ToolsIds.h" | head -n 1; }
LAST_RESPONSE=$(res_id IDM_FILE_LASTRESPONSE) POPUP_LAST_RESPONSE=$(res_id IDM_POPUP_LASTRESPONSE) EXPORT=$(res_id IDM_FILE_EXPORT) UPGRADE=$(res_id IDM_HELP_UPGRADE)
TEXT=$(res_id IDC_LASTRESPONSE_TEXT) LABEL=$(res_id IDC_LASTRESPONSE_LABEL)
[ -n "$LAST_RESPONSE" ] && [ -n "$POPUP_LAST_RESPONSE" ] && [ -n "$EXPORT" ] && [ -n "$UPGRADE" ] || e2e_skip "the main window has no menu bar in this build"
e2e_start_wine

# Two active accounts, one with a chosen suffix and one with the custom entry, and an inactive one.
"$E2E_PY" "$E2E_HELPER" write-accounts "$APP/Ulmeta.dat" --minimize-to-tray 0 \
  --last-ip 203.0.113.7 \
  --account 3,alice,s3cret,home,2,1,0 \
  --account 11,bob@example.org,pw,box.example.org,0,1,0 \
  --account "1,carol,pa ss,carol,0,0" || e2e_fail "cannot write the accounts file"
printf 'Account, Username, Password\r\n\r\nhome.dyndns.info, alice, s3cret\r\nbox.example.org, bob@example.org, pw\r\ncarol.kestrel.net, carol, pa ss\r\n' >"$OUT/export.expected"

cat >"$E2E_TMP/inside.sh" <<'INSIDE'
# Runs inside the namespace with a private Wine prefix and display (tools/with-wine.sh). Stops at
# the first failed step with its reason in $OUT/fail.
set -u
cd "$APP"
. "$E2E_SRC/tests/e2e/lib/wine_inside.bash"
UPDATE=1007 EXIT=1010
WINDOW="Last service response"
# Reads the open message box into $OUT/$1 (icon, buttons, text), shoots it, presses button $2.
answer_box() {
  drv box 20000 >"$OUT/$1" || die "no box for $1: $(why)"
  shot "$1"
  drv box-press "$2" || die "cannot press $2 in $1: $(why)"
  # Gone, or followed by another box.
  wait_for 10 '! drv box 200 2>/dev/null | cmp -s - "$OUT/$1"' || die "the box of $1 stayed open"
}

timeout -k 5 60 wine reg delete "$KEY" /f >/dev/null 2>&1
for value in "PID REG_SZ 4242" "NotifyError REG_SZ 0"; do
  set -- $value
  timeout -k 5 60 wine reg add "$KEY" /v "$1" /t "$2" /d "$3" /f >/dev/null 2>&1 || die "reg add $1 failed"
done
# The recorder stands in for the editor: a native notepad.exe in the prefix, preferred to Wine's own.
WINDIR=$(winepath -u 'C:\windows' 2>/dev/null)
[ -d "$WINDIR/system32" ] || die "no Windows folder in the prefix"
timeout -k 5 60 wine reg add 'HKCU\Software\Wine\DllOverrides' /v notepad.exe /d native /f >/dev/null 2>&1 ||
  die "cannot prefer the recorder"
# A prefix given from outside is left as it was found: Wine's notepad.exe comes back at the end.
EDITORS="$WINDIR/notepad.exe $WINDIR/system32/notepad.exe"
for editor in $EDITORS; do
  [ ! -f "$editor" ] || [ -f "$editor.ulmeta-saved" ] || cp "$editor" "$editor.ulmeta-saved" || die "cannot keep $editor"
done
trap 'for editor in $EDITORS; do [ ! -f "$editor.ulmeta-saved" ] || mv -f "$editor.ulmeta-saved" "$editor"; done
      rm -f "$WINDIR/opened-files.txt" "$WINDIR/system32/opened-files.txt"' EXIT
rm -f "$WINDIR/opened-files.txt" "$WINDIR/system32/opened-files.txt"
for editor in $EDITORS; do cp "$DRIVER" "$editor" || die "cannot place the recorder"; done

wine Ulmeta.exe delay=3600 >"$OUT/ulmeta.out" 2>&1 &
drv find 60000 || die "no main window: $(why)"
drv wait-visible 1 20000 || die "the window did not show at start"
drv wait-caption $UPDATE "Update Now" 10000 || die "start caption: $(why)"

# 1. Last response: first for an account that never got a reply (from the account pop-up's item),
#    then after "Update Now" (from the File menu's).
drv select-row 0 || die "select: $(why)"
drv command $POPUP_LAST_RESPONSE || die "command: $(why)"
drv dialog-text "$WINDOW" $LABEL 20000 >"$OUT/label-empty.txt" || die "no last-response window: $(why)"
drv dialog-text "$WINDOW" $TEXT >"$OUT/text-empty.txt" || die "no text: $(why)"
shot 1-last-response-empty
drv dialog-press "$WINDOW" 2 || die "Cancel: $(why)"
wait_for 10 '! drv dialog-text "$WINDOW" $TEXT 200 >/dev/null' || die "the window stayed open"

drv click $UPDATE || die "click Update Now: $(why)"
drv wait-caption $UPDATE "Cancel" 10000 >/dev/null 2>&1
drv wait-caption $UPDATE "Update Now" 60000 || die "after the pass: $(why)"
drv select-row 1 || die "select: $(why)"
drv command $LAST_RESPONSE || die "command: $(why)"
drv dialog-text "$WINDOW" $LABEL 20000 >"$OUT/label.txt" || die "no last-response window: $(why)"
drv dialog-text "$WINDOW" $TEXT >"$OUT/text.txt" || die "no text: $(why)"
shot 1-last-response
drv dialog-press "$WINDOW" 1 || die "OK: $(why)"
wait_for 10 '! drv dialog-text "$WINDOW" $TEXT 200 >/dev/null' || die "the window stayed open"

# Nothing selected: the exclamation box.
drv select-row -1 || die "select none: $(why)"
drv command $LAST_RESPONSE || die "command: $(why)"
answer_box 1-no-selection 1

# A reply of 32 MB: the window opens at once, with the head of the reply and a closing note.
"$E2E_PY" -c 'import sys; sys.stdout.write("/nic/update 200 good 203.0.113.7 " + "x" * (32 * 1024 * 1024) + "\n")' >"$REPLIES"
drv click $UPDATE || die "click Update Now: $(why)"
drv wait-caption $UPDATE "Cancel" 10000 >/dev/null 2>&1
drv wait-caption $UPDATE "Update Now" 60000 || die "after the big pass: $(why)"
rm -f "$REPLIES"
drv select-row 0 || die "select: $(why)"
BEFORE=$(date +%s%N)
drv command $LAST_RESPONSE || die "command: $(why)"
drv dialog-text "$WINDOW" $TEXT 20000 >"$OUT/text-big.txt" || die "no window for the big reply: $(why)"
echo $(( ($(date +%s%N) - BEFORE) / 1000000 )) >"$OUT/big-ms.txt"
shot 1-last-response-big
drv dialog-press "$WINDOW" 1 || die "OK: $(why)"
wait_for 10 '! drv dialog-text "$WINDOW" $TEXT 200 >/dev/null' || die "the big window stayed open"

# 2. Export Accounts: the recorder gets the file; without an editor the two boxes come in order.
drv command $EXPORT || die "command: $(why)"
wait_for 20 '[ -s "$WINDIR/system32/opened-files.txt" ]' || die "the editor was not started"
editor_calls() { cat "$WINDIR"/system32/opened-files.txt "$WINDIR"/opened-files.txt 2>/dev/null | tr -d '\r'; }
editor_calls >"$OUT/editor-calls.txt"
FILE=$(winepath -u "$(head -n 1 "$OUT/editor-calls.txt" | sed 's/^"//; s/"$//')" 2>/dev/null)
cp "$FILE" "$OUT/export.bytes" 2>/dev/null || die "the editor's file '$FILE' is not there"
echo "$FILE" >"$OUT/export.path"
# No editor anywhere the shell looks.
rm -f "$WINDIR/notepad.exe" "$WINDIR/system32/notepad.exe"
drv command $EXPORT || die "command: $(why)"
answer_box 2-export-no-editor 1
answer_box 2-export-error 1
# The first Export's handler returned before this one ran, so every editor it started exists by
# now; once none of them runs any more, each has written its line and a second call would show.
recorders_running() {
  local pid own
  own=$(readlink /proc/self/ns/net)
  for pid in $(pgrep -if 'notepad\.exe'); do
    [ "$(readlink "/proc/$pid/ns/net" 2>/dev/null)" = "$own" ] && return 0
  done
  return 1
}
wait_for 30 '! recorders_running' || die "an editor started by Export did not end"
editor_calls >"$OUT/editor-calls.txt"

# 3. Check for Upgrade: YES (Yes opens the browser), NO, and a page without the markers.
printf '%s\n' '/checkupgrade.asp 200 <html><!-- UPGRADE=YES --> <!-- UPGRADEINFO = Ulmeta 9.9 is out.\nIt checks faster. --></html>' >"$REPLIES"
: >"$REQUESTS"
drv command $UPGRADE || die "command: $(why)"
answer_box 3-upgrade-yes 6
cp "$REQUESTS" "$OUT/upgrade.requests"
printf '%s\n' '/checkupgrade.asp 200 <html><!-- UPGRADE=NO --><!-- UPGRADEINFO = You have the latest version. --></html>' >"$REPLIES"
drv command $UPGRADE || die "command: $(why)"
answer_box 3-upgrade-no 1
printf '%s\n' '/checkupgrade.asp 200 <html>Not found</html>' >"$REPLIES"
drv command $UPGRADE || die "command: $(why)"
answer_box 3-upgrade-invalid 1

drv click $EXIT || die "click Exit: $(why)"
drv wait-gone 20000 || die "Exit: $(why)"
exit 0
INSIDE

export E2E_SRC E2E_PY APP OUT SHOTS DRIVER LAST_RESPONSE POPUP_LAST_RESPONSE EXPORT UPGRADE TEXT LABEL REQUESTS="$E2E_TMP/requests.jsonl" REPLIES="$E2E_TMP/server.replies"
e2e_run_wine_session

# 1. The texts of the last-response window.
[ "$(cat "$OUT/label-empty.txt")" = "Last service HTTP response for home.dyndns.info:" ] || e2e_fail "label: $(cat "$OUT/label-empty.txt")"
[ "$(cat "$OUT/text-empty.txt")" = "" ] || e2e_fail "an account without a reply shows: $(cat "$OUT/text-empty.txt")"
[ "$(cat "$OUT/label.txt")" = "Last service HTTP response for box.example.org:" ] || e2e_fail "label: $(cat "$OUT/label.txt")"
# The reply as the client got it (upper-cased): status line, headers, the confirming body.
TEXT=$(tr -d '\r' <"$OUT/text.txt")
head -n 1 <<<"$TEXT" | grep -qE '^HTTP/1\.0 200 OK$' || e2e_fail "reply shown: $TEXT"
grep -qx 'CONTENT-TYPE: TEXT/HTML' <<<"$TEXT" || e2e_fail "reply shown: $TEXT"
grep -qF "$("$E2E_PY" -c 'import sys; sys.path.insert(0, sys.argv[1]); import ulmeta_e2e; print(ulmeta_e2e.CONFIRMING_BODY.upper().splitlines()[0])' "$E2E_SRC/tests/e2e")" <<<"$TEXT" ||
  e2e_fail "the fake provider's body is not shown: $TEXT"
# Every line break arrived as CR LF.
[ "$(grep -c $'\r$' "$OUT/text.txt")" -ge 3 ] || e2e_fail "line ends: $(od -c "$OUT/text.txt" | head)"
[ "$(tr -d '\r' <"$OUT/1-no-selection")" = $'icon\nOK\nSelect an account from the list and try again.' ] ||
  e2e_fail "no selection: $(cat "$OUT/1-no-selection")"
BIG_MS=$(cat "$OUT/big-ms.txt")
# The window opens at once because it holds only the reply's head (its time is a figure, not a
# check: a loaded machine makes any time): a bounded text, and the note says how much is left out.
[ "$(stat -c %s "$OUT/text-big.txt")" -le $(( 2 * 256 * 1024 + 1024 )) ] ||
  e2e_fail "the window for a 32 MB reply holds $(stat -c %s "$OUT/text-big.txt") bytes"
LEFT_OUT=$(tail -n 1 "$OUT/text-big.txt" | tr -d '\r' | sed -n 's/^(The reply goes on for \([0-9]*\) more bytes, not shown here\.)$/\1/p')
[ "${LEFT_OUT:-0}" -ge $(( 32 * 1024 * 1024 - 256 * 1024 )) ] || e2e_fail "big reply note: $(tail -c 200 "$OUT/text-big.txt")"
head -c 16 "$OUT/text-big.txt" | grep -q "HTTP/1.0 200 OK" || e2e_fail "big reply head: $(head -c 100 "$OUT/text-big.txt")"
tail -n 1 "$OUT/text-big.txt" | tr -d '\r' | grep -qE '^\(The reply goes on for [0-9]+ more bytes, not shown here\.\)$' ||
  e2e_fail "big reply end: $(tail -c 200 "$OUT/text-big.txt")"
echo "last response: ok (32 MB reply opened in $BIG_MS ms)"

# 2. Export: one editor call with the file; its bytes; then the two boxes in order.
[ "$(wc -l <"$OUT/editor-calls.txt")" = 1 ] || e2e_fail "editor calls: $(cat "$OUT/editor-calls.txt")"
basename "$(cat "$OUT/export.path")" | grep -qiE '^ulm[0-9a-f]+\.tmp$' || e2e_fail "export file name: $(cat "$OUT/export.path")"
cmp -s "$OUT/export.bytes" "$OUT/export.expected" || e2e_fail "export bytes: $(od -c "$OUT/export.bytes" | head -20)"
tr -d '\r' <"$OUT/2-export-no-editor" | head -n 2 | tr '\n' ' ' | grep -qx 'icon OK ' || e2e_fail "box: $(cat "$OUT/2-export-no-editor")"
tail -n 1 "$OUT/2-export-no-editor" | tr -d '\r' | grep -qE '^Unable to open C:\\.*\\ulm[0-9A-Fa-f]+\.tmp\.$' || e2e_fail "box: $(cat "$OUT/2-export-no-editor")"
[ "$(tr -d '\r' <"$OUT/2-export-error")" = $'icon\nOK\nThere was an error while attempting to export accounts.' ] ||
  e2e_fail "box: $(cat "$OUT/2-export-error")"
echo "export: ok"

# 3. Upgrade: the query, the boxes, and the browser opened on Yes.
grep -qE '"host": "www\.orvex\.com", "path": "/checkupgrade\.asp\?App=Ulmeta&Ver=1\.2\.2\.1", "auth": "", "agent": "Mozilla/4\.0' "$OUT/upgrade.requests" ||
  e2e_fail "upgrade query: $(cat "$OUT/upgrade.requests")"
[ "$(tr -d '\r' <"$OUT/3-upgrade-yes")" = $'icon\nYes No\nUlmeta 9.9 is out.\nIt checks faster.\n\nWould you like to open Orvex web site in your default browser?' ] ||
  e2e_fail "YES box: $(cat "$OUT/3-upgrade-yes")"
grep -qxE "http://www\.orvex\.com/?" "$ULMETA_WINE_DIR/opened-urls.txt" 2>/dev/null || e2e_fail "browser: $(cat "$ULMETA_WINE_DIR/opened-urls.txt" 2>/dev/null)"
[ "$(tr -d '\r' <"$OUT/3-upgrade-no")" = $'icon\nOK\nYou have the latest version.' ] || e2e_fail "NO box: $(cat "$OUT/3-upgrade-no")"
[ "$(tr -d '\r' <"$OUT/3-upgrade-invalid")" = $'none\nOK\nInvalid information was received from the server.' ] ||
  e2e_fail "invalid box: $(cat "$OUT/3-upgrade-invalid")"
echo "upgrade check: ok (screenshots in $SHOTS)"
exit 0
