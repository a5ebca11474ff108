#!/usr/bin/env bash
# tools/bench-http.sh [rounds] — builds and runs the HTTP benchmark (native build in $ULMETA_BUILD,
# default ./build): one process per case, figures beside curl's. Loopback only.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${ULMETA_BUILD:-$ROOT/build}
command -v curl >/dev/null || echo "note: curl is missing; its columns will read -1"
[ -f "$BUILD/build.ninja" ] || cmake -S "$ROOT" -B "$BUILD" -G Ninja >/dev/null
cmake --build "$BUILD" -j2 --target bench_http >/dev/null
for c in header 1mb 20mb 20mb-length update50; do "$BUILD/bench_http" "$c" "${1:-5}"; done
