#!/usr/bin/env bash
# tests/e2e/wine_gui.sh — the real Ulmeta.exe under Wine in Xvfb, driven from another process as a
# user would (ulmeta_ui_driver.exe: buttons, the account list, the tray callback and its menu, the
# clipboard), inside a network namespace with fake servers: "Update Now" forcing every active
# account, "Copy IP Address" from the tray menu, "Hide" and the tray double click, cancelling a slow
# pass, and "Exit" saving the outcomes. Needs $ULMETA_BUILD_WIN (Windows build dir holding Ulmeta.exe
# and ulmeta_ui_driver.exe), root, wine, Xvfb and ImageMagick's import. Screenshots go to
# $ULMETA_E2E_SHOTS when set.
set -u
E2E_NS_PREFIX=ulmg-gui
. "$(dirname "$0")/lib/fakenet.bash"
EXE="${ULMETA_BUILD_WIN:-}/Ulmeta.exe"
DRIVER="${ULMETA_BUILD_WIN:-}/ulmeta_ui_driver.exe"
[ -n "${ULMETA_BUILD_WIN:-}" ] && [ -f "$EXE" ] && [ -f "$DRIVER" ] ||
  e2e_skip "set ULMETA_BUILD_WIN to a Windows build dir holding Ulmeta.exe and ulmeta_ui_driver.exe"
for tool in wine wineserver Xvfb import; do
  command -v "$tool" >/dev/null || e2e_skip "$tool is missing"
done
e2e_start_fakenet

APP="$E2E_TMP/app"
OUT="$E2E_TMP/out"
SHOTS="${ULMETA_E2E_SHOTS:-$E2E_TMP/shots}"
mkdir -p "$APP" "$OUT" "$SHOTS"
cp "$EXE" "$APP/"
# Both active accounts are already confirmed and the address will not change: only a forced pass
# ("Update Now") sends them anything. The window shows at start.
"$E2E_PY" "$E2E_HELPER" write-accounts "$APP/Ulmeta.dat" --minimize-to-tray 0 \
  --offline-ip 10.9.8.7 --last-ip 203.0.113.7 \
  --account 3,alice,s3cret,home,0,1,0 \
  --account 11,bob@example.org,pw,box.example.org,0,1,0 \
  --account 1,carol,pw,carol,0,0 || e2e_fail "cannot write the accounts file"
# The last full update an hour ago: the 25-day rule forces nothing.
START=$(date +%s)
LAST_UPDATE=$(( START - 3600 ))

cat >"$E2E_TMP/inside.sh" <<'INSIDE'
# Runs inside the namespace with a private Wine prefix and display (tools/with-wine.sh). Stops at
# the first failed step with its reason in $OUT/fail; with-wine.sh then ends every Wine process.
set -u
cd "$APP"
die() { echo "$*" >"$OUT/fail"; exit 1; }
drv() { timeout -k 5 60 wine "$DRIVER" "$@" 2>>"$OUT/driver.err"; }
why() { tail -n 2 "$OUT/driver.err"; }
# Screenshots are pictures only; the short pause lets Wine push the painted window to the X server.
shot() { drv paint >/dev/null; sleep 0.3; import -window root "$SHOTS/$1.png" 2>/dev/null; }
# Polls a shell condition against a deadline in seconds (0 held, 1 timed out).
wait_for() {
  local seconds=$1; shift
  local deadline=$(( $(date +%s) + seconds ))
  until eval "$@"; do [ "$(date +%s)" -ge "$deadline" ] && return 1; sleep 0.1; done
}
STAMP='[A-Z][a-z]{2} [0-9]{2}, [0-9]{4} [0-9]{2}:[0-9]{2} [AP]M: Success\. '
# Both active rows (the first two) read a time stamp and " Success. ".
rows_succeeded() {
  drv rows >"$OUT/rows.txt" || return 1
  [ "$(head -n 2 "$OUT/rows.txt" | cut -f 2 | grep -cxE "$STAMP")" = 2 ]
}
UPDATE=1007 HIDE=1009 EXIT=1010

KEY='HKCU\Software\Orvex\Ulmeta\Settings'
timeout -k 5 60 wine reg delete "$KEY" /f >/dev/null 2>&1
for value in "PID REG_SZ 4242" "NotifyError REG_SZ 0" "LastUpdate REG_SZ $LAST_UPDATE"; do
  set -- $value
  timeout -k 5 60 wine reg add "$KEY" /v "$1" /t "$2" /d "$3" /f >/dev/null 2>&1 || die "reg add $1 failed"
