#!/usr/bin/env bash
# tests/e2e/wine_providers.sh — a new user's first start of the real Ulmeta.exe under Wine in Xvfb,
# driven from another process (ulmeta_ui_driver.exe), inside a network namespace whose hosts file
# sends the services' names to its loopback: the plain fake server on 80 (address detection) and a
# real TLS server (tests/support/tls_server.py, this run's test certificates, their root laid over
# the trust store only in this script's own mount namespace) on 443.
#   - "New Account" offers every row; each shows the entries it takes under its own labels, the
#     lines below a hidden entry move up (DynDNS, duckdns.org, cloudflare.com, namecheap.com,
#     Custom); a row that
#     keeps no AAAA record shows the IPv6 box off, with its note
#   - a DuckDNS account (its token refused while blank) and a Custom account (its URL refused while
#     not http or https; the preview follows the typing and masks the password) are added
#   - Ulmeta.dat holds neither; Ulmeta-accounts.txt holds both, in the order made, with the URL and
#     the markers; "Edit Account" opens on the DuckDNS row
#   - "Update Now" sends both updates sealed, each to its own host, and both read "Success."
# Needs $ULMETA_BUILD_WIN (with ulmeta_ui_driver.exe), root, wine, Xvfb, openssl and ImageMagick's
# import. Screenshots of the dialog for each row go to $ULMETA_E2E_SHOTS when set.
set -u
E2E_NS_PREFIX=${E2E_NS_PREFIX:-ulmw-prov}
. "$(dirname "$0")/lib/wine.bash"
. "$(dirname "$0")/lib/tls.bash"
e2e_need_wine import openssl unshare
e2e_need_driver
e2e_start_wine
# One reply both updates take as done: DuckDNS's first line "OK", the Custom account's marker "good".
reply=$(printf 'HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\nOK\ngood\n' | od -An -tx1 | tr -d ' \n')
CERTS="$E2E_TMP/certs"
"$E2E_SRC/tests/support/make_test_certs.sh" "$CERTS" || e2e_fail "cannot make the test certificates"
ip netns exec "$E2E_NS" "$E2E_PY" "$E2E_SRC/tests/support/tls_server.py" "$CERTS" "$E2E_TMP/tls.ports" \
  good=443 "reply=$reply" "log=$E2E_TMP/tls.log" >"$E2E_TMP/tls.out" 2>&1 &
E2E_PIDS="$E2E_PIDS $!"
e2e_wait_for 20 '[ -s "$E2E_TMP/tls.ports" ]' || e2e_fail "the TLS server did not start: $(cat "$E2E_TMP/tls.out")"
# The user's own server of the Custom account (a name the test certificates hold).
echo "127.0.0.1 secure.test" >>"/etc/netns/$E2E_NS/hosts"

cat >"$E2E_TMP/inside.sh" <<'INSIDE'
# Runs inside the namespaces with a private Wine prefix and display (tools/with-wine.sh).
set -u
cd "$APP"
. "$E2E_SRC/tests/e2e/lib/wine_inside.bash"
get() { drv dlg-get "$DLG" "$1" | tr -d '\r'; }
visible() { drv dlg-visible "$DLG" "$1" | tr -d '\r'; }
top() { drv dlg-rect "$DLG" "$1" | tr -d '\r' | cut -d' ' -f2; }
# choose NAME: picks that row of the "Service:" list, found by its text. The dialog hears of it
# through a posted notice: expect_entries waits until the row's entries are shown.
choose() {
  local index
  index=$(drv dlg-items "$DLG" $ACC_SERVICE | tr -d '\r' | sed 's/^\*//' | grep -nxF "$1" | cut -d: -f1)
  [ -n "$index" ] || die "no '$1' in the Service list: $(drv dlg-items "$DLG" $ACC_SERVICE)"
  drv dlg-select "$DLG" $ACC_SERVICE $((index - 1)) || die "choose $1: $(why)"
}
# entries_are "ID=1 ID=0 ...": which entries are shown (1) or hidden (0).
entries_are() {
  local pair
  for pair in $1; do [ "$(visible "${pair%=*}")" = "${pair#*=}" ] || return 1; done
}
expect_entries() {
  WANT=$1
  wait_for 10 'entries_are "$WANT"' || die "$2: the entries shown are not $WANT"
}
# near A B: the two pixel distances are one (the same in dialog units, rounded apart by at most 1).
near() { [ $(( $1 - $2 )) -ge -1 ] && [ $(( $1 - $2 )) -le 1 ]; }
expect_label() { [ "$(get "$1")" = "$2" ] || die "label $1 reads '$(get "$1")', not '$2'"; }
IDOK=1 IDCANCEL=2 OPTIONS=Options ADD_ACCOUNT=1302 UPDATE_NOW=1007 EXIT=1010
ACC_SERVICE=2001 ACC_USER=2002 ACC_PASSWORD=2003 ACC_HOST=2004 ACC_SUFFIX=2005 ACC_ACTIVE=2006
ACC_ZONE=2008 ACC_URL=2009 ACC_MARKERS=2010 ACC_PREVIEW=2011 ACC_IPV6=2012 ACC_IPV6_NOTE=2013
USER_LABEL=2020 PASSWORD_LABEL=2021 HOST_LABEL=2022 ZONE_LABEL=2023

