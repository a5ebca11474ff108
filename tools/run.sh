#!/usr/bin/env bash
# tools/run.sh [--native] [ARGUMENT] — installs what is needed (Debian 12, as root), builds, and
# runs Ulmeta: by default Ulmeta.exe under Wine (on $DISPLAY when there is one, otherwise on a
# private virtual display), with --native the native `ulmeta`. ARGUMENT is the program's own
# command-line argument, e.g. "quick", "quickoff" or "delay=30".
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
"$ROOT/tools/install-deps.sh"
if [ "${1:-}" = "--native" ]; then
  shift
  cmake -S "$ROOT" -B "$ROOT/build" -G Ninja >/dev/null
  cmake --build "$ROOT/build" -j2 --target ulmeta
  exec "$ROOT/build/ulmeta" "$@"
fi
cmake -S "$ROOT" -B "$ROOT/build-win" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64.cmake" >/dev/null
cmake --build "$ROOT/build-win" -j2 --target Ulmeta
if [ -n "${DISPLAY:-}" ]; then
  exec wine "$ROOT/build-win/Ulmeta.exe" "$@"
fi
exec "$ROOT/tools/with-wine.sh" wine "$ROOT/build-win/Ulmeta.exe" "$@"
