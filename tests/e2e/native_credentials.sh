#!/usr/bin/env bash
# tests/e2e/native_credentials.sh — credentials reach only their own hosts and no password reaches
# the log: the native `ulmeta` set up with its commands, in a network namespace where the providers'
# names AND the hosts hostile values point at (example.com, evil.example) all lead to the fake
# server, which records the Host of every request. A user name like bob@example.com on a provider
# that puts it in its path goes to that provider, escaped; a host name that is no host name is
# refused; a URL Guard address with user:password@ sends its credentials to its own host and shows
# up in the log and in `ulmeta options` as user:***@host. Needs $ULMETA_BUILD and root.
set -u
E2E_NS_PREFIX=${E2E_NS_PREFIX:-ulm-ncred}
. "$(dirname "$0")/lib/native.bash"
e2e_start_native
CONFIG="$HOME_DIR/.config/ulmeta/settings"
# Where a credential would leak to if a value could move the request: it must stay unasked.
printf '127.0.0.1 example.com\n127.0.0.1 evil.example\n127.0.0.1 guard.example\n' >>"/etc/netns/$E2E_NS/hosts"

done_ok() {
  e2e_run_native "$@" >"$E2E_TMP/ok.out" 2>&1 || e2e_fail "ulmeta $* failed: $(cat "$E2E_TMP/ok.out")"
}

# 1. Set up with the commands: hostile user names and passwords are taken (they are sent escaped),
#    a host name holding URL characters is refused with the dialog's message.
done_ok option UseHTTPS=0 UseGuard=1 NotifyGuard=0 GuardURL=http://watch:guardpw@guard.example/home
done_ok account add service=eyep.net 'user=bob@example.com' 'password=pa ss/x?y' host=box
done_ok account add service=No-IP.com 'user=carol@example.org' 'password=50%off' host=carol.example.org
before=$(sha256sum "$DATA/Ulmeta.dat")
e2e_run_native account add service=DynDNS.org user=dave password=pw host=evil.example/x >"$E2E_TMP/refused.out" 2>&1
status=$?
[ "$status" = 1 ] || e2e_fail "a host name with a / was not refused ($status): $(cat "$E2E_TMP/refused.out")"
grep -qF 'A host name cannot contain blanks, control characters or the characters "@", "/", "?", "#" and "%".' \
  "$E2E_TMP/refused.out" || e2e_fail "refusal said: $(cat "$E2E_TMP/refused.out")"
[ "$before" = "$(sha256sum "$DATA/Ulmeta.dat")" ] || e2e_fail "the refused account changed the accounts file"
done_ok options
grep -qxF "GuardURL=http://watch:***@guard.example/home" "$E2E_TMP/ok.out" || e2e_fail "options: $(cat "$E2E_TMP/ok.out")"
grep -q "guardpw" "$E2E_TMP/ok.out" && e2e_fail "options show the guard password: $(cat "$E2E_TMP/ok.out")"
grep -q "guardpw" "$CONFIG" || e2e_fail "the guard password was not stored: $(cat "$CONFIG")"
echo "setup: ok"

# 2. One pass: every request goes to its row's host, the values escaped where they land.
echo "/home 503 down" >"$E2E_TMP/server.replies"
e2e_run_native quick >"$E2E_TMP/quick.out" 2>&1
status=$?
[ "$status" = 0 ] || e2e_fail "ulmeta quick exited $status: $(cat "$E2E_TMP/quick.out"; cat "$DATA"/*.log)"
e2e_check_requests \
  '"host": "update.eyep.net", "path": "/update.php/bob%40example.com/pa%20ss%2Fx%3Fy/box.eyep.net/203.0.113.7/"' \
  '"host": "dynupdate.no-ip.com", "path": "/update.php\?username=carol@example.org&pass=50%25off&host=carol.example.org&ip=203.0.113.7"' \
  '"host": "guard.example", "path": "/home", "auth": "Basic d2F0Y2g6Z3VhcmRwdw=="'
grep -E '"host": "(example\.com|evil\.example)' "$E2E_TMP/requests.jsonl" && e2e_fail "a request went to a hostile host"
[ "$(grep -c '"path": "/update.php' "$E2E_TMP/requests.jsonl")" = 2 ] || e2e_fail "requests: $(cat "$E2E_TMP/requests.jsonl")"
e2e_check_accounts_success() {
  "$E2E_PY" "$E2E_HELPER" dump-accounts "$DATA/Ulmeta.dat" >"$E2E_TMP/accounts.json" || e2e_fail "cannot read the accounts"
  [ "$(grep -o '"StatusCode": 0' "$E2E_TMP/accounts.json" | wc -l)" = 2 ] || e2e_fail "accounts: $(cat "$E2E_TMP/accounts.json")"
}
e2e_check_accounts_success
echo "requests: ok"

# 3. The log names the guarded address without its password, on one line per event.
LOG=$(cat "$DATA"/Ulmeta_*.log)
grep -qF "Unable to access http://watch:***@guard.example/home (). Web server reported: HTTP/1.0 503 SERVICE UNAVAILABLE." <<<"$LOG" ||
  e2e_fail "no masked guard line: $LOG"
grep -q "guardpw" <<<"$LOG" && e2e_fail "the log holds the guard password: $LOG"
grep -qE "pa ss|50%off" <<<"$LOG" && e2e_fail "the log holds an account password: $LOG"
echo "log: ok"
exit 0
