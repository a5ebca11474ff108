#!/usr/bin/env bash
# tests/e2e/native_providers.sh — a Linux user sets up one account of each HTTPS-only row and one
# Custom account (a URL of the user's own) with the setup commands alone (beside one DynDNS account) and updates them with `ulmeta quick`, inside a
# network namespace whose hosts file sends the services' names to its loopback: a real TLS server
# (tests/support/tls_server.py, this run's test certificates, their root laid over the trust store
# only in the program's own mount namespace) on 443 and the plain fake server on 80.
#   - `ulmeta providers` lists the rows and the fields they take
#   - each row's request arrives sealed, as the service documents it, with UseHTTPS=0 as well
#   - Ulmeta.dat holds the DynDNS account alone; Ulmeta-accounts.txt (owner-only) the others, in
#     the order given, each "Success."
#   - the cloudflare.com account goes through the API's fake (the same TLS server, for the Host
#     api.cloudflare.com): zone lookup up the labels, record lookup, PATCH of the A record alone
#   - a KO from DuckDNS stops that account, and the next quick leaves it out; so does a token
#     Cloudflare does not know (9109)
# Needs $ULMETA_BUILD (native build dir) and root.
set -u
E2E_NS_PREFIX=${E2E_NS_PREFIX:-ulm-prov}
. "$(dirname "$0")/lib/native.bash"
. "$(dirname "$0")/lib/tls.bash"
e2e_need_native
command -v openssl >/dev/null || e2e_skip "openssl is missing"
command -v unshare >/dev/null || e2e_skip "unshare is missing"
e2e_start_native

# One reply every row takes as done: DuckDNS's first line "OK", FreeDNS's line beginning
# "Updated", the "good" code, Namecheap's error count of 0, and status 200 for dynv6.
start_tls() {
  local body=$1 reply
  CERTS="$E2E_TMP/certs"
  [ -d "$CERTS" ] || "$E2E_SRC/tests/support/make_test_certs.sh" "$CERTS" || e2e_fail "cannot make the test certificates"
  reply=$(printf 'HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n%s' "$body" | od -An -tx1 | tr -d ' \n')
  rm -f "$E2E_TMP/tls.ports"
  # The fake API's zone and its two records of the Cloudflare account's name.
  cat >"$E2E_TMP/api.json" <<'JSON'
{"token": "cf-e2e-token", "zones": [{"id": "0a1b2c3d4e5f60718293a4b5c6d7e8f9", "name": "example.com"}],
 "records": [{"id": "aaaa0000000000000000000000000004", "zone_id": "0a1b2c3d4e5f60718293a4b5c6d7e8f9",
              "type": "A", "name": "home.example.com", "content": "198.51.100.4"},
             {"id": "aaaa0000000000000000000000000006", "zone_id": "0a1b2c3d4e5f60718293a4b5c6d7e8f9",
              "type": "AAAA", "name": "home.example.com", "content": "2001:db8::4"}]}
JSON
  ip netns exec "$E2E_NS" "$E2E_PY" "$E2E_SRC/tests/support/tls_server.py" "$CERTS" "$E2E_TMP/tls.ports" \
    good=443 "reply=$reply" "api=$E2E_TMP/api.json" "log=$E2E_TMP/tls.log" >"$E2E_TMP/tls.out" 2>&1 &
  TLS_PID=$!
  E2E_PIDS="$E2E_PIDS $TLS_PID"
  e2e_wait_for 20 '[ -s "$E2E_TMP/tls.ports" ]' || e2e_fail "the TLS server did not start: $(cat "$E2E_TMP/tls.out")"
}
stop_tls() {
  kill -TERM "$TLS_PID" 2>/dev/null
  e2e_wait_for 10 '! kill -0 "$TLS_PID" 2>/dev/null' || kill -KILL "$TLS_PID" 2>/dev/null
}
run_ulmeta() { e2e_run_native "$@" >"$E2E_TMP/out" 2>&1 || e2e_fail "ulmeta $* failed: $(cat "$E2E_TMP/out")"; }
run_quick() {
  : >"$E2E_TMP/tls.log"
  : >"$E2E_TMP/requests.jsonl"
  unshare -m --propagation private -- bash -c 'mount --bind "$0/trust" /etc/ssl/certs && exec "${@}"' "$CERTS" \
    ip netns exec "$E2E_NS" env -i HOME="$HOME_DIR" PATH=/usr/bin:/bin timeout -k 5 60 "$ULMETA" quick \
    >"$E2E_TMP/quick.out" 2>&1
}

