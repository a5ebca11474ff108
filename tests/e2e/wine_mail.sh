#!/usr/bin/env bash
# tests/e2e/wine_mail.sh — the E-Mail page of the real Ulmeta.exe under Wine in Xvfb, driven from
# another process (ulmeta_ui_driver.exe), inside a network namespace where secure.test is a real TLS
# mail server (tests/support/smtp_tls_server.py: STARTTLS on 587, TLS from the first byte on 465)
# and a real HTTPS server (tests/support/tls_server.py on 443), with this run's test certificates
# trusted only in this script's mount namespace.
#   - a new installation's page offers 587 with STARTTLS
#   - "Send Test Message" with a login delivers over STARTTLS and over SSL/TLS; the wire carries no
#     password and no message in clear; a wrong password shows the server's refusal
#   - the webhook's "Test" POSTs the JSON test event over HTTPS
#   - OK stores port, security (the last ones typed), user and webhook as values and the password as a DPAPI blob
# Needs $ULMETA_BUILD_WIN (Windows build dir holding Ulmeta.exe and ulmeta_ui_driver.exe), root,
# wine, Xvfb, openssl and ImageMagick's import. Screenshots go to $ULMETA_E2E_SHOTS when set.
set -u
E2E_NS_PREFIX=${E2E_NS_PREFIX:-ulm-wmail}
. "$(dirname "$0")/lib/wine.bash"
. "$(dirname "$0")/lib/tls.bash"
e2e_need_wine openssl unshare import
e2e_need_driver
e2e_start_wine
e2e_start_tls_server
echo "127.0.0.1 secure.test" >>"/etc/netns/$E2E_NS/hosts"
PASSWORD='s3cret pw:x'
ip netns exec "$E2E_NS" "$E2E_PY" "$E2E_SRC/tests/support/smtp_tls_server.py" "$CERTS" "$E2E_TMP/smtp.ports" \
  starttls=587 implicit=465 "password=$(printf '%s' "$PASSWORD" | od -An -tx1 | tr -d ' \n')" \
  "log=$E2E_TMP/smtp.log" >"$E2E_TMP/smtp.out" 2>&1 &
E2E_PIDS="$E2E_PIDS $!"
e2e_wait_for 20 '[ -s "$E2E_TMP/smtp.ports" ]' || e2e_fail "the mail server did not start: $(cat "$E2E_TMP/smtp.out")"

cat >"$E2E_TMP/inside.sh" <<'INSIDE'
set -u
cd "$APP"
. "$E2E_SRC/tests/e2e/lib/wine_inside.bash"
OPTIONS=Options IDOK=1 BOX="Orvex's Ulmeta"
SERVER=2501 ADDRESS=2502 SENDTEST=2505 PORT=2506 SECURITY=2507 USER=2508 PASS=2509 HOOK=2510 TESTHOOK=2511
# A message box with that text; its OK closes it.
expect_box() {
  drv dlg-text "$BOX" 60000 >"$OUT/box.txt" || die "no box for '$1': $(why)"
  tr -d '\r' <"$OUT/box.txt" | grep -qxF "$1" || die "the box reads '$(tr -d '\r' <"$OUT/box.txt")', not '$1'"
  drv dlg-click "$BOX" 2 || drv dlg-click "$BOX" 1 || die "cannot close the box: $(why)"
  drv dlg-gone "$BOX" 10000 || die "the box stays: $(why)"
}
timeout -k 5 60 wine reg delete "$KEY" /f >/dev/null 2>&1
wine Ulmeta.exe >"$OUT/ulmeta.out" 2>&1 &
drv find 120000 || die "no main window: $(why)"
drv dlg-wait $OPTIONS 30000 || die "no Options sheet on the first start: $(why)"
drv dlg-tab $OPTIONS 4 || die "tab E-Mail: $(why)"
sleep 0.5
[ "$(drv dlg-get $OPTIONS $PORT | tr -d '\r')" = 587 ] || die "a new installation's port is not 587"
[ "$(drv dlg-get $OPTIONS $SECURITY | tr -d '\r')" = STARTTLS ] || die "a new installation's security is not STARTTLS"
[ "$(drv dlg-items $OPTIONS $SECURITY | tr -d '\r' | tr '\n' '|')" = "None|*STARTTLS|SSL/TLS|" ] ||
  die "security choices: $(drv dlg-items $OPTIONS $SECURITY)"