done

# 1. Start: the window shows with the three accounts; no pass comes by itself for an hour.
wine Ulmeta.exe delay=3600 >"$OUT/ulmeta.out" 2>&1 &
ULMETA=$!
drv find 60000 || die "no main window: $(why)"
drv wait-visible 1 20000 || die "the window did not show at start"
drv wait-caption $UPDATE "Update Now" 10000 || die "start caption: $(why)"
drv rows >"$OUT/rows-start.txt" || die "cannot read the list"
[ "$(wc -l <"$OUT/rows-start.txt")" = 3 ] || die "start rows: $(cat "$OUT/rows-start.txt")"
cut -f 1 "$OUT/rows-start.txt" | grep -qx "box.example.org" || die "start rows: $(cat "$OUT/rows-start.txt")"
shot 1-start

# 2. "Update Now": both confirmed accounts are sent again and their rows are stamped.
: >"$REQUESTS"
drv click $UPDATE || die "click Update Now: $(why)"
wait_for 30 rows_succeeded || die "rows after Update Now: $(cat "$OUT/rows.txt")"
drv wait-caption $UPDATE "Update Now" 30000 || die "after the pass: $(why)"
cp "$OUT/rows.txt" "$OUT/rows-update.txt"
cp "$REQUESTS" "$OUT/update.requests"
cat Ulmeta_*.log >"$OUT/update.log"   # one file a day, in date order
shot 2-updated

# 3. Tray menu: "Copy IP Address" puts the dotted LastIP on the clipboard; a second menu is dismissed.
drv clipboard-clear || die "clipboard-clear: $(why)"
drv tray WM_RBUTTONUP || die "tray post failed"
drv menu-wait || die "no tray menu: $(why)"
shot 3-tray-menu
# "Details", "Copy IP Address": two steps down.
drv menu-choose 2 || die "tray menu: $(why)"
drv clipboard 10000 >"$OUT/clipboard.txt" || die "clipboard: $(why)"
drv tray WM_RBUTTONUP || die "tray post failed"
drv menu-cancel >/dev/null || die "tray menu not dismissed: $(why)"
shot 3-after-menu
# The menu was dismissed without a command: the window is still there and idle.
drv wait-caption $UPDATE "Update Now" 5000 || die "after the dismissed menu: $(why)"

# 4. "Hide" hides the window; the tray double click shows it again.
drv click $HIDE || die "click Hide: $(why)"
drv wait-visible 0 10000 || die "Hide: $(why)"
shot 4-hidden
drv tray WM_LBUTTONDBLCLK || die "tray post failed"
drv wait-visible 1 10000 || die "double click: $(why)"
shot 4-shown

# 5. A slow pass cancelled: the first account's reply is held, the button reads "Cancel", pressing
#    it reads "Stopping"; the pass ends after that account without visiting the second.
: >"$REQUESTS"
echo "hostname=home.dyndns.org 10" >"$DELAYS"
drv click $UPDATE || die "click Update Now: $(why)"
drv wait-caption $UPDATE "Cancel" 10000 || die "during the pass: $(why)"
wait_for 20 'grep -q "hostname=home.dyndns.org" "$REQUESTS"' || die "the slow request never came: $(cat "$REQUESTS")"
shot 5-running
drv click $UPDATE || die "click Cancel: $(why)"
drv caption $UPDATE >"$OUT/after-cancel.txt" || die "caption after Cancel"
rm -f "$DELAYS"
shot 5-stopping
drv wait-caption $UPDATE "Update Now" 40000 || die "after the cancelled pass: $(why)"
rows_succeeded || die "rows after the cancelled pass: $(cat "$OUT/rows.txt")"
cp "$REQUESTS" "$OUT/cancel.requests"
shot 5-cancelled

# 6. "Exit": the program ends by itself with status 0.
drv click $EXIT || die "click Exit: $(why)"
drv wait-gone 20000 || die "Exit: $(why)"
wait_for 30 '! kill -0 "$ULMETA" 2>/dev/null' || die "the program did not end after Exit"
wait "$ULMETA"; echo $? >"$OUT/exit.rc"
timeout -k 5 60 wine reg query "$KEY" /v LastUpdate >"$OUT/lastupdate.txt" 2>&1
cp Ulmeta.dat "$OUT/final.dat"
cat Ulmeta_*.log >"$OUT/final.log"
exit 0
INSIDE

