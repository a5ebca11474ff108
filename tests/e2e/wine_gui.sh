#!/usr/bin/env bash
# tests/e2e/wine_gui.sh — the real Ulmeta.exe under Wine in Xvfb, driven from another process as a
# user would (ulmeta_ui_driver.exe: buttons, the account list, the tray callback and its menu, the
# clipboard), inside a network namespace with fake servers: "Update Now" forcing every active
# account, "Copy IP Address" from the tray menu, "Hide" and the tray double click, cancelling a slow
# pass (the tray menu's "Exit" greyed meanwhile), the menus as shipped and as opened, the Help items
# and the logo handing their URLs to the shell, "View Today's Log" starting the editor on the day's
# file, the account pop-up with and without a selection, the double click on a row, "Exit" saving
# the outcomes, and a second start with a provided address where "Switch IP" takes a typed one.
# Needs $ULMETA_BUILD_WIN (Windows build dir holding Ulmeta.exe and ulmeta_ui_driver.exe), root,
# wine, Xvfb and ImageMagick's import. Screenshots go to
# $ULMETA_E2E_SHOTS when set; $ULMETA_E2E_DPI sets the screen's dpi (96 by default). Web addresses
# reach the URL recorder of tools/with-wine.sh; the editor is a copy of the driver standing in for
# notepad.exe in the test prefix, which records its argument.
set -u
E2E_NS_PREFIX=${E2E_NS_PREFIX:-ulmg-gui}
. "$(dirname "$0")/lib/wine.bash"
e2e_need_wine import
e2e_need_driver
e2e_start_wine

# Both active accounts are already confirmed and the address will not change: only a forced pass
# ("Update Now") sends them anything. The window shows at start.
"$E2E_PY" "$E2E_HELPER" write-accounts "$APP/Ulmeta.dat" --minimize-to-tray 0 \
  --offline-ip 10.9.8.7 --last-ip 203.0.113.7 \
  --account 3,alice,s3cret,home,0,1,0 \
  --account 11,bob@example.org,pw,box.example.org,0,1,0 \
  --account 1,carol,pw,carol,0,0 || e2e_fail "cannot write the accounts file"
# The last full update an hour ago: the 25-day rule forces nothing.
START=$(date +%s)
LAST_UPDATE=$(( START - 3600 ))

cat >"$E2E_TMP/inside.sh" <<'INSIDE'
# Runs inside the namespace with a private Wine prefix and display (tools/with-wine.sh). Stops at
# the first failed step with its reason in $OUT/fail; with-wine.sh then ends every Wine process.
set -u
cd "$APP"
. "$E2E_SRC/tests/e2e/lib/wine_inside.bash"
STAMP='[A-Z][a-z]{2} [0-9]{2}, [0-9]{4} [0-9]{2}:[0-9]{2} [AP]M: Success\. '
# Both active rows (the first two) read a time stamp and " Success. ".
rows_succeeded() {
  drv rows >"$OUT/rows.txt" || return 1
  [ "$(head -n 2 "$OUT/rows.txt" | cut -f 2 | grep -cxE "$STAMP")" = 2 ]
}
UPDATE=1007 HIDE=1009 EXIT=1010 PROVIDED=1004 SWITCHIP=1005 LOGO=1013
OPENED_URLS="$ULMETA_WINE_DIR/opened-urls.txt"
# The editor of "View Today's Log": notepad.exe of the prefix, replaced by the recording driver (kept
# and put back at the end) and preferred over Wine's own.
SYSTEM32="$WINEPREFIX/drive_c/windows/system32"
OPENED_FILES="$SYSTEM32/opened-files.txt"
[ -f "$SYSTEM32/notepad.exe.ulmeta-saved" ] || cp "$SYSTEM32/notepad.exe" "$SYSTEM32/notepad.exe.ulmeta-saved" ||
  die "cannot keep notepad.exe"