start_tls "$(printf 'OK\nUpdated good <ErrCount>0</ErrCount>\n')"
# The user's own server of the Custom account (a name the test certificates hold).
echo "127.0.0.1 secure.test" >>"/etc/netns/$E2E_NS/hosts"

# 1. The rows and their fields.
run_ulmeta providers
for line in '12	duckdns.org	password=token host=name(.duckdns.org) ipv6=0|1' '14	desec.io	password=token host=full-name ipv6=0|1' \
  '19	namecheap.com	user=domain password=password host=name-in-domain(@-for-the-domain)' \
  '13	cloudflare.com	password=token host=full-name zone=zone(optional) ipv6=0|1'; do
  grep -qxF "$line" "$E2E_TMP/out" || e2e_fail "providers lacks \"$line\": $(cat "$E2E_TMP/out")"
done

# 2. One account of each, with the setup commands only.
run_ulmeta account add service=DynDNS.org user=alice password=s3cret host=home suffix=.dyndns.org
run_ulmeta account add service=duckdns.org password=duck-token host=home.duckdns.org
run_ulmeta account add service=desec.io password=desec-token host=home.dedyn.io
run_ulmeta account add service=dynv6.com password=v6-token host=home.dynv6.net
run_ulmeta account add service=dynu.com user=dana password=dynu-pw host=home.dynu.net
run_ulmeta account add service=dns.he.net password=he-key host=home.example.org
run_ulmeta account add service=freedns.afraid.org password=FreeToken123 host=home.mooo.com
run_ulmeta account add service=namecheap.com user=example.com password=nc-pw host=www
run_ulmeta account add service=cloudflare.com password=cf-e2e-token host=home.example.com
run_ulmeta account add service=Custom user=eve password=c-pw host=box.example.org \
  'url=https://%UID%:%PASS%@secure.test/dyn?h=%HOST%&ip=%IP%' markers=good
grep -qxF "update URL: https://eve:***@secure.test/dyn?h=box.example.org&ip=%IP%" "$E2E_TMP/out" ||
  e2e_fail "the Custom account's URL: $(cat "$E2E_TMP/out")"
# Off: the new rows are HTTPS whatever it says; DynDNS then goes to the plain server.
run_ulmeta option UseHTTPS=0
echo "setup commands: ok"