timeout -k 5 60 wine reg delete "$KEY" /f >/dev/null 2>&1
# 1. The first start: "Options" (left as it is), then "New Account".
wine Ulmeta.exe delay=3600 >"$OUT/ulmeta.out" 2>&1 &
drv find 120000 || die "no main window: $(why) $(tail -n 5 "$OUT/ulmeta.out")"
drv dlg-wait $OPTIONS 30000 || die "no Options sheet on the first start: $(why)"
drv dlg-click $OPTIONS $IDOK || die "Options OK: $(why)"
drv dlg-gone $OPTIONS 20000 || die "the sheet stays after OK: $(why)"
DLG="New Account"
drv dlg-wait "$DLG" 30000 || die "no New Account dialog: $(why)"
drv dlg-items "$DLG" $ACC_SERVICE | tr -d '\r' | sed 's/^\*//' >"$OUT/services.txt"
# The first row keeps no AAAA record: the IPv6 box is off, and says why.
[ "$(visible $ACC_IPV6)" = 1 ] && [ "$(drv dlg-enabled "$DLG" $ACC_IPV6 | tr -d '\r')" = 0 ] ||
  die "Kestrel.net: the IPv6 box is not shown off"
[ "$(visible $ACC_IPV6_NOTE)" = 1 ] && [ "$(get $ACC_IPV6_NOTE)" = "This service does not take IPv6 updates." ] ||
  die "IPv6 note: $(get $ACC_IPV6_NOTE)"

# 2. One of the eleven looks as it always has: user name, password, host name with its suffixes.
choose DynDNS.org
wait_for 10 '[ "$(drv dlg-enabled "$DLG" $ACC_HOST | tr -d "\r")" = 1 ]' || die "DynDNS: the host name stays disabled"
expect_entries "$ACC_USER=1 $ACC_SUFFIX=1 $ACC_ZONE=0 $ACC_URL=0 $ACC_MARKERS=0 $ACC_PREVIEW=0 $ACC_IPV6=1" DynDNS
expect_label $USER_LABEL "Username:"; expect_label $PASSWORD_LABEL "Password:"; expect_label $HOST_LABEL "Hostname:"
USER_TOP=$(top $ACC_USER) PASSWORD_TOP=$(top $ACC_PASSWORD) HOST_TOP=$(top $ACC_HOST)
CLASSIC_ACTIVE=$(( $(top $ACC_ACTIVE) - HOST_TOP ))
shot account-1-dyndns

# 3. duckdns.org: a token and the name before .duckdns.org, no user name; the lines move up.
choose duckdns.org
expect_entries "$ACC_USER=0 $USER_LABEL=0 $ACC_SUFFIX=1 $ACC_ZONE=0 $ACC_URL=0 $ACC_PREVIEW=0" duckdns.org
expect_label $PASSWORD_LABEL "Token:"
[ "$(top $ACC_PASSWORD)" = "$USER_TOP" ] || die "duckdns.org: the token is not on the user name's line"
[ "$(top $ACC_HOST)" = "$PASSWORD_TOP" ] || die "duckdns.org: the host name is not on the password's line"
near $(( $(top $ACC_ACTIVE) - $(top $ACC_HOST) )) $CLASSIC_ACTIVE || die "duckdns.org: a gap above Active"
drv dlg-items "$DLG" $ACC_SUFFIX | tr -d '\r' | grep -qxF '*.duckdns.org' || die "suffix: $(drv dlg-items "$DLG" $ACC_SUFFIX)"
drv dlg-set "$DLG" $ACC_HOST "home" || die "host: $(why)"
drv dlg-click "$DLG" $IDOK || die "OK: $(why)"
expect_box "Orvex's Ulmeta" "Token cannot be blank."
[ "$(drv dlg-focus "$DLG" | tr -d '\r')" = $ACC_PASSWORD ] || die "the focus is not on the token"
drv dlg-set "$DLG" $ACC_PASSWORD "duck-token" || die "token: $(why)"
shot account-2-duckdns
drv dlg-click "$DLG" $IDOK || die "OK: $(why)"
drv dlg-gone "$DLG" 20000 || die "the dialog stays after OK: $(why)"
wait_for 20 'grep -qx "service=12" Ulmeta-accounts.txt 2>/dev/null' || die "Ulmeta-accounts.txt lacks the DuckDNS account"