trap 'cp "$SYSTEM32/notepad.exe.ulmeta-saved" "$SYSTEM32/notepad.exe" && rm -f "$SYSTEM32/notepad.exe.ulmeta-saved"' EXIT
cp "$DRIVER" "$SYSTEM32/notepad.exe" || die "cannot put the recording editor in place"
timeout -k 5 60 wine reg add 'HKCU\Software\Wine\DllOverrides' /v notepad.exe /d native /f >/dev/null 2>&1 ||
  die "cannot prefer the recording editor"
rm -f "$OPENED_URLS" "$OPENED_FILES"
# Lines of the log that say the account window was asked for (the edit and add commands today).
account_asks() { cat Ulmeta_*.log | tr -d '\r' | grep -c "The account window is not available in this version."; }

# $ULMETA_E2E_DPI (for example 144) runs the window at that dpi; 96 by default.
timeout -k 5 60 wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "${ULMETA_E2E_DPI:-96}" /f \
  >/dev/null 2>&1 || die "cannot set the dpi"
timeout -k 5 60 wine reg delete "$KEY" /f >/dev/null 2>&1
for value in "PID REG_SZ 4242" "NotifyError REG_SZ 0" "LastUpdate REG_SZ $LAST_UPDATE"; do
  set -- $value
  timeout -k 5 60 wine reg add "$KEY" /v "$1" /t "$2" /d "$3" /f >/dev/null 2>&1 || die "reg add $1 failed"
done

# 1. Start: the window shows with the three accounts; no pass comes by itself for an hour.
wine Ulmeta.exe delay=3600 >"$OUT/ulmeta.out" 2>&1 &
ULMETA=$!
drv find 60000 || die "no main window: $(why)"
drv wait-visible 1 20000 || die "the window did not show at start"
drv wait-caption $UPDATE "Update Now" 10000 || die "start caption: $(why)"
drv rows >"$OUT/rows-start.txt" || die "cannot read the list"
[ "$(wc -l <"$OUT/rows-start.txt")" = 3 ] || die "start rows: $(cat "$OUT/rows-start.txt")"
cut -f 1 "$OUT/rows-start.txt" | grep -qx "box.example.org" || die "start rows: $(cat "$OUT/rows-start.txt")"
drv mouse 1 766 || die "mouse: $(why)"   # the pointer off the window: no stray tool tip in the pictures
shot 1-start
# The manifest brings common controls 6.
[ "$(drv controls-version)" = 6 ] || die "the window's controls are not those of common controls 6: $(why)"

# 1b. The menus as shipped, and the two menus of the bar opened as Alt+F and Alt+H open them.
for menu in 1100 1200 1300; do
  drv menu-resource Ulmeta.exe $menu >"$OUT/menu-$menu.txt" || die "menu resource $menu: $(why)"
done
drv menu-bar f || die "File menu: $(why)"
shot 1-file-menu
drv menu-close || die "File menu: $(why)"
drv menu-bar h || die "Help menu: $(why)"
shot 1-help-menu
# The Help menu opens on its first item, the maker's address; the providers follow "Check for
# &Upgrade" and a separator: the third provider is four steps down, the eleventh twelve.
drv menu-choose 0 || die "Help menu: $(why)"
wait_for 20 '[ "$(wc -l <"$OPENED_URLS" 2>/dev/null)" = 1 ]' || die "the maker's address did not reach the shell"
drv menu-bar h && drv menu-choose 4 || die "Help menu: $(why)"
wait_for 20 '[ "$(wc -l <"$OPENED_URLS")" = 2 ]' || die "the third provider's page did not reach the shell"
drv menu-bar h && drv menu-choose 12 || die "Help menu: $(why)"
wait_for 20 '[ "$(wc -l <"$OPENED_URLS")" = 3 ]' || die "the eleventh provider's page did not reach the shell"
# The logo is a link to the maker's home page; a double click opens it once (the list of
# addresses is copied after the exit, so a second opening would show there).
drv post-click $LOGO d || die "logo: $(why)"
wait_for 20 '[ "$(wc -l <"$OPENED_URLS")" -ge 4 ]' || die "the logo's address did not reach the shell"
# "&View Today's Log", the seventh item of "&File", starts the editor on the day's file.
drv menu-bar f && drv menu-choose 6 || die "File menu: $(why)"
wait_for 20 '[ -s "$OPENED_FILES" ]' || die "the editor was not started"
cp "$OPENED_FILES" "$OUT/opened-files.txt"
ls Ulmeta_*.log | tail -n 1 >"$OUT/todays-log.txt"
[ -z "$(drv dialogs)" ] || die "a message box came up: $(drv dialogs)"

