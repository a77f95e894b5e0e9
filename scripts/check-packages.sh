#!/usr/bin/env bash
# Builds the Debian packages from a build tree, installs them into the system
# with apt-get, and checks them as a user of the machine would: the installed
# linkor runs, and a program of another project builds against /usr and calls
# the installed demo server. Needs root (it installs packages).
# Usage: check-packages.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
(cd "$build" && rm -f ./*.deb && cpack -G DEB >/dev/null)
# Reinstalled even at the same version: a machine that installed an earlier
# build of it must be checked with this one's headers, not keep the old ones.
apt-get install -y --no-install-recommends --reinstall "$PWD/$build"/*.deb

linkor --version
work=$(mktemp -d)
server_pid=
cleanup() {
    [[ -n $server_pid ]] && kill "$server_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

cmake -S tests/install/outside -B "$work/outside" -G Ninja >/dev/null
cmake --build "$work/outside" >/dev/null

: >"$work/server.log"
qvn-sample-server --listen 127.0.0.1:0 --db "$work/demo.db" \
    --seed /usr/share/linkor/seeds/authenticating.json >"$work/server.log" 2>&1 &
server_pid=$!
# The server says where it listens once it does.
timeout 30 grep -m1 -q 'listening on' <(tail -f "$work/server.log")
port=$(sed -nE 's/.*listening on .*:([0-9]+)\s*$/\1/p' "$work/server.log" | head -n1)
mkdir -p "$work/registry"
LINKOR_ACCESS_VERIFY='DEMO1;DEMOVER1!' LINKOR_REGISTRY_DIR="$work/registry" \
    "$work/outside/outside_call" 127.0.0.1 "$port" "Hello from the packages" | tee "$work/call.out"
grep -q '^echo: Hello from the packages$' "$work/call.out"
echo "check-packages: the packages install, and an outside program built against /usr calls"
