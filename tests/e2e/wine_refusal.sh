#!/usr/bin/env bash
# tests/e2e/wine_refusal.sh — the real Ulmeta.exe under Wine, `quick` run again and again as a
# scheduler would, against a provider that refuses the account for good ("badauth"): exactly one
# update request in all and the refusal in the stored status; then a provider in trouble ("911"):
# one request, and its back-off kept in the registry for the next runs. Needs $ULMETA_BUILD_WIN
# (Windows build dir), root, wine and Xvfb.
set -u
. "$(dirname "$0")/lib/wine.bash"
e2e_need_wine
e2e_start_wine

# One DynDNS account (the refused one) and one No-IP account that the provider confirms; written
# again inside the session as the user's edit.
cat >"$E2E_TMP/write.sh" <<EOF2
#!/usr/bin/env bash
"$E2E_PY" "$E2E_HELPER" write-accounts "$APP/Ulmeta.dat" --last-ip 203.0.113.7 \
  --account 3,alice,s3cret,home,0,1 --account 11,bob@example.org,pw,box.example.org,0,1
EOF2
chmod +x "$E2E_TMP/write.sh"
"$E2E_TMP/write.sh" || e2e_fail "cannot write the accounts file"
echo "/nic/update 200 badauth" >"$E2E_TMP/server.replies"

cat >"$E2E_TMP/inside.sh" <<'INSIDE'
# Runs inside the namespace with a private Wine prefix and display (tools/with-wine.sh).
set -u
cd "$APP"
. "$E2E_SRC/tests/e2e/lib/wine_inside.bash"
reset_settings PID=4242 || exit 10
for run in 1 2 3 4; do
  timeout -k 5 90 wine Ulmeta.exe quick >>"$OUT/quick.out" 2>&1
  echo $? >>"$OUT/badauth.rc"
done
cp Ulmeta.dat "$OUT/badauth.dat"
cp "$REQUESTS" "$OUT/badauth.requests"; : >"$REQUESTS"

# The account edited (a new file), and the provider in trouble.
"$WRITE_ACCOUNTS" || exit 12
echo "/nic/update 200 911" >"$REPLIES"
for run in 1 2 3; do
  timeout -k 5 90 wine Ulmeta.exe quick >>"$OUT/quick.out" 2>&1
done
timeout -k 5 60 wine reg query "$KEY" /v ProviderBackOff >"$OUT/backoff.txt" 2>&1
cp "$REQUESTS" "$OUT/trouble.requests"
cp Ulmeta_*.log "$OUT/"
exit 0
INSIDE

export E2E_SRC APP OUT REQUESTS="$E2E_TMP/requests.jsonl" REPLIES="$E2E_TMP/server.replies" WRITE_ACCOUNTS="$E2E_TMP/write.sh"
e2e_run_wine_session

[ "$(tr '\n' ' ' <"$OUT/badauth.rc")" = "1 1 1 1 " ] || e2e_fail "quick exit statuses: $(cat "$OUT/badauth.rc")"
[ "$(grep -c '/nic/update' "$OUT/badauth.requests")" = 1 ] ||
  e2e_fail "expected one update request to the refusing provider: $(cat "$OUT/badauth.requests")"
[ "$(grep -c '/update.php' "$OUT/badauth.requests")" = 1 ] || e2e_fail "the confirmed account was sent again"
"$E2E_PY" "$E2E_HELPER" dump-accounts "$OUT/badauth.dat" >"$E2E_TMP/accounts.json" || e2e_fail "cannot read the accounts"
grep -qF "Stopped: the provider refused the user name or password (badauth). Edit the account to try again." \
  "$E2E_TMP/accounts.json" || e2e_fail "status: $(cat "$E2E_TMP/accounts.json")"
LOG=$(cat "$OUT"/Ulmeta_*.log | tr -d '\r')
[ "$(grep -cF "home.dyndns.org: Left out of automatic updates: the provider refused it for good." <<<"$LOG")" = 3 ] ||
  e2e_fail "each later run should say once why it left the account out: $LOG"
echo "badauth: ok"

[ "$(grep -c '/nic/update' "$OUT/trouble.requests")" = 1 ] ||
  e2e_fail "a provider in trouble was asked again: $(cat "$OUT/trouble.requests")"
grep -qE 'ProviderBackOff +REG_SZ +3:[0-9]{10}' "$OUT/backoff.txt" || e2e_fail "back-off: $(cat "$OUT/backoff.txt")"
echo "911: ok"
exit 0