# 2. "Update Now": both confirmed accounts are sent again and their rows are stamped.
: >"$REQUESTS"
drv click $UPDATE || die "click Update Now: $(why)"
wait_for 30 rows_succeeded || die "rows after Update Now: $(cat "$OUT/rows.txt")"
drv wait-caption $UPDATE "Update Now" 30000 || die "after the pass: $(why)"
cp "$OUT/rows.txt" "$OUT/rows-update.txt"
cp "$REQUESTS" "$OUT/update.requests"
cat Ulmeta_*.log >"$OUT/update.log"   # one file a day, in date order
shot 2-updated

# 3. Tray menu: "Copy IP Address" puts the dotted LastIP on the clipboard; a second menu is dismissed.
drv clipboard-clear || die "clipboard-clear: $(why)"
drv tray WM_RBUTTONUP || die "tray post failed"
drv menu-wait || die "no tray menu: $(why)"
shot 3-tray-menu
# "Details", "Copy IP Address": two steps down.
drv menu-choose 2 || die "tray menu: $(why)"
drv clipboard 10000 >"$OUT/clipboard.txt" || die "clipboard: $(why)"
drv tray WM_RBUTTONUP || die "tray post failed"
drv menu-cancel >/dev/null || die "tray menu not dismissed: $(why)"
shot 3-after-menu
# The menu was dismissed without a command: the window is still there and idle.
drv wait-caption $UPDATE "Update Now" 5000 || die "after the dismissed menu: $(why)"

# 4. "Hide" hides the window; the tray double click shows it again.
drv click $HIDE || die "click Hide: $(why)"
drv wait-visible 0 10000 || die "Hide: $(why)"
shot 4-hidden
drv tray WM_LBUTTONDBLCLK || die "tray post failed"
drv wait-visible 1 10000 || die "double click: $(why)"
shot 4-shown

# 5. A slow pass cancelled: the first account's reply is held, the button reads "Cancel", pressing
#    it reads "Stopping"; the pass ends after that account without visiting the second. Meanwhile
#    the tray menu's "Exit" is greyed: choosing it does nothing (no "Please wait" box either).
: >"$REQUESTS"
echo "hostname=home.dyndns.org 15" >"$DELAYS"
drv click $UPDATE || die "click Update Now: $(why)"
drv wait-caption $UPDATE "Cancel" 10000 || die "during the pass: $(why)"
wait_for 20 'grep -q "hostname=home.dyndns.org" "$REQUESTS"' || die "the slow request never came: $(cat "$REQUESTS")"
shot 5-running
drv tray WM_RBUTTONUP || die "tray post failed"
drv menu-wait || die "no tray menu during the pass: $(why)"
shot 5-tray-menu-during-pass
# "Details", "Copy IP Address", the separator skipped, "Exit": three steps down.
drv menu-choose 3 || die "tray menu during the pass: $(why)"
# A choice is handled before anything posted after it: once the tray's next menu is open, a greyed
# Exit that ran would have shown its box, changed the pass or closed the window.
drv tray WM_RBUTTONUP || die "tray post failed"
drv menu-wait || die "no tray menu after the greyed Exit: $(why)"
drv menu-cancel || die "tray menu: $(why)"
[ -z "$(drv dialogs)" ] || { drv dismiss-dialogs; die "the greyed Exit still ran"; }
drv caption $UPDATE >"$OUT/tray-exit-caption.txt" || die "the window is gone after the tray's Exit"
[ "$(cat "$OUT/tray-exit-caption.txt")" = Cancel ] || die "the greyed Exit changed the pass: $(cat "$OUT/tray-exit-caption.txt")"
drv click $UPDATE || die "click Cancel: $(why)"
drv caption $UPDATE >"$OUT/after-cancel.txt" || die "caption after Cancel"
rm -f "$DELAYS"
shot 5-stopping
drv wait-caption $UPDATE "Update Now" 40000 || die "after the cancelled pass: $(why)"
rows_succeeded || die "rows after the cancelled pass: $(cat "$OUT/rows.txt")"
cp "$REQUESTS" "$OUT/cancel.requests"
shot 5-cancelled

