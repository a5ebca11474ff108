#!/usr/bin/env bash
# tests/e2e/native_postfix.sh — the native `ulmeta test-mail` against a real mail server: Debian's
# Postfix with Cyrus SASL (sasldb), started here inside a network namespace with a private
# configuration, spool and mailbox and this run's test certificates, as secure.test:
#   - 587 with STARTTLS and a login, and 465 with TLS from the first byte: the message lands in the
#     mailbox this script reads
#   - a wrong password: refused with the server's words, nothing delivered
#   - the test root not trusted: the handshake fails, no login goes out
# Needs $ULMETA_BUILD (native build dir), root, postfix, saslpasswd2 (sasl2-bin), openssl, unshare.
set -u
E2E_NS_PREFIX=${E2E_NS_PREFIX:-ulm-postfix}
. "$(dirname "$0")/lib/native.bash"
e2e_need_native
for tool in postfix saslpasswd2 openssl unshare; do
  command -v "$tool" >/dev/null || e2e_skip "$tool is missing (tools/install-deps.sh installs it)"
done
id postfix >/dev/null 2>&1 || e2e_skip "the postfix user is missing"
e2e_start_native
echo "127.0.0.1 secure.test" >>"/etc/netns/$E2E_NS/hosts"
CERTS="$E2E_TMP/certs"
"$E2E_SRC/tests/support/make_test_certs.sh" "$CERTS" || e2e_fail "cannot make the test certificates"

# Postfix's own processes run as the postfix user: the folders they use must be reachable.
chmod 755 "$E2E_TMP"
PF="$E2E_TMP/postfix"
SPOOL="$E2E_TMP/spool"
MAILBOX="$E2E_TMP/mailbox"
SASL="$E2E_TMP/sasl"
mkdir -p "$PF" "$SASL" "$SPOOL" "$E2E_TMP/pfdata" "$MAILBOX"
chown postfix:postfix "$E2E_TMP/pfdata" "$MAILBOX"
cp "$CERTS/good.crt" "$CERTS/good.key" "$PF/"
chmod 600 "$PF/good.key"
PASSWORD='s3cret pw:x'
printf '%s' "$PASSWORD" | saslpasswd2 -p -c -f "$SASL/sasldb2" -u secure.test notify || e2e_fail "saslpasswd2 failed"
chown postfix:postfix "$SASL/sasldb2"
chmod 600 "$SASL/sasldb2"
cat >"$SASL/smtpd.conf" <<CONF
pwcheck_method: auxprop
auxprop_plugin: sasldb
mech_list: PLAIN LOGIN
sasldb_path: $SASL/sasldb2
CONF
POSTFIX_UID=$(id -u postfix)
POSTFIX_GID=$(id -g postfix)
cat >"$PF/main.cf" <<CONF
compatibility_level = 3.6
queue_directory = $SPOOL
data_directory = $E2E_TMP/pfdata
mail_owner = postfix
myhostname = secure.test
mydomain = secure.test
myorigin = secure.test
mydestination =
inet_interfaces = 127.0.0.1
inet_protocols = ipv4
mynetworks = 127.0.0.0/8
alias_maps =
alias_database =
maillog_file_prefixes = $E2E_TMP
maillog_file = $E2E_TMP/maillog
smtpd_banner = secure.test ESMTP
smtpd_tls_cert_file = $PF/good.crt
smtpd_tls_key_file = $PF/good.key
smtpd_tls_security_level = may
smtpd_tls_received_header = yes
smtpd_sasl_authenticated_header = yes
smtpd_sasl_type = cyrus
smtpd_sasl_path = smtpd
cyrus_sasl_config_path = $SASL
smtpd_relay_restrictions = permit_sasl_authenticated, reject_unauth_destination
virtual_mailbox_domains = secure.test
virtual_mailbox_base = $MAILBOX
virtual_mailbox_maps = static:notify/
virtual_uid_maps = static:$POSTFIX_UID
virtual_gid_maps = static:$POSTFIX_GID
CONF
cat >"$PF/master.cf" <<'CONF'
587       inet  n       -       n       -       -       smtpd
  -o smtpd_tls_security_level=encrypt
  -o smtpd_sasl_auth_enable=yes
  -o smtpd_tls_auth_only=yes
  -o smtpd_client_restrictions=permit_sasl_authenticated,reject
465       inet  n       -       n       -       -       smtpd
  -o smtpd_tls_wrappermode=yes
  -o smtpd_sasl_auth_enable=yes
  -o smtpd_client_restrictions=permit_sasl_authenticated,reject