# 3. One quick pass.
run_quick
status=$?
[ "$status" = 0 ] || e2e_fail "ulmeta quick exited $status: $(cat "$E2E_TMP/quick.out" "$DATA"/*.log)"
SEEN=$(e2e_tls_summary "$E2E_TMP/tls.log")
for want in \
  'sealed GET /update?domains=home&token=duck%2Dtoken&ip=203.0.113.7 HTTP/1.0 -' \
  'sealed GET /?hostname=home.dedyn.io&myipv4=203.0.113.7&myipv6=preserve HTTP/1.0 Authorization: Basic aG9tZS5kZWR5bi5pbzpkZXNlYy10b2tlbg==' \
  'sealed GET /api/update?zone=home.dynv6.net&token=v6%2Dtoken&ipv4=203.0.113.7 HTTP/1.0 -' \
  'sealed GET /nic/update?hostname=home.dynu.net&myip=203.0.113.7 HTTP/1.0 Authorization: Basic ZGFuYTpkeW51LXB3' \
  'sealed GET /nic/update?hostname=home.example.org&myip=203.0.113.7 HTTP/1.0 Authorization: Basic aG9tZS5leGFtcGxlLm9yZzpoZS1rZXk=' \
  'sealed GET /dynamic/update.php?FreeToken123&address=203.0.113.7 HTTP/1.0 -' \
  'sealed GET /update?host=www&domain=example%2Ecom&password=nc%2Dpw&ip=203.0.113.7 HTTP/1.0 -' \
  'sealed GET /dyn?h=box.example.org&ip=203.0.113.7 HTTP/1.0 Authorization: Basic ZXZlOmMtcHc=' \
  'sealed GET /client/v4/zones?name=home%2Eexample%2Ecom HTTP/1.0 Authorization: Bearer cf-e2e-token' \
  'sealed GET /client/v4/zones?name=example%2Ecom HTTP/1.0 Authorization: Bearer cf-e2e-token' \
  'sealed GET /client/v4/zones/0a1b2c3d4e5f60718293a4b5c6d7e8f9/dns_records?type=A&name=home%2Eexample%2Ecom HTTP/1.0 Authorization: Bearer cf-e2e-token' \
  'sealed PATCH /client/v4/zones/0a1b2c3d4e5f60718293a4b5c6d7e8f9/dns_records/aaaa0000000000000000000000000004 HTTP/1.0 Authorization: Bearer cf-e2e-token'; do
  grep -qxF "$want" <<<"$SEEN" || e2e_fail "not on the wire: $want; seen: $SEEN"
done
[ "$(wc -l <<<"$SEEN")" = 12 ] || e2e_fail "other TLS connections: $SEEN"
# The PATCH carries the new content alone, as JSON; nothing asks for or names the AAAA record.
"$E2E_PY" - "$E2E_TMP/tls.log" <<'PY' || e2e_fail "the Cloudflare PATCH: $(cat "$E2E_TMP/tls.log")"
import sys
apps = [bytes.fromhex(dict(f.split("=", 1) for f in line.split()[1:])["app"]) for line in open(sys.argv[1])]
patches = [a for a in apps if a.startswith(b"PATCH ")]
assert len(patches) == 1, patches
head, body = patches[0].split(b"\r\n\r\n", 1)
assert body == b'{"content":"203.0.113.7"}', body
assert b"\r\nContent-Type: application/json\r\n" in head, head
assert not any(b"AAAA" in a or b"aaaa0000000000000000000000000006" in a for a in apps), apps
PY
grep -qE 'token|dynu-pw|he-key|nc-pw|FreeToken|c-pw' "$E2E_TMP/requests.jsonl" &&
  e2e_fail "a new row's update went out in the clear: $(cat "$E2E_TMP/requests.jsonl")"
e2e_check_requests '"host": "members.dyndns.org", "path": "/nic/update\?hostname=home.dyndns.org&myip=203.0.113.7&wildcard=NOCHG"'
grep -qF "10 out of 10 accounts are up to date." "$DATA"/Ulmeta_*.log || e2e_fail "log: $(cat "$DATA"/Ulmeta_*.log)"
echo "quick over TLS: ok"

# 4. The files: Ulmeta.dat with the DynDNS account alone, the others beside it in the order given.
"$E2E_PY" "$E2E_HELPER" dump-accounts "$DATA/Ulmeta.dat" >"$E2E_TMP/accounts.json" || e2e_fail "cannot read Ulmeta.dat"
"$E2E_PY" - "$E2E_TMP/accounts.json" <<'PY' || e2e_fail "Ulmeta.dat: $(cat "$E2E_TMP/accounts.json")"
import json, sys
accounts = json.load(open(sys.argv[1]))["Accounts"]
assert [a["Host"] for a in accounts] == ["home"], accounts
assert "Success." in accounts[0]["StatusText"], accounts
PY
MORE="$DATA/Ulmeta-accounts.txt"
[ "$(stat -c %a "$MORE")" = 600 ] || e2e_fail "Ulmeta-accounts.txt is not the owner's alone: $(stat -c %a "$MORE")"
[ "$(head -1 "$MORE")" = "Ulmeta accounts 1" ] || e2e_fail "Ulmeta-accounts.txt: $(head -3 "$MORE")"
[ "$(grep '^service=' "$MORE" | tr '\n' ' ')" = "service=12 service=14 service=15 service=16 service=17 service=18 service=19 service=13 service=20 " ] ||
  e2e_fail "rows or order: $(grep '^service=' "$MORE")"
