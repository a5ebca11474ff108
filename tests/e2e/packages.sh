#!/usr/bin/env bash
# tests/e2e/packages.sh — the packages of tools/package.sh, installed as users install them.
# .deb: its fields and contents, dpkg -i on this machine, the installed /usr/bin/ulmeta sets up an
# account, lists it and prints its usage, the user unit passes systemd-analyze verify and can be
# enabled (in a scratch root), the man page reads without a warning, dpkg -r removes every file. Windows installer, in a fresh Wine prefix inside a
# network namespace with fake servers: an older package (same script, lower version) installed
# silently (program, Start-menu shortcut, uninstall entry with version, publisher and icon, Run
# value, RunAtLogon); the installed program keeps its data beside itself and shows the General
# page's "Start Ulmeta when I log on to Windows" ticked; unticking it removes the Run value and
# ticking it writes it back; a copy started from another folder points the Run value at itself
# and the installed one points it back; the newer package upgrades in place (one entry, the new
# version, data and Run value kept); the silent uninstall removes program, shortcut, entry and Run
# value and keeps Ulmeta.dat, the logs and the settings key; RUNATLOGON=0 installs without the
# Run value. Needs root, $ULMETA_BUILD and $ULMETA_BUILD_WIN (used as they are, brought up to date
# for the two programs), dpkg, wixl, wine, Xvfb. Screenshots go to $ULMETA_E2E_SHOTS when set.
set -u
E2E_NS_PREFIX=${E2E_NS_PREFIX:-ulm-pkg}
. "$(dirname "$0")/lib/fakenet.bash"
[ -n "${ULMETA_BUILD:-}" ] || e2e_skip "set ULMETA_BUILD to the native build dir"
[ -n "${ULMETA_BUILD_WIN:-}" ] || e2e_skip "set ULMETA_BUILD_WIN to the Windows build dir"
DRIVER="$ULMETA_BUILD_WIN/ulmeta_ui_driver.exe"
[ -f "$DRIVER" ] || e2e_skip "no ulmeta_ui_driver.exe in $ULMETA_BUILD_WIN"
for tool in dpkg dpkg-deb wixl wine wineserver Xvfb import; do
  command -v "$tool" >/dev/null || e2e_skip "$tool is missing"
done
[ "$(id -u)" = 0 ] || e2e_skip "needs root (dpkg -i, a network namespace)"
if dpkg-query -W -f='${Status}' ulmeta 2>/dev/null | grep -q "ok installed"; then
  e2e_skip "a package named ulmeta is installed on this machine; the test would replace it"
fi
e2e_start_fakenet

# The version is written once, in CMakeLists.txt; the packages must carry exactly that one.
VERSION=$(sed -nE 's/^project\(Ulmeta VERSION ([0-9.]+).*/\1/p' "$E2E_SRC/CMakeLists.txt")
[ -n "$VERSION" ] || e2e_fail "no version in CMakeLists.txt"
OLD_VERSION=0.9.1
DIST="$E2E_TMP/dist"
ULMETA_PACKAGE_NO_DEPS=1 "$E2E_SRC/tools/package.sh" --out "$DIST" >"$E2E_TMP/package.out" 2>"$E2E_TMP/package.log" ||
  e2e_fail "tools/package.sh failed: $(tail -n 30 "$E2E_TMP/package.log")"
ULMETA_PACKAGE_NO_DEPS=1 "$E2E_SRC/tools/package.sh" --out "$DIST/old" --version "$OLD_VERSION" msi \
  >"$E2E_TMP/package-old.log" 2>&1 || e2e_fail "tools/package.sh --version failed: $(tail -n 30 "$E2E_TMP/package-old.log")"
DEB="$DIST/ulmeta_${VERSION}_amd64.deb"
MSI="$DIST/Ulmeta-$VERSION.msi"
OLD_MSI="$DIST/old/Ulmeta-$OLD_VERSION.msi"
for file in "$DEB" "$MSI" "$OLD_MSI"; do [ -s "$file" ] || e2e_fail "missing $file: $(ls -R "$DIST")"; done
[ "$(cat "$E2E_TMP/package.out")" = "$MSI"$'\n'"$DEB" ] || e2e_fail "package.sh did not name its packages: $(cat "$E2E_TMP/package.out")"
echo "packages: $(cd "$DIST" && ls ./*.msi ./*.deb old/*.msi | tr '\n' ' ')"

