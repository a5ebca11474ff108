#!/usr/bin/env bash
# tests/e2e/native_ipv6.sh — AAAA records following the machine's stable global IPv6 address: the
# native `ulmeta` in a network namespace whose veth end holds a stable, a deprecated (lower) and a
# unique-local address (all added with nodad, so they are usable at once) and a kernel-made
# temporary one, the providers' names sent to fakes on its loopback (the plain fake server on 80,
# the TLS server of tests/support on 443).
#   - set up with the setup commands alone: a DynDNS.org account (Ulmeta.dat), a duckdns.org and a
#     dns.he.net account with ipv6=1, a Kestrel.net account (no AAAA records), DetectIPv6=1
#   - the first quick: the wire names exactly the stable address, each row as it documents it
#     (DynDNS both in myip on /v3/update, DuckDNS ip= and ipv6= together, Hurricane Electric a
#     request of its own); the log and the settings file keep it
#   - the second quick: nothing is sent
#   - a new prefix: exactly one request per IPv6-enabled account, none for the other
#   - DetectIPv6=0: the IPv4 requests are those of before
# Needs $ULMETA_BUILD (native build dir) and root.
set -u
E2E_NS_PREFIX=${E2E_NS_PREFIX:-ulm-ipv6}
. "$(dirname "$0")/lib/native.bash"
e2e_need_native
command -v openssl >/dev/null || e2e_skip "openssl is missing"
command -v unshare >/dev/null || e2e_skip "unshare is missing"
e2e_start_native

# The machine's addresses: a veth pair (the kernel here has no dummy links) with carrier.
e2e_in_ns ip link add v0 type veth peer name v1 || e2e_fail "no veth pair"
e2e_in_ns sysctl -qw net.ipv6.conf.v0.accept_dad=0 net.ipv6.conf.v0.use_tempaddr=2 || e2e_fail "sysctl"
e2e_in_ns ip link set v0 up && e2e_in_ns ip link set v1 up || e2e_fail "links"
# An IPv4 address beside loopback, so that name lookups work (AI_ADDRCONFIG).
e2e_in_ns ip addr add 192.0.2.5/24 dev v0 || e2e_fail "IPv4 address"
e2e_in_ns ip -6 addr add 2001:db8::dead/64 dev v0 nodad preferred_lft 0 || e2e_fail "deprecated address"
e2e_in_ns ip -6 addr add fd00::5/64 dev v0 nodad || e2e_fail "unique-local address"
e2e_in_ns ip -6 addr add 2001:db8:1::7/64 dev v0 nodad || e2e_fail "stable address"
# A prefix whose temporary address the kernel makes (its own stable one is higher than ours).
e2e_in_ns ip -6 addr add 2001:db8:9::7/64 dev v0 nodad mngtmpaddr || e2e_fail "temporary prefix"
e2e_wait_for 10 'e2e_in_ns ip -6 addr show dev v0 | grep -q "2001:db8:9:.*temporary"' ||
  e2e_fail "the kernel made no temporary address: $(e2e_in_ns ip -6 addr show dev v0)"

CERTS="$E2E_TMP/certs"
"$E2E_SRC/tests/support/make_test_certs.sh" "$CERTS" || e2e_fail "cannot make the test certificates"
# One reply every row here takes as done: DuckDNS's "OK" first line, the "good" code.
reply=$(printf 'HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\nOK\ngood\n' | od -An -tx1 | tr -d ' \n')
ip netns exec "$E2E_NS" "$E2E_PY" "$E2E_SRC/tests/support/tls_server.py" "$CERTS" "$E2E_TMP/tls.ports" \
  good=443 "reply=$reply" "log=$E2E_TMP/tls.log" >"$E2E_TMP/tls.out" 2>&1 &
E2E_PIDS="$E2E_PIDS $!"
e2e_wait_for 20 '[ -s "$E2E_TMP/tls.ports" ]' || e2e_fail "the TLS server did not start: $(cat "$E2E_TMP/tls.out")"

run_ulmeta() { e2e_run_native "$@" >"$E2E_TMP/out" 2>&1 || e2e_fail "ulmeta $* failed: $(cat "$E2E_TMP/out")"; }
run_quick() {
  : >"$E2E_TMP/tls.log"
  : >"$E2E_TMP/requests.jsonl"
  unshare -m --propagation private -- bash -c 'mount --bind "$0/trust" /etc/ssl/certs && exec "${@}"' "$CERTS" \
    ip netns exec "$E2E_NS" env -i HOME="$HOME_DIR" PATH=/usr/bin:/bin timeout -k 5 60 "$ULMETA" quick \
    >"$E2E_TMP/quick.out" 2>&1 || e2e_fail "ulmeta quick failed: $(cat "$E2E_TMP/quick.out" "$DATA"/*.log)"
}
# The update requests of the last quick, one line each: the plain ones as "plain HOST PATH", the
# TLS ones as the TLS server's summary gives them (the maker's pages left out).
updates() {
  grep -vE '"path": "/(ulmeta|ip)/' "$E2E_TMP/requests.jsonl" |
    "$E2E_PY" -c 'import json, sys
for line in sys.stdin:
    r = json.loads(line)
    print("plain", r["host"], r["path"])'
  "$E2E_PY" - "$E2E_TMP/tls.log" <<'PY'
import sys
for line in open(sys.argv[1]):
    fields = dict(f.split("=", 1) for f in line.split()[1:])
    app = bytes.fromhex(fields["app"])
    print("tls", app.split(b"\r\n")[0].decode() if app else "-")
PY
}
expect_updates() {
  local want=$1 seen
  seen=$(updates | sort)
  [ "$seen" = "$(sort <<<"$want")" ] || e2e_fail "$2: the wire shows
$seen
and not
$want"
}
SETTINGS="$HOME_DIR/.config/ulmeta/settings"

