#!/usr/bin/env bash
# tools/bench-idle.sh — figures for the program at rest and for one quick pass, printed, never
# judged: resident memory of the idle native program and of Ulmeta.exe under Wine, the time from
# start to the first check (quick mode), CPU wake-ups while idle, and the CPU time of a quick pass
# over 50 accounts. Runs against the fake servers of the end-to-end tests in a network namespace
# (needs root). Usage: ULMETA_BUILD=build [ULMETA_BUILD_WIN=build-win] [IDLE_SECONDS=60] tools/bench-idle.sh
set -u
. "$(dirname "$0")/../tests/e2e/lib/fakenet.bash"
ULMETA="${ULMETA_BUILD:-build}/ulmeta"
[ -x "$ULMETA" ] || e2e_skip "set ULMETA_BUILD to a native build dir holding ulmeta"
IDLE_SECONDS=${IDLE_SECONDS:-60}
e2e_start_fakenet

HOME_DIR="$E2E_TMP/home"
DATA="$HOME_DIR/.local/share/ulmeta"
mkdir -p "$DATA"
accounts=()
for i in $(seq 1 50); do accounts+=(--account "3,user$i,pw$i,host$i,0,1"); done
"$E2E_PY" "$E2E_HELPER" write-accounts "$DATA/Ulmeta.dat" --last-ip 203.0.113.7 "${accounts[@]}"

# Field of /proc/<pid>/status, e.g. VmRSS (kB) or voluntary_ctxt_switches.
status_field() { awk -v f="$2:" '$1 == f { print $2 }' "/proc/$1/status"; }
wakeups() { echo $(( $(status_field "$1" voluntary_ctxt_switches) + $(status_field "$1" nonvoluntary_ctxt_switches) )); }
# Sums a field over every thread of a process (the worker threads count too).
thread_wakeups() {
  local total=0 task
  for task in /proc/"$1"/task/*; do
    total=$(( total + $(awk '$1 == "voluntary_ctxt_switches:" || $1 == "nonvoluntary_ctxt_switches:" { s += $2 } END { print s }' "$task/status") ))
  done
  echo "$total"
}

echo "== native ulmeta ($(stat -c %s "$ULMETA") bytes)"
# One quick pass over 50 accounts: wall time to the first request and the process's CPU time.
: >"$E2E_TMP/requests.jsonl"
e2e_in_ns env -i HOME="$HOME_DIR" PATH=/usr/bin:/bin "$E2E_PY" - "$ULMETA" "$E2E_TMP/requests.jsonl" <<'PY'
import os, resource, subprocess, sys, time
exe, requests = sys.argv[1], sys.argv[2]
start = time.monotonic()
child = subprocess.Popen([exe, "quick"])
first = None
while child.poll() is None:
    if first is None and os.path.getsize(requests) > 0:
        first = time.monotonic() - start
    time.sleep(0.005)
total = time.monotonic() - start
usage = resource.getrusage(resource.RUSAGE_CHILDREN)
with open(requests) as f:
    count = sum(1 for _ in f)
print("quick pass: exit %d, %d requests, wall %.0f ms" % (child.returncode, count, total * 1000))
if first is not None:
    print("start to first check: %.0f ms (2000 ms of it is the quick-mode timer)" % (first * 1000))
print("quick pass CPU: user %.1f ms + system %.1f ms = %.1f ms; peak RSS %d kB"
      % (usage.ru_utime * 1000, usage.ru_stime * 1000, (usage.ru_utime + usage.ru_stime) * 1000, usage.ru_maxrss))
PY

# The idle program: a plain start whose first check is an hour away.
ip netns exec "$E2E_NS" env -i HOME="$HOME_DIR" PATH=/usr/bin:/bin "$ULMETA" delay=3600 >/dev/null 2>&1 &
IDLE=$!
E2E_PIDS="$IDLE"
e2e_wait_for 20 '[ -e "$DATA/ulmeta.lock" ] && grep -qF "Last known IP" "$DATA"/Ulmeta_*.log' || e2e_fail "the idle program did not start"
sleep 5  # a benchmark: let the start-up writes settle before counting
before=$(thread_wakeups "$IDLE")
sleep "$IDLE_SECONDS"
after=$(thread_wakeups "$IDLE")
echo "idle: VmRSS $(status_field "$IDLE" VmRSS) kB, VmHWM $(status_field "$IDLE" VmHWM) kB, threads $(status_field "$IDLE" Threads)"
echo "idle: $(( after - before )) wake-ups (context switches) in ${IDLE_SECONDS} s"
kill -TERM "$IDLE"; wait "$IDLE" 2>/dev/null; E2E_PIDS=""

EXE="${ULMETA_BUILD_WIN:-}/Ulmeta.exe"
if [ -n "${ULMETA_BUILD_WIN:-}" ] && [ -f "$EXE" ] && command -v wine >/dev/null; then
  echo "== Ulmeta.exe under Wine ($(stat -c %s "$EXE") bytes)"
  APP="$E2E_TMP/app"; mkdir -p "$APP"; cp "$EXE" "$APP/"; cp "$DATA/Ulmeta.dat" "$APP/"
  export APP IDLE_SECONDS ULMETA_WINE_DIR="${ULMETA_E2E_WINE_DIR:-$E2E_TMP/wine}"
  e2e_in_ns timeout -k 10 $(( IDLE_SECONDS + 300 )) "$E2E_SRC/tools/with-wine.sh" bash -c '
    cd "$APP"
    wine Ulmeta.exe delay=3600 >/dev/null 2>&1 &
    deadline=$(( $(date +%s) + 60 ))
    until grep -qF "Last known IP" Ulmeta_*.log 2>/dev/null; do [ "$(date +%s)" -ge "$deadline" ] && break; sleep 0.1; done
    sleep 5
    # Only processes of this Wine prefix count (other Wine sessions may run on the machine).
    own() { for p in $(pgrep "$1"); do grep -qzx "WINEPREFIX=$WINEPREFIX" /proc/$p/environ 2>/dev/null && echo $p; done | tail -n 1; }
    pid=$(own "^Ulmeta\.exe$")
    server=$(own "^wineserver")
    [ -n "$pid" ] || { echo "Ulmeta.exe not found"; exit 1; }
    sum() { local t=0; for s in /proc/$pid/task/*/status; do t=$(( t + $(awk "\$1 ~ /ctxt_switches/ { s += \$2 } END { print s }" $s) )); done; echo $t; }
    b=$(sum); sleep "$IDLE_SECONDS"; a=$(sum)
    echo "idle: Ulmeta.exe VmRSS $(awk "\$1 == \"VmRSS:\" { print \$2 }" /proc/$pid/status) kB; wineserver VmRSS $(awk "\$1 == \"VmRSS:\" { print \$2 }" /proc/$server/status) kB"
    echo "idle: $(( a - b )) wake-ups (context switches) in ${IDLE_SECONDS} s"
    timeout 30 wineboot -e >/dev/null 2>&1
    wait
  '
else
  echo "== Ulmeta.exe: skipped (set ULMETA_BUILD_WIN and install wine)"
fi