export APP OUT SHOTS DRIVER LAST_UPDATE REQUESTS="$E2E_TMP/requests.jsonl" DELAYS="$E2E_TMP/server.delays"
export ULMETA_WINE_DIR="${ULMETA_E2E_WINE_DIR:-$E2E_TMP/wine}"
e2e_in_ns timeout -k 10 600 "$E2E_SRC/tools/with-wine.sh" bash "$E2E_TMP/inside.sh" >"$E2E_TMP/inside.log" 2>&1
status=$?
[ ! -s "$OUT/fail" ] || e2e_fail "$(cat "$OUT/fail") (log: $(cat "$APP"/Ulmeta_*.log 2>/dev/null | tr -d '\r'))"
[ "$status" = 0 ] || e2e_fail "the Wine session failed ($status): $(cat "$E2E_TMP/inside.log")"

# 2. The wire and the log of the manual pass.
cp "$OUT/update.requests" "$E2E_TMP/requests.jsonl"
e2e_check_requests '"path": "/ip/yourip.asp\?Ver=1.2.2.1&PID=4242"' \
  '"host": "members.dyndns.org", "path": "/nic/update\?hostname=home.dyndns.org&myip=203.0.113.7&wildcard=NOCHG", "auth": "Basic YWxpY2U6czNjcmV0"' \
  '"host": "dynupdate.no-ip.com", "path": "/update.php\?username=bob@example.org&pass=pw&host=box.example.org&ip=203.0.113.7"'
grep -q "carol" "$E2E_TMP/requests.jsonl" && e2e_fail "the inactive account was sent: $(cat "$E2E_TMP/requests.jsonl")"
LOG=$(tr -d '\r' <"$OUT/update.log")
for line in ":	Manual update requested." ":	3 out of 3 accounts are up to date."; do
  grep -qF "$line" <<<"$LOG" || e2e_fail "log after Update Now lacks '$line': $LOG"
done
grep -qF "Forcing 25 days update" <<<"$LOG" && e2e_fail "the pass was forced by age, not by the button: $LOG"
echo "update now: ok"

# 3. The clipboard holds LastIP.
[ "$(cat "$OUT/clipboard.txt")" = 203.0.113.7 ] || e2e_fail "clipboard: '$(cat "$OUT/clipboard.txt")'"
echo "tray menu: ok"
echo "hide and show: ok"

# 5. Cancel: "Stopping" while the held request ran, the second account never visited.
[ "$(cat "$OUT/after-cancel.txt")" = Stopping ] || e2e_fail "caption after Cancel: '$(cat "$OUT/after-cancel.txt")'"
grep -q "box.example.org" "$OUT/cancel.requests" && e2e_fail "the cancelled pass went on: $(cat "$OUT/cancel.requests")"
LOG=$(tr -d '\r' <"$OUT/final.log")
grep -qF ":	Canceling update." <<<"$LOG" || e2e_fail "no 'Canceling update.' in the log: $LOG"
[ "$(grep -cF ":	Manual update requested." <<<"$LOG")" = 2 ] || e2e_fail "two manual passes expected: $LOG"
echo "cancel: ok"

# 6. Exit: status 0, the log ends with the shutdown, the outcomes and LastUpdate are saved.
[ "$(cat "$OUT/exit.rc")" = 0 ] || e2e_fail "Ulmeta.exe exited $(cat "$OUT/exit.rc")"
grep -v '^$' <<<"$LOG" | tail -n 1 | grep -qF ":	Shutting down." || e2e_fail "the log does not end with the shutdown: $LOG"
e2e_check_accounts "$OUT/final.dat" " Success. "
STORED=$(grep -oE 'LastUpdate +REG_SZ +[0-9]+' "$OUT/lastupdate.txt" | grep -oE '[0-9]+$')
[ -n "$STORED" ] && [ "$STORED" -ge "$START" ] || e2e_fail "LastUpdate not renewed: $(cat "$OUT/lastupdate.txt")"
echo "exit: ok (screenshots in $SHOTS)"
exit 0