shot email-1-new
drv dlg-set $OPTIONS $SERVER secure.test || die "server: $(why)"
drv dlg-set $OPTIONS $ADDRESS notify@secure.test || die "address: $(why)"
drv dlg-set $OPTIONS $USER notify@secure.test || die "user: $(why)"
drv dlg-set $OPTIONS $PASS "$PASSWORD" || die "password: $(why)"
drv dlg-set $OPTIONS $HOOK "https://secure.test/hook/T0K3N" || die "webhook: $(why)"
shot email-2-filled
SENT="Test message was sent. Check your email to make sure that you have gotten the message."
drv dlg-click $OPTIONS $SENDTEST || die "send test: $(why)"
expect_box "$SENT"
drv dlg-set $OPTIONS $PORT 465 || die "port: $(why)"
drv dlg-select $OPTIONS $SECURITY 2 || die "security: $(why)"
drv dlg-click $OPTIONS $SENDTEST || die "send test over SSL/TLS: $(why)"
expect_box "$SENT"
drv dlg-set $OPTIONS $PASS "wrong" || die "password: $(why)"
drv dlg-click $OPTIONS $SENDTEST || die "send test with a wrong password: $(why)"
expect_box "Unable to connect to secure.test. The mail server refused the user name or password (535 5.7.8 Authentication credentials invalid)."
drv dlg-click $OPTIONS $TESTHOOK || die "webhook test: $(why)"
expect_box "The webhook server accepted the call (HTTP/1.0 200 OK)."
drv dlg-set $OPTIONS $PASS "$PASSWORD" || die "password: $(why)"
shot email-3-tested
drv dlg-click $OPTIONS $IDOK || die "OK: $(why)"
drv dlg-gone $OPTIONS 20000 || die "the sheet stays after OK: $(why)"
wait_for 20 'timeout -k 5 60 wine reg query "$KEY" /v SMTPPassword >"$OUT/password.reg" 2>&1' || die "no SMTPPassword value"
timeout -k 5 60 wine reg query "$KEY" >"$OUT/settings.reg" 2>&1
cat Ulmeta_*.log >"$OUT/ulmeta.log" 2>/dev/null
exit 0
INSIDE

export E2E_SRC APP OUT SHOTS DRIVER PASSWORD
export ULMETA_WINE_DIR="${ULMETA_E2E_WINE_DIR:-$E2E_TMP/wine}"
unshare -m --propagation private -- bash -c 'mount --bind "$0" /etc/ssl/certs && exec "${@}"' "$CERTS/trust" \
  ip netns exec "$E2E_NS" timeout -k 10 600 "$E2E_SRC/tools/with-wine.sh" bash "$E2E_TMP/inside.sh" \
  >"$E2E_TMP/inside.log" 2>&1
status=$?
[ ! -s "$OUT/fail" ] || e2e_fail "$(cat "$OUT/fail")"
[ "$status" = 0 ] || e2e_fail "the Wine session failed ($status): $(cat "$E2E_TMP/inside.log")"

# The wire: two deliveries under TLS with the login, one refused login, nothing secret in clear.
"$E2E_PY" - "$E2E_TMP/smtp.log" "$PASSWORD" <<'PY' || e2e_fail "mail server: $(cat "$E2E_TMP/smtp.log")"
import base64, sys
records = [line.split() for line in open(sys.argv[1])]
password = sys.argv[2].encode()
forms = [password, base64.b64encode(b"\0notify@secure.test\0" + password), base64.b64encode(password)]
delivered = {}
refused = 0
for mode, raw, app, *_ in records:
    raw, app = bytes.fromhex(raw[4:]), bytes.fromhex(app[4:])
    for secret in forms + [b"MAIL FROM", b"AUTH"]:
        assert secret not in raw, (mode, secret, raw)
    if b"Subject: Ulmeta test message\r\n" in app:
        assert b"AUTH PLAIN " + forms[1] in app, (mode, app)
        delivered[mode] = delivered.get(mode, 0) + 1
    elif b"AUTH PLAIN" in app:
        assert b"MAIL" not in app, (mode, app)
        refused += 1
assert delivered == {"starttls": 1, "implicit": 1}, delivered
assert refused == 1, refused
PY
SEEN=$(cat "$E2E_TMP/tls.log")
"$E2E_PY" - "$E2E_TMP/tls.log" <<'PY' || e2e_fail "webhook server: $SEEN"
import sys
apps = [bytes.fromhex(line.split()[2][4:]) for line in open(sys.argv[1])]
posts = [a for a in apps if a.startswith(b"POST /hook/T0K3N HTTP/1.0\r\n")]
assert len(posts) == 1, apps
assert b"\r\nContent-Type: application/json\r\n" in posts[0] and b'{"event":"test",' in posts[0], posts[0]
PY
# The store: the values by name, the password only as DPAPI's binary blob.
REG=$(tr -d '\r' <"$OUT/settings.reg")
for value in "SMTPServer REG_SZ secure.test" "SMTPPort REG_SZ 465" "SMTPSecurity REG_SZ 2" \
  "SMTPUser REG_SZ notify@secure.test" "WebhookURL REG_SZ https://secure.test/hook/T0K3N"; do
  grep -qE "^ +${value// / +}\$" <<<"$REG" || e2e_fail "registry lacks '$value': $REG"
done
grep -qE '^ +SMTPPassword +REG_BINARY +[0-9A-F]+$' <<<"$REG" || e2e_fail "the password is not a binary value: $REG"
HEX=$(printf '%s' "$PASSWORD" | od -An -tx1 | tr -d ' \n' | tr a-f A-F)
grep -qiF "$HEX" <<<"$REG" && e2e_fail "the password is stored readable: $REG"
grep -qF "$PASSWORD" <<<"$REG" && e2e_fail "the password is stored as text: $REG"
grep -qF "$PASSWORD" "$OUT/ulmeta.log" "$E2E_TMP/inside.log" 2>/dev/null && e2e_fail "the password was logged"
echo "wine_mail: all ok (screenshots in $SHOTS)"
