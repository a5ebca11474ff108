#!/usr/bin/env bash
# tests/e2e/wine_setup.sh — a new user's first start of the real Ulmeta.exe under Wine in Xvfb, driven
# from another process (ulmeta_ui_driver.exe), inside a network namespace with fake servers: with
# no data the "Options" sheet opens; a proxy port and an offline address that cannot be stored are
# refused with their messages and the sheet stays; the custom-URL test reads a page with three
# addresses (the sheet answering while it waits for the page) and the chosen position is stored;
# the IPv6 choice refuses a page that is no web address and stores "this machine" with the page;
# OK opens "New Account", where a blank password and a password with "<" are refused; the account
# typed in is in Ulmeta.dat at once, while the program still runs; a double click edits it and the
# pop-up's "Delete Account" removes it after its question. Needs $ULMETA_BUILD_WIN (Windows build
# dir holding Ulmeta.exe and ulmeta_ui_driver.exe), root, wine, Xvfb and ImageMagick's import.
# Screenshots of the account dialog and of every page go to $ULMETA_E2E_SHOTS when set.
set -u
E2E_NS_PREFIX=${E2E_NS_PREFIX:-ulm-setup}
. "$(dirname "$0")/lib/fakenet.bash"
EXE="${ULMETA_BUILD_WIN:-}/Ulmeta.exe"
DRIVER="${ULMETA_BUILD_WIN:-}/ulmeta_ui_driver.exe"
[ -n "${ULMETA_BUILD_WIN:-}" ] && [ -f "$EXE" ] && [ -f "$DRIVER" ] ||
  e2e_skip "set ULMETA_BUILD_WIN to a Windows build dir holding Ulmeta.exe and ulmeta_ui_driver.exe"
for tool in wine wineserver Xvfb import; do
  command -v "$tool" >/dev/null || e2e_skip "$tool is missing"
done
e2e_start_fakenet

APP="$E2E_TMP/app"
OUT="$E2E_TMP/out"
PAGE="$E2E_TMP/page"
SHOTS="${ULMETA_E2E_SHOTS:-$E2E_TMP/shots}"
mkdir -p "$APP" "$OUT" "$PAGE" "$SHOTS"
cp "$EXE" "$APP/"
# The user's custom detection page: three addresses, the wanted one second.
echo '<html><body>Router 192.168.1.1<br>Your address: 203.0.113.99<br>DNS 198.51.100.53</body></html>' \
  >"$PAGE/myip.html"

cat >"$E2E_TMP/inside.sh" <<'INSIDE'
# Runs inside the namespace with a private Wine prefix and display (tools/with-wine.sh). Stops at
# the first failed step with its reason in $OUT/fail; with-wine.sh then ends every Wine process.
set -u
cd "$APP"
die() { echo "$*" >"$OUT/fail"; exit 1; }
drv() { timeout -k 5 60 wine "$DRIVER" "$@" 2>>"$OUT/driver.err"; }
why() { tail -n 2 "$OUT/driver.err"; }
shot() { sleep 0.5; import -window root "$SHOTS/$1.png" 2>/dev/null; }
wait_for() {
  local seconds=$1; shift
  local deadline=$(( $(date +%s) + seconds ))
  until eval "$@"; do [ "$(date +%s)" -ge "$deadline" ] && return 1; sleep 0.1; done
}
# A message box with that caption shows text; its OK closes it.
expect_box() {
  local caption=$1 text=$2
  drv dlg-text "$caption" 20000 >"$OUT/box.txt" || die "no '$caption' box for '$text': $(why)"
  tr -d '\r' <"$OUT/box.txt" | grep -qxF "$text" || die "'$caption' box reads '$(cat "$OUT/box.txt")', not '$text'"
  drv dlg-click "$caption" 1 || die "cannot close the '$caption' box: $(why)"
  drv dlg-gone "$caption" 10000 || die "the '$caption' box stays: $(why)"
}
OPTIONS=Options IDOK=1 EXIT=1010
GEN_INTERVAL=2101 DET_CUSTOM=2205 DET_URL=2207 DET_SELECTIP=2208 DET_TEST=2209
DET_V6OFF=2210 DET_V6LOCAL=2211 DET_V6PAGE=2212 DET_V6URL=2213
PRX_USE=2301 PRX_PORT=2303 OFF_IP=2401
ACC_SERVICE=2001 ACC_USER=2002 ACC_PASSWORD=2003 ACC_HOST=2004 ACC_SUFFIX=2005

