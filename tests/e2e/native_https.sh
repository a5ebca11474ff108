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
E2E_NS_PREFIX=i14-https
. "$(dirname "$0")/lib/fakenet.bash"
ULMETA="${ULMETA_BUILD:-}/ulmeta"
[ -n "${ULMETA_BUILD:-}" ] && [ -x "$ULMETA" ] || e2e_skip "set ULMETA_BUILD to a native build dir holding ulmeta"
command -v openssl >/dev/null || e2e_skip "openssl is missing"
command -v unshare >/dev/null || e2e_skip "unshare is missing"
e2e_start_fakenet

CERTS="$E2E_TMP/certs"
"$E2E_SRC/tests/support/make_test_certs.sh" "$CERTS" || e2e_fail "cannot make the test certificates"
# One reply that both rows' markers confirm ("good" for DynDNS, "status=0" for No-IP).
REPLY=$(printf 'HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\ngood status=0' | od -An -tx1 | tr -d ' \n')
ip netns exec "$E2E_NS" "$E2E_PY" "$E2E_SRC/tests/support/tls_server.py" "$CERTS" "$E2E_TMP/tls.ports" \
  good=443 "reply=$REPLY" "log=$E2E_TMP/tls.log" >"$E2E_TMP/tls.out" 2>&1 &
E2E_PIDS="$E2E_PIDS $!"
e2e_wait_for 20 '[ -s "$E2E_TMP/tls.ports" ]' || e2e_fail "the TLS server did not start: $(cat "$E2E_TMP/tls.out")"
touch "$E2E_TMP/tls.log"

HOME_DIR="$E2E_TMP/home"
DATA="$HOME_DIR/.local/share/ulmeta"
SETTINGS="$HOME_DIR/.config/ulmeta/settings"
mkdir -p "$DATA" "$(dirname "$SETTINGS")"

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

# What the TLS server saw: one line per connection, "raw_has_secret app_request_line auth".
tls_summary() {
  "$E2E_PY" - "$E2E_TMP/tls.log" <<'PY'
import sys
for line in open(sys.argv[1]):
    fields = dict(f.split("=", 1) for f in line.split()[1:])
    raw, app = bytes.fromhex(fields["raw"]), bytes.fromhex(fields["app"])
    clear = any(s in raw for s in (b"s3cret", b"YWxpY2U6czNjcmV0", b"pass=pw", b"GET "))
    request = app.split(b"\r\n")[0].decode() if app else "-"
    auth = [l.decode() for l in app.split(b"\r\n") if l.startswith(b"Authorization:")]
    print("clear" if clear else "sealed", request, auth[0] if auth else "-")
PY
}

ALICE='GET /nic/update?hostname=home.dyndns.org&myip=203.0.113.7&wildcard=NOCHG HTTP/1.0 Authorization: Basic YWxpY2U6czNjcmV0'
BOB='GET /update.php?username=bob@example.org&pass=pw&host=box.example.org&ip=203.0.113.7 HTTP/1.0 -'

# (a)
run_quick 1 1
status=$?
[ "$status" = 0 ] || e2e_fail "UseHTTPS=1: ulmeta quick exited $status: $(cat "$E2E_TMP/quick.out" "$DATA"/*.log)"
SEEN=$(tls_summary)
grep -qxF "sealed $ALICE" <<<"$SEEN" || e2e_fail "UseHTTPS=1: the DynDNS update did not arrive over TLS: $SEEN"
grep -qxF "sealed $BOB" <<<"$SEEN" || e2e_fail "UseHTTPS=1: the No-IP update did not arrive over TLS: $SEEN"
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
[ -s "$E2E_TMP/tls.log" ] && e2e_fail "UseHTTPS=0: something went over TLS: $(tls_summary)"
e2e_check_requests '"host": "members.dyndns.org", "path": "/nic/update\?hostname=home.dyndns.org&myip=203.0.113.7&wildcard=NOCHG", "auth": "Basic YWxpY2U6czNjcmV0"' \
  '"host": "dynupdate.no-ip.com", "path": "/update.php\?username=bob@example.org&pass=pw&host=box.example.org&ip=203.0.113.7"'
e2e_check_accounts "$DATA/Ulmeta.dat" " Success. "
echo "UseHTTPS=0: ok"

# (c)
run_quick 0 1
status=$?
[ "$status" = 1 ] || e2e_fail "untrusted: ulmeta quick exited $status: $(cat "$E2E_TMP/quick.out")"
SEEN=$(tls_summary)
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