# ---- the .deb
[ "$(dpkg-deb -f "$DEB" Package)" = ulmeta ] || e2e_fail "deb Package: $(dpkg-deb -f "$DEB" Package)"
[ "$(dpkg-deb -f "$DEB" Version)" = "$VERSION" ] || e2e_fail "deb Version: $(dpkg-deb -f "$DEB" Version)"
[ "$(dpkg-deb -f "$DEB" Architecture)" = amd64 ] || e2e_fail "deb Architecture"
dpkg-deb -f "$DEB" Depends | grep -q 'libc6 (>= ' || e2e_fail "deb Depends: $(dpkg-deb -f "$DEB" Depends)"
dpkg-deb -c "$DEB" | awk '{ print $6 }' | grep -v '/$' | sort >"$E2E_TMP/deb-files.txt"
printf '%s\n' ./usr/bin/ulmeta ./usr/lib/systemd/user/ulmeta.service ./usr/share/doc/ulmeta/copyright \
  ./usr/share/man/man1/ulmeta.1.gz >"$E2E_TMP/deb-want.txt"
diff "$E2E_TMP/deb-want.txt" "$E2E_TMP/deb-files.txt" >/dev/null ||
  e2e_fail "deb contents: $(cat "$E2E_TMP/deb-files.txt")"
dpkg-deb -c "$DEB" | grep -E ' \./usr/bin/ulmeta$' | grep -q '^-rwxr-xr-x root/root' ||
  e2e_fail "ulmeta is not an executable owned by root: $(dpkg-deb -c "$DEB" | grep bin/ulmeta)"

dpkg -i "$DEB" >"$E2E_TMP/dpkg-i.log" 2>&1 || e2e_fail "dpkg -i: $(cat "$E2E_TMP/dpkg-i.log")"
# From here on the package is removed whatever happens.
trap 'dpkg -P ulmeta >/dev/null 2>&1; e2e_cleanup_fakenet' EXIT
[ -x /usr/bin/ulmeta ] || e2e_fail "no /usr/bin/ulmeta after dpkg -i"
# The installed program at work, in a home of its own: an account set up and listed.
USER_HOME="$E2E_TMP/home"
as_user() {
  env HOME="$USER_HOME" XDG_CONFIG_HOME="$USER_HOME/config" XDG_DATA_HOME="$USER_HOME/data" \
    XDG_RUNTIME_DIR="$USER_HOME/run" "$@"
}
mkdir -p "$USER_HOME/run" && chmod 700 "$USER_HOME/run"
as_user /usr/bin/ulmeta account add service=DynDNS.org user=alice password=s3cret host=home suffix=.dyndns.org \
  >"$E2E_TMP/add.out" 2>&1 || e2e_fail "ulmeta account add: $(cat "$E2E_TMP/add.out")"
as_user /usr/bin/ulmeta account list >"$E2E_TMP/list.out" 2>&1 || e2e_fail "ulmeta account list: $(cat "$E2E_TMP/list.out")"
grep -q "home.dyndns.org" "$E2E_TMP/list.out" || e2e_fail "account list: $(cat "$E2E_TMP/list.out")"
as_user /usr/bin/ulmeta --help >"$E2E_TMP/help.out" 2>&1 || e2e_fail "ulmeta --help: $(cat "$E2E_TMP/help.out")"
grep -q "^usage: ulmeta" "$E2E_TMP/help.out" || e2e_fail "ulmeta --help: $(cat "$E2E_TMP/help.out")"
[ -f "$USER_HOME/data/ulmeta/Ulmeta.dat" ] || e2e_fail "no Ulmeta.dat in $USER_HOME/data/ulmeta"
UNIT=/usr/lib/systemd/user/ulmeta.service
grep -qx 'ExecStart=/usr/bin/ulmeta' "$UNIT" || e2e_fail "unit ExecStart: $(cat "$UNIT")"
grep -qx 'Restart=on-failure' "$UNIT" || e2e_fail "unit Restart: $(cat "$UNIT")"
grep -qx 'KillSignal=SIGTERM' "$UNIT" || e2e_fail "unit KillSignal: $(cat "$UNIT")"
# The man page as the package holds it (an image that keeps no man pages drops it at install);
# systemd-analyze asks man for the unit's Documentation= page, so man is shown it there too.
DEBX="$E2E_TMP/debx"
dpkg-deb -x "$DEB" "$DEBX" || e2e_fail "dpkg-deb -x failed"
MANPAGE="$DEBX/usr/share/man/man1/ulmeta.1.gz"
export MANPATH="$DEBX/usr/share/man:"
if command -v systemd-analyze >/dev/null; then
  systemd-analyze verify "$UNIT" >"$E2E_TMP/verify.log" 2>&1 || e2e_fail "systemd-analyze verify: $(cat "$E2E_TMP/verify.log")"
  # Nothing to complain about, not merely no error.
  [ ! -s "$E2E_TMP/verify.log" ] || e2e_fail "systemd-analyze verify: $(cat "$E2E_TMP/verify.log")"
  echo "deb: the unit passes systemd-analyze verify"