# 6. The account pop-up. Without a selection "Edit Account" is greyed: choosing it does nothing. On
#    a row it is the default and works; so does a double click on a row.
ASKS=$(account_asks)
drv list-click -1 r || die "right click below the rows: $(why)"
drv menu-wait || die "no pop-up without a selection: $(why)"
drv selected >"$OUT/selected-none.txt"
shot 6-popup-no-selection
drv menu-choose 1 || die "pop-up: $(why)"
drv list-click 0 r || die "right click on a row: $(why)"
drv menu-wait || die "no pop-up on a row: $(why)"
# The click was posted after the greyed choice, so that choice has been handled by now.
[ "$(account_asks)" = "$ASKS" ] && [ -z "$(drv dialogs)" ] || { drv menu-cancel; die "the greyed Edit Account ran"; }
drv selected >"$OUT/selected-row.txt"
shot 6-popup-on-a-row
drv menu-choose 1 || die "pop-up: $(why)"
# The edit command says it is not available yet, or (once it is) opens its window.
edit_ran() { [ "$(account_asks)" -gt "$1" ] || [ -n "$(drv dialogs)" ]; }
wait_for 10 edit_ran "$ASKS" || die "Edit Account on a row did nothing"
drv dismiss-dialogs >/dev/null
ASKS=$(account_asks)
drv list-click 1 d || die "double click: $(why)"
wait_for 10 edit_ran "$ASKS" || die "the double click on a row did nothing"
drv dismiss-dialogs >/dev/null
drv selected >"$OUT/selected-double.txt"

# 7. "Exit": the program ends by itself with status 0.
drv click $EXIT || die "click Exit: $(why)"
drv wait-gone 20000 || die "Exit: $(why)"
wait_for 30 '! kill -0 "$ULMETA" 2>/dev/null' || die "the program did not end after Exit"
wait "$ULMETA"; echo $? >"$OUT/exit.rc"
timeout -k 5 60 wine reg query "$KEY" /v LastUpdate >"$OUT/lastupdate.txt" 2>&1
cp Ulmeta.dat "$OUT/final.dat"
cat Ulmeta_*.log >"$OUT/final.log"
cp "$OPENED_URLS" "$OUT/opened-urls.txt"

# 8. A second start with a provided address: "Switch IP" is off until the field is edited; it takes
#    the typed address (blanks trimmed), turns itself off, and "Exit" saves it.
#    Twelve accounts, more than the list shows: the start's rebuild leaves it at its first row.
MANY=""
for n in $(seq 1 12); do MANY="$MANY --account 3,user$n,pw,host$n,0,0"; done
"$E2E_PY" "$E2E_HELPER" write-accounts Ulmeta.dat --minimize-to-tray 0 --method 3 --provided-ip 10.1.1.1 \
  --last-ip 10.1.1.1 $MANY || die "cannot write the second accounts file"
wine Ulmeta.exe delay=3600 >"$OUT/ulmeta2.out" 2>&1 &
ULMETA=$!
drv find 60000 || die "no main window at the second start: $(why)"
drv wait-visible 1 20000 || die "the window did not show at the second start"
drv mouse 1 766 >/dev/null
[ "$(drv rows | wc -l)" = 12 ] || die "the second start does not show twelve rows"
[ "$(drv top-row)" = 0 ] || die "the list was scrolled by the start's rebuild: first row shown $(drv top-row)"
[ "$(drv enabled $SWITCHIP)" = 0 ] || die "Switch IP is enabled before any edit"
drv type $PROVIDED "  198.51.100.23 " || die "typing: $(why)"
[ "$(drv enabled $SWITCHIP)" = 1 ] || die "Switch IP stayed disabled after the edit"
shot 8-provided-address-edited
drv click $SWITCHIP || die "click Switch IP: $(why)"
[ "$(drv enabled $SWITCHIP)" = 0 ] || die "Switch IP is still enabled after taking the address"
drv click $EXIT || die "click Exit: $(why)"
drv wait-gone 20000 || die "Exit: $(why)"
wait_for 30 '! kill -0 "$ULMETA" 2>/dev/null' || die "the program did not end after the second Exit"
cp Ulmeta.dat "$OUT/switched.dat"
exit 0
INSIDE

