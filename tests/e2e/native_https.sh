#!/usr/bin/env bash
# tests/e2e/native_https.sh — the native `ulmeta quick` with "UseHTTPS" in a network namespace whose
# hosts file sends every provider name to its loopback: a plain fake server on port 80 and a real
# TLS server (tests/support/tls_server.py) on 443 with this run's test certificates, whose root is
# laid over the system's trust store only in the program's own mount namespace.
#   (a) UseHTTPS=1: the two HTTPS rows (DynDNS, No-IP) update over TLS; the plain server sees no
#       update request and the wire no password
#   (b) UseHTTPS=0: the same accounts update over plain HTTP, as before
#   (c) UseHTTPS=1 without the test root trusted: both updates fail before any request byte, the
#       row and the log say why, and still no password goes out in the clear
# Needs $ULMETA_BUILD (native build dir) and root.
set -u
E2E_NS_PREFIX=${E2E_NS_PREFIX:-ulm-https}
. "$(dirname "$0")/lib/native.bash"
. "$(dirname "$0")/lib/tls.bash"
e2e_need_native
command -v openssl >/dev/null || e2e_skip "openssl is missing"
command -v unshare >/dev/null || e2e_skip "unshare is missing"
e2e_start_native

e2e_start_tls_server
touch "$E2E_TMP/tls.log"

SETTINGS="$HOME_DIR/.config/ulmeta/settings"
mkdir -p "$(dirname "$SETTINGS")"

# run_quick TRUST USEHTTPS: a fresh installation, then one quick run (TRUST=1: the test root is
# the program's trust store).
run_quick() {
  rm -f "$DATA"/* "$SETTINGS"
  e2e_write_accounts "$DATA/Ulmeta.dat"
  echo "UseHTTPS=$2" >"$SETTINGS"
  : >"$E2E_TMP/requests.jsonl"
  : >"$E2E_TMP/tls.log"
  local run=(ip netns exec "$E2E_NS" env -i HOME="$HOME_DIR" PATH=/usr/bin:/bin timeout -k 5 60 "$ULMETA" quick)
  if [ "$1" = 1 ]; then
    unshare -m --propagation private -- bash -c 'mount --bind "$0/trust" /etc/ssl/certs && exec "${@}"' \
      "$CERTS" "${run[@]}" >"$E2E_TMP/quick.out" 2>&1
  else
    "${run[@]}" >"$E2E_TMP/quick.out" 2>&1
  fi
}

# (a)
run_quick 1 1
status=$?
[ "$status" = 0 ] || e2e_fail "UseHTTPS=1: ulmeta quick exited $status: $(cat "$E2E_TMP/quick.out" "$DATA"/*.log)"
SEEN=$(e2e_tls_summary "$E2E_TMP/tls.log")
grep -qxF "sealed $E2E_TLS_ALICE" <<<"$SEEN" || e2e_fail "UseHTTPS=1: the DynDNS update did not arrive over TLS: $SEEN"
grep -qxF "sealed $E2E_TLS_BOB" <<<"$SEEN" || e2e_fail "UseHTTPS=1: the No-IP update did not arrive over TLS: $SEEN"
[ "$(wc -l <<<"$SEEN")" = 2 ] || e2e_fail "UseHTTPS=1: other TLS connections: $SEEN"
grep -qE 'members\.dyndns\.org|dynupdate\.no-ip\.com|s3cret|YWxpY2U6czNjcmV0' "$E2E_TMP/requests.jsonl" &&
  e2e_fail "UseHTTPS=1: an update went out in the clear: $(cat "$E2E_TMP/requests.jsonl")"
e2e_check_accounts "$DATA/Ulmeta.dat" " Success. "
grep -qx "UseHTTPS=1" "$SETTINGS" || e2e_fail "the setting was not kept: $(cat "$SETTINGS")"
echo "UseHTTPS=1: ok"

# (b)
run_quick 1 0
status=$?
[ "$status" = 0 ] || e2e_fail "UseHTTPS=0: ulmeta quick exited $status: $(cat "$E2E_TMP/quick.out")"
[ -s "$E2E_TMP/tls.log" ] && e2e_fail "UseHTTPS=0: something went over TLS: $(e2e_tls_summary "$E2E_TMP/tls.log")"
e2e_check_requests '"host": "members.dyndns.org", "path": "/nic/update\?hostname=home.dyndns.org&myip=203.0.113.7&wildcard=NOCHG", "auth": "Basic YWxpY2U6czNjcmV0"' \
  '"host": "dynupdate.no-ip.com", "path": "/update.php\?username=bob@example.org&pass=pw&host=box.example.org&ip=203.0.113.7"'
e2e_check_accounts "$DATA/Ulmeta.dat" " Success. "
echo "UseHTTPS=0: ok"

# (c)
run_quick 0 1
status=$?
[ "$status" = 1 ] || e2e_fail "untrusted: ulmeta quick exited $status: $(cat "$E2E_TMP/quick.out")"
SEEN=$(e2e_tls_summary "$E2E_TMP/tls.log")
[ "$(grep -c '^sealed - -$' <<<"$SEEN")" = 2 ] || e2e_fail "untrusted: request bytes reached the server: $SEEN"
grep -qE 'members\.dyndns\.org|dynupdate\.no-ip\.com|s3cret' "$E2E_TMP/requests.jsonl" &&
  e2e_fail "untrusted: an update fell back to plain HTTP: $(cat "$E2E_TMP/requests.jsonl")"
e2e_check_accounts "$DATA/Ulmeta.dat" "Failure. Unable to read web page. Server certificate is not trusted."
for host in home.dyndns.org box.example.org; do
  grep -qF "$host:  Failure. Unable to read web page. (Server certificate is not trusted. (" "$DATA"/Ulmeta_*.log ||
    e2e_fail "untrusted: no log line for $host: $(cat "$DATA"/Ulmeta_*.log)"
done
echo "untrusted: ok"
echo "native_https: all ok"