fi
# "systemctl --user enable ulmeta" needs an [Install] section: enable it for every user of a
# scratch root holding the unit, which makes the link a user's enable makes.
if command -v systemctl >/dev/null; then
  ROOTDIR="$E2E_TMP/sysroot"
  mkdir -p "$ROOTDIR/usr/lib/systemd/user"
  cp "$UNIT" "$ROOTDIR/usr/lib/systemd/user/"
  systemctl --root="$ROOTDIR" --global enable ulmeta.service >"$E2E_TMP/enable.log" 2>&1 ||
    e2e_fail "systemctl --global enable: $(cat "$E2E_TMP/enable.log")"
  [ -L "$ROOTDIR/etc/systemd/user/default.target.wants/ulmeta.service" ] ||
    e2e_fail "enable made no default.target link: $(find "$ROOTDIR/etc" 2>/dev/null)"
fi
# The man page: the setup commands and the unit are in it, and man reads it without a warning.
zcat "$MANPAGE" | grep -q 'systemctl \\-\\-user enable \\-\\-now ulmeta' ||
  e2e_fail "the man page lacks the systemctl line"
if command -v man >/dev/null; then
  MANWIDTH=80 man --warnings -l "$MANPAGE" >"$E2E_TMP/man.txt" 2>"$E2E_TMP/man.err" ||
    e2e_fail "man: $(cat "$E2E_TMP/man.err")"
  [ ! -s "$E2E_TMP/man.err" ] || e2e_fail "man warns: $(cat "$E2E_TMP/man.err")"
  for section in NAME SYNOPSIS COMMANDS FILES "EXIT STATUS"; do
    grep -q "^$section" "$E2E_TMP/man.txt" || e2e_fail "the man page has no $section section"
  done
fi
dpkg -r ulmeta >"$E2E_TMP/dpkg-r.log" 2>&1 || e2e_fail "dpkg -r: $(cat "$E2E_TMP/dpkg-r.log")"
for file in /usr/bin/ulmeta "$UNIT" /usr/share/man/man1/ulmeta.1.gz; do
  [ ! -e "$file" ] || e2e_fail "$file is left after dpkg -r"
done
dpkg -P ulmeta >/dev/null 2>&1
unset MANPATH
trap e2e_cleanup_fakenet EXIT
echo "deb: installed, used, verified and removed"

# ---- the Windows installer, in a fresh prefix inside the namespace
OUT="$E2E_TMP/out"
SHOTS="${ULMETA_E2E_SHOTS:-$E2E_TMP/shots}"
mkdir -p "$OUT" "$SHOTS"
cat >"$E2E_TMP/inside.sh" <<'INSIDE'
# Runs inside the namespace with a fresh Wine prefix and display (tools/with-wine.sh). Stops at the
# first failed step with its reason in $OUT/fail.
set -u
die() { echo "$*" >"$OUT/fail"; exit 1; }
drv() { timeout -k 5 60 wine "$DRIVER" "$@" 2>>"$OUT/driver.err"; }
why() { tail -n 2 "$OUT/driver.err"; }
shot() { sleep 0.5; import -window root "$SHOTS/$1.png" 2>/dev/null; }
reg_value() {  # KEY NAME: the value's data, or nothing when absent
  timeout -k 5 60 wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' |
    sed -nE "s/^ +$2 +REG_[A-Z_]+ +(.*)$/\1/p"
}
# Waits up to 20 s until value NAME of KEY reads TEXT (empty: absent); the program writes it
# during its start-up, after its window exists.
wait_value() {
  local deadline=$(( $(date +%s) + 20 ))
  until [ "$(reg_value "$1" "$2")" = "$3" ]; do [ "$(date +%s)" -lt "$deadline" ] || return 1; sleep 0.2; done
}
MSI_RUNS=0
msi() {  # msiexec ARGS...: silent, synchronous; a verbose log of each run kept in $OUT
  MSI_RUNS=$((MSI_RUNS + 1))
  timeout -k 5 300 wine msiexec "$@" /qn /l*v "$(winepath -w "$OUT/msiexec-$MSI_RUNS.log")" >>"$OUT/msiexec.out" 2>&1
}
RUN='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
ENTRY='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Ulmeta'
SETTINGS='HKCU\Software\Orvex\Ulmeta\Settings'
OPTIONS=Options IDOK=1 EXIT=1010 OPTIONS_COMMAND=1205 GEN_RUNATLOGON=2106

