#!/usr/bin/env bash
# Makes the demo token service's certificates in DIR: a demo CA, the
# service's certificate for localhost and 127.0.0.1, one client certificate
# per NAME (default: jdoe; the common name names the identity), and the key
# that the token service and the demo server share. Every key is new and
# readable by its owner only; nothing here is kept in the source tree.
#
#   scripts/make-demo-pki.sh DIR [NAME...]
set -euo pipefail
if [ $# -lt 1 ]; then
    echo "make-demo-pki: name a directory" >&2
    exit 2
fi
dir=$1
shift
names=("$@")
[ ${#names[@]} -gt 0 ] || names=(jdoe)
mkdir -p "$dir"
umask 077
days=30

newkey() { openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$1" 2>/dev/null; }
serial() { echo "0x$(openssl rand -hex 8)"; }

# sign NAME SUBJECT EXTENSIONS: a certificate for NAME.key signed by the CA.
sign() {
    local name=$1 subject=$2 extensions=$3
    newkey "$dir/$name.key"
    openssl req -new -key "$dir/$name.key" -subj "$subject" -out "$dir/$name.csr" 2>/dev/null
    printf '%b' "$extensions" >"$dir/$name.ext"
    openssl x509 -req -in "$dir/$name.csr" -CA "$dir/ca.pem" -CAkey "$dir/ca.key" \
        -set_serial "$(serial)" -days "$days" -extfile "$dir/$name.ext" \
        -out "$dir/$name.pem" 2>/dev/null
    rm -f "$dir/$name.csr" "$dir/$name.ext"
}

newkey "$dir/ca.key"
openssl req -x509 -new -key "$dir/ca.key" -subj "/CN=Qvn Sample Demo CA" -days "$days" \
    -set_serial "$(serial)" -addext "basicConstraints=critical,CA:TRUE" \
    -addext "keyUsage=critical,keyCertSign,cRLSign" -out "$dir/ca.pem" 2>/dev/null
sign sts "/CN=localhost" \
    "basicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\nsubjectAltName=DNS:localhost,IP:127.0.0.1\n"
for name in "${names[@]}"; do
    sign "$name" "/CN=$name" "basicConstraints=CA:FALSE\nextendedKeyUsage=clientAuth\n"
done
openssl rand -hex 32 >"$dir/signing.key"
# Certificates are public; keys stay with their owner.
chmod 644 "$dir"/*.pem
