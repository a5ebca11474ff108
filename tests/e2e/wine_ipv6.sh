#!/usr/bin/env bash
# tests/e2e/wine_ipv6.sh — the real Ulmeta.exe under Wine with IPv6 detection on, inside a network
# namespace whose veth end holds a stable and a unique-local IPv6 address (added with nodad; Wine's
# GetAdaptersAddresses reports a deprecated address as preferred, so the choice among deprecated
# and temporary ones is left to the made-up adapter lists of AdapterAddressesTest and to
# native_ipv6.sh): a DynDNS.org account that keeps its AAAA record (its flag in the block of
# Ulmeta-accounts.txt that an account of Ulmeta.dat has), DetectIPv6=1 in the registry.
#   - `quick`: the wire names the stable address beside the IPv4 one, in the one request DynDNS
#     takes both in; the registry keeps LastIPv6; a second `quick` sends nothing
#   - a plain start shows the IPv6 address beside the IP address in the main window (screenshot)
# Needs $ULMETA_BUILD_WIN (Windows build dir with Ulmeta.exe and ulmeta_ui_driver.exe), root, wine,
# Xvfb and ImageMagick's import.
set -u
E2E_NS_PREFIX=${E2E_NS_PREFIX:-ulm-wipv6}
. "$(dirname "$0")/lib/wine.bash"
e2e_need_wine import
e2e_need_driver
e2e_start_wine

e2e_in_ns ip link add v0 type veth peer name v1 || e2e_fail "no veth pair"
e2e_in_ns sysctl -qw net.ipv6.conf.v0.accept_dad=0 || e2e_fail "sysctl"
e2e_in_ns ip link set v0 up && e2e_in_ns ip link set v1 up || e2e_fail "links"
e2e_in_ns ip addr add 192.0.2.5/24 dev v0 || e2e_fail "IPv4 address"
e2e_in_ns ip -6 addr add fd00::5/64 dev v0 nodad || e2e_fail "unique-local address"
e2e_in_ns ip -6 addr add 2001:db8:1::7/64 dev v0 nodad || e2e_fail "stable address"

"$E2E_PY" "$E2E_HELPER" write-accounts "$APP/Ulmeta.dat" --last-ip 0.0.0.0 --minimize-to-tray 0 \
  --account 3,alice,s3cret,home,0,1 ||
  e2e_fail "cannot write Ulmeta.dat"
printf 'Ulmeta accounts 1\n[account]\nafter=0\nservice=0\nrow=3\nhost=home\nsuffix=0\nipv6=1\n' \
  >"$APP/Ulmeta-accounts.txt"

cat >"$E2E_TMP/inside.sh" <<'INSIDE'
set -u
cd "$APP"
. "$E2E_SRC/tests/e2e/lib/wine_inside.bash"
reset_settings PID=4242 NotifyError=0 DetectIPv6=1 UseHTTPS=0 || die "registry"
timeout -k 5 90 wine Ulmeta.exe quick >"$OUT/quick.out" 2>&1 || die "quick exited $?"
timeout -k 5 60 wine reg query "$KEY" /v LastIPv6 >"$OUT/lastipv6.txt" 2>&1
cp "$REQUESTS" "$OUT/first.requests"; : >"$REQUESTS"
timeout -k 5 90 wine Ulmeta.exe quick >"$OUT/quick2.out" 2>&1 || die "second quick exited $?"
cp "$REQUESTS" "$OUT/second.requests"
# A plain start: the window, shown, with the IPv6 field (1015) beside the IP address.
wine Ulmeta.exe delay=3600 >"$OUT/window.out" 2>&1 &
drv find 60000 || die "no main window: $(why)"
drv wait-visible 1 20000 || die "the main window is not shown: $(why)"
drv wait-caption 1015 "2001:db8:1::7" 20000 || die "the IPv6 field reads '$(drv caption 1015)': $(why)"
shot main-ipv6
drv click 1010 || die "Exit: $(why)"
drv wait-gone 30000 || die "the program did not end: $(why)"
cp Ulmeta_*.log "$OUT/" 2>/dev/null
exit 0
INSIDE

export E2E_SRC APP OUT SHOTS DRIVER REQUESTS="$E2E_TMP/requests.jsonl"
e2e_run_wine_session

updates() { grep -vE '"path": "/(ulmeta|ip)/' "$1"; }
FIRST=$(updates "$OUT/first.requests")
[ "$(wc -l <<<"$FIRST")" = 1 ] || e2e_fail "first quick sent: $FIRST"
grep -qF '"host": "members.dyndns.org", "path": "/v3/update?hostname=home.dyndns.org&myip=203.0.113.7,2001:db8:1::7&wildcard=NOCHG"' \
  <<<"$FIRST" || e2e_fail "first quick sent: $FIRST"
[ -z "$(updates "$OUT/second.requests")" ] || e2e_fail "second quick sent: $(updates "$OUT/second.requests")"
grep -qE 'LastIPv6 +REG_SZ +2001:db8:1::7' "$OUT/lastipv6.txt" || e2e_fail "LastIPv6: $(cat "$OUT/lastipv6.txt")"
grep -qF "Local IPv6 changed to 2001:db8:1::7" "$OUT"/Ulmeta_*.log || e2e_fail "log: $(cat "$OUT"/Ulmeta_*.log)"
echo "wine_ipv6: all ok (screenshot in $SHOTS)"
