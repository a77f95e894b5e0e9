#!/usr/bin/env bash
# Provisions a demo user's token sign-on into a settings directory (never the
# user's own): the token service's address and CA as machine settings, the
# identity-binding secret of the authenticating seed in the machine's
# protected tree, and the user's client certificate as user settings.
#
#   scripts/provision-demo-token-client.sh REGISTRY_DIR PKI_DIR SERVICE_URL [NAME]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
registry=${1:?name the settings directory}
pki=$(cd "${2:?name the PKI directory}" && pwd)
url=${3:?name the token service address}
name=${4:-jdoe}
seed=$root/server/seeds/authenticating.json

secret=$(grep -o '"binding_secret": *"[^"]*"' "$seed" | sed 's/.*: *"\(.*\)"/\1/')
mkdir -p "$registry"
cat >>"$registry/HKEY_LOCAL_MACHINE.ini" <<SETTINGS
[Software\\Mervo\\Common\\IAM]
Service=$url

[Software\\Mervo\\Common\\IAM\\TLS]
CAFile=$pki/ca.pem
SETTINGS
(
    umask 027
    cat >>"$registry/HKEY_LOCAL_MACHINE.protected.ini" <<SETTINGS
[Software\\Mervo\\Linkor]
IdentityBindingSecretClear=$secret
SETTINGS
)
cat >>"$registry/HKEY_CURRENT_USER.ini" <<SETTINGS
[Software\\Mervo\\Common\\IAM\\TLS]
CertificateFile=$pki/$name.pem
KeyFile=$pki/$name.key
SETTINGS
