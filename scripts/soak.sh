#!/usr/bin/env bash
# Repeats the attacks on the demo server and the demo token service (slow,
# silent, greedy, guessing and reopening clients, replayed tokens, concurrent
# verify-code changes, interrupted first starts, the first sign-ons after a
# start) with bounded counts and prints a table: attack, tried, survived,
# lost, note. Not part of the tests. Extra arguments go to the driver, e.g.
# --server PATH and --sts PATH to run other builds of qvn-sample-server and
# qvn-sample-sts, --only replay,reopen to run some of the attacks.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${LINKOR_SOAK_BUILD_DIR:-build-soak}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target qvn-sample-server qvn-sample-sts soak_server
# A thousand connections at once, besides the servers' own, and the
# reopening floods' few thousand more.
ulimit -n 8192
"$build/bench/server/soak_server" "$@"

# The context manager's attacks have a driver and a script of their own;
# they run here, after the servers', once that script exists.
if [[ -x scripts/soak-context.sh ]]; then
    LINKOR_SOAK_BUILD_DIR="$build" scripts/soak-context.sh
fi
