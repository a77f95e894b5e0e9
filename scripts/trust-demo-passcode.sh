#!/usr/bin/env bash
# Lets the desktop's context manager trust the passcode that the
# authenticating demo server hands out with "KMV CCOW VAULT PARAM" (the two
# parts of "ccow_passcode" in its seed, joined). Only a salted slow hash of it
# is stored, among the trusted passcodes of the machine settings in force
# (LINKOR_REGISTRY_DIR or LINKOR_MACHINE_REGISTRY_DIR move them).
#
#   scripts/trust-demo-passcode.sh LINKOR_CONTEXT_PROGRAM [SEED_FILE]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
manager=${1:?name the linkor-context program}
seed=${2:-$root/server/seeds/authenticating.json}

# The seed's list, e.g. "ccow_passcode": ["QVN-CCOW-", "DEMO-PASSCODE"].
passcode=$(tr -d '\n' <"$seed" | grep -o '"ccow_passcode"[^]]*]' | grep -o '"[^"]*"' |
    tail -n +2 | tr -d '"\n')
if [ -z "$passcode" ]; then
    echo "trust-demo-passcode: $seed holds no \"ccow_passcode\"" >&2
    exit 1
fi
# Through standard input: a command line is visible to every user.
printf '%s\n' "$passcode" | "$manager" --trust-passcode LinkorLoginModule
