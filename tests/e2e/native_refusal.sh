#!/usr/bin/env bash
# tests/e2e/native_refusal.sh — the native `ulmeta quick`, run again and again as a scheduler would,
# against a provider that refuses the account for good ("badauth"): exactly one update request in
# all, the refusal in the account's status, the leaving-out in the log; an edited account is sent
# once more; a provider in trouble ("911") gets no second request within 30 minutes, also across
# runs. Needs $ULMETA_BUILD (native build dir) and root.
set -u
. "$(dirname "$0")/lib/native.bash"
e2e_start_native

SETTINGS="$HOME_DIR/.config/ulmeta/settings"
run_quick() {
  e2e_run_native quick >>"$E2E_TMP/quick.out" 2>&1
}
# One DynDNS account (the refused one) and one No-IP account that the provider confirms.
write_accounts() {
  "$E2E_PY" "$E2E_HELPER" write-accounts "$DATA/Ulmeta.dat" --last-ip 203.0.113.7 \
    --account 3,alice,s3cret,home,0,1 --account 11,bob@example.org,pw,box.example.org,0,1
}
count() { grep -c "$1" "$E2E_TMP/requests.jsonl"; }
status_text() {
  "$E2E_PY" "$E2E_HELPER" dump-accounts "$DATA/Ulmeta.dat" |
    "$E2E_PY" -c 'import json,sys; print(json.load(sys.stdin)["Accounts"][0]["StatusText"])'
}

# (a) badauth: five quick runs, one request.
write_accounts
echo "/nic/update 200 badauth" >"$E2E_TMP/server.replies"
for run in 1 2 3 4 5; do
  run_quick
  status=$?
  [ "$status" = 1 ] || e2e_fail "quick run $run exited $status (an account is not confirmed): $(cat "$E2E_TMP/quick.out")"
done
[ "$(count '/nic/update')" = 1 ] || e2e_fail "expected one update request to the refusing provider: $(cat "$E2E_TMP/requests.jsonl")"
[ "$(count '/update.php')" = 1 ] || e2e_fail "the confirmed account was sent again: $(cat "$E2E_TMP/requests.jsonl")"
text=$(status_text)
grep -qF "Stopped: the provider refused the user name or password (badauth). Edit the account to try again." <<<"$text" ||
  e2e_fail "status text: $text"
LOG=$(cat "$DATA"/Ulmeta_*.log)
grep -qF "home.dyndns.org:  Failure. Unable to confirm update." <<<"$LOG" || e2e_fail "the refusal was not logged: $LOG"
[ "$(grep -cF "home.dyndns.org: Left out of automatic updates: the provider refused it for good." <<<"$LOG")" = 4 ] ||
  e2e_fail "each later run should say once why it left the account out: $LOG"
echo "badauth: ok"

# (b) the user edits the account (a new file, status unknown): one more request.
write_accounts
echo "/nic/update 200 good 203.0.113.7" >"$E2E_TMP/server.replies"
run_quick; status=$?
[ "$status" = 0 ] || e2e_fail "quick after the edit exited $status: $(cat "$E2E_TMP/quick.out")"
[ "$(count '/nic/update')" = 2 ] || e2e_fail "the edited account was not sent once: $(cat "$E2E_TMP/requests.jsonl")"
echo "edit: ok"

# (c) 911: the provider asks to wait; the next runs leave it alone, the back-off is in the settings.
write_accounts
echo "/nic/update 200 911" >"$E2E_TMP/server.replies"
run_quick; run_quick; run_quick
[ "$(count '/nic/update')" = 3 ] || e2e_fail "a provider in trouble was asked again: $(cat "$E2E_TMP/requests.jsonl")"
grep -qE '^ProviderBackOff=3:[0-9]{10}$' "$SETTINGS" || e2e_fail "no back-off kept: $(cat "$SETTINGS")"
grep -qF "DynDNS.org: Left out of automatic updates until" "$DATA"/Ulmeta_*.log || e2e_fail "the back-off was not logged"
echo "911: ok"
exit 0