LOCAL=$(winepath -u "$(wine cmd /c echo %LOCALAPPDATA% | tr -d '\r')")
ROAMING=$(winepath -u "$(wine cmd /c echo %APPDATA% | tr -d '\r')")
DIR="$LOCAL/Programs/Ulmeta"
WINDIR=$(winepath -w "$DIR" | tr -d '\r')
LNK="$ROAMING/Microsoft/Windows/Start Menu/Programs/Ulmeta.lnk"
[ -n "$LOCAL" ] && [ -d "$LOCAL" ] || die "no %LOCALAPPDATA% folder: $LOCAL"
[ ! -e "$DIR" ] || die "the prefix is not fresh: $DIR exists"

# 1. The older package, installed silently by a user without administrator rights.
msi /i "$(winepath -w "$OLD_MSI")" || die "msiexec /i (old) failed: $(tail -n 5 "$OUT/msiexec.out")"
[ -f "$DIR/Ulmeta.exe" ] || die "no Ulmeta.exe in $DIR: $(ls -R "$LOCAL/Programs" 2>&1)"
[ -f "$LNK" ] || die "no Start-menu shortcut: $(ls "$ROAMING/Microsoft/Windows/Start Menu/Programs" 2>&1)"
grep -qa "Ulmeta.exe" "$LNK" || die "the shortcut does not lead to Ulmeta.exe"
[ "$(reg_value "$ENTRY" DisplayName)" = Ulmeta ] || die "uninstall entry DisplayName: $(reg_value "$ENTRY" DisplayName)"
[ "$(reg_value "$ENTRY" DisplayVersion)" = "$OLD_VERSION" ] || die "old DisplayVersion: $(reg_value "$ENTRY" DisplayVersion)"
[ "$(reg_value "$ENTRY" Publisher)" = Orvex ] || die "Publisher: $(reg_value "$ENTRY" Publisher)"
[ "$(reg_value "$ENTRY" DisplayIcon)" = "$WINDIR\\Ulmeta.exe" ] || die "DisplayIcon: $(reg_value "$ENTRY" DisplayIcon)"
reg_value "$ENTRY" UninstallString | grep -qiE '^MsiExec.exe /X\{[0-9A-F-]{36}\}$' ||
  die "UninstallString: $(reg_value "$ENTRY" UninstallString)"
[ "$(reg_value "$RUN" Ulmeta)" = "\"$WINDIR\\Ulmeta.exe\"" ] || die "Run value after install: '$(reg_value "$RUN" Ulmeta)'"
OLD_UNINSTALL=$(reg_value "$ENTRY" UninstallString)
[ "$(reg_value "$SETTINGS" RunAtLogon)" = 1 ] || die "RunAtLogon after install: '$(reg_value "$SETTINGS" RunAtLogon)'"
echo "old package installed" >>"$OUT/progress"

# 2. The installed program: its data beside it (the folder is the user's own), the window shown.
python3 "$HELPER" write-accounts "$DIR/Ulmeta.dat" --minimize-to-tray 0 --account 3,alice,s3cret,home,0,1 ||
  die "cannot write the accounts file"
(cd "$DIR" && wine "$WINDIR\\Ulmeta.exe" delay=3600 >"$OUT/ulmeta.out" 2>&1 &)
drv find 120000 || die "no main window: $(why)"
drv wait-visible 1 20000 || die "the window did not show"
drv command $OPTIONS_COMMAND || die "Options: $(why)"
drv dlg-wait $OPTIONS 20000 || die "no Options sheet: $(why)"
drv mouse 1 766
[ "$(drv dlg-get $OPTIONS $GEN_RUNATLOGON | tr -d '\r')" = "Start Ulmeta when I log on to Windows" ] ||
  die "check box text: $(drv dlg-get $OPTIONS $GEN_RUNATLOGON)"
