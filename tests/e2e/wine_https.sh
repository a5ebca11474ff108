#!/usr/bin/env bash
# tests/e2e/wine_https.sh — the real Ulmeta.exe under Wine with "UseHTTPS" set in the registry,
# inside a network namespace whose hosts file sends every provider name to its loopback: a plain
# fake server on port 80 and a real TLS server (tests/support/tls_server.py) on 443 with this run's
# test certificates. Wine's certificate engine reads the host's trust store, over which the test
# root is laid only in this script's own mount namespace.
#   (a) trusted: the two HTTPS rows (DynDNS, No-IP) update over Schannel; the plain server sees no
#       update request and the wire no password; a cloudflare.com account of the second accounts
#       file goes through the API's fake (zone, record, PATCH of the A record) the same way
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
E2E_TLS_API="$E2E_TMP/api.json"
cat >"$E2E_TLS_API" <<'JSON'
{"token": "cf-wine-token", "zones": [{"id": "0a1b2c3d4e5f60718293a4b5c6d7e8f9", "name": "example.com"}],
 "records": [{"id": "aaaa0000000000000000000000000004", "zone_id": "0a1b2c3d4e5f60718293a4b5c6d7e8f9",
              "type": "A", "name": "home.example.com", "content": "198.51.100.4"},
             {"id": "aaaa0000000000000000000000000006", "zone_id": "0a1b2c3d4e5f60718293a4b5c6d7e8f9",
              "type": "AAAA", "name": "home.example.com", "content": "2001:db8::4"}]}
JSON
e2e_start_tls_server
# The Cloudflare account, after the three of Ulmeta.dat: its token's bytes lowered by 60, in hex.
CF_SECRET=$("$E2E_PY" -c 'print("".join("%02X" % ((b - 60) & 255) for b in b"cf-wine-token"))')
export CF_SECRET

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
  printf 'Ulmeta accounts 1\n[account]\nafter=3\nservice=13\nuser=home.example.com\nsecret=%s\nhost=home.example.com\nsuffix=0\nzone=\nactive=1\nstatus=2\ntext=\n' \
    "$CF_SECRET" >Ulmeta-accounts.txt || exit 12
  : >"$REQUESTS"; : >"$TLSLOG"; rm -f Ulmeta_*.log
  timeout -k 5 90 wine Ulmeta.exe quick >"$OUT/$1.out" 2>&1
  echo $? >"$OUT/$1.rc"
  cp "$REQUESTS" "$OUT/$1.requests"; cp "$TLSLOG" "$OUT/$1.tls"; cp Ulmeta.dat "$OUT/$1.dat"
  cp Ulmeta-accounts.txt "$OUT/$1.more"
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
for want in 'sealed GET /client/v4/zones?name=home%2Eexample%2Ecom HTTP/1.0 Authorization: Bearer cf-wine-token' \
  'sealed GET /client/v4/zones?name=example%2Ecom HTTP/1.0 Authorization: Bearer cf-wine-token' \
  'sealed GET /client/v4/zones/0a1b2c3d4e5f60718293a4b5c6d7e8f9/dns_records?type=A&name=home%2Eexample%2Ecom HTTP/1.0 Authorization: Bearer cf-wine-token' \
  'sealed PATCH /client/v4/zones/0a1b2c3d4e5f60718293a4b5c6d7e8f9/dns_records/aaaa0000000000000000000000000004 HTTP/1.0 Authorization: Bearer cf-wine-token'; do
  grep -qxF "$want" <<<"$SEEN" || e2e_fail "trusted: the Cloudflare exchange lacks: $want; seen: $SEEN"
done
[ "$(wc -l <<<"$SEEN")" = 6 ] || e2e_fail "trusted: other TLS connections: $SEEN"
grep -q '^text=.* Success\. $' "$OUT/trusted.more" || e2e_fail "trusted: the Cloudflare account: $(cat "$OUT/trusted.more")"
grep -qF "cf-wine-token" "$OUT/trusted.more" && e2e_fail "trusted: the token stands in plain text"
echo "trusted: ok"

# (b)
[ "$(cat "$OUT/untrusted.rc")" = 1 ] || e2e_fail "untrusted: Ulmeta.exe quick exited $(cat "$OUT/untrusted.rc")"
SEEN=$(e2e_tls_summary "$OUT/untrusted.tls")
[ "$(grep -c '^sealed - -$' <<<"$SEEN")" = 3 ] || e2e_fail "untrusted: request bytes reached the server: $SEEN"
grep -q '^text=.* Failure\. Unable to read web page\. Server certificate is not trusted\.$' "$OUT/untrusted.more" ||
  e2e_fail "untrusted: the Cloudflare account: $(cat "$OUT/untrusted.more")"
grep -qE 'members\.dyndns\.org|dynupdate\.no-ip\.com|s3cret' "$OUT/untrusted.requests" &&
  e2e_fail "untrusted: an update fell back to plain HTTP: $(cat "$OUT/untrusted.requests")"
e2e_check_accounts "$OUT/untrusted.dat" "Failure. Unable to read web page. Server certificate is not trusted."
LOG=$(tr -d '\r' <"$OUT/untrusted.log")
for host in home.dyndns.org box.example.org home.example.com; do
  grep -qF "$host:  Failure. Unable to read web page. (Server certificate is not trusted. (" <<<"$LOG" ||
    e2e_fail "untrusted: no log line for $host: $LOG"
done
echo "untrusted: ok"
echo "wine_https: all ok"
