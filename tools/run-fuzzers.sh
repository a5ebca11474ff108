#!/usr/bin/env bash
# tools/run-fuzzers.sh [SECONDS_PER_TARGET] — build every libFuzzer target (tests/fuzz/*.cpp) with
# clang under AddressSanitizer and UBSan, run each for a bounded time from a scratch copy of its
# committed corpus (tests/fuzz/corpus/<target>/, empty when there is none), and report.
# Prints one line per target and then "N passed, N failed"; exits non-zero when a target fails
# to build, crashes, leaks, times out on one input or trips a sanitizer.
# Crash inputs are kept in build-fuzz/artifacts/<target>/ for reproduction:
#   build-fuzz/<target> build-fuzz/artifacts/<target>/crash-...
set -uo pipefail

SECONDS_PER_TARGET=${1:-30}
case "$SECONDS_PER_TARGET" in
  ''|*[!0-9]*) echo "usage: $0 [seconds-per-target]" >&2; exit 2 ;;
esac
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD="$ROOT/build-fuzz"
# One input that runs this long is a hang, not slow work: the targets handle a few KB at a time.
PER_INPUT_TIMEOUT=25
# Any target that needs more than this for inputs of a few KB is leaking or blowing up.
RSS_LIMIT_MB=2048

mapfile -t SOURCES < <(find "$ROOT/tests/fuzz" -maxdepth 1 -name '*.cpp' | sort)
if [ ${#SOURCES[@]} -eq 0 ]; then
  echo "no fuzz targets in tests/fuzz"
  echo "0 passed, 0 failed"
  exit 0
fi
TARGETS=()
for src in "${SOURCES[@]}"; do TARGETS+=("$(basename "$src" .cpp)"); done

generator=()
[ -f "$BUILD/CMakeCache.txt" ] || { command -v ninja >/dev/null && generator=(-G Ninja); }
if ! CC=clang CXX=clang++ cmake -S "$ROOT" -B "$BUILD" "${generator[@]}" -DULMETA_FUZZ=ON \
     -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >"$BUILD.configure.log" 2>&1; then
  cat "$BUILD.configure.log"
  echo "configure failed"
  echo "0 passed, ${#TARGETS[@]} failed"
  exit 1
fi
rm -f "$BUILD.configure.log"

# UBSan only reports by default; every finding must fail the run. ASan's leak check stays on.
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
export ASAN_OPTIONS="abort_on_error=0:detect_leaks=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"

SCRATCH=$(mktemp -d "${TMPDIR:-/tmp}/ulmeta-fuzz.XXXXXX")
trap 'rm -rf "$SCRATCH"' EXIT

passed=0
failed=0
for target in "${TARGETS[@]}"; do
  log="$SCRATCH/$target.log"
  # Each target builds on its own, so one that does not compile fails alone.
  if ! cmake --build "$BUILD" -j2 --target "$target" >"$log" 2>&1; then
    tail -n 30 "$log"
    echo "FAIL $target: does not build"
    failed=$((failed + 1))
    continue
  fi
  corpus="$SCRATCH/corpus-$target"
  mkdir -p "$corpus"
  if [ -d "$ROOT/tests/fuzz/corpus/$target" ]; then
    cp -R "$ROOT/tests/fuzz/corpus/$target/." "$corpus/"
  fi
  artifacts="$BUILD/artifacts/$target"
  mkdir -p "$artifacts"
  if "$BUILD/$target" -max_total_time="$SECONDS_PER_TARGET" -timeout="$PER_INPUT_TIMEOUT" \
       -rss_limit_mb="$RSS_LIMIT_MB" -print_final_stats=1 -artifact_prefix="$artifacts/" \
       "$corpus" >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    echo "PASS $target: ${runs:-?} runs in ${SECONDS_PER_TARGET}s"
    passed=$((passed + 1))
  else
    grep -E 'ERROR: |SUMMARY: |runtime error|Test unit written to' "$log" | head -n 20
    echo "FAIL $target: see the input in $artifacts/"
    failed=$((failed + 1))
  fi
done

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