export E2E_SRC APP OUT SHOTS DRIVER LAST_UPDATE E2E_PY E2E_HELPER ULMETA_E2E_DPI="${ULMETA_E2E_DPI:-96}" REQUESTS="$E2E_TMP/requests.jsonl" DELAYS="$E2E_TMP/server.delays"
e2e_run_wine_session

# 2. The wire and the log of the manual pass.
cp "$OUT/update.requests" "$E2E_TMP/requests.jsonl"
e2e_check_requests '"path": "/ip/yourip.asp\?Ver=1.2.2.1&PID=4242"' \
  '"host": "members.dyndns.org", "path": "/nic/update\?hostname=home.dyndns.org&myip=203.0.113.7&wildcard=NOCHG", "auth": "Basic YWxpY2U6czNjcmV0"' \
  '"host": "dynupdate.no-ip.com", "path": "/update.php\?username=bob@example.org&pass=pw&host=box.example.org&ip=203.0.113.7"'
grep -q "carol" "$E2E_TMP/requests.jsonl" && e2e_fail "the inactive account was sent: $(cat "$E2E_TMP/requests.jsonl")"
LOG=$(tr -d '\r' <"$OUT/update.log")
for line in ":	Manual update requested." ":	3 out of 3 accounts are up to date."; do
  grep -qF "$line" <<<"$LOG" || e2e_fail "log after Update Now lacks '$line': $LOG"
done
grep -qF "Forcing 25 days update" <<<"$LOG" && e2e_fail "the pass was forced by age, not by the button: $LOG"
echo "update now: ok"

# 3. The clipboard holds LastIP.
[ "$(cat "$OUT/clipboard.txt")" = 203.0.113.7 ] || e2e_fail "clipboard: '$(cat "$OUT/clipboard.txt")'"
echo "tray menu: ok"
echo "hide and show: ok"

# 5. Cancel: "Stopping" while the held request ran, the second account never visited.
[ "$(cat "$OUT/after-cancel.txt")" = Stopping ] || e2e_fail "caption after Cancel: '$(cat "$OUT/after-cancel.txt")'"
grep -q "box.example.org" "$OUT/cancel.requests" && e2e_fail "the cancelled pass went on: $(cat "$OUT/cancel.requests")"
LOG=$(tr -d '\r' <"$OUT/final.log")
grep -qF ":	Canceling update." <<<"$LOG" || e2e_fail "no 'Canceling update.' in the log: $LOG"
[ "$(grep -cF ":	Manual update requested." <<<"$LOG")" = 2 ] || e2e_fail "two manual passes expected: $LOG"
echo "cancel: ok"

# 1b. The menus as shipped: items, order and separators.
expect_menu() {
  diff -u <(printf '%s\n' "${@:2}") "$OUT/menu-$1.txt" >"$E2E_TMP/menu.diff" ||
    e2e_fail "menu $1 differs from what is expected: $(cat "$E2E_TMP/menu.diff")"
}
expect_menu 1100 "popup TrayMenu" "  item 1101 Details" "  item 1102 Copy IP Address" "  separator" "  item 1103 Exit"
expect_menu 1200 "popup &File" "  item 1201 &Add Account" "  item 1202 &Edit Account" "  item 1203 &Delete Account" \
  "  item 1204 Last &Response" "  separator" "  item 1205 &Options" "  item 1206 Set &Offline" "  separator" \
  "  item 1207 &View Today's Log" "  item 1208 Ex&port Accounts" "  separator" "  item 1209 E&xit" \
  "popup &Help" "  item 1210 Home page" "  item 1211 Check for &Upgrade" "  separator"
