#!/usr/bin/env bash
# tests/e2e/dns_netns.sh — the "Unable to resolve host" failure through a real resolver: a
# network namespace whose resolv.conf names a DNS stub on the namespace's own loopback that
# answers NXDOMAIN to everything. Runs HttpClientDns.* of the native net_tests ($ULMETA_BUILD)
# and, when $ULMETA_BUILD_WIN is set, of net_tests.exe under Wine as well.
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

NS="${E2E_NS_PREFIX:-ulmeta-dns}-$$"  # a caller may choose its own prefix
WORK=$(mktemp -d)
STUB_PID=""
cleanup() {
  [ -n "$STUB_PID" ] && kill "$STUB_PID" >/dev/null 2>&1
  [ -n "$STUB_PID" ] && wait "$STUB_PID" 2>/dev/null
  ip netns del "$NS" >/dev/null 2>&1
  rm -rf "/etc/netns/$NS" "$WORK"
}
trap cleanup EXIT
trap 'exit 2' INT TERM

ip netns add "$NS" || skip "cannot create a network namespace here"
mkdir -p "/etc/netns/$NS"
# ip netns exec bind-mounts these over /etc/resolv.conf and /etc/hosts inside the namespace.
printf 'nameserver 127.0.0.1\noptions timeout:2 attempts:1\n' >"/etc/netns/$NS/resolv.conf"
printf '127.0.0.1 localhost\n' >"/etc/netns/$NS/hosts"
ip netns exec "$NS" ip link set lo up || exit 1

ip netns exec "$NS" "$PYTHON" "$HERE/dns_stub.py" "$WORK/queries.log" "$WORK/ready" >"$WORK/stub.out" 2>&1 &
STUB_PID=$!
for _ in $(seq 100); do
  [ -s "$WORK/ready" ] && break
  kill -0 "$STUB_PID" 2>/dev/null || { echo "DNS stub did not start:"; cat "$WORK/stub.out"; exit 1; }
  sleep 0.1
done
[ -s "$WORK/ready" ] || { echo "DNS stub not ready in time"; exit 1; }

status=0
# glibc reports NXDOMAIN from getaddrinfo as EAI_NONAME (-2), which the socket layer keeps as 2.
ip netns exec "$NS" env ULMETA_DNS_NETNS=1 ULMETA_DNS_NETNS_ERROR=2 timeout -k 5 60 \
  "$BUILD/net_tests" --gtest_filter='HttpClientDns.*' >"$WORK/native.out" 2>&1 || status=1
cat "$WORK/native.out"
grep -q '\[  PASSED  \] 1 test' "$WORK/native.out" || status=1

if [ -n "$BUILD_WIN" ] && [ -f "$BUILD_WIN/net_tests.exe" ]; then
  # Winsock reports NXDOMAIN as WSAHOST_NOT_FOUND (11001).
  ip netns exec "$NS" env ULMETA_DNS_NETNS=1 ULMETA_DNS_NETNS_ERROR=11001 \
    ULMETA_WINE_DIR="${ULMETA_WINE_DIR:-$WORK/wine}" timeout -k 5 300 \
    "$ROOT/tools/with-wine.sh" wine "$BUILD_WIN/net_tests.exe" --gtest_filter='HttpClientDns.*' \
    >"$WORK/wine.out" 2>&1 || status=1
  tr -d '\r' <"$WORK/wine.out"
  tr -d '\r' <"$WORK/wine.out" | grep -q '\[  PASSED  \] 1 test' || status=1
fi

# The stub must have been the one asked: the machine's resolver never was.
grep -q '^no-such-host.ulmeta.test$' "$WORK/queries.log" || { echo "the DNS stub saw no query"; status=1; }
[ "$status" = 0 ] && echo "dns_netns: pass"
exit "$status"
