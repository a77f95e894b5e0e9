#!/usr/bin/env bash
# Repeats the attacks on the demo server (slow, silent, greedy and guessing
# clients, concurrent verify-code changes, interrupted first starts) with
# bounded counts and prints a table: attack, tried, survived, lost, note.
# Not part of the tests. Extra arguments go to the driver, e.g.
# --server PATH to run another build of qvn-sample-server.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${LINKOR_SOAK_BUILD_DIR:-build-soak}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target qvn-sample-server soak_server
# A thousand connections at once, besides the server's own.
ulimit -n 8192
"$build/bench/server/soak_server" "$@"
