# tests/e2e/lib/tls.bash — sourced after fakenet.bash by the HTTPS end-to-end scripts: a real TLS
# server (tests/support/tls_server.py) on port 443 inside the namespace, with this run's test
# certificates, and a summary of what it saw.
# Provides: CERTS, E2E_TLS_ALICE, E2E_TLS_BOB, e2e_start_tls_server, e2e_tls_summary.

# The two updates as the TLS server's summary shows them when they arrive sealed.
E2E_TLS_ALICE='GET /nic/update?hostname=home.dyndns.org&myip=203.0.113.7&wildcard=NOCHG HTTP/1.0 Authorization: Basic YWxpY2U6czNjcmV0'
E2E_TLS_BOB='GET /update.php?username=bob@example.org&pass=pw&host=box.example.org&ip=203.0.113.7 HTTP/1.0 -'

# Makes the certificates in $E2E_TMP/certs and starts the server; it logs to $E2E_TMP/tls.log.
# With E2E_TLS_API naming a JSON file, the server's fake Cloudflare API starts from that state.
e2e_start_tls_server() {
  CERTS="$E2E_TMP/certs"
  "$E2E_SRC/tests/support/make_test_certs.sh" "$CERTS" || e2e_fail "cannot make the test certificates"
  # One reply that both rows' markers confirm ("good" for DynDNS, "status=0" for No-IP).
  local reply
  reply=$(printf 'HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\ngood status=0' | od -An -tx1 | tr -d ' \n')
  ip netns exec "$E2E_NS" "$E2E_PY" "$E2E_SRC/tests/support/tls_server.py" "$CERTS" "$E2E_TMP/tls.ports" \
    good=443 "reply=$reply" ${E2E_TLS_API:+"api=$E2E_TLS_API"} "log=$E2E_TMP/tls.log" >"$E2E_TMP/tls.out" 2>&1 &
  E2E_PIDS="$E2E_PIDS $!"
  e2e_wait_for 20 '[ -s "$E2E_TMP/tls.ports" ]' || e2e_fail "the TLS server did not start: $(cat "$E2E_TMP/tls.out")"
}

# What the TLS server logged in FILE: one line per connection, "raw_has_secret app_request_line auth".
e2e_tls_summary() {
  "$E2E_PY" - "$1" <<'PY'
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
