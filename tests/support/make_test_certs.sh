#!/usr/bin/env bash
# tests/support/make_test_certs.sh DIR — makes the TLS tests' certificates in DIR, fresh each run
# (nothing of it is ever committed): a test root "ca" that the tests trust, a second root "rogue"
# that nobody trusts, and server certificates with their keys:
#   good       secure.test and the HTTPS update hosts of the provider table (and 127.0.0.1), by ca
#   unknown    the same names, issued by rogue
#   wronghost  other.test, issued by ca
#   expired    the same names as good, issued by ca, valid only in 2020
#   notyet     the same names as good, issued by ca, valid only in 2040
#   badeku     the same names as good, issued by ca, for client authentication only
#   chain      the same names as good, issued by the intermediate CA "inter" (itself by ca); its
#              .crt holds the intermediate after the leaf, as a server sends them
#   nointer    the leaf of chain alone: the intermediate is missing
#   notca      the same names as good, issued by "notcainter", an intermediate by ca that is no
#              CA; its .crt holds that intermediate after the leaf
#   selfsigned the same names as good, signed by its own key
#   cnonly     only a common name, secure.test, no alternative names; issued by ca
#   addresscn  the common name secure.test and the one alternative name 127.0.0.1; issued by ca
#   address6   the common name secure.test and the one alternative name ::1; issued by ca
#   wild       the names *.wild.test, w*.part.test and a.*.mid.test; issued by ca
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
HOSTS="$HOSTS,dynamicdns.park-your-domain.com,api.cloudflare.com"
leaf good ca "$HOSTS,127.0.0.1"
leaf unknown rogue "$HOSTS"
leaf wronghost ca "other.test"
leaf expired ca "$HOSTS" 20200101000000Z 20200201000000Z
leaf notyet ca "$HOSTS" 20400101000000Z 20400201000000Z

# cert NAME ISSUER CN [EXTENSION-LINE...]: a certificate with exactly these extensions. Leaves
# share the key of good (only their certificates matter); a CA ("CA:TRUE") gets a key of its own.
cert() {
  local name=$1 issuer=$2 cn=$3
  shift 3
  case " $* " in
    *CA:TRUE*) quiet openssl req -newkey rsa:2048 -nodes -keyout "$name.key" -out "$name.csr" -subj "/CN=$cn" ;;
    *) cp good.key "$name.key"
       quiet openssl req -new -key "$name.key" -out "$name.csr" -subj "/CN=$cn" ;;
  esac
  printf '%s\n' "$@" >"$name.ext"
  quiet openssl x509 -req -in "$name.csr" -CA "$issuer.crt" -CAkey "$issuer.key" -CAcreateserial \
    -out "$name.crt" -days 30 -extfile "$name.ext"
}
SERVER_SAN="subjectAltName=$(sed -E 's/(^|,)/\1DNS:/g' <<<"$HOSTS")"
LEAF_USE=(basicConstraints=CA:FALSE keyUsage=critical,digitalSignature,keyEncipherment)
cert badeku ca secure.test "${LEAF_USE[@]}" extendedKeyUsage=clientAuth "$SERVER_SAN"
cert inter ca "Ulmeta Test Intermediate" basicConstraints=critical,CA:TRUE keyUsage=critical,keyCertSign,cRLSign
cert nointer inter secure.test "${LEAF_USE[@]}" extendedKeyUsage=serverAuth "$SERVER_SAN"
cp nointer.key chain.key
cat nointer.crt inter.crt >chain.crt
# No CA, though it signs: a key of its own all the same, like a real intermediate's.
quiet openssl req -newkey rsa:2048 -nodes -keyout notcainter.key -out notcainter.csr -subj "/CN=Ulmeta Test Not A CA"
printf '%s\n' basicConstraints=critical,CA:FALSE keyUsage=critical,digitalSignature,keyCertSign >notcainter.ext
quiet openssl x509 -req -in notcainter.csr -CA ca.crt -CAkey ca.key -CAcreateserial -out notcainter.crt -days 30 \
  -extfile notcainter.ext
cert notca notcainter secure.test "${LEAF_USE[@]}" extendedKeyUsage=serverAuth "$SERVER_SAN"
cat notcainter.crt >>notca.crt
cp good.key selfsigned.key
quiet openssl req -x509 -new -key selfsigned.key -out selfsigned.crt -days 30 \
  -subj "/CN=secure.test" -addext basicConstraints=critical,CA:FALSE -addext extendedKeyUsage=serverAuth \
  -addext "$SERVER_SAN"
cert cnonly ca secure.test "${LEAF_USE[@]}" extendedKeyUsage=serverAuth
cert addresscn ca secure.test "${LEAF_USE[@]}" extendedKeyUsage=serverAuth subjectAltName=IP:127.0.0.1
cert address6 ca secure.test "${LEAF_USE[@]}" extendedKeyUsage=serverAuth subjectAltName=IP:::1
cert wild ca "*.wild.test" "${LEAF_USE[@]}" extendedKeyUsage=serverAuth \
  "subjectAltName=DNS:*.wild.test,DNS:w*.part.test,DNS:a.*.mid.test"

cp ca.crt trust/ca-certificates.crt
cp ca.crt trust/ulmeta-test-root.pem
ln -sf ulmeta-test-root.pem "trust/$(openssl x509 -hash -noout -in ca.crt).0"
