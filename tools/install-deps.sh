#!/usr/bin/env bash
# tools/install-deps.sh — installs what building, running and testing Ulmeta need on Debian 12
# (run as root). Does nothing when everything is already there.
# libssl-dev: TLS of the native build; libgnutls30: what Wine's Schannel runs on (only a
# recommendation of the wine packages, which are installed without them); openssl makes the test
# certificates; util-linux gives unshare for the tests' private trust store.
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
PKGS="g++ cmake ninja-build googletest libgtest-dev libgmock-dev clang libclang-rt-14-dev
      g++-mingw-w64-x86-64-posix wine wine64 fonts-wine xvfb xauth x11-apps imagemagick
      python3 python3-aiosmtpd iproute2 curl procps
      libssl-dev openssl ca-certificates util-linux libgnutls30"
missing=""
for p in $PKGS; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  echo "installing:$missing"
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends $missing >/dev/null
fi
