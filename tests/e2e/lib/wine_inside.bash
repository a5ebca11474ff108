# tests/e2e/lib/wine_inside.bash — sourced by the scripts that run inside a Wine session
# (tools/with-wine.sh) and drive Ulmeta.exe with ulmeta_ui_driver.exe. Needs OUT (the folder for
# results), DRIVER (the driver's path) and SHOTS (the folder for screenshots).
# Provides: die, drv, why, shot, wait_for.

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
