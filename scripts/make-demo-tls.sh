#!/usr/bin/env bash
# Makes a throw-away certificate authority and the certificates signed by it
# for running the demo server and the clients over TLS on loopback:
#   ca.pem, ca.key          the demo CA (the clients trust ca.pem)
#   server.pem, server.key  the server, for localhost and 127.0.0.1
#   client.pem, client.key  a client certificate, for servers that ask
# Usage: make-demo-tls.sh DIRECTORY   (created when missing; keys are 0600)
# LINKOR_TLS_SERVER_NAMES replaces the server's names (default
# "DNS:localhost,IP:127.0.0.1").
set -euo pipefail
dir=${1:?usage: make-demo-tls.sh DIRECTORY}
mkdir -p "$dir"
cd "$dir"
umask 077
days=7
curve=(-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes)

openssl req -x509 "${curve[@]}" -keyout ca.key -out ca.pem -days "$days" \
    -subj "/CN=Linkor Demo CA" \
    -addext "basicConstraints=critical,CA:TRUE" \
    -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null

sign() {  # name subject extensions
    openssl req "${curve[@]}" -keyout "$1.key" -out "$1.csr" -subj "$2" 2>/dev/null
    printf '%s\n' "$3" >"$1.ext"
    openssl x509 -req -in "$1.csr" -CA ca.pem -CAkey ca.key -CAcreateserial \
        -out "$1.pem" -days "$days" -extfile "$1.ext" 2>/dev/null
    rm -f "$1.csr" "$1.ext"
}
names=${LINKOR_TLS_SERVER_NAMES:-DNS:localhost,IP:127.0.0.1}
sign server "/CN=Linkor Demo Server" \
    "$(printf 'basicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\nsubjectAltName=%s' "$names")"
sign client "/CN=Linkor Demo Client" \
    "$(printf 'basicConstraints=CA:FALSE\nextendedKeyUsage=clientAuth')"
rm -f ca.srl
chmod 0644 ca.pem server.pem client.pem
