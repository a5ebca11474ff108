#!/usr/bin/env bash
# tests/support/make_test_certs.sh DIR — makes the TLS tests' certificates in DIR, fresh each run
# (nothing of it is ever committed): a test root "ca" that the tests trust, a second root "rogue"
# that nobody trusts, and server certificates with their keys:
#   good       secure.test and the HTTPS update hosts of the provider table (and 127.0.0.1), by ca
#   unknown    the same names, issued by rogue
#   wronghost  other.test, issued by ca
#   expired    the same names as good, issued by ca, valid only in 2020
#   notyet     the same names as good, issued by ca, valid only in 2040
# DIR/trust/ holds what goes over the system's trust store (/etc/ssl/certs) inside the tests'
# mount namespace: the bundle ca-certificates.crt with the test root alone, and its hash link.
set -euo pipefail
DIR=$1
mkdir -p "$DIR/trust"
cd "$DIR"
quiet() { "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; "$@"; exit 1; }; }

root() {  # NAME SUBJECT
  quiet openssl req -x509 -newkey rsa:2048 -nodes -keyout "$1.key" -out "$1.crt" -days 30 \
    -subj "/CN=$2" -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign
}
root ca "Ulmeta Test Root"
root rogue "Ulmeta Untrusted Root"

# leaf NAME ISSUER SAN [STARTDATE ENDDATE]
leaf() {
  local name=$1 issuer=$2 san=$3
  quiet openssl req -newkey rsa:2048 -nodes -keyout "$name.key" -out "$name.csr" -subj "/CN=${san%%,*}"
  cat >"$name.ext" <<EXT
basicConstraints=CA:FALSE
keyUsage=critical,digitalSignature,keyEncipherment
extendedKeyUsage=serverAuth
subjectAltName=$(sed -E 's/(^|,)([^,]*[a-z][^,]*)/\1DNS:\2/g; s/(^|,)([0-9.]+)(,|$)/\1IP:\2\3/g' <<<"$san")
EXT
  if [ $# -ge 5 ]; then
    # openssl ca takes explicit dates; a throw-away database per certificate.
    mkdir -p "ca-$name"
    : >"ca-$name/index.txt"
    cat >"ca-$name/ca.cnf" <<CNF
[ca]
default_ca = test
[test]
database = $DIR/ca-$name/index.txt
new_certs_dir = $DIR/ca-$name
serial = $DIR/ca-$name/serial
default_md = sha256
policy = any
copy_extensions = none
[any]
commonName = supplied
CNF
    echo 1000 >"ca-$name/serial"
    quiet openssl ca -batch -config "ca-$name/ca.cnf" -cert "$issuer.crt" -keyfile "$issuer.key" \
      -in "$name.csr" -out "$name.crt" -startdate "$4" -enddate "$5" -extfile "$name.ext" -notext
  else
    quiet openssl x509 -req -in "$name.csr" -CA "$issuer.crt" -CAkey "$issuer.key" -CAcreateserial \
      -out "$name.crt" -days 30 -extfile "$name.ext"
  fi
}
# The providers' update hosts that serve HTTPS are routed to these servers by the tests, so each
# certificate has one fault only.
HOSTS="secure.test,members.dyndns.org,dynupdate.no-ip.com"
# The update hosts of the HTTPS-only rows.
HOSTS="$HOSTS,www.duckdns.org,update.dedyn.io,dynv6.com,api.dynu.com,dyn.dns.he.net,freedns.afraid.org"
HOSTS="$HOSTS,dynamicdns.park-your-domain.com"
leaf good ca "$HOSTS,127.0.0.1"
leaf unknown rogue "$HOSTS"
leaf wronghost ca "other.test"
leaf expired ca "$HOSTS" 20200101000000Z 20200201000000Z
leaf notyet ca "$HOSTS" 20400101000000Z 20400201000000Z

cp ca.crt trust/ca-certificates.crt
cp ca.crt trust/ulmeta-test-root.pem
ln -sf ulmeta-test-root.pem "trust/$(openssl x509 -hash -noout -in ca.crt).0"
