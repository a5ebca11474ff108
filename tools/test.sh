#!/usr/bin/env bash
# tools/test.sh — the whole test run: installs what is needed (Debian 12, as root), builds the
# native program and Ulmeta.exe, then runs the native suites, the same suites under Wine, every
# suite under ThreadSanitizer, every suite under ASan and UBSan, the fuzz targets
# (bounded in time) and the end-to-end scripts. Prints each runner's summary and a final
# "N passed, N failed" line; exits non-zero when anything failed.
#   ULMETA_FUZZ_SECONDS  seconds per fuzz target (default 30)
#   ULMETA_SKIP          space-separated step names to leave out (native wine tsan asan fuzz e2e)
set -uo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT"
"$ROOT/tools/install-deps.sh" || { echo "installing the dependencies failed"; exit 1; }

JOBS=${ULMETA_JOBS:-2}
OUT=$(mktemp -d /tmp/ulmeta-test.XXXXXX)
export ULMETA_BUILD="$ROOT/build" ULMETA_BUILD_WIN="$ROOT/build-win"
export ULMETA_WINE_DIR=${ULMETA_WINE_DIR:-/tmp/ulmeta-wine-test}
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

# ---- native build and suites
if ! skip_step native; then
  echo "=== native build"
  if configure_and_build "$ROOT/build"; then
    echo "=== native tests"
    ctest --test-dir "$ROOT/build" --output-on-failure -j"$JOBS" --timeout 180 2>&1 | tee "$OUT/native.log" | grep -vE '^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed'
    rc=${PIPESTATUS[0]}
    count_ctest "$OUT/native.log"; record "native tests" $rc
  else
    FAILED=$((FAILED + 1)); record "native build" 1
  fi
fi

# ---- Windows build, its suites under Wine
if ! skip_step wine; then
  echo "=== Windows build (mingw-w64)"
  if configure_and_build "$ROOT/build-win" -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64.cmake"; then
    echo "=== Windows tests under Wine"
    "$ROOT/tools/with-wine.sh" ctest --test-dir "$ROOT/build-win" --output-on-failure -j"$JOBS" --timeout 180 >"$OUT/wine.log" 2>&1
    rc=$?
    tr -d '\r' <"$OUT/wine.log" | grep -vE '^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed'
    count_ctest "$OUT/wine.log"; record "tests under Wine" $rc
  else
    FAILED=$((FAILED + 1)); record "Windows build" 1
  fi
fi

# ---- every suite under ThreadSanitizer (the threaded ones are what it is for)
if ! skip_step tsan; then
  echo "=== ThreadSanitizer build"
  if configure_and_build "$ROOT/build-tsan" -DULMETA_SANITIZE=thread -DULMETA_BENCH=OFF; then
    echo "=== tests under ThreadSanitizer"
    TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
      ctest --test-dir "$ROOT/build-tsan" --output-on-failure -j"$JOBS" --timeout 300 2>&1 |
      tee "$OUT/tsan.log" | grep -vE '^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed'
    rc=${PIPESTATUS[0]}
    count_ctest "$OUT/tsan.log"; record "tests under ThreadSanitizer" $rc
  else
    FAILED=$((FAILED + 1)); record "ThreadSanitizer build" 1
  fi
fi

# ---- every suite under AddressSanitizer and UndefinedBehaviorSanitizer
if ! skip_step asan; then
  echo "=== AddressSanitizer/UBSan build"
  if configure_and_build "$ROOT/build-asan" -DULMETA_SANITIZE=address,undefined -DULMETA_BENCH=OFF; then
    echo "=== tests under AddressSanitizer/UBSan"
    ASAN_OPTIONS="detect_leaks=1" UBSAN_OPTIONS="print_stacktrace=1" \
      ctest --test-dir "$ROOT/build-asan" --output-on-failure -j"$JOBS" --timeout 300 2>&1 |
      tee "$OUT/asan.log" | grep -vE '^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed'
    rc=${PIPESTATUS[0]}
    count_ctest "$OUT/asan.log"; record "tests under AddressSanitizer/UBSan" $rc
  else
    FAILED=$((FAILED + 1)); record "AddressSanitizer build" 1
  fi
fi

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