KEY='HKCU\Software\Orvex\Ulmeta\Settings'
timeout -k 5 60 wine reg delete "$KEY" /f >/dev/null 2>&1
# The custom page answers after a pause, so the test can see the sheet answer while it waits;
# "replied" appears once the page has been sent.
python3 - "$PAGE" >"$OUT/page.log" 2>&1 <<'PY' &
import http.server, os, sys, time
folder = sys.argv[1]
class Page(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        open(os.path.join(folder, "asked"), "w").close()
        time.sleep(6)
        body = open(os.path.join(folder, "myip.html"), "rb").read()
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.end_headers()
        self.wfile.write(body)
        open(os.path.join(folder, "replied"), "w").close()
    def log_message(self, *args):
        pass
http.server.HTTPServer(("127.0.0.1", 8088), Page).serve_forever()
PY
PAGE_SERVER=$!
trap 'kill "$PAGE_SERVER" 2>/dev/null' EXIT

# 1. A first start with no data: the main window and, a second later, "Options" on "General".
wine Ulmeta.exe >"$OUT/ulmeta.out" 2>&1 &
drv find 120000 || die "no main window: $(why) $(tail -n 5 "$OUT/ulmeta.out")"
drv dlg-wait $OPTIONS 30000 || die "no Options sheet on the first start: $(why)"
[ "$(drv dlg-get $OPTIONS $GEN_INTERVAL | tr -d '\r')" = 10 ] || die "General page: interval not 10"
# The General page's check boxes carry their tips.
[ "$(drv dlg-tips $OPTIONS | tr -d '\r')" = 5 ] || die "General page tips: $(drv dlg-tips $OPTIONS)"
shot page-1-general
for page in 1 2 3 4 5; do
  drv dlg-tab $OPTIONS $page || die "tab $page: $(why)"
  sleep 0.5
  shot "page-$((page + 1))"
done

# 2. "Proxy": a port above 32767 is refused with the program's name as caption; the sheet stays.
drv dlg-tab $OPTIONS 2 || die "tab Proxy: $(why)"
drv dlg-click $OPTIONS $PRX_USE || die "Use proxy: $(why)"
[ "$(drv dlg-enabled $OPTIONS $PRX_PORT | tr -d '\r')" = 1 ] || die "Use proxy did not enable the port"
drv dlg-set $OPTIONS $PRX_PORT 70000 || die "set port: $(why)"
drv dlg-click $OPTIONS $IDOK || die "OK: $(why)"
drv dlg-wait Ulmeta 20000 || die "no port message: $(why)"
shot box-port
expect_box Ulmeta "Please enter an integer between 0 and 32767."
drv dlg-wait $OPTIONS 5000 || die "the sheet closed after a refused port"
[ "$(drv dlg-focus $OPTIONS | tr -d '\r')" = $PRX_PORT ] || die "the focus is not on the port"
drv dlg-set $OPTIONS $PRX_PORT 8080 || die "set port: $(why)"

# 3. "Offline IP": an address that is not a dotted quad is refused; the sheet stays.
drv dlg-tab $OPTIONS 3 || die "tab Offline IP: $(why)"
drv dlg-set $OPTIONS $OFF_IP "192.0.2" || die "set offline address: $(why)"
drv dlg-click $OPTIONS $IDOK || die "OK: $(why)"
expect_box "Orvex's Ulmeta" "Please enter the offline IP address as four numbers from 0 to 255 separated by dots, for example 203.0.113.7."
drv dlg-wait $OPTIONS 5000 || die "the sheet closed after a refused address"
[ "$(drv dlg-focus $OPTIONS | tr -d '\r')" = $OFF_IP ] || die "the focus is not on the offline address"
drv dlg-set $OPTIONS $OFF_IP "192.0.2.55" || die "set offline address: $(why)"

# 4. "IP Detection": a new custom URL cannot be left untested; the test finds three addresses.
drv dlg-tab $OPTIONS 1 || die "tab IP Detection: $(why)"
drv dlg-click $OPTIONS $DET_CUSTOM || die "choose the custom URL: $(why)"
drv dlg-set $OPTIONS $DET_URL "http://127.0.0.1:8088/myip.html" || die "set URL: $(why)"
drv dlg-click $OPTIONS $IDOK || die "OK: $(why)"
expect_box "Orvex's Ulmeta" "You've changed your custom IP detection URL. You must successfully test it before continuing."
drv dlg-click $OPTIONS $DET_TEST || die "Test: $(why)"
# While the page is on its way the sheet still answers (it keeps dispatching its messages).
wait_for 20 '[ -e "$PAGE/asked" ]' || die "the test never asked for the page"
[ "$(drv dlg-get $OPTIONS $DET_URL | tr -d '\r')" = "http://127.0.0.1:8088/myip.html" ] ||
  die "the sheet did not answer while the test waited: $(why)"
[ -e "$PAGE/replied" ] && die "the page came before the sheet was asked; the check proves nothing"
shot page-2-testing
drv dlg-wait "Orvex's Ulmeta" 30000 || die "no result of the test: $(why)"
shot box-multiple
expect_box "Orvex's Ulmeta" "Multiple IP addresses were found on the page you have specified. Please select your current IP address from drop-down list to indicate the correct IP address to Ulmeta."
drv dlg-items $OPTIONS $DET_SELECTIP | tr -d '\r' >"$OUT/found.txt" || die "list: $(why)"
[ "$(cat "$OUT/found.txt" | tr '\n' ' ')" = "*192.168.1.1 203.0.113.99 198.51.100.53 " ] ||
  die "found addresses: $(cat "$OUT/found.txt")"
drv dlg-select $OPTIONS $DET_SELECTIP 1 || die "select: $(why)"
[ "$(drv dlg-enabled $OPTIONS $DET_TEST | tr -d '\r')" = 0 ] || die "Test still enabled after a successful test"
shot page-2-tested
# The IPv6 group: off on a first start, its page edit usable only with "From this page:"; a
# page that is no web address is refused.
[ "$(drv dlg-enabled $OPTIONS $DET_V6URL | tr -d '\r')" = 0 ] || die "the IPv6 page edit is enabled while IPv6 is off"
drv dlg-click $OPTIONS $DET_V6PAGE || die "IPv6 from a page: $(why)"
[ "$(drv dlg-enabled $OPTIONS $DET_V6URL | tr -d '\r')" = 1 ] || die "the IPv6 page edit stays disabled"
drv dlg-set $OPTIONS $DET_V6URL "ip6.example/" || die "set the IPv6 page: $(why)"
drv dlg-click $OPTIONS $IDOK || die "OK: $(why)"
expect_box "Orvex's Ulmeta" "Please enter the address of a page that shows your IPv6 address, beginning with http:// or https://."
drv dlg-set $OPTIONS $DET_V6URL "http://[2001:db8::5]/ip" || die "set the IPv6 page: $(why)"
shot page-2-ipv6
drv dlg-click $OPTIONS $DET_V6LOCAL || die "IPv6 of this machine: $(why)"
[ "$(drv dlg-enabled $OPTIONS $DET_V6URL | tr -d '\r')" = 0 ] || die "the IPv6 page edit stays enabled"

# 5. OK: the sheet closes and "New Account" follows (no accounts yet).
drv dlg-click $OPTIONS $IDOK || die "OK: $(why)"
drv dlg-gone $OPTIONS 20000 || die "the sheet stays after OK: $(why)"
timeout -k 5 60 wine reg query "$KEY" >"$OUT/registry.txt" 2>&1
drv dlg-wait "New Account" 30000 || die "no New Account dialog: $(why)"
shot account-1-new
drv dlg-select "New Account" $ACC_SERVICE 2 || die "choose a provider: $(why)"
drv dlg-set "New Account" $ACC_USER "alice" || die "user: $(why)"
drv dlg-set "New Account" $ACC_HOST "home" || die "host: $(why)"
drv dlg-select "New Account" $ACC_SUFFIX 1 || die "suffix: $(why)"
drv dlg-items "New Account" $ACC_SUFFIX | tr -d '\r' >"$OUT/suffixes.txt"
drv dlg-click "New Account" $IDOK || die "OK: $(why)"
expect_box "Orvex's Ulmeta" "Password cannot be blank."
[ "$(drv dlg-focus "New Account" | tr -d '\r')" = $ACC_PASSWORD ] || die "the focus is not on the password"
drv dlg-set "New Account" $ACC_PASSWORD "a<b" || die "password: $(why)"
drv dlg-click "New Account" $IDOK || die "OK: $(why)"
expect_box "Orvex's Ulmeta" 'A password cannot contain the character "<": the accounts file cannot store it.'
drv dlg-set "New Account" $ACC_PASSWORD "s3cret" || die "password: $(why)"
shot account-2-filled
drv dlg-click "New Account" $IDOK || die "OK: $(why)"
drv dlg-gone "New Account" 20000 || die "the dialog stays after OK: $(why)"

# 6. Saved at once: the file holds the account while the program still runs.
wait_for 20 'python3 "$HELPER" dump-accounts Ulmeta.dat 2>/dev/null | grep -c "\"Host\": \"home\"" >/dev/null' ||
  die "Ulmeta.dat lacks the account"
cp Ulmeta.dat "$OUT/saved.dat"
drv rows | tr -d '\r' >"$OUT/rows.txt" || die "rows: $(why)"
sleep 0.5
import -window root "$SHOTS/main-after.png" 2>/dev/null

# 7. A double click on the row opens "Edit Account" on it; a change is saved at once.
drv list-click 0 d || die "double click: $(why)"
drv dlg-wait "Edit Account" 20000 || die "no Edit Account dialog: $(why)"
[ "$(drv dlg-get "Edit Account" $ACC_USER | tr -d '\r')" = alice ] || die "Edit Account does not show the account"
drv dlg-items "Edit Account" $ACC_SUFFIX | tr -d '\r' | grep -q '^\*' || die "no suffix chosen in Edit Account"
shot account-3-edit
drv dlg-set "Edit Account" $ACC_HOST "office" || die "host: $(why)"
drv dlg-click "Edit Account" $IDOK || die "OK: $(why)"
drv dlg-gone "Edit Account" 20000 || die "Edit Account stays: $(why)"
wait_for 20 'python3 "$HELPER" dump-accounts Ulmeta.dat 2>/dev/null | grep -c "\"Host\": \"office\"" >/dev/null' ||
  die "Ulmeta.dat lacks the edited host name"

# 8. The pop-up's "Delete Account" asks first; No keeps the account, Yes removes it at once.
for answer in 7 6; do  # IDNO, then IDYES
  drv list-click 0 r || die "right click: $(why)"
  drv menu-wait || die "no pop-up: $(why)"
  # The pop-up opens only once the handler of the last answer has returned: No's save, had it
  # made one, is in the file by now.
  [ $answer = 6 ] && cp Ulmeta.dat "$OUT/after-no.dat"
  drv menu-choose 3 || die "pop-up: $(why)"
  drv dlg-text "Orvex's Ulmeta" 20000 | tr -d '\r' >"$OUT/question.txt" || die "no question: $(why)"
  grep -qxF "Are you sure you want to remove this account?" "$OUT/question.txt" || die "question: $(cat "$OUT/question.txt")"
  [ $answer = 7 ] && shot question-delete
  drv dlg-click "Orvex's Ulmeta" $answer || die "answer: $(why)"
  drv dlg-gone "Orvex's Ulmeta" 10000 || die "the question stays: $(why)"
done
wait_for 20 '[ "$(python3 "$HELPER" dump-accounts Ulmeta.dat | grep -c "\"Host\"")" = 0 ]' ||
  die "Ulmeta.dat still holds the account after Yes"
cp Ulmeta.dat "$OUT/after-yes.dat"
drv click $EXIT || die "Exit: $(why)"
drv wait-gone 20000 || die "Exit: $(why)"
exit 0
INSIDE

export APP OUT PAGE SHOTS DRIVER HELPER="$E2E_HELPER"
export ULMETA_WINE_DIR="${ULMETA_E2E_WINE_DIR:-$E2E_TMP/wine}"
e2e_in_ns timeout -k 10 600 "$E2E_SRC/tools/with-wine.sh" bash "$E2E_TMP/inside.sh" >"$E2E_TMP/inside.log" 2>&1
status=$?
[ ! -s "$OUT/fail" ] || e2e_fail "$(cat "$OUT/fail") (log: $(cat "$APP"/Ulmeta_*.log 2>/dev/null | tr -d '\r'))"
[ "$status" = 0 ] || e2e_fail "the Wine session failed ($status): $(cat "$E2E_TMP/inside.log")"
echo "options: refusals kept the sheet open"

# The sheet's values: the custom URL with the chosen position in the registry, the rest in the file.
REG=$(tr -d '\r' <"$OUT/registry.txt")
grep -qE 'CustomURL +REG_SZ +http://127\.0\.0\.1:8088/myip\.html$' <<<"$REG" || e2e_fail "CustomURL: $REG"
grep -qE 'CustomURLPosition +REG_SZ +1$' <<<"$REG" || e2e_fail "CustomURLPosition: $REG"
grep -qE 'DetectIPv6 +REG_SZ +1$' <<<"$REG" || e2e_fail "DetectIPv6: $REG"
grep -qF 'http://[2001:db8::5]/ip' <<<"$REG" || e2e_fail "IPv6URL: $REG"
"$E2E_PY" - "$OUT/saved.dat" <<'PY' || e2e_fail "the settings block is not what the sheet was given"
import struct, sys
data = open(sys.argv[1], "rb").read()
block = data[16:16 + 416]
method, = struct.unpack_from("<i", block, 0)
port, = struct.unpack_from("<i", block, 400)
offline, = struct.unpack_from("<I", block, 412)
first_run, = struct.unpack_from("<i", block, 24)
assert method == 4, method
assert port == 8080, port
assert struct.unpack_from("<i", block, 140)[0] == 1, "UseProxy"
assert offline == (192 << 24 | 2 << 8 | 55), hex(offline)
assert first_run == 0, first_run
PY
echo "custom URL test: position stored"

# The account as typed, saved right away.
"$E2E_PY" - "$OUT/saved.dat" <<'PY' || e2e_fail "the account in the file is not what was typed"
import struct, sys
data = open(sys.argv[1], "rb").read()
count, = struct.unpack_from("<I", data, 12)
assert count == 1, count
record = data[16 + 416:16 + 416 + 832]
text = lambda offset, size: record[offset:offset + size].split(b"\0")[0].decode("latin-1")
assert struct.unpack_from("<i", record, 0)[0] == 3, "provider"
assert text(4, 255) == "alice", text(4, 255)
assert "".join(chr((ord(c) + 60) % 256) for c in text(259, 50)) == "s3cret", "password"
assert text(309, 255) == "home", text(309, 255)
assert text(564, 256) == "Unknown", text(564, 256)
assert struct.unpack_from("<i", record, 820)[0] == 2, "status code"
assert struct.unpack_from("<i", record, 824)[0] == 1, "active"
assert struct.unpack_from("<i", record, 828)[0] == 1, "suffix"
PY
SUFFIX=$(sed -n 2p "$OUT/suffixes.txt" | sed 's/^\*//')
[ -n "$SUFFIX" ] || e2e_fail "no second suffix: $(cat "$OUT/suffixes.txt")"
[ "$(cut -f 1 "$OUT/rows.txt")" = "home$SUFFIX" ] || e2e_fail "list row: $(cat "$OUT/rows.txt") (suffix $SUFFIX)"
echo "new account: saved at once"
AFTER_NO=$("$E2E_PY" "$E2E_HELPER" dump-accounts "$OUT/after-no.dat")
grep -qF '"Host": "office"' <<<"$AFTER_NO" || e2e_fail "No removed the account: $AFTER_NO"
grep -qF '"StatusText": "Unknown"' <<<"$AFTER_NO" || e2e_fail "the edit did not reset the status: $AFTER_NO"
echo "edit and delete: ok (screenshots in $SHOTS)"
exit 0
