#!/usr/bin/env bash
# tools/with-wine.sh CMD [ARGS...] — run CMD with a private Wine prefix and a private Xvfb display,
# quiet and non-interactive (no crash dialog, unmanaged windows, URLs recorded instead of opened).
# The prefix is kept in $ULMETA_WINE_DIR (default /tmp/ulmeta-wine) and reused by later calls;
# the display and the wineserver live only as long as CMD.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
DIR=${ULMETA_WINE_DIR:-/tmp/ulmeta-wine}
mkdir -p "$DIR"
export WINEPREFIX="$DIR/prefix" WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset TZ   # a Linux TZ is copied into the Windows environment and misread by the C runtime

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$DIR/display" >"$DIR/xvfb.log" 2>&1 &
XVFB_PID=$!
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  kill "$XVFB_PID" >/dev/null 2>&1 || true
}
trap cleanup EXIT
for _ in $(seq 100); do [ -s "$DIR/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$DIR/display")"

mkdir -p "$WINEPREFIX"
wineserver -k >/dev/null 2>&1 || true
wineserver -p
if [ ! -f "$DIR/prefix.ready" ]; then
  timeout 180 wineboot -i >"$DIR/wineboot.log" 2>&1
  cat >"$DIR/recorder.sh" <<REC
#!/bin/sh
echo "\$@" >> "$DIR/opened-urls.txt"
REC
  chmod +x "$DIR/recorder.sh"
  sed "s#@RECORDER@#$DIR/recorder.sh#" "$HERE/wine-ci.reg" >"$DIR/wine-ci.reg"
  timeout 60 wine reg import "$(winepath -w "$DIR/wine-ci.reg")" >/dev/null 2>&1
  touch "$DIR/prefix.ready"
fi
# Start the prefix's background processes now, their output going to a file: started by the first
# program of CMD instead, they would inherit its output and hold the caller's pipe (ctest) open.
timeout 60 wineboot </dev/null >"$DIR/wineboot-session.log" 2>&1 || true
"$@"
