# tests/e2e/lib/wine_inside.bash — sourced by the scripts that run inside a Wine session
# (tools/with-wine.sh) and drive Ulmeta.exe with ulmeta_ui_driver.exe. Needs OUT (the folder for
# results), DRIVER (the driver's path) and SHOTS (the folder for screenshots).
# Provides: die, drv, why, shot, wait_for, expect_box, reset_settings.

# Ends the session's script with the reason in $OUT/fail.
die() { echo "$*" >"$OUT/fail"; exit 1; }
# Runs the driver; its complaints collect in $OUT/driver.err, the last of which why() gives.
drv() { timeout -k 5 60 wine "$DRIVER" "$@" 2>>"$OUT/driver.err"; }
why() { tail -n 2 "$OUT/driver.err"; }
# Screenshots are pictures only; the short pause lets Wine push the painted window to the X server.
shot() { drv paint >/dev/null; sleep 0.5; import -window root "$SHOTS/$1.png" 2>/dev/null; }
# Polls a shell condition against a deadline in seconds (0 held, 1 timed out).
wait_for() {
  local seconds=$1; shift
  local deadline=$(( $(date +%s) + seconds ))
  until eval "$@"; do [ "$(date +%s)" -ge "$deadline" ] && return 1; sleep 0.1; done
}

# expect_box CAPTION TEXT [SHOT]: a message box with that caption shows exactly TEXT (one of its
# lines); it is photographed as SHOT when given, then its OK closes it.
expect_box() {
  local caption=$1 text=$2 picture=${3:-}
  drv dlg-text "$caption" 20000 >"$OUT/box.txt" || die "no '$caption' box for '$text': $(why)"
  tr -d '\r' <"$OUT/box.txt" | grep -qxF "$text" || die "'$caption' box reads '$(cat "$OUT/box.txt")', not '$text'"
  [ -z "$picture" ] || shot "$picture"
  drv dlg-click "$caption" 1 || die "cannot close the '$caption' box: $(why)"
  drv dlg-gone "$caption" 10000 || die "the '$caption' box stays: $(why)"
}

# The program's settings in the registry.
KEY='HKCU\Software\Orvex\Ulmeta\Settings'
# reset_settings NAME=VALUE...: clears the settings, then sets each value given (as text).
reset_settings() {
  timeout -k 5 60 wine reg delete "$KEY" /f >/dev/null 2>&1
  local value
  for value in "$@"; do
    timeout -k 5 60 wine reg add "$KEY" /v "${value%%=*}" /t REG_SZ /d "${value#*=}" /f >/dev/null 2>&1 || return 1
  done
}
