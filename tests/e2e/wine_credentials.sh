#!/usr/bin/env bash
# tests/e2e/wine_credentials.sh — the real Ulmeta.exe under Wine in Xvfb, inside a network namespace
# whose hosts file also sends the hosts hostile values aim at (example.com, evil.example) and the
# guarded site to the fake server, which records the Host of every request. "quick" with an eyep
# account whose user name is bob@example.com and whose password holds " ", "/" and "?": the update
# goes to the eyep host with the values escaped, nothing goes to example.com; the URL Guard's
# address holds user:password@, its credentials go to the guard host only and the log shows them
# masked. Then the window: "Add New Account" refuses a host name holding "/" with its message box
# (screenshot), and takes the corrected one into Ulmeta.dat at once. Needs $ULMETA_BUILD_WIN (with
# ulmeta_ui_driver.exe), root, wine, Xvfb and ImageMagick's import.
set -u
E2E_NS_PREFIX=${E2E_NS_PREFIX:-ulmw-cred}
. "$(dirname "$0")/lib/wine.bash"
e2e_need_wine import
e2e_need_driver
e2e_start_wine
printf '127.0.0.1 example.com\n127.0.0.1 evil.example\n127.0.0.1 guard.example\n' >>"/etc/netns/$E2E_NS/hosts"
echo "/home 503 down" >"$E2E_TMP/server.replies"
"$E2E_PY" "$E2E_HELPER" write-accounts "$APP/Ulmeta.dat" --minimize-to-tray 0 --last-ip 203.0.113.7 \
  --account '4,bob@example.com,pa ss/x?y,box,0,1' \
  --account '11,carol@example.org,50%off,carol.example.org,0,1' || e2e_fail "cannot write the accounts file"

cat >"$E2E_TMP/inside.sh" <<'INSIDE'
set -u
cd "$APP"
. "$E2E_SRC/tests/e2e/lib/wine_inside.bash"
IDOK=1 EXIT=1010 ADD_ACCOUNT=1302
ACC_SERVICE=2001 ACC_USER=2002 ACC_PASSWORD=2003 ACC_HOST=2004

reset_settings PID=4242 NotifyError=0 UseHTTPS=0 UseGuard=1 NotifyGuard=0 \
  GuardURL=http://watch:guardpw@guard.example/home || die "cannot write the settings"

# 1. One quick pass.
timeout -k 5 90 wine Ulmeta.exe quick >"$OUT/quick.out" 2>&1
echo $? >"$OUT/quick.rc"
cp "$REQUESTS" "$OUT/quick.requests"
cat Ulmeta_*.log >"$OUT/quick.log"

# 2. The account dialog refuses a host name that is no host name.
wine Ulmeta.exe delay=3600 >"$OUT/ulmeta.out" 2>&1 &
ULMETA=$!
drv find 60000 || die "no main window: $(why)"
drv command $ADD_ACCOUNT || die "Add New Account: $(why)"
drv dlg-wait "New Account" 30000 || die "no New Account dialog: $(why)"
drv dlg-select "New Account" $ACC_SERVICE 3 || die "choose eyep: $(why)"
drv dlg-set "New Account" $ACC_USER "dave@example.com" || die "user: $(why)"
drv dlg-set "New Account" $ACC_PASSWORD "pw" || die "password: $(why)"
drv dlg-set "New Account" $ACC_HOST "evil.example/x" || die "host: $(why)"
drv dlg-click "New Account" $IDOK || die "OK: $(why)"
expect_box "Orvex's Ulmeta" 'A host name cannot contain blanks, control characters or the characters "@", "/", "?", "#" and "%".' account-refused-host
[ "$(drv dlg-focus "New Account" | tr -d '\r')" = $ACC_HOST ] || die "the focus is not on the host name"
drv dlg-set "New Account" $ACC_HOST "dave" || die "host: $(why)"
shot account-corrected
drv dlg-click "New Account" $IDOK || die "OK: $(why)"
drv dlg-gone "New Account" 20000 || die "the dialog stays after OK: $(why)"
wait_for 20 'python3 "$HELPER" dump-accounts Ulmeta.dat 2>/dev/null | grep -q "\"Host\": \"dave\""' ||
  die "Ulmeta.dat lacks the corrected account"
drv click $EXIT || die "click Exit: $(why)"
drv wait-gone 20000 || die "Exit: $(why)"
wait_for 30 '! kill -0 "$ULMETA" 2>/dev/null' || die "the program did not end after Exit"
cp Ulmeta.dat "$OUT/final.dat"
exit 0
INSIDE

export E2E_SRC APP OUT SHOTS DRIVER REQUESTS="$E2E_TMP/requests.jsonl" HELPER="$E2E_HELPER"
e2e_run_wine_session

[ "$(cat "$OUT/quick.rc")" = 0 ] || e2e_fail "Ulmeta.exe quick exited $(cat "$OUT/quick.rc"): $(tr -d '\r' <"$OUT/quick.log")"
cp "$OUT/quick.requests" "$E2E_TMP/requests.jsonl"
e2e_check_requests \
  '"host": "update.eyep.net", "path": "/update.php/bob%40example.com/pa%20ss%2Fx%3Fy/box.eyep.net/203.0.113.7/"' \
  '"host": "dynupdate.no-ip.com", "path": "/update.php\?username=carol@example.org&pass=50%25off&host=carol.example.org&ip=203.0.113.7"' \
  '"host": "guard.example", "path": "/home", "auth": "Basic d2F0Y2g6Z3VhcmRwdw=="'
grep -E '"host": "(example\.com|evil\.example)' "$E2E_TMP/requests.jsonl" && e2e_fail "a request went to a hostile host"
LOG=$(tr -d '\r' <"$OUT/quick.log")
grep -qF "Unable to access http://watch:***@guard.example/home (). Web server reported: HTTP/1.0 503 SERVICE UNAVAILABLE." \
  <<<"$LOG" || e2e_fail "no masked guard line: $LOG"
grep -qE "guardpw|pa ss|50%off" <<<"$LOG" && e2e_fail "the log holds a password: $LOG"
echo "quick: ok"
"$E2E_PY" "$E2E_HELPER" dump-accounts "$OUT/final.dat" >"$E2E_TMP/final.json" || e2e_fail "cannot read the accounts"
grep -qF '"Host": "dave"' "$E2E_TMP/final.json" || e2e_fail "final accounts: $(cat "$E2E_TMP/final.json")"
grep -q "evil.example" "$E2E_TMP/final.json" && e2e_fail "the refused host name was saved: $(cat "$E2E_TMP/final.json")"
echo "account dialog: ok (screenshots in $SHOTS)"
exit 0