# 4. A second account: namecheap.com names its entries its own way; Custom takes a URL of the user's own.
drv command $ADD_ACCOUNT || die "Add New Account: $(why)"
drv dlg-wait "$DLG" 30000 || die "no second New Account dialog: $(why)"
choose cloudflare.com
expect_entries "$ACC_USER=0 $ACC_SUFFIX=0 $ACC_ZONE=1 $ACC_URL=0" cloudflare.com
expect_label $PASSWORD_LABEL "Token:"; expect_label $ZONE_LABEL "Zone (optional):"
[ "$(top $ACC_ZONE)" = "$HOST_TOP" ] || die "cloudflare.com: the zone is not right below the host name"
shot account-3-cloudflare
choose namecheap.com
expect_entries "$ACC_USER=1 $ACC_SUFFIX=0 $ACC_URL=0 $ACC_IPV6_NOTE=1" namecheap.com
expect_label $USER_LABEL "Domain:"; expect_label $HOST_LABEL "Host (or @):"
shot account-4-namecheap
choose Custom
expect_entries "$ACC_USER=1 $ACC_SUFFIX=0 $ACC_ZONE=0 $ACC_URL=1 $ACC_MARKERS=1 $ACC_PREVIEW=1" Custom
[ "$(top $ACC_HOST)" = "$HOST_TOP" ] || die "Custom: the host name moved"
near $(( $(top $ACC_URL) - $(top $ACC_HOST) )) $(( HOST_TOP - PASSWORD_TOP )) || die "Custom: a gap above the URL"
drv dlg-set "$DLG" $ACC_USER "eve" || die "user: $(why)"
drv dlg-set "$DLG" $ACC_HOST "box.example.org" || die "host: $(why)"
drv dlg-set "$DLG" $ACC_URL 'ftp://secure.test/dyn?h=%HOST%' || die "url: $(why)"
[ "$(get $ACC_PREVIEW)" = "ftp://secure.test/dyn?h=box.example.org" ] || die "preview: $(get $ACC_PREVIEW)"
drv dlg-set "$DLG" $ACC_MARKERS "good" || die "markers: $(why)"
drv dlg-set "$DLG" $ACC_PASSWORD "c-pw" || die "password: $(why)"
drv dlg-click "$DLG" $IDOK || die "OK: $(why)"
expect_box "Orvex's Ulmeta" "The update URL must begin with http:// or https://."
[ "$(drv dlg-focus "$DLG" | tr -d '\r')" = $ACC_URL ] || die "the focus is not on the URL"
drv dlg-set "$DLG" $ACC_URL 'https://%UID%:%PASS%@secure.test/dyn?h=%HOST%&ip=%IP%' || die "url: $(why)"
[ "$(get $ACC_PREVIEW)" = 'https://eve:***@secure.test/dyn?h=box.example.org&ip=%IP%' ] || die "preview: $(get $ACC_PREVIEW)"
drv dlg-set "$DLG" $ACC_HOST "box2.example.org" || die "host: $(why)"
[ "$(get $ACC_PREVIEW)" = 'https://eve:***@secure.test/dyn?h=box2.example.org&ip=%IP%' ] ||
  die "the preview did not follow the host name: $(get $ACC_PREVIEW)"
shot account-5-custom
drv dlg-click "$DLG" $IDOK || die "OK: $(why)"
drv dlg-gone "$DLG" 20000 || die "the dialog stays after OK: $(why)"
wait_for 20 'grep -qx "service=20" Ulmeta-accounts.txt 2>/dev/null' || die "Ulmeta-accounts.txt lacks the Custom account"
cp Ulmeta-accounts.txt "$OUT/added.txt"
cp Ulmeta.dat "$OUT/added.dat"
drv rows | tr -d '\r' >"$OUT/rows.txt" || die "rows: $(why)"

# 5. "Edit Account" on the first row opens on its own row.
DLG="Edit Account"
drv list-click 0 d || die "double click: $(why)"
drv dlg-wait "$DLG" 20000 || die "no Edit Account dialog: $(why)"
drv dlg-items "$DLG" $ACC_SERVICE | tr -d '\r' | grep -qxF '*duckdns.org' || die "Edit Account: $(drv dlg-items "$DLG" $ACC_SERVICE)"
[ "$(get $ACC_HOST)" = home ] || die "Edit Account shows the host $(get $ACC_HOST)"
[ "$(visible $ACC_USER)" = 0 ] || die "Edit Account shows a user name for duckdns.org"
shot account-6-edit-duckdns
drv dlg-click "$DLG" $IDCANCEL || die "Cancel: $(why)"
drv dlg-gone "$DLG" 20000 || die "Edit Account stays: $(why)"

