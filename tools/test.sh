#!/usr/bin/env bash
# tools/test.sh — the whole test run: installs what is needed (Debian 12, as root), checks that the
# includes follow the layers, builds the native program and Ulmeta.exe, then runs the native suites,
# the same suites under Wine, every suite under ThreadSanitizer, every suite under ASan and UBSan,
# the fuzz targets (bounded in time) and the end-to-end scripts. Prints each runner's summary and a
# final "N passed, N failed" line; exits non-zero when anything failed.
#   ULMETA_FUZZ_SECONDS  seconds per fuzz target (default 30)
#   ULMETA_SKIP          space-separated step names to leave out (layers native wine tsan asan fuzz e2e)
set -uo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT"
"$ROOT/tools/install-deps.sh" || { echo "installing the dependencies failed"; exit 1; }

JOBS=${ULMETA_JOBS:-2}
OUT=$(mktemp -d /tmp/ulmeta-test.XXXXXX)
export ULMETA_BUILD="$ROOT/build" ULMETA_BUILD_WIN="$ROOT/build-win"
# A Wine prefix of this run's own, removed at the end: each prefix has its own wineserver, so two
# runs on one machine never stop each other's (with-wine.sh stops its prefix's server around
# every command). ULMETA_WINE_DIR names one to keep and reuse instead.
OWN_WINE_DIR=""
if [ -z "${ULMETA_WINE_DIR:-}" ]; then
  ULMETA_WINE_DIR=$(mktemp -d /tmp/ulmeta-wine-test.XXXXXX)
  OWN_WINE_DIR=$ULMETA_WINE_DIR
fi
export ULMETA_WINE_DIR
remove_own_wine_dir() {
  [ -n "$OWN_WINE_DIR" ] || return 0
  WINEPREFIX="$OWN_WINE_DIR/prefix" wineserver -k >/dev/null 2>&1
  rm -rf "$OWN_WINE_DIR"
}
trap remove_own_wine_dir EXIT
PASSED=0 FAILED=0 SKIPPED=0
STEPS=()

skip_step() { case " ${ULMETA_SKIP:-} " in *" $1 "*) return 0 ;; esac; return 1; }

# Adds the counts of a ctest log ("NN% tests passed, F tests failed out of T") to the totals.
count_ctest() {
  local line total failed
  line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$1" | tail -n 1)
  if [ -z "$line" ]; then FAILED=$((FAILED + 1)); return; fi
  failed=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$line")
  total=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\2/' <<<"$line")
  PASSED=$((PASSED + total - failed)); FAILED=$((FAILED + failed))
}

record() {  # record NAME RC
  if [ "$2" -eq 0 ]; then STEPS+=("ok      $1"); elif [ "$2" -eq 77 ]; then STEPS+=("skipped $1"); else STEPS+=("FAILED  $1"); fi
}

configure_and_build() {  # DIR ARGS...
  local dir=$1; shift
  cmake -S "$ROOT" -B "$dir" -G Ninja "$@" >"$OUT/$(basename "$dir")-configure.log" 2>&1 &&
    cmake --build "$dir" -j"$JOBS" >"$OUT/$(basename "$dir")-build.log" 2>&1
  local rc=$?
  [ $rc -eq 0 ] || tail -n 60 "$OUT/$(basename "$dir")-configure.log" "$OUT/$(basename "$dir")-build.log"
  return $rc
}

