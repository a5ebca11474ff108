#!/usr/bin/env bash
# tests/e2e/ipv6_netns.sh — a name with only an IPv6 address, through the system's resolver: a
# network namespace with a veth pair, 2001:db8::5 on one end, a hosts file that maps
# v6only.ulmeta.test to that address alone, a resolver that answers nothing, and a small HTTP
# server on [2001:db8::5] that names the address it was reached on. Runs
# HttpClientIPv6Netns.* of the native net_tests ($ULMETA_BUILD) and, when $ULMETA_BUILD_WIN is
# set, of net_tests.exe under Wine as well.
# Exit 0 pass, 77 skip (with the reason), anything else failure. Needs root and `ip netns`.
set -u
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
BUILD=${ULMETA_BUILD:-}
BUILD_WIN=${ULMETA_BUILD_WIN:-}
skip() { echo "skip: $*"; exit 77; }

[ -n "$BUILD" ] && [ -x "$BUILD/net_tests" ] || skip "ULMETA_BUILD does not name a native build with net_tests"
[ "$(id -u)" = 0 ] || skip "needs root for ip netns"
command -v ip >/dev/null 2>&1 || skip "needs the ip tool"
PYTHON=$(python3 -c 'import sys; print(sys.executable)' 2>/dev/null) || skip "needs python3 on PATH"

NS="${E2E_NS_PREFIX:-ulmeta-v6}-$$"
WORK=$(mktemp -d)
SERVER_PID=""
cleanup() {
  [ -n "$SERVER_PID" ] && kill "$SERVER_PID" >/dev/null 2>&1
  [ -n "$SERVER_PID" ] && wait "$SERVER_PID" 2>/dev/null
  ip netns del "$NS" >/dev/null 2>&1
  rm -rf "/etc/netns/$NS" "$WORK"
}
trap cleanup EXIT
trap 'exit 2' INT TERM

ip netns add "$NS" || skip "cannot create a network namespace here"
mkdir -p "/etc/netns/$NS"
# Nothing listens on the resolver's address: only the hosts file answers.
printf 'nameserver 127.0.0.1\noptions timeout:1 attempts:1\n' >"/etc/netns/$NS/resolv.conf"
printf '127.0.0.1 localhost\n2001:db8::5 v6only.ulmeta.test\n' >"/etc/netns/$NS/hosts"
in_ns() { ip netns exec "$NS" "$@"; }
in_ns ip link set lo up || exit 1
in_ns ip link add v0 type veth peer name v1 || exit 1
in_ns sysctl -qw net.ipv6.conf.v0.accept_dad=0 || exit 1
in_ns ip link set v0 up && in_ns ip link set v1 up || exit 1
in_ns ip -6 addr add 2001:db8::5/64 dev v0 nodad || exit 1

cat >"$WORK/server.py" <<'PY'
import socket, sys
server = socket.socket(socket.AF_INET6, socket.SOCK_STREAM)
server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
server.bind(("2001:db8::5", 0))
server.listen(8)
with open(sys.argv[1] + ".tmp", "w") as out:
    out.write(str(server.getsockname()[1]))
import os
os.replace(sys.argv[1] + ".tmp", sys.argv[1])
while True:
    conn, _ = server.accept()
    conn.settimeout(10)
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = conn.recv(4096)
        if not chunk:
            break
        data += chunk
    with open(sys.argv[2], "ab") as log:
        log.write(data)
    local = conn.getsockname()[0]
    conn.sendall(("HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\nserved over IPv6 to %s\n" % local).encode())
    conn.close()
PY
in_ns "$PYTHON" "$WORK/server.py" "$WORK/port" "$WORK/requests.log" >"$WORK/server.out" 2>&1 &
SERVER_PID=$!
for _ in $(seq 100); do
  [ -s "$WORK/port" ] && break
  kill -0 "$SERVER_PID" 2>/dev/null || { echo "server did not start:"; cat "$WORK/server.out"; exit 1; }
  sleep 0.1
done
[ -s "$WORK/port" ] || { echo "server not ready in time"; exit 1; }
PORT=$(cat "$WORK/port")

status=0
in_ns env ULMETA_IPV6_NETNS_PORT="$PORT" timeout -k 5 60 \
  "$BUILD/net_tests" --gtest_filter='HttpClientIPv6Netns.*' >"$WORK/native.out" 2>&1 || status=1
cat "$WORK/native.out"
grep -q '\[  PASSED  \] 1 test' "$WORK/native.out" || status=1

if [ -n "$BUILD_WIN" ] && [ -f "$BUILD_WIN/net_tests.exe" ]; then
  in_ns env ULMETA_IPV6_NETNS_PORT="$PORT" ULMETA_WINE_DIR="${ULMETA_WINE_DIR:-$WORK/wine}" timeout -k 5 300 \
    "$ROOT/tools/with-wine.sh" wine "$BUILD_WIN/net_tests.exe" --gtest_filter='HttpClientIPv6Netns.*' \
    >"$WORK/wine.out" 2>&1 || status=1
  tr -d '\r' <"$WORK/wine.out"
  tr -d '\r' <"$WORK/wine.out" | grep -q '\[  PASSED  \] 1 test' || status=1
fi

# The request arrived over IPv6 with the name on its Host line.
grep -q "^Host: v6only.ulmeta.test:$PORT" "$WORK/requests.log" || { echo "the server saw no request for the name"; status=1; }
[ "$status" = 0 ] && echo "ipv6_netns: pass"
exit "$status"