[ "$(drv dlg-checked $OPTIONS $GEN_RUNATLOGON | tr -d '\r')" = 1 ] || die "the box is not ticked after the install"
shot general-page-on
drv dlg-click $OPTIONS $GEN_RUNATLOGON || die "untick: $(why)"
[ "$(drv dlg-checked $OPTIONS $GEN_RUNATLOGON | tr -d '\r')" = 0 ] || die "the box stays ticked"
shot general-page-off
drv dlg-click $OPTIONS $IDOK || die "OK: $(why)"
drv dlg-gone $OPTIONS 20000 || die "the sheet stays: $(why)"
wait_value "$RUN" Ulmeta "" || die "unticked, the Run value stays"
[ "$(reg_value "$SETTINGS" RunAtLogon)" = 0 ] || die "RunAtLogon after unticking: $(reg_value "$SETTINGS" RunAtLogon)"
# Ticked again: the program writes the Run value itself.
drv command $OPTIONS_COMMAND && drv dlg-wait $OPTIONS 20000 || die "Options again: $(why)"
drv dlg-click $OPTIONS $GEN_RUNATLOGON && drv dlg-click $OPTIONS $IDOK || die "tick and OK: $(why)"
drv dlg-gone $OPTIONS 20000 || die "the sheet stays: $(why)"
wait_value "$RUN" Ulmeta "\"$WINDIR\\Ulmeta.exe\"" || die "ticked, the Run value is '$(reg_value "$RUN" Ulmeta)'"
drv click $EXIT || die "Exit: $(why)"
drv wait-gone 20000 || die "Exit: $(why)"
ls "$DIR"/Ulmeta_*.log >/dev/null 2>&1 || die "no log beside the installed program: $(ls "$DIR")"
tr -d '\r' <"$DIR"/Ulmeta_*.log | grep -q "Start at logon: off." || die "the log does not say the entry was removed"
echo "general page: Run value follows the box" >>"$OUT/progress"

# 3. A copy started from another folder points the Run value at itself; the installed program,
# started again, points it back.
MOVED="$(winepath -u 'C:\Moved')"
mkdir -p "$MOVED" && cp "$DIR/Ulmeta.exe" "$DIR/Ulmeta.dat" "$MOVED/" || die "cannot copy the program"
(cd "$MOVED" && wine 'C:\Moved\Ulmeta.exe' delay=3600 >"$OUT/moved.out" 2>&1 &)
drv find 120000 || die "the moved copy did not start: $(why)"
wait_value "$RUN" Ulmeta '"C:\Moved\Ulmeta.exe"' || die "Run value for the moved copy: '$(reg_value "$RUN" Ulmeta)'"
drv click $EXIT && drv wait-gone 20000 || die "Exit (moved): $(why)"
(cd "$DIR" && wine "$WINDIR\\Ulmeta.exe" delay=3600 >"$OUT/ulmeta2.out" 2>&1 &)
drv find 120000 || die "the installed program did not start again: $(why)"
wait_value "$RUN" Ulmeta "\"$WINDIR\\Ulmeta.exe\"" || die "Run value not pointed back: '$(reg_value "$RUN" Ulmeta)'"
drv click $EXIT && drv wait-gone 20000 || die "Exit (again): $(why)"
echo "moved copy: Run value refreshed at start-up" >>"$OUT/progress"
cp "$DIR/Ulmeta.dat" "$OUT/before-upgrade.dat"

# 4. The newer package over the older one: in place, one entry, the new version, data kept.
msi /i "$(winepath -w "$MSI")" || die "msiexec /i (upgrade) failed: $(tail -n 5 "$OUT/msiexec.out")"
[ "$(reg_value "$ENTRY" DisplayVersion)" = "$VERSION" ] || die "DisplayVersion after the upgrade: $(reg_value "$ENTRY" DisplayVersion)"
timeout -k 5 60 wine reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s 2>/dev/null |
  tr -d '\r' | grep -cE '^ +DisplayName +REG_SZ +Ulmeta$' >"$OUT/entries.txt"
[ "$(cat "$OUT/entries.txt")" = 1 ] || die "uninstall entries after the upgrade: $(cat "$OUT/entries.txt")"
[ -f "$DIR/Ulmeta.exe" ] && [ -f "$LNK" ] || die "the upgrade lost the program or the shortcut"
cmp -s "$DIR/Ulmeta.dat" "$OUT/before-upgrade.dat" || die "the upgrade changed Ulmeta.dat"
[ "$(reg_value "$RUN" Ulmeta)" = "\"$WINDIR\\Ulmeta.exe\"" ] || die "Run value after the upgrade: '$(reg_value "$RUN" Ulmeta)'"
[ "$(reg_value "$SETTINGS" RunAtLogon)" = 1 ] || die "RunAtLogon after the upgrade: '$(reg_value "$SETTINGS" RunAtLogon)'"
echo "upgrade: in place" >>"$OUT/progress"