# suite_step NAME STEP DIR CMAKE_ARGS... [-- RUNNER...] — configures and builds DIR, then runs its
# suites with ctest (through RUNNER when given), shows all but the passed lines, counts them and
# records the step. NAME is the step's name for ULMETA_SKIP.
suite_step() {
  local name=$1 step=$2 dir=$3; shift 3
  local cmake_args=() runner=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do cmake_args+=("$1"); shift; done
  [ $# -gt 0 ] && { shift; runner=("$@"); }
  skip_step "$name" && return
  echo "=== $step: build"
  if ! configure_and_build "$dir" "${cmake_args[@]}"; then
    FAILED=$((FAILED + 1)); record "$step (build)" 1; return
  fi
  echo "=== $step"
  # with-test-ca.sh: this run's TLS test root, trusted only inside the suites' mount namespace.
  # Under Wine a test process now and then dies as it starts (a failure in 0.01 s with no output
  # at all, the same test passing when run again): there a failed test gets one more run, and the
  # log shows both. The native and sanitizer runs of the same suites get none.
  local repeat=()
  [ "$name" = wine ] && repeat=(--repeat until-pass:2)
  "$ROOT/tools/with-test-ca.sh" "${runner[@]}" ctest --test-dir "$dir" --output-on-failure -j"$JOBS" --timeout 300 \
    "${repeat[@]}" >"$OUT/$name.log" 2>&1
  local rc=$?
  tr -d '\r' <"$OUT/$name.log" | grep -vE '^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed'
  count_ctest "$OUT/$name.log"; record "$step" $rc
}

# ---- the layers: includes point down, Windows headers only in Windows code, no decision by a
# written text (no build needed)
if ! skip_step layers; then
  echo "=== layers"
  { "$ROOT/tools/check-layers.sh" --self-test && "$ROOT/tools/check-layers.sh"; } >"$OUT/layers.log" 2>&1
  rc=$?
  cat "$OUT/layers.log"
  if [ $rc -eq 0 ]; then PASSED=$((PASSED + 1)); else FAILED=$((FAILED + 1)); fi
  record "layers" $rc
fi

suite_step native "native tests" "$ROOT/build"
suite_step wine "tests under Wine" "$ROOT/build-win" -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64.cmake" \
  -- "$ROOT/tools/with-wine.sh"
# Every suite, though the threaded ones are what it is for.
suite_step tsan "tests under ThreadSanitizer" "$ROOT/build-tsan" -DULMETA_SANITIZE=thread -DULMETA_BENCH=OFF \
  -- env TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
suite_step asan "tests under AddressSanitizer/UBSan" "$ROOT/build-asan" -DULMETA_SANITIZE=address,undefined \
  -DULMETA_BENCH=OFF -- env ASAN_OPTIONS="detect_leaks=1" UBSAN_OPTIONS="print_stacktrace=1"

# ---- fuzz targets, bounded in time, from the committed corpora
if ! skip_step fuzz && [ -x "$ROOT/tools/run-fuzzers.sh" ]; then
  echo "=== fuzzing"
  "$ROOT/tools/run-fuzzers.sh" "${ULMETA_FUZZ_SECONDS:-30}" 2>&1 | tee "$OUT/fuzz.log"
  rc=${PIPESTATUS[0]}
  line=$(grep -E '^[0-9]+ passed, [0-9]+ failed' "$OUT/fuzz.log" | tail -n 1)
  if [ -n "$line" ]; then
    PASSED=$((PASSED + $(cut -d' ' -f1 <<<"$line"))); FAILED=$((FAILED + $(cut -d' ' -f3 <<<"$line")))
  elif [ $rc -ne 0 ]; then FAILED=$((FAILED + 1)); fi
  record "fuzzing" $rc
fi

# ---- end-to-end scripts: the shipped programs against fake servers
if ! skip_step e2e; then
  for script in "$ROOT"/tests/e2e/*.sh; do
    [ -e "$script" ] || continue
    name=$(basename "$script" .sh)
    echo "=== end-to-end: $name"
    timeout -k 10 900 bash "$script" >"$OUT/e2e-$name.log" 2>&1
    rc=$?
    tr -d '\r' <"$OUT/e2e-$name.log" | tail -n 40
    case $rc in
      0) PASSED=$((PASSED + 1)) ;;
      77) SKIPPED=$((SKIPPED + 1)) ;;
      *) FAILED=$((FAILED + 1)) ;;
    esac
    record "end-to-end $name" $rc
  done
fi

echo "=== summary (logs in $OUT)"
printf '  %s\n' "${STEPS[@]}"
echo "all: $PASSED passed, $FAILED failed, $SKIPPED skipped"
[ "$FAILED" -eq 0 ]