expect_menu 1300 "popup AccountMenu" "  item 1301 Edit Account" "  item 1302 Add New Account" \
  "  item 1303 Delete Account" "  item 1304 Last Service Response"
echo "menus: ok"

# 1b. The addresses handed to the shell, in order: the maker's (Help), the third and the eleventh
#     provider's home pages (Help), the maker's again (logo, double-clicked: once). Wine adds a
#     "/" to a bare host.
HOME_URL=$(grep -oE 'kHomePageUrl = "[^"]+"' "$E2E_SRC/engine/ServerNames.cpp" | cut -d'"' -f2)
provider_home() { grep -oE "\{$1, \"[^\"]+\", \"[^\"]+\"" "$E2E_SRC/engine/ServiceTable.cpp" | cut -d'"' -f4; }
EXPECTED_URLS=$(printf '%s/\n' "$HOME_URL" "$(provider_home 3)" "$(provider_home 11)" "$HOME_URL")
[ -n "$HOME_URL" ] && [ -n "$(provider_home 3)" ] || e2e_fail "cannot read the expected addresses from the sources"
[ "$(sed 's#/*$#/#' "$OUT/opened-urls.txt")" = "$EXPECTED_URLS" ] ||
  e2e_fail "addresses handed to the shell: $(cat "$OUT/opened-urls.txt"), expected: $EXPECTED_URLS"
echo "help items and logo: ok"

# 1b. The editor got the day's log file by its full name, as its one argument.
TODAY_LOG=$(cat "$OUT/todays-log.txt")
OPENED=$(tr -d '\r' <"$OUT/opened-files.txt")
[ "$(wc -l <<<"$OPENED")" = 1 ] && [[ "$OPENED" == *\\"$TODAY_LOG" ]] && [[ "$OPENED" == [A-Z]:\\* ]] ||
  e2e_fail "the editor was given '$OPENED', not the full name of $TODAY_LOG"
echo "view today's log: ok"

# 5. The tray menu's "Exit" during the pass: greyed (checked inside; the pass went on).
echo "tray exit greyed during a pass: ok"

# 6. The pop-up: a right click below the rows leaves nothing selected; one on the first row selects it.
[ "$(cat "$OUT/selected-none.txt")" = -1 ] || e2e_fail "selection after a right click below the rows: $(cat "$OUT/selected-none.txt")"
[ "$(cat "$OUT/selected-row.txt")" = 0 ] || e2e_fail "selection after a right click on the first row: $(cat "$OUT/selected-row.txt")"
[ "$(cat "$OUT/selected-double.txt")" = 1 ] || e2e_fail "selection after a double click on the second row: $(cat "$OUT/selected-double.txt")"
echo "account pop-up and double click: ok"

# 7. Exit: status 0, the log ends with the shutdown, the outcomes and LastUpdate are saved.
[ "$(cat "$OUT/exit.rc")" = 0 ] || e2e_fail "Ulmeta.exe exited $(cat "$OUT/exit.rc")"
grep -v '^$' <<<"$LOG" | tail -n 1 | grep -qF ":	Shutting down." || e2e_fail "the log does not end with the shutdown: $LOG"
e2e_check_accounts "$OUT/final.dat" " Success. "
STORED=$(grep -oE 'LastUpdate +REG_SZ +[0-9]+' "$OUT/lastupdate.txt" | grep -oE '[0-9]+$')
[ -n "$STORED" ] && [ "$STORED" -ge "$START" ] || e2e_fail "LastUpdate not renewed: $(cat "$OUT/lastupdate.txt")"
echo "exit: ok"

# 8. Switch IP: the typed address, trimmed, is the saved ProvidedIP.
"$E2E_PY" "$E2E_HELPER" dump-accounts "$OUT/switched.dat" >"$E2E_TMP/switched.json" || e2e_fail "cannot read the second accounts file"
grep -q '"ProvidedIP": "198.51.100.23"' "$E2E_TMP/switched.json" || e2e_fail "ProvidedIP not switched: $(cat "$E2E_TMP/switched.json")"
echo "switch ip: ok (screenshots in $SHOTS)"
exit 0
