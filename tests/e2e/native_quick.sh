#!/usr/bin/env bash
# tests/e2e/native_quick.sh — the native `ulmeta` against fake servers in a network namespace:
# "quick" updates every active account (exit 0, requests, log, accounts file, "LastUpdate"),
# "quickoff" pushes the offline address, a second copy is refused while one runs, SIGTERM ends a
# plain start as "Exit" does. Needs $ULMETA_BUILD (native build dir) and root.
set -u
. "$(dirname "$0")/lib/native.bash"
e2e_start_native
e2e_write_accounts "$DATA/Ulmeta.dat"

# (a) quick
e2e_run_native quick >"$E2E_TMP/quick.out" 2>&1
status=$?
[ "$status" = 0 ] || e2e_fail "ulmeta quick exited $status: $(cat "$E2E_TMP/quick.out"; cat "$DATA"/*.log)"
e2e_check_requests '"path": "/ulmeta/getid.asp' '"path": "/ip/yourip.asp\?Ver=1.2.2.1&PID=4242"' \
  '"host": "members.dyndns.org", "path": "/nic/update\?hostname=home.dyndns.org&myip=203.0.113.7&wildcard=NOCHG", "auth": "Basic YWxpY2U6czNjcmV0"' \
  '"host": "dynupdate.no-ip.com", "path": "/update.php\?username=bob@example.org&pass=pw&host=box.example.org&ip=203.0.113.7"'
grep -q "members.kestrel.net" "$E2E_TMP/requests.jsonl" && e2e_fail "the inactive account was updated"
LOG=$(cat "$DATA"/Ulmeta_*.log)
for line in ":	Starting..." ":	Ulmeta.exe 1.2.2.1" ":	Last known IP: 203.0.113.7" ":	3 out of 3 accounts are up to date." ":	Shutting down."; do
  grep -qF "$line" <<<"$LOG" || e2e_fail "log lacks '$line': $LOG"
done
e2e_check_accounts "$DATA/Ulmeta.dat" " Success. "
grep -qE '^LastUpdate=[0-9]{10}' "$HOME_DIR/.config/ulmeta/settings" || e2e_fail "no LastUpdate: $(cat "$HOME_DIR/.config/ulmeta/settings")"
echo "quick: ok"

# (b) quickoff
: >"$E2E_TMP/requests.jsonl"
e2e_run_native QuickOff >"$E2E_TMP/quickoff.out" 2>&1
status=$?
[ "$status" = 0 ] || e2e_fail "ulmeta quickoff exited $status: $(cat "$E2E_TMP/quickoff.out")"
e2e_check_requests 'myip=10\.9\.8\.7' 'host=box\.example\.org&ip=10\.9\.8\.7'
grep -q "yourip" "$E2E_TMP/requests.jsonl" && e2e_fail "an offline pass must not detect"
grep -qF "3 out of 3 accounts are set offline." "$DATA"/Ulmeta_*.log || e2e_fail "no offline summary"
e2e_check_accounts "$DATA/Ulmeta.dat" " Set offline. "
echo "quickoff: ok"

# (c) a plain start keeps running; a second copy is refused; SIGTERM shuts the first down.
# ip netns exec and env both exec, so $! is the program itself.
ip netns exec "$E2E_NS" env -i HOME="$HOME_DIR" PATH=/usr/bin:/bin "$ULMETA" delay=3600 >"$E2E_TMP/plain.out" 2>&1 &
FIRST=$!
E2E_PIDS="$FIRST"
# The quick runs above left their own "Last known IP" lines and the lock file: wait for the third
# one, which only this start writes, and which it writes after taking the lock.
e2e_wait_for 20 '[ "$(cat "$DATA"/Ulmeta_*.log | grep -cF "Last known IP")" -ge 3 ]' || e2e_fail "the plain start did not come up"
# Give the second copy its chance now.
e2e_run_native quick >"$E2E_TMP/second.out" 2>&1
status=$?
[ "$status" = 1 ] || e2e_fail "a second copy exited $status"
grep -q "already running" "$E2E_TMP/second.out" || e2e_fail "second copy said: $(cat "$E2E_TMP/second.out")"
kill -0 "$FIRST" 2>/dev/null || e2e_fail "the first copy ended: $(cat "$E2E_TMP/plain.out")"
kill -TERM "$FIRST"
e2e_wait_for 20 '! kill -0 "$FIRST" 2>/dev/null' || { kill -KILL "$FIRST"; e2e_fail "SIGTERM did not end the plain start"; }
wait "$FIRST"; status=$?
E2E_PIDS=""
[ "$status" = 0 ] || e2e_fail "the plain start exited $status after SIGTERM"
[ "$(grep -c ":	Shutting down." "$DATA"/Ulmeta_*.log)" = 3 ] || e2e_fail "the plain start did not log its shutdown"
echo "plain start and SIGTERM: ok"
exit 0