# 1. Set up with the setup commands alone.
run_ulmeta account add service=DynDNS.org user=alice password=s3cret host=home suffix=.dyndns.org ipv6=1
run_ulmeta account add service=duckdns.org password=duck-token host=home ipv6=1
run_ulmeta account add service=dns.he.net password=he-key host=home.example.org ipv6=1
run_ulmeta account add service=Kestrel.net user=carol password=pw
e2e_run_native account add service=namecheap.com user=example.com password=pw host=www ipv6=1 >"$E2E_TMP/out" 2>&1 &&
  e2e_fail "ipv6=1 was taken for a row without AAAA records"
grep -qF "ipv6=1 cannot be set: namecheap.com keeps no AAAA record" "$E2E_TMP/out" || e2e_fail "refusal: $(cat "$E2E_TMP/out")"
run_ulmeta option DetectIPv6=1 UseHTTPS=0
run_ulmeta options
grep -qxF "DetectIPv6=1" "$E2E_TMP/out" || e2e_fail "options: $(cat "$E2E_TMP/out")"
echo "setup: ok"

# 2. The first pass: every account (a new IPv4 address), the IPv6 ones with the stable address.
run_quick
expect_updates "plain members.dyndns.org /v3/update?hostname=home.dyndns.org&myip=203.0.113.7,2001:db8:1::7&wildcard=NOCHG
plain members.kestrel.net /bin/dyndns.fcgi?ipaddr=203.0.113.7
tls GET /update?domains=home&token=duck%2Dtoken&ip=203.0.113.7&ipv6=2001:db8:1::7 HTTP/1.0
tls GET /nic/update?hostname=home.example.org&myip=203.0.113.7 HTTP/1.0
tls GET /nic/update?hostname=home.example.org&myip=2001:db8:1::7 HTTP/1.0" "first quick"
grep -qE 'dead|fd00|2001:db8:9:' "$E2E_TMP/requests.jsonl" "$E2E_TMP/quick.out" && e2e_fail "another address was sent"
grep -qF "Local IPv6 changed to 2001:db8:1::7" "$DATA"/Ulmeta_*.log || e2e_fail "log: $(cat "$DATA"/Ulmeta_*.log)"
grep -qF "4 out of 4 accounts are up to date." "$DATA"/Ulmeta_*.log || e2e_fail "log: $(cat "$DATA"/Ulmeta_*.log)"
grep -qxF "LastIPv6=2001:db8:1::7" "$SETTINGS" || e2e_fail "settings: $(cat "$SETTINGS")"
# The DynDNS account's flag beside Ulmeta.dat, without its credentials.
MORE="$DATA/Ulmeta-accounts.txt"
grep -qzF "$(printf 'service=0\nrow=3\nhost=home\nsuffix=0\nipv6=1\n')" "$MORE" || e2e_fail "flag block: $(cat "$MORE")"
grep -qE 'alice|s3cret' "$MORE" && e2e_fail "DynDNS credentials in $MORE"
echo "first quick: ok"

# 3. Nothing changed: nothing is sent.
run_quick
expect_updates "" "second quick"
echo "unchanged: ok"

# 4. A new prefix: one request per IPv6-enabled account.
e2e_in_ns ip -6 addr del 2001:db8:1::7/64 dev v0 || e2e_fail "remove the old address"
e2e_in_ns ip -6 addr add 2001:db8:2::7/64 dev v0 nodad || e2e_fail "the new address"
run_quick
expect_updates "plain members.dyndns.org /v3/update?hostname=home.dyndns.org&myip=203.0.113.7,2001:db8:2::7&wildcard=NOCHG
tls GET /update?domains=home&token=duck%2Dtoken&ip=203.0.113.7&ipv6=2001:db8:2::7 HTTP/1.0
tls GET /nic/update?hostname=home.example.org&myip=2001:db8:2::7 HTTP/1.0" "new prefix"
grep -qF "Local IPv6 changed to 2001:db8:2::7" "$DATA"/Ulmeta_*.log || e2e_fail "log: $(cat "$DATA"/Ulmeta_*.log)"
grep -qxF "LastIPv6=2001:db8:2::7" "$SETTINGS" || e2e_fail "settings: $(cat "$SETTINGS")"
echo "new prefix: ok"

# 5. Off again: the edited DynDNS account is sent as it always was, with nothing of IPv6.
run_ulmeta option DetectIPv6=0
run_ulmeta account edit 1 host=home
run_quick
expect_updates "plain members.dyndns.org /nic/update?hostname=home.dyndns.org&myip=203.0.113.7&wildcard=NOCHG" "detection off"
echo "off: ok"
echo "native_ipv6: all ok"
