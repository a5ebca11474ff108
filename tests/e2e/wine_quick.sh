#!/usr/bin/env bash
# tests/e2e/wine_quick.sh — the real Ulmeta.exe under Wine in Xvfb, inside a network namespace with
# fake servers: "quick" with the settings prepared in the registry (exit 0, requests, log, accounts
# file beside the exe, "LastUpdate" read back with `wine reg query`), "quickoff" pushing the offline
# address, and a second start raising the hidden first copy's window, which then ends with the
# session. Needs $ULMETA_BUILD_WIN (Windows build dir), root, wine and Xvfb.
set -u
. "$(dirname "$0")/lib/wine.bash"
e2e_need_wine xwininfo import
e2e_start_wine
e2e_write_accounts "$APP/Ulmeta.dat"

cat >"$E2E_TMP/inside.sh" <<'INSIDE'
# Runs inside the namespace with a private Wine prefix and display (tools/with-wine.sh).
set -u
cd "$APP"
. "$E2E_SRC/tests/e2e/lib/wine_inside.bash"
# A known installation id: the program must not ask the maker's server for one.
reset_settings PID=4242 NotifyError=0 || exit 10

timeout -k 5 90 wine Ulmeta.exe quick >"$OUT/quick.out" 2>&1
echo $? >"$OUT/quick.rc"
timeout -k 5 60 wine reg query "$KEY" /v LastUpdate >"$OUT/lastupdate.txt" 2>&1
cp "$REQUESTS" "$OUT/quick.requests"; : >"$REQUESTS"
cp Ulmeta.dat "$OUT/quick.dat"

timeout -k 5 90 wine Ulmeta.exe QUICKOFF >"$OUT/quickoff.out" 2>&1
echo $? >"$OUT/quickoff.rc"
cp "$REQUESTS" "$OUT/quickoff.requests"; : >"$REQUESTS"
cp Ulmeta.dat "$OUT/quickoff.dat"

# A plain start on a configured installation with MinimizeToTray stays hidden in the tray.
wine Ulmeta.exe delay=3600 >"$OUT/first.out" 2>&1 &
FIRST=$!
deadline=$(( $(date +%s) + 60 ))
# The two quick runs logged their start-up already: wait for the third, or the second start races
# this copy for the single-instance lock.
until [ "$(cat Ulmeta_*.log 2>/dev/null | grep -cF "Last known IP")" -ge 3 ]; do
  [ "$(date +%s)" -ge "$deadline" ] && { echo "first copy did not start" >"$OUT/second.err"; kill "$FIRST"; exit 11; }
  sleep 0.1
done
mapped() { xwininfo -name "Orvex's Ulmeta" 2>/dev/null | grep -q "IsViewable"; }
mapped && echo "visible before the second start" >"$OUT/second.err"
import -window root "$SHOTS/before-second-start.png" 2>/dev/null
timeout -k 5 60 wine Ulmeta.exe >"$OUT/second.out" 2>&1
echo $? >"$OUT/second.rc"
deadline=$(( $(date +%s) + 20 ))
until mapped; do
  [ "$(date +%s)" -ge "$deadline" ] && { echo "window not shown after the second start" >>"$OUT/second.err"; break; }
  sleep 0.1
done
# Only for the picture: let the window paint before it is taken (nothing waits on this).
sleep 1
import -window root "$SHOTS/after-second-start.png" 2>/dev/null
kill -0 "$FIRST" 2>/dev/null || echo "the first copy ended" >>"$OUT/second.err"
# The end of the session: the first copy is idle, so it exits as "Exit" would.
timeout -k 5 60 wineboot -e >/dev/null 2>&1
deadline=$(( $(date +%s) + 30 ))
while kill -0 "$FIRST" 2>/dev/null; do
  [ "$(date +%s)" -ge "$deadline" ] && { echo "first copy did not end with the session" >>"$OUT/second.err"; kill "$FIRST"; break; }
  sleep 0.1
done
wait "$FIRST"; echo $? >"$OUT/first.rc"
cp Ulmeta_*.log "$OUT/"
exit 0
INSIDE

export E2E_SRC APP OUT SHOTS REQUESTS="$E2E_TMP/requests.jsonl"
# The whole Wine session (Xvfb, wineserver, the program) lives inside the namespace.
e2e_run_wine_session

[ "$(cat "$OUT/quick.rc")" = 0 ] || e2e_fail "Ulmeta.exe quick exited $(cat "$OUT/quick.rc")"
cp "$OUT/quick.requests" "$E2E_TMP/requests.jsonl"
e2e_check_requests '"path": "/ip/yourip.asp\?Ver=1.2.2.1&PID=4242"' \
  '"host": "members.dyndns.org", "path": "/nic/update\?hostname=home.dyndns.org&myip=203.0.113.7&wildcard=NOCHG", "auth": "Basic YWxpY2U6czNjcmV0"' \
  '"host": "dynupdate.no-ip.com", "path": "/update.php\?username=bob@example.org&pass=pw&host=box.example.org&ip=203.0.113.7"'
grep -q "getid" "$E2E_TMP/requests.jsonl" && e2e_fail "the id from the registry was not used"
e2e_check_accounts "$OUT/quick.dat" " Success. "
grep -qE 'LastUpdate +REG_SZ +[0-9]{10}' "$OUT/lastupdate.txt" || e2e_fail "LastUpdate: $(cat "$OUT/lastupdate.txt")"
LOG=$(cat "$OUT"/Ulmeta_*.log | tr -d '\r')
for line in ":	Ulmeta.exe 1.2.2.1" ":	Program_ID: 4242" ":	3 out of 3 accounts are up to date." ":	3 out of 3 accounts are set offline."; do
  grep -qF "$line" <<<"$LOG" || e2e_fail "log lacks '$line': $LOG"
done
grep -qE ":	ws2_32.dll [1-9][0-9]*\.[0-9]+\.[0-9]+\.[0-9]+" <<<"$LOG" || e2e_fail "no ws2_32 version: $LOG"
echo "quick: ok"

[ "$(cat "$OUT/quickoff.rc")" = 0 ] || e2e_fail "Ulmeta.exe quickoff exited $(cat "$OUT/quickoff.rc")"
cp "$OUT/quickoff.requests" "$E2E_TMP/requests.jsonl"
e2e_check_requests 'myip=10\.9\.8\.7' 'host=box\.example\.org&ip=10\.9\.8\.7'
e2e_check_accounts "$OUT/quickoff.dat" " Set offline. "
echo "quickoff: ok"

[ ! -s "$OUT/second.err" ] || e2e_fail "second start: $(cat "$OUT/second.err")"
[ "$(cat "$OUT/second.rc")" = 1 ] || e2e_fail "the second start exited $(cat "$OUT/second.rc")"
[ "$(cat "$OUT/first.rc")" = 0 ] || e2e_fail "the first copy exited $(cat "$OUT/first.rc")"
[ "$(grep -c ":	Starting..." <<<"$LOG")" = 3 ] || e2e_fail "the second start wrote to the log: $LOG"
[ "$(grep -c ":	Shutting down." <<<"$LOG")" = 3 ] || e2e_fail "the first copy did not shut down: $LOG"
echo "second start: ok (screenshots in $SHOTS)"
exit 0