pickup    unix  n       -       n       60      1       pickup
cleanup   unix  n       -       n       -       0       cleanup
qmgr      unix  n       -       n       300     1       qmgr
tlsmgr    unix  -       -       n       1000?   1       tlsmgr
rewrite   unix  -       -       n       -       -       trivial-rewrite
bounce    unix  -       -       n       -       0       bounce
defer     unix  -       -       n       -       0       bounce
trace     unix  -       -       n       -       0       bounce
verify    unix  -       -       n       -       1       verify
flush     unix  n       -       n       1000?   0       flush
proxymap  unix  -       -       n       -       -       proxymap
smtp      unix  -       -       n       -       -       smtp
relay     unix  -       -       n       -       -       smtp
showq     unix  n       -       n       -       -       showq
error     unix  -       -       n       -       -       error
retry     unix  -       -       n       -       -       error
discard   unix  -       -       n       -       -       discard
local     unix  -       n       n       -       -       local
virtual   unix  -       n       n       -       -       virtual
anvil     unix  -       -       n       -       1       anvil
scache    unix  -       -       n       -       1       scache
postlog   unix-dgram n  -       n       -       1       postlogd
CONF
e2e_in_ns postfix -c "$PF" check >"$E2E_TMP/postfix-check.log" 2>&1 || e2e_fail "postfix check: $(cat "$E2E_TMP/postfix-check.log") $(tail -n 5 /var/log/mail.log "$E2E_TMP/maillog" 2>/dev/null)"
# The sasldb plugin opens /etc/sasldb2 whatever the configuration says: Postfix runs in a mount
# namespace of its own where the private database lies over that path; the host's stays untouched.
[ -e /etc/sasldb2 ] || e2e_skip "/etc/sasldb2 is missing (sasl2-bin makes it)"
unshare -m --propagation private -- bash -c 'mount --bind "$0" /etc/sasldb2 && exec ip netns exec "$1" postfix -c "$2" start' \
  "$SASL/sasldb2" "$E2E_NS" "$PF" >"$E2E_TMP/postfix-start.log" 2>&1 ||
  e2e_fail "postfix start: $(cat "$E2E_TMP/postfix-start.log")"
stop_postfix() { ip netns exec "$E2E_NS" postfix -c "$PF" abort >/dev/null 2>&1; e2e_cleanup_fakenet; }
trap stop_postfix EXIT
e2e_wait_for 20 'ip netns exec "$E2E_NS" bash -c "exec 3<>/dev/tcp/127.0.0.1/587" 2>/dev/null' ||
  e2e_fail "postfix does not listen: $(cat "$E2E_TMP/maillog" 2>/dev/null)"

# test_mail TRUST NAME=VALUE...: one `ulmeta test-mail` (TRUST=1: the test root is the trust store).
test_mail() {
  local trust=$1; shift
  local run=(ip netns exec "$E2E_NS" env -i HOME="$HOME_DIR" PATH=/usr/bin:/bin timeout -k 5 60 "$ULMETA" test-mail
    SMTPServer=secure.test Email=notify@secure.test SMTPUser=notify@secure.test "$@")
  if [ "$trust" = 1 ]; then
    unshare -m --propagation private -- bash -c 'mount --bind "$0/trust" /etc/ssl/certs && exec "${@}"' "$CERTS" "${run[@]}"
  else
    "${run[@]}"
  fi
}
delivered() { find "$MAILBOX/notify/new" -type f 2>/dev/null | wc -l; }

test_mail 1 SMTPPort=587 SMTPSecurity=1 "SMTPPassword=$PASSWORD" >"$E2E_TMP/587.out" 2>&1 ||
  e2e_fail "587 STARTTLS: $(cat "$E2E_TMP/587.out") $(tail -n 20 "$E2E_TMP/maillog" 2>/dev/null)"
e2e_wait_for 30 '[ "$(delivered)" -ge 1 ]' || e2e_fail "587: nothing in the mailbox: $(tail -n 20 "$E2E_TMP/maillog")"
test_mail 1 SMTPPort=465 SMTPSecurity=2 "SMTPPassword=$PASSWORD" >"$E2E_TMP/465.out" 2>&1 ||
  e2e_fail "465 TLS: $(cat "$E2E_TMP/465.out") $(tail -n 20 "$E2E_TMP/maillog" 2>/dev/null)"
