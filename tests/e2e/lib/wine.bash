# tests/e2e/lib/wine.bash — sourced by the end-to-end scripts that run Ulmeta.exe under Wine: the
# fake network of fakenet.bash, the program of $ULMETA_BUILD_WIN copied into a folder of its own,
# and one Wine session (tools/with-wine.sh) inside the namespace that runs $E2E_TMP/inside.sh.
# Provides (besides fakenet.bash's): EXE, DRIVER, APP, OUT, SHOTS, e2e_need_wine, e2e_need_driver,
# e2e_start_wine, e2e_run_wine_session.
. "$(dirname "${BASH_SOURCE[0]}")/fakenet.bash"
EXE="${ULMETA_BUILD_WIN:-}/Ulmeta.exe"
DRIVER="${ULMETA_BUILD_WIN:-}/ulmeta_ui_driver.exe"

# e2e_need_wine [TOOL...]: skips without Ulmeta.exe, Wine, Xvfb or any TOOL named.
e2e_need_wine() {
  [ -n "${ULMETA_BUILD_WIN:-}" ] && [ -f "$EXE" ] || e2e_skip "set ULMETA_BUILD_WIN to a Windows build dir holding Ulmeta.exe"
  local tool
  for tool in wine wineserver Xvfb "$@"; do
    command -v "$tool" >/dev/null || e2e_skip "$tool is missing"
  done
}

# Skips without the UI driver that steers the program's windows from another process.
e2e_need_driver() {
  [ -f "$DRIVER" ] || e2e_skip "set ULMETA_BUILD_WIN to a Windows build dir holding ulmeta_ui_driver.exe"
}

# Starts the fake network; the program goes to $APP, the session's results to $OUT, screenshots
# to $SHOTS ($ULMETA_E2E_SHOTS when set, to keep them).
e2e_start_wine() {
  e2e_start_fakenet
  APP="$E2E_TMP/app"
  OUT="$E2E_TMP/out"
  SHOTS="${ULMETA_E2E_SHOTS:-$E2E_TMP/shots}"
  mkdir -p "$APP" "$OUT" "$SHOTS"
  cp "$EXE" "$APP/"
}

# Runs $E2E_TMP/inside.sh in a Wine session of its own (a fresh prefix unless
# $ULMETA_E2E_WINE_DIR names one) inside the namespace; fails with the reason the script left in
# $OUT/fail, or else, when the session failed, with its output.
e2e_run_wine_session() {
  export ULMETA_WINE_DIR="${ULMETA_E2E_WINE_DIR:-$E2E_TMP/wine}"
  e2e_in_ns timeout -k 10 600 "$E2E_SRC/tools/with-wine.sh" bash "$E2E_TMP/inside.sh" >"$E2E_TMP/inside.log" 2>&1
  local status=$?
  [ ! -s "$OUT/fail" ] || e2e_fail "$(cat "$OUT/fail") (log: $(cat "$APP"/Ulmeta_*.log 2>/dev/null | tr -d '\r'))"
  [ "$status" = 0 ] || e2e_fail "the Wine session failed ($status): $(cat "$E2E_TMP/inside.log")"
}