# 5. Uninstalling as Apps and features does, with the entry's own command: the program, its
# shortcut, its entry and its Run value (last written by the program itself) go; the data stays.
UNINSTALL=$(reg_value "$ENTRY" UninstallString)
[ "$UNINSTALL" != "$OLD_UNINSTALL" ] || die "the entry still uninstalls the old product: $UNINSTALL"
case $UNINSTALL in 'MsiExec.exe /X{'*'}') ;; *) die "UninstallString after the upgrade: $UNINSTALL" ;; esac
msi "${UNINSTALL#MsiExec.exe }" || die "the entry's UninstallString failed: $(tail -n 5 "$OUT/msiexec.out")"
[ ! -e "$DIR/Ulmeta.exe" ] || die "Ulmeta.exe is left after uninstalling"
[ ! -e "$LNK" ] || die "the shortcut is left after uninstalling"
[ -z "$(reg_value "$ENTRY" DisplayName)" ] || die "the uninstall entry is left"
[ -z "$(reg_value "$RUN" Ulmeta)" ] || die "the Run value is left: $(reg_value "$RUN" Ulmeta)"
cmp -s "$DIR/Ulmeta.dat" "$OUT/before-upgrade.dat" || die "uninstalling lost Ulmeta.dat"
ls "$DIR"/Ulmeta_*.log >/dev/null 2>&1 || die "uninstalling lost the logs"
[ -n "$(reg_value "$SETTINGS" PID)" ] || die "uninstalling lost the settings key"
echo "uninstall: data kept" >>"$OUT/progress"

# 6. RUNATLOGON=0 installs without the Run value, and an upgrade without the property keeps that
# choice; uninstalled again.
msi /i "$(winepath -w "$OLD_MSI")" RUNATLOGON=0 || die "msiexec /i RUNATLOGON=0 failed"
[ -f "$DIR/Ulmeta.exe" ] || die "RUNATLOGON=0 installed nothing"
[ -z "$(reg_value "$RUN" Ulmeta)" ] || die "RUNATLOGON=0 wrote the Run value"
[ "$(reg_value "$SETTINGS" RunAtLogon)" = 0 ] || die "RUNATLOGON=0: RunAtLogon is '$(reg_value "$SETTINGS" RunAtLogon)'"
msi /i "$(winepath -w "$MSI")" || die "msiexec /i (upgrade from RUNATLOGON=0) failed"
[ "$(reg_value "$ENTRY" DisplayVersion)" = "$VERSION" ] || die "no upgrade from RUNATLOGON=0"
[ -z "$(reg_value "$RUN" Ulmeta)" ] || die "the upgrade turned the Run value on against the user's choice"
[ "$(reg_value "$SETTINGS" RunAtLogon)" = 0 ] || die "the upgrade changed RunAtLogon to '$(reg_value "$SETTINGS" RunAtLogon)'"
msi /x "$(winepath -w "$MSI")" || die "msiexec /x (second) failed"
[ ! -e "$DIR/Ulmeta.exe" ] || die "the second uninstall left Ulmeta.exe"
echo "RUNATLOGON=0: no Run value, kept by the upgrade" >>"$OUT/progress"
exit 0
INSIDE

export OUT SHOTS DRIVER HELPER="$E2E_HELPER" MSI OLD_MSI VERSION OLD_VERSION
# A fresh prefix of this run's own: the installer meets a machine that never saw Ulmeta.
export ULMETA_WINE_DIR="$E2E_TMP/wine"
e2e_in_ns timeout -k 10 600 "$E2E_SRC/tools/with-wine.sh" bash "$E2E_TMP/inside.sh" >"$E2E_TMP/inside.log" 2>&1
status=$?
[ ! -f "$OUT/progress" ] || sed 's/^/msi: /' "$OUT/progress"
[ ! -s "$OUT/fail" ] || e2e_fail "$(cat "$OUT/fail") (msiexec: $(tail -n 3 "$OUT/msiexec.out" 2>/dev/null))"
[ "$status" = 0 ] || e2e_fail "the Wine session failed ($status): $(tail -n 20 "$E2E_TMP/inside.log")"
echo "packages: ok (screenshots in $SHOTS)"
exit 0