e2e_wait_for 30 '[ "$(delivered)" -ge 2 ]' || e2e_fail "465: nothing new in the mailbox: $(tail -n 20 "$E2E_TMP/maillog")"
for message in "$MAILBOX"/notify/new/*; do
  grep -q '^Subject: Ulmeta test message' "$message" || e2e_fail "not the test message: $(cat "$message")"
  grep -q 'If you read this message - your test was a success.' "$message" || e2e_fail "no body: $(cat "$message")"
  # RFC 3848: ESMTPSA is ESMTP under TLS with a login.
  grep -qE '^\s+by secure.test \(Postfix\) with ESMTPSA ' "$message" || e2e_fail "not received with TLS and a login: $(cat "$message")"
  grep -qE '^\s+\(using TLSv1\.[23] ' "$message" || e2e_fail "no TLS in the Received line: $(cat "$message")"
  grep -qF 'Authenticated sender: notify@secure.test' "$message" || e2e_fail "no login recorded: $(cat "$message")"
done
echo "587 STARTTLS and 465 TLS with a login: delivered"

test_mail 1 SMTPPort=587 SMTPSecurity=1 "SMTPPassword=wrong" >"$E2E_TMP/wrong.out" 2>&1 &&
  e2e_fail "a wrong password was accepted"
grep -qF "The mail server refused the user name or password (535 " "$E2E_TMP/wrong.out" ||
  e2e_fail "wrong password: $(cat "$E2E_TMP/wrong.out")"
test_mail 0 SMTPPort=587 SMTPSecurity=1 "SMTPPassword=$PASSWORD" >"$E2E_TMP/untrusted.out" 2>&1 &&
  e2e_fail "an untrusted certificate was accepted"
grep -qF "Server certificate is not trusted." "$E2E_TMP/untrusted.out" || e2e_fail "untrusted: $(cat "$E2E_TMP/untrusted.out")"
sleep 1
[ "$(delivered)" = 2 ] || e2e_fail "a refused attempt delivered a message"
grep -q "$PASSWORD" "$E2E_TMP"/*.out "$E2E_TMP/maillog" && e2e_fail "the password shows in an output or the server's log"

# A quick pass that finds a new address mails the change through the stored submission settings,
# the password read from its owner-only file, naming the previous address.
SETTINGS="$HOME_DIR/.config/ulmeta/settings"
mkdir -p "$(dirname "$SETTINGS")"
printf '%s\n' PID=4242 UseHTTPS=0 NotifyIP=1 SMTPServer=secure.test Email=notify@secure.test SMTPPort=587 \
  SMTPSecurity=1 SMTPUser=notify@secure.test >"$SETTINGS"
(umask 077; printf '%s' "$PASSWORD" >"$SETTINGS-SMTPPassword")
"$E2E_PY" "$E2E_HELPER" write-accounts "$DATA/Ulmeta.dat" --last-ip 198.51.100.2 --account 3,alice,s3cret,home,0,1 ||
  e2e_fail "cannot write the accounts file"
unshare -m --propagation private -- bash -c 'mount --bind "$0/trust" /etc/ssl/certs && exec "${@}"' "$CERTS" \
  ip netns exec "$E2E_NS" env -i HOME="$HOME_DIR" PATH=/usr/bin:/bin timeout -k 5 90 "$ULMETA" quick >"$E2E_TMP/quick.out" 2>&1 ||
  e2e_fail "ulmeta quick: $(cat "$E2E_TMP/quick.out" "$DATA"/*.log 2>/dev/null)"
e2e_wait_for 30 '[ "$(delivered)" -ge 3 ]' ||
  e2e_fail "no IP-change mail: $(cat "$DATA"/*.log 2>/dev/null) $(tail -n 20 "$E2E_TMP/maillog")"
"$E2E_PY" - "$MAILBOX/notify/new" <<'PY' || e2e_fail "the IP-change mail is not as expected"
import email, email.policy, os, sys
folder = sys.argv[1]
found = 0
for name in os.listdir(folder):
    message = email.message_from_bytes(open(os.path.join(folder, name), "rb").read(), policy=email.policy.compat32)
    if message["Subject"] != "IP Changed: 203.0.113.7":
        continue
    body = message.get_payload(decode=True).decode().replace("\r\n", "\n")
    assert "\nNew IP: 203.0.113.7.\nPrevious IP: 198.51.100.2.\n" in body, body
    found += 1
assert found == 1, found
PY
grep -qF "$PASSWORD" "$DATA"/*.log "$E2E_TMP/quick.out" && e2e_fail "the password shows in the event log"
echo "IP-change mail with the previous address: delivered"
echo "native_postfix: all ok"
