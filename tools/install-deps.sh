#!/usr/bin/env bash
# tools/install-deps.sh — installs what building, running and testing Ulmeta need on Debian 12
# (run as root). Does nothing when everything is already there.
# libssl-dev: TLS of the native build; libgnutls30: what Wine's Schannel runs on (only a
# recommendation of the wine packages, which are installed without them); openssl makes the test
# certificates; util-linux gives unshare for the tests' private trust store; python3-openssl lets the
# TLS test server ask for a renegotiation (Python's ssl cannot). nlohmann-json3-dev: the JSON of
# the Cloudflare API (header-only, used by both builds). wixl and msitools make and inspect
# the Windows installer (tools/package.sh); systemd brings systemd-analyze, which checks the user
# unit of the .deb, and man-db the man page (systemd-analyze also asks man for it). postfix and
# sasl2-bin are the real mail server (with Cyrus SASL's sasldb) of the mail submission test,
# configured by the test itself ("No configuration" here, and Docker's policy keeps the system's
# copy stopped).
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
PKGS="g++ cmake ninja-build googletest libgtest-dev libgmock-dev clang
      g++-mingw-w64-x86-64-posix wine wine64 fonts-wine xvfb xauth x11-apps imagemagick
      python3 python3-aiosmtpd iproute2 curl procps
      libssl-dev openssl ca-certificates util-linux libgnutls30 python3-openssl nlohmann-json3-dev
      wixl msitools systemd man-db postfix sasl2-bin libsasl2-modules"
UPDATED=""
# Postfix asks how to configure itself: not at all, the test brings its own configuration.
echo "postfix postfix/main_mailer_type select No configuration" | debconf-set-selections

missing_of() {  # prints the packages of "$@" that are not installed
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || printf ' %s' "$p"
  done
}

install() {  # install PACKAGES...
  [ $# -gt 0 ] || return 0
  echo "installing: $*"
  if [ -z "$UPDATED" ]; then apt-get update -qq; UPDATED=1; fi
  apt-get install -y -qq --no-install-recommends "$@" >/dev/null
}

# shellcheck disable=SC2086,SC2046
install $(missing_of $PKGS)

# The fuzz targets link clang's sanitizer and fuzzer runtime, which comes in a package named after
# clang's major version: take the one of the clang that is installed.
CLANG_MAJOR=$(clang --version | sed -n 's/.*clang version \([0-9][0-9]*\).*/\1/p' | head -n 1)
if [ -z "$CLANG_MAJOR" ]; then
  echo "cannot tell the version of clang: $(clang --version | head -n 1)" >&2
  exit 1
fi
# shellcheck disable=SC2046
install $(missing_of "libclang-rt-$CLANG_MAJOR-dev")
