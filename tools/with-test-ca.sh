#!/usr/bin/env bash
# tools/with-test-ca.sh CMD [ARGS...] — runs CMD with this run's TLS test certificates: makes them
# (tests/support/make_test_certs.sh, fresh keys every time, removed afterwards), and inside a
# private mount namespace lays a trust store holding only the test root over the system's
# (/etc/ssl/certs, which OpenSSL and Wine's crypt32 both read), so nothing outside CMD ever trusts
# the test root. CMD finds the certificates through ULMETA_TLS_DIR. Needs root for the mount;
# without it CMD runs without ULMETA_TLS_DIR and the TLS server tests skip.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
if [ "$(id -u)" -ne 0 ] || ! command -v unshare >/dev/null || ! command -v openssl >/dev/null; then
  echo "with-test-ca: no root, unshare or openssl: the TLS server tests will skip" >&2
  exec "$@"
fi
DIR=$(mktemp -d /tmp/ulmeta-test-ca.XXXXXX)
chmod 755 "$DIR"
cleanup() { rm -rf "$DIR"; }
trap cleanup EXIT
"$HERE/../tests/support/make_test_certs.sh" "$DIR"
[ -d /etc/ssl/certs ] || { echo "with-test-ca: /etc/ssl/certs is missing (install ca-certificates)" >&2; exit 1; }
export ULMETA_TLS_DIR="$DIR"
unset SSL_CERT_FILE SSL_CERT_DIR  # the system store, nothing else
# The private namespace ends with CMD; the host's trust store is never touched.
unshare -m --propagation private -- bash -c 'mount --bind "$ULMETA_TLS_DIR/trust" /etc/ssl/certs && exec "$@"' with-test-ca "$@"