# 6. "Update Now": both go out; the second file keeps their outcome.
: >"$TLSLOG"
drv click $UPDATE_NOW || die "Update Now: $(why)"
wait_for 60 'grep -q "up to date\." Ulmeta_*.log' || die "the pass did not end"
drv click $EXIT || die "Exit: $(why)"
drv wait-gone 20000 || die "Exit: $(why)"
cp Ulmeta-accounts.txt "$OUT/final.txt"
cat Ulmeta_*.log >"$OUT/final.log" 2>/dev/null
exit 0
INSIDE

export E2E_SRC APP OUT SHOTS DRIVER E2E_PY E2E_HELPER TLSLOG="$E2E_TMP/tls.log"
export ULMETA_WINE_DIR="${ULMETA_E2E_WINE_DIR:-$E2E_TMP/wine}"
unshare -m --propagation private -- bash -c 'mount --bind "$0" /etc/ssl/certs && exec "${@}"' "$CERTS/trust" \
  ip netns exec "$E2E_NS" timeout -k 10 600 "$E2E_SRC/tools/with-wine.sh" bash "$E2E_TMP/inside.sh" \
  >"$E2E_TMP/inside.log" 2>&1
status=$?
[ ! -s "$OUT/fail" ] || e2e_fail "$(cat "$OUT/fail") (log: $(cat "$APP"/Ulmeta_*.log 2>/dev/null | tr -d '\r'))"
[ "$status" = 0 ] || e2e_fail "the Wine session failed ($status): $(cat "$E2E_TMP/inside.log")"

# Every row is offered, in the table's order.
[ "$(head -1 "$OUT/services.txt")" = "Kestrel.net" ] && [ "$(sed -n 12p "$OUT/services.txt")" = "duckdns.org" ] &&
  [ "$(tail -1 "$OUT/services.txt")" = "Custom" ] || e2e_fail "Service list: $(cat "$OUT/services.txt")"
echo "dialog: every row, each with its own entries"

# The files: Ulmeta.dat holds no account of the new rows; the second file both, in the order made.
"$E2E_PY" "$E2E_HELPER" dump-accounts "$OUT/added.dat" >"$E2E_TMP/dat.json" || e2e_fail "cannot read Ulmeta.dat"
"$E2E_PY" -c 'import json,sys; a=json.load(open(sys.argv[1]))["Accounts"]; assert a == [], a' "$E2E_TMP/dat.json" ||
  e2e_fail "Ulmeta.dat holds accounts: $(cat "$E2E_TMP/dat.json")"
MORE="$OUT/added.txt"
[ "$(head -1 "$MORE")" = "Ulmeta accounts 1" ] || e2e_fail "Ulmeta-accounts.txt: $(head -3 "$MORE")"
[ "$(grep -E '^(after|service|user|host|url|markers|active)=' "$MORE" | tr '\n' ' ')" = "after=0 service=12 user=home host=home url= markers= active=1 after=0 service=20 user=eve host=box2.example.org url=https://%25UID%25:%25PASS%25@secure.test/dyn?h=%25HOST%25&ip=%25IP%25 markers=good active=1 " ] ||
  e2e_fail "the accounts in Ulmeta-accounts.txt: $(cat "$MORE")"
grep -qE 'duck-token|c-pw' "$MORE" && e2e_fail "a password stands in plain text: $(cat "$MORE")"
[ "$(cut -f 1 "$OUT/rows.txt" | tr '\n' ' ')" = "home.duckdns.org box2.example.org " ] || e2e_fail "list rows: $(cat "$OUT/rows.txt")"
echo "files: Ulmeta.dat without them, Ulmeta-accounts.txt with both"

# The wire: each update sealed, to its own host, the Custom account's credentials as Basic auth.
SEEN=$(e2e_tls_summary "$E2E_TMP/tls.log")
for want in \
  'sealed GET /update?domains=home&token=duck%2Dtoken&ip=203.0.113.7 HTTP/1.0 -' \
  'sealed GET /dyn?h=box2.example.org&ip=203.0.113.7 HTTP/1.0 Authorization: Basic ZXZlOmMtcHc='; do
  grep -qxF "$want" <<<"$SEEN" || e2e_fail "not on the wire: $want; seen: $SEEN"
done
[ "$(wc -l <<<"$SEEN")" = 2 ] || e2e_fail "other TLS connections: $SEEN"
grep -qE 'duck-token|c-pw|ZXZlOmMtcHc' "$E2E_TMP/requests.jsonl" && e2e_fail "an update went out in the clear"
grep -qF "2 out of 2 accounts are up to date." "$OUT/final.log" || e2e_fail "log: $(tr -d '\r' <"$OUT/final.log")"
[ "$(grep -c '^text=.* Success\. $' "$OUT/final.txt")" = 2 ] || e2e_fail "not both done: $(grep '^text=' "$OUT/final.txt")"
echo "update now: both sealed, both done (screenshots in $SHOTS)"
exit 0