[ "$(grep -c '^text=.* Success\. $' "$MORE")" = 9 ] || e2e_fail "not all done: $(grep '^text=' "$MORE")"
grep -qxF 'markers=good' "$MORE" || e2e_fail "no markers in $MORE"
grep -qE 'duck-token|desec-token|nc-pw|c-pw|cf-e2e-token' "$MORE" && e2e_fail "a token stands in plain text in $MORE"
run_ulmeta account list
[ "$(cut -f2 "$E2E_TMP/out" | tr '\n' ' ')" = "DynDNS.org duckdns.org desec.io dynv6.com dynu.com dns.he.net freedns.afraid.org namecheap.com cloudflare.com Custom " ] ||
  e2e_fail "account list: $(cat "$E2E_TMP/out")"
grep -qF "$(printf '2\tduckdns.org\thome.duckdns.org\thome\tactive')" "$E2E_TMP/out" || e2e_fail "account list: $(cat "$E2E_TMP/out")"
echo "files: ok"

# 5. A refusal: DuckDNS answers KO; the account stops, and the next quick leaves it out.
stop_tls
start_tls "KO"
run_ulmeta account edit 2 active=1
run_quick
grep -qF "home.duckdns.org:  Failure. Unable to confirm update." "$DATA"/Ulmeta_*.log || e2e_fail "log: $(cat "$DATA"/Ulmeta_*.log)"
grep -qF "text=" "$MORE" && grep -q '^text=.*Stopped: the provider refused the token or the domain name (KO)\. Edit the account to try again\.$' "$MORE" ||
  e2e_fail "the refusal was not kept: $(grep '^text=' "$MORE")"
run_quick
SEEN=$(e2e_tls_summary "$E2E_TMP/tls.log")
grep -q "domains=home" <<<"$SEEN" && e2e_fail "the held DuckDNS account was sent again: $SEEN"
grep -qF "home.duckdns.org: Left out of automatic updates: the provider refused it for good." "$DATA"/Ulmeta_*.log ||
  e2e_fail "no hold notice: $(cat "$DATA"/Ulmeta_*.log)"
echo "refusal held: ok"

# 6. A token Cloudflare does not know: 9109 stops the account, and the next quick leaves it out.
run_ulmeta account edit 9 password=not-the-token
run_quick
grep -q '^text=.*Stopped: the provider refused the request (Cloudflare error 9109: Invalid access token)\. Edit the account to try again\.$' "$MORE" ||
  e2e_fail "the Cloudflare refusal was not kept: $(grep '^text=' "$MORE")"
SEEN=$(e2e_tls_summary "$E2E_TMP/tls.log")
[ "$SEEN" = "sealed GET /client/v4/zones?name=home%2Eexample%2Ecom HTTP/1.0 Authorization: Bearer not-the-token" ] ||
  e2e_fail "the refused exchange: $SEEN"
run_quick
[ -s "$E2E_TMP/tls.log" ] && e2e_fail "the held Cloudflare account was sent again: $(e2e_tls_summary "$E2E_TMP/tls.log")"
grep -qF "home.example.com: Left out of automatic updates: the provider refused it for good." "$DATA"/Ulmeta_*.log ||
  e2e_fail "no hold notice for the Cloudflare account: $(cat "$DATA"/Ulmeta_*.log)"
echo "Cloudflare refusal held: ok"
echo "native_providers: all ok"
