#!/usr/bin/env bash
# tests/e2e/wine_https.sh — the real Ulmeta.exe under Wine with "UseHTTPS" set in the registry,
# inside a network namespace whose hosts file sends every provider name to its loopback: a plain
# fake server on port 80 and a real TLS server (tests/support/tls_server.py) on 443 with this run's
# test certificates. Wine's certificate engine reads the host's trust store, over which the test
# root is laid only in this script's own mount namespace.
#   (a) trusted: the two HTTPS rows (DynDNS, No-IP) update over Schannel; the plain server sees no
#       update request and the wire no password
#   (b) the host's own store, without the test root: both updates fail before any request byte; row
#       and log say why
# Wine imports the trust store once per session (wineserver) into a volatile registry key, so each
# case has a Wine session of its own.
# Needs $ULMETA_BUILD_WIN (Windows build dir), root, wine, Xvfb and openssl.
set -u
E2E_NS_PREFIX=${E2E_NS_PREFIX:-ulm-whttps}
. "$(dirname "$0")/lib/wine.bash"
. "$(dirname "$0")/lib/tls.bash"
e2e_need_wine openssl unshare
e2e_start_wine
e2e_start_tls_server

cat >"$E2E_TMP/inside.sh" <<'INSIDE'
# Runs inside the namespaces with a private Wine prefix and display (tools/with-wine.sh).
set -u
cd "$APP"
. "$E2E_SRC/tests/e2e/lib/wine_inside.bash"
reset_settings PID=4242 NotifyError=0 UseHTTPS=1 || exit 10
# run NAME: a fresh accounts file, one quick run, what the servers saw.
run() {
  "$E2E_PY" "$E2E_HELPER" write-accounts Ulmeta.dat --offline-ip 10.9.8.7 --last-ip 203.0.113.7 \
    --account 3,alice,s3cret,home,0,1 --account 11,bob@example.org,pw,box.example.org,0,1 \
    --account 1,carol,pw,carol,0,0 || exit 11
  : >"$REQUESTS"; : >"$TLSLOG"; rm -f Ulmeta_*.log
  timeout -k 5 90 wine Ulmeta.exe quick >"$OUT/$1.out" 2>&1
  echo $? >"$OUT/$1.rc"
  cp "$REQUESTS" "$OUT/$1.requests"; cp "$TLSLOG" "$OUT/$1.tls"; cp Ulmeta.dat "$OUT/$1.dat"
  cat Ulmeta_*.log >"$OUT/$1.log" 2>/dev/null
}
run "$1"
exit 0
INSIDE

export E2E_SRC APP OUT CERTS E2E_PY E2E_HELPER REQUESTS="$E2E_TMP/requests.jsonl" TLSLOG="$E2E_TMP/tls.log"
export ULMETA_WINE_DIR="${ULMETA_E2E_WINE_DIR:-$E2E_TMP/wine}"
SESSION=(ip netns exec "$E2E_NS" timeout -k 10 600 "$E2E_SRC/tools/with-wine.sh" bash "$E2E_TMP/inside.sh")
unshare -m --propagation private -- bash -c 'mount --bind "$0" /etc/ssl/certs && exec "${@}"' "$CERTS/trust" \
  "${SESSION[@]}" trusted >"$E2E_TMP/trusted.log" 2>&1
status=$?
[ "$status" = 0 ] || e2e_fail "the trusted Wine session failed ($status): $(cat "$E2E_TMP/trusted.log")"
"${SESSION[@]}" untrusted >"$E2E_TMP/untrusted.log" 2>&1
status=$?
[ "$status" = 0 ] || e2e_fail "the untrusted Wine session failed ($status): $(cat "$E2E_TMP/untrusted.log")"

# (a)
[ "$(cat "$OUT/trusted.rc")" = 0 ] || e2e_fail "trusted: Ulmeta.exe quick exited $(cat "$OUT/trusted.rc"): $(tr -d '\r' <"$OUT/trusted.log")"
SEEN=$(e2e_tls_summary "$OUT/trusted.tls")
grep -qxF "sealed $E2E_TLS_ALICE" <<<"$SEEN" || e2e_fail "trusted: the DynDNS update did not arrive over TLS: $SEEN"
grep -qxF "sealed $E2E_TLS_BOB" <<<"$SEEN" || e2e_fail "trusted: the No-IP update did not arrive over TLS: $SEEN"
grep -qE 'members\.dyndns\.org|dynupdate\.no-ip\.com|s3cret|YWxpY2U6czNjcmV0' "$OUT/trusted.requests" &&
  e2e_fail "trusted: an update went out in the clear: $(cat "$OUT/trusted.requests")"
e2e_check_accounts "$OUT/trusted.dat" " Success. "
echo "trusted: ok"

# (b)
[ "$(cat "$OUT/untrusted.rc")" = 1 ] || e2e_fail "untrusted: Ulmeta.exe quick exited $(cat "$OUT/untrusted.rc")"
SEEN=$(e2e_tls_summary "$OUT/untrusted.tls")
[ "$(grep -c '^sealed - -$' <<<"$SEEN")" = 2 ] || e2e_fail "untrusted: request bytes reached the server: $SEEN"
grep -qE 'members\.dyndns\.org|dynupdate\.no-ip\.com|s3cret' "$OUT/untrusted.requests" &&
  e2e_fail "untrusted: an update fell back to plain HTTP: $(cat "$OUT/untrusted.requests")"
e2e_check_accounts "$OUT/untrusted.dat" "Failure. Unable to read web page. Server certificate is not trusted."
LOG=$(tr -d '\r' <"$OUT/untrusted.log")
for host in home.dyndns.org box.example.org; do
  grep -qF "$host:  Failure. Unable to read web page. (Server certificate is not trusted. (" <<<"$LOG" ||
    e2e_fail "untrusted: no log line for $host: $LOG"
done
echo "untrusted: ok"
echo "wine_https: all ok"
