# tests/e2e/lib/fakenet.bash — sourced by the end-to-end scripts: a private network namespace whose
# hosts file sends every provider and maker host name to its own loopback, where a fake web server
# on port 80 answers and records each request. Needs root and `ip netns`.
# A reply whose path holds a text listed in "$E2E_TMP/server.delays" ("<text> <seconds>" lines) is held;
# one listed in "$E2E_TMP/server.replies" ("<text> <status> <body>" lines) gets that status and body.
# Provides: E2E_SRC, E2E_TMP, E2E_NS, e2e_skip, e2e_fail, e2e_start_fakenet, e2e_in_ns, e2e_wait_for.

E2E_SRC=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)
# The python3 on PATH, as the interpreter itself (a version manager's shim needs the caller's
# environment, which some steps clear).
E2E_PY=$(python3 -c 'import sys; print(sys.executable)' 2>/dev/null || echo python3)
E2E_HELPER="$E2E_SRC/tests/e2e/ulmeta_e2e.py"
E2E_NS="${E2E_NS_PREFIX:-ulm7-e2e}-$$"  # a script may choose its own prefix before sourcing this
E2E_TMP=""
E2E_SERVER_PID=""
E2E_PIDS=""  # programs a script started in the background; ended by pid at cleanup

e2e_skip() { echo "SKIP: $*"; exit 77; }
e2e_fail() { echo "FAIL: $*"; exit 1; }

e2e_cleanup_fakenet() {
  local pid
  for pid in $E2E_PIDS; do kill -TERM "$pid" 2>/dev/null; done
  for pid in $E2E_PIDS; do e2e_wait_for 10 '! kill -0 "$pid" 2>/dev/null' || kill -KILL "$pid" 2>/dev/null; done
  if [ -n "$E2E_SERVER_PID" ]; then kill "$E2E_SERVER_PID" 2>/dev/null; wait "$E2E_SERVER_PID" 2>/dev/null; fi
  ip netns del "$E2E_NS" 2>/dev/null
  rm -rf "/etc/netns/$E2E_NS"
  [ -n "$E2E_TMP" ] && rm -rf "$E2E_TMP"
}

# Polls a shell condition until it holds or the seconds run out (0 success, 1 time-out).
e2e_wait_for() {
  local seconds=$1; shift
  local deadline=$(( $(date +%s) + seconds ))
  while ! eval "$@"; do
    [ "$(date +%s)" -ge "$deadline" ] && return 1
    sleep 0.1
  done
  return 0
}

e2e_in_ns() { ip netns exec "$E2E_NS" "$@"; }

e2e_start_fakenet() {
  [ "$(id -u)" = 0 ] || e2e_skip "needs root to create a network namespace"
  command -v ip >/dev/null || e2e_skip "the ip tool is missing"
  [ -x "$E2E_PY" ] || e2e_skip "python3 is not on PATH"
  E2E_TMP=$(mktemp -d "/tmp/${E2E_NS_PREFIX:-ulm7-e2e}.XXXXXX")
  trap e2e_cleanup_fakenet EXIT
  ip netns add "$E2E_NS" || e2e_skip "cannot create a network namespace here"
  ip -n "$E2E_NS" link set lo up || e2e_fail "cannot bring up lo in $E2E_NS"
  mkdir -p "/etc/netns/$E2E_NS"
  # Every host the program may ask: the provider templates and the maker's servers, from the code.
  {
    echo "127.0.0.1 localhost"
    grep -ohE 'https?://[^"/?]+' "$E2E_SRC/engine/ServiceTable.cpp" "$E2E_SRC/engine/ServerNames.cpp" |
      sed -E 's#https?://##; s#.*@##' | sort -u | sed 's/^/127.0.0.1 /'
  } >"/etc/netns/$E2E_NS/hosts"
  # Names missing from the hosts file must never reach the machine's resolver.
  echo "nameserver 127.0.0.1" >"/etc/netns/$E2E_NS/resolv.conf"
  # ip netns exec execs the server, so $! is the server itself.
  ip netns exec "$E2E_NS" "$E2E_PY" "$E2E_HELPER" serve --port 80 --record "$E2E_TMP/requests.jsonl" \
    --ready "$E2E_TMP/server.ready" --ip 203.0.113.7 --delay-file "$E2E_TMP/server.delays" --reply-file "$E2E_TMP/server.replies" >"$E2E_TMP/server.log" 2>&1 &
  E2E_SERVER_PID=$!
  e2e_wait_for 20 '[ -s "$E2E_TMP/server.ready" ]' || e2e_fail "the fake server did not start: $(cat "$E2E_TMP/server.log")"
}

# Writes the prepared installation used by the scripts: two active accounts and one inactive.
e2e_write_accounts() {
  "$E2E_PY" "$E2E_HELPER" write-accounts "$1" --offline-ip 10.9.8.7 --last-ip 203.0.113.7 "${@:2}" \
    --account 3,alice,s3cret,home,0,1 \
    --account 11,bob@example.org,pw,box.example.org,0,1 \
    --account 1,carol,pw,carol,0,0
}

# Checks the accounts file after a pass: every active account's text holds $2.
e2e_check_accounts() {
  local file=$1 expected=$2
  "$E2E_PY" "$E2E_HELPER" dump-accounts "$file" >"$E2E_TMP/accounts.json" || e2e_fail "cannot read $file"
  "$E2E_PY" - "$E2E_TMP/accounts.json" "$expected" <<'PY' || e2e_fail "accounts file: $(cat "$E2E_TMP/accounts.json")"
import json, sys
data = json.load(open(sys.argv[1]))
expected = sys.argv[2]
active = [a for a in data["Accounts"] if a["Active"]]
assert len(active) == 2, data
for a in active:
    assert expected in a["StatusText"], a
    assert a["StatusCode"] == (0 if "Success" in expected else 1), a
assert data["ProgramID"] == 4242, data
PY
}

# Checks that the recorded requests include one matching each pattern (grep -E over JSON lines).
e2e_check_requests() {
  local pattern
  for pattern in "$@"; do
    grep -qE "$pattern" "$E2E_TMP/requests.jsonl" || e2e_fail "no request matched $pattern: $(cat "$E2E_TMP/requests.jsonl")"
  done
}
