#!/usr/bin/env bash
# tests/e2e/native_setup.sh — a Linux user sets the native `ulmeta` up from nothing with its setup
# commands only, inside a network namespace with fake servers: a refused value exits 1 and leaves
# the files as they were; the accounts and options given are the ones "quick" then uses; a change
# is refused while another ulmeta runs. Needs $ULMETA_BUILD (native build dir) and root.
set -u
E2E_NS_PREFIX=${E2E_NS_PREFIX:-ulm-nsetup}
. "$(dirname "$0")/lib/fakenet.bash"
ULMETA="${ULMETA_BUILD:-}/ulmeta"
[ -n "${ULMETA_BUILD:-}" ] && [ -x "$ULMETA" ] || e2e_skip "set ULMETA_BUILD to a native build dir holding ulmeta"
e2e_start_fakenet

HOME_DIR="$E2E_TMP/home"
DATA="$HOME_DIR/.local/share/ulmeta"
CONFIG="$HOME_DIR/.config/ulmeta/settings"
mkdir -p "$HOME_DIR"
run_ulmeta() {
  e2e_in_ns env -i HOME="$HOME_DIR" PATH=/usr/bin:/bin timeout -k 5 60 "$ULMETA" "$@"
}
# A step expected to be refused: exit 1, the given message on standard error, no file changed.
refused() {
  local message=$1; shift
  local before after
  before=$(cat "$DATA/Ulmeta.dat" "$CONFIG" 2>/dev/null | sha256sum)
  run_ulmeta "$@" >"$E2E_TMP/refused.out" 2>&1
  local status=$?
  [ "$status" = 1 ] || e2e_fail "ulmeta $* exited $status: $(cat "$E2E_TMP/refused.out")"
  grep -qF "ulmeta: $message" "$E2E_TMP/refused.out" || e2e_fail "ulmeta $* said: $(cat "$E2E_TMP/refused.out")"
  after=$(cat "$DATA/Ulmeta.dat" "$CONFIG" 2>/dev/null | sha256sum)
  [ "$before" = "$after" ] || e2e_fail "ulmeta $* changed the files although refused"
}
done_ok() {
  run_ulmeta "$@" >"$E2E_TMP/ok.out" 2>&1 || e2e_fail "ulmeta $* failed: $(cat "$E2E_TMP/ok.out")"
}

# 1. From nothing: refused values write nothing (not even a first file).
refused "Password cannot be blank." account add service=DynDNS.org user=alice host=home
[ -e "$DATA/Ulmeta.dat" ] && e2e_fail "a refused account created the accounts file"
done_ok account add service=DynDNS.org user=alice password=s3cret host=home suffix=.dyndns.org
done_ok account add service=No-IP.com user=bob@example.org password=pw host=box.example.org
done_ok account add service=Kestrel.net user=carol password=pw active=0
refused 'A password cannot contain the character "<"' account edit 1 password='a<b'
refused "Please enter an integer between 0 and 32767." option ProxyPort=70000
refused "Please enter the offline IP address" option OfflineIP=10.9.8
# A new installation starts with HTTPS where the providers serve it; the fake servers speak plain HTTP.
done_ok options
grep -qx "UseHTTPS=1" "$E2E_TMP/ok.out" || e2e_fail "a new installation without HTTPS: $(cat "$E2E_TMP/ok.out")"
done_ok option OfflineIP=10.9.8.7 CheckInterval=15 UseHTTPS=0
done_ok account list
grep -qxF "$(printf '3\tKestrel.net\tcarol.kestrel.net\tcarol\tinactive\tInactive')" "$E2E_TMP/ok.out" ||
  e2e_fail "account list: $(cat "$E2E_TMP/ok.out")"
done_ok options
grep -qx "OfflineIP=10.9.8.7" "$E2E_TMP/ok.out" && grep -qx "UseHTTPS=0" "$E2E_TMP/ok.out" ||
  e2e_fail "options: $(cat "$E2E_TMP/ok.out")"
echo "setup commands: ok"

# 2. The files the commands wrote are the ones a quick pass uses.
run_ulmeta quick >"$E2E_TMP/quick.out" 2>&1
status=$?
[ "$status" = 0 ] || e2e_fail "ulmeta quick exited $status: $(cat "$E2E_TMP/quick.out"; cat "$DATA"/*.log)"
e2e_check_requests \
  '"host": "members.dyndns.org", "path": "/nic/update\?hostname=home.dyndns.org&myip=203.0.113.7&wildcard=NOCHG", "auth": "Basic YWxpY2U6czNjcmV0"' \
  '"host": "dynupdate.no-ip.com", "path": "/update.php\?username=bob@example.org&pass=pw&host=box.example.org&ip=203.0.113.7"'
grep -q "carol" "$E2E_TMP/requests.jsonl" && e2e_fail "the inactive account was updated"
: >"$E2E_TMP/requests.jsonl"
run_ulmeta quickoff >"$E2E_TMP/quickoff.out" 2>&1 || e2e_fail "quickoff: $(cat "$E2E_TMP/quickoff.out")"
e2e_check_requests 'myip=10\.9\.8\.7'
echo "quick with the set-up files: ok"

# 3. While a plain start runs, changes are refused (it would write over them when it ends).
ip netns exec "$E2E_NS" env -i HOME="$HOME_DIR" PATH=/usr/bin:/bin "$ULMETA" delay=3600 >"$E2E_TMP/plain.out" 2>&1 &
FIRST=$!
E2E_PIDS="$FIRST"
e2e_wait_for 20 '[ -e "$DATA/ulmeta.lock" ] && grep -qF "Last known IP" "$DATA"/Ulmeta_*.log' || e2e_fail "the plain start did not come up"
refused "another ulmeta is running" account delete 1
done_ok account list
kill -TERM "$FIRST"
e2e_wait_for 20 '! kill -0 "$FIRST" 2>/dev/null' || e2e_fail "SIGTERM did not end the plain start"
E2E_PIDS=""
echo "refused while running: ok"
exit 0
